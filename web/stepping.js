// Stepping: a program from the editor, or a line typed in the console, run one token at a
// time. The engine stops with the next token waiting (see worker.js: {program, step},
// {stepLine}, {step}); after each step the token is marked in the source text (and in the
// editor), the state panel shows the stacks as that token will find them, and the output is
// what the run has written so far, byte for byte what a whole run writes. Run to end of
// line and Continue run on without stops. Step is the button or F10. The interpreter does
// the stepping itself, with the same step its read-eval loop takes for every token.
// Tests: tests/web/page_test.py.
'use strict';

// The text of the bytes from..to of the stored text.
function storedText(state, [from, to]) {
    return new TextDecoder().decode(state.source.subarray(from, to));
}

// Where the run stands before the waiting token: the token, its place, and what it runs in.
function describeStep(state) {
    if (!state || !state.token) return 'The line has run to its end.';
    let where = placeText(state, state.token[0]);
    const innermost = state.calls[0];
    if (innermost && !innermost.loop && innermost.sub !== null) {
        where += `, in the body of ${innermost.sub}`;
    } else if (innermost && innermost.loop) {
        where += `, in a loop (index ${innermost.index[0]})`;
    }
    return `Next: ${storedText(state, state.token)} (${where}).`;
}

// What the step just taken did, when it moved the mark other than on to the next token:
// into a sub's body, back out of it, or back to the start of a loop.
function describeMove(previous, state) {
    if (!previous || !previous.token || !state || !state.token) return '';
    const ran = storedText(previous, previous.token);
    const loop = state.calls.find((call) => call.loop);
    if ((ran === 'LOOP' || ran === '+LOOP') && state.token[0] < previous.token[0] && loop) {
        return `${ran} went back to the start of its loop, index ${loop.index[0]} now. `;
    }
    if (state.calls.length > previous.calls.length && !state.calls[0].loop && state.calls[0].sub !== null) {
        return `${state.calls[0].sub} was called: its body runs now, read from where it was defined. `;
    }
    if (ran === ';' && state.calls.length < previous.calls.length && previous.calls[0].sub !== null) {
        return `${previous.calls[0].sub} returned to where it was called. `;
    }
    return '';
}

let programLastStep = null;  // the state before the last step, to tell what the step did
let consoleLastStep = null;

// ---- The program

function stepProgram() {
    if (programRunner.busy) return;
    if (programStepping) {
        programRunner.send({step: 1});
    } else {
        beginProgramRun('Stepping…');
        programLastStep = null;
        programStepping = true;
        editor.readOnly = true;  // the marks stand for the text that runs
        programRunner.send({program: programLines, step: true});
    }
    updateProgramButtons();
}

function runProgramOn(how, status) {
    if (programRunner.busy || !programStepping) return;
    runStatus.textContent = status;
    programRunner.send({step: how});
    updateProgramButtons();
}

function showProgramStep(state) {
    programPanel.show(state, 'Before the marked token runs: the stacks as it will find them.');
    showEditorMarks(state && state.token ? editorRanges(state, state.token, 'token') : []);
    runStatus.textContent = `Stepping. ${describeMove(programLastStep, state)}${describeStep(state)} ` +
        'Step (F10) runs it; the editor is read-only until the run ends or is stopped.';
    programLastStep = state;
}

stepButton.addEventListener('click', stepProgram);
stepLineButton.addEventListener('click', () => runProgramOn('line', 'Running to the end of the line…'));
continueButton.addEventListener('click', () => runProgramOn('all', 'Running…'));

// ---- The console: the line typed is begun, then run a token at a time

function stepConsole() {
    if (!sessionOpen || consoleRunner.busy) return;
    if (consoleStepping) {
        consoleSend('step', {step: 1});
        return;
    }
    if (queued.length > 0) return;  // lines entered before run first
    const line = lineInput.value;
    lineInput.value = '';
    rememberLine(line);
    consoleScreen.addMarked(`${line}\n`, 'echo');
    runningLine = line;
    consoleStepping = true;
    consoleLastStep = null;
    consoleSend('stepLine', {stepLine: line});
}

function showConsoleStep(state) {
    consolePanel.show(state, 'Before the marked token runs: the stacks as it will find them.');
    consoleStatus.textContent = `Stepping the line. ${describeMove(consoleLastStep, state)}${describeStep(state)} ` +
        'Step (F10) runs it.';
    consoleLastStep = state;
}

consoleStepButton.addEventListener('click', () => {
    stepConsole();
    lineInput.focus();
});
consoleStepLineButton.addEventListener('click', () => {
    if (consoleStepping && !consoleRunner.busy) consoleSend('step', {step: 'line'});
    lineInput.focus();
});

// F10 steps the part that has the focus: the console when it is there, else the program.
document.addEventListener('keydown', (event) => {
    if (event.key !== 'F10' || event.ctrlKey || event.altKey || event.metaKey) return;
    event.preventDefault();
    if (byId('console-part').contains(document.activeElement)) {
        stepConsole();
    } else {
        stepProgram();
    }
});
