// Stands in for shared-exercise.js while the page is built without exercises.js and
// exercise-maker.js (they come with the lessons): no address opens a shared exercise.
// web/CMakeLists.txt picks one of the two as shared.js.
export function openShared() {
    return false;
}
