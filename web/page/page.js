// The page's start-up, and the keys that act across its parts. Each part is a module of
// its own, which imports what it uses from the others and shares no global: the output
// screens (screen.js), the client of an engine in a worker (engine-client.js), the address
// (links.js), what the browser keeps (storage.js), the state panel (state-panel.js), the
// stepper (stepper.js), the program part (program.js), the console (console.js), the
// tutorial and word reference with the sandbox they run in (learn.js, reference.js,
// sandbox.js), the exercise view (exercise-view.js) with the checks (exercises.js),
// exercises shared as links (shared-exercise.js, exercise-maker.js), and the views the top
// bar switches (layout.js). esbuild bundles them with their data into the one script the page
// loads, which works from file:// (see web/page/CMakeLists.txt). Tests: tests/web/.
import {consoleActive, resumeConsole, stepConsole, stopSession} from './console.js';
import {byId} from './dom.js';
import {focusOnOpen, isShown, showView, sideView} from './layout.js';
import {mountTutorial} from './learn.js';
import {openFromAddress, programActive, revealLinkNote, startProgram, stepProgram, stopProgram} from './program.js';
import {mountReference} from './reference.js';
import {openShared} from './shared-exercise.js';
import {onStorageTrouble} from './storage.js';

onStorageTrouble((text) => {
    byId('storage-note').textContent = text;
});

// Escape stops whatever runs or is being stepped: in the part that has the focus first,
// else the program, else the console's line.
document.addEventListener('keydown', (event) => {
    if (event.key !== 'Escape') return;
    if (consoleActive() && byId('console-part').contains(document.activeElement)) {
        stopSession();
    } else if (programActive()) {
        stopProgram();
    } else if (consoleActive()) {
        stopSession();
    }
});

// F10 steps the part that has the focus: the console when it is there, else the program,
// unless the console is shown and the program is not (a phone, or the console's tab).
document.addEventListener('keydown', (event) => {
    if (event.key !== 'F10' || event.ctrlKey || event.altKey || event.metaKey) return;
    event.preventDefault();
    const inConsole = byId('console-part').contains(document.activeElement);
    if (inConsole || (!byId('program-part').contains(document.activeElement) && isShown('console') && !isShown('program'))) {
        stepConsole();
    } else {
        stepProgram();
    }
});

// ---- Start: the program from the address (or the first example), a console session,
// then the tutorial and the word reference.

// The skip link leads to the console's line, opening the console first where it is hidden.
document.querySelector('.skip-link').addEventListener('click', (event) => {
    event.preventDefault();
    showView('console', {focus: true});
});
focusOnOpen('console', byId('console-line'));
focusOnOpen('program', byId('program'));
focusOnOpen('reference', byId('word-search'));
// A link to a program opens the program beside the tutorial; the program the learner had
// stays in the list.
if (startProgram()) {
    showView('program');
    revealLinkNote();
}
window.addEventListener('hashchange', () => {
    if (openFromAddress()) {
        showView('program');
        revealLinkNote();
    }
});
resumeConsole();
mountReference();
mountTutorial();
// An exercise shared as a link (#exercise=) or the form to make one (#make); a side pane
// left on one at the last visit goes back to the lessons.
if (!openShared(true) && sideView() === 'shared') showView('learn');
