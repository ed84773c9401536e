// The page's start-up, once every part is loaded: the keys that act across parts, the
// program from the address (or the first example), and a console session. The parts, in
// the order index.html loads them: screen.js (output screens), runner.js (engines in
// workers), links.js (the address), state-panel.js, program.js, console.js, stepping.js,
// then this file. The tutorial and the word reference (sandbox.js, reference.js, learn.js)
// are deferred and come after it. Tests: tests/web/.
'use strict';

// Escape stops whatever runs or is being stepped: in the part that has the focus first,
// else the program, else the console's line.
document.addEventListener('keydown', (event) => {
    if (event.key !== 'Escape') return;
    const consoleActive = consoleRunner.busy || consoleStepping;
    const programActive = programRunner.busy || programStepping;
    if (consoleActive && byId('console-part').contains(document.activeElement)) {
        stopSession();
    } else if (programActive) {
        stopProgram();
    } else if (consoleActive) {
        stopSession();
    }
});

// ---- Start: the program from the address (or the first example), and a console session.

showProgram(forthExamples.length > 0 ? forthExamples[0].text : '');
openFromAddress();
startSession();
