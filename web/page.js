// The page's start-up, once every part is loaded: the keys that act across parts, the
// program from the address (or the first example), and a console session. The parts, in
// the order index.html loads them: screen.js, runner.js, links.js, program.js, console.js,
// then this file. Tests: tests/web/.
'use strict';

// Escape stops whatever runs: the program first, else the console's line.
document.addEventListener('keydown', (event) => {
    if (event.key !== 'Escape') return;
    if (programRunner.busy) {
        stopProgram();
    } else if (consoleRunner.busy) {
        stopSession();
    }
});

// ---- Start: the program from the address (or the first example), and a console session.

showProgram(forthExamples.length > 0 ? forthExamples[0].text : '');
openFromAddress();
startSession();
