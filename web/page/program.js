// The program part: the editor with its examples and the marks laid under its text, Run
// and Stop, the output (the exact bytes, or each line followed by its output, as typed at
// the console), the error report, and the state panel under them. A program runs a line
// at a time in its own runner (so stopping it leaves the console's session alone), which
// gives the same bytes as a whole run and says where each line's output begins. Stepping
// through it a token at a time too: the engine stops with the next token waiting (see
// worker.js: {program, step}, {step}); after each step the token is marked in the source
// text and in the editor, the state panel shows the stacks as that token will find them,
// and the output is what the run has written so far, byte for byte what a whole run
// writes; stepping.js words the status. Tests: tests/web/.
import {byId} from './dom.js';
import forthExamples from './examples.json';
import {followInAddress, readFragment} from './links.js';
import {Runner} from './runner.js';
import {Screen, showReport} from './screen.js';
import {placeOf, StatePanel} from './state-panel.js';
import {describeMove, describeStep, makeStepDock} from './stepping.js';
import {load, save} from './storage.js';

const editor = byId('program');
const editorMarks = byId('editor-marks');
const runButton = byId('run');
const stopButton = byId('stop');
const stepButton = byId('step');
const stepLineButton = byId('step-line');
const continueButton = byId('continue');
const runStatus = byId('run-status');
const exampleChoice = byId('example');
const exampleAbout = byId('example-about');
const output = new Screen(byId('output'));
const transcript = new Screen(byId('output-transcript'));
const runReport = byId('run-report');
const programPanel = new StatePanel(byId('program-state'), 'State of the program\'s run', 'Program');
const address = followInAddress(() => editor.value);
// Actions called only once the module has run: each names a function declared below.
const programDock = makeStepDock(byId('program-part'), 'Program', {
    step: () => stepProgram(),
    rest: () => runProgramOn('all', 'Running…'),
    stop: () => stopProgram(),
    restLabel: 'Continue',
});
let runStarted = 0;
let programLines = [];       // the lines of the run shown, as the editor held them
let programStepping = false;  // a run stepped through is open, waiting for the next step
let lineBegun = null;        // the number (from 0) of the program's line begun last in this run

// ---- Running

// The program's lines as the console program reads them: the newline after the last line
// ends it, and no line follows it.
function linesOf(text) {
    const lines = text.split('\n');
    if (lines[lines.length - 1] === '') lines.pop();
    return lines;
}

function updateProgramButtons() {
    const busy = programRunner.busy;
    if (!programStepping) programDock.hide();
    const stopHadFocus = document.activeElement === stopButton;
    stopButton.disabled = !(busy || programStepping);
    stepButton.disabled = busy;
    stepLineButton.disabled = busy || !programStepping;
    continueButton.disabled = busy || !programStepping;
    if (stopButton.disabled && stopHadFocus) runButton.focus();
}

// A new run of what the editor holds: the screens, marks and report of the last one cleared.
function beginProgramRun(status) {
    if (programRunner.busy || programStepping) programRunner.stop();
    address.keepPending();
    programLines = linesOf(editor.value);
    programStepping = false;
    editor.readOnly = false;
    output.clear();
    transcript.clear();
    showReport(runReport, '');
    showEditorMarks([]);
    runStatus.textContent = status;
    runStarted = performance.now();
    lineBegun = null;
    lastStep = null;
    programPanel.show(null, '');
}

function runProgram() {
    beginProgramRun('Running…');
    programRunner.send({program: programLines, step: false});
    updateProgramButtons();
}

function stopProgram() {
    if (!programRunner.busy && !programStepping) return;
    const wasBusy = programRunner.busy;
    programRunner.stop();
    output.flush(true);
    transcript.flush(true);
    programStepping = false;
    editor.readOnly = false;
    updateProgramButtons();
    const seconds = ((performance.now() - runStarted) / 1000).toFixed(1);
    runStatus.textContent = wasBusy
        ? `Stopped after ${seconds} s: the run was ended, and a fresh engine is ready.`
        : 'Stopped: the run stepped through was ended, and a fresh engine is ready.';
    // The engine ended with its worker: its last state is the last step's, if one was taken.
    if (lastStep) {
        programPanel.show(lastStep, 'As the run was at its last step, before it was stopped.');
        showEditorMarks(lastStep.token ? editorRanges(lastStep, lastStep.token, 'token') : []);
    } else {
        programPanel.show(null, 'Stopped while it ran without steps: the engine gave no state on the way.');
    }
}

// How a run that has ended shows: its status, its report, and its state with the failing
// token marked in the editor and in the source text.
function showProgramEnd(result) {
    showReport(runReport, result.report);
    if (result.status === 0) {
        runStatus.textContent = 'The run ended with exit status 0: QUIT, or the end of the program.';
    } else {
        runStatus.textContent = `The run ended with exit status ${result.status}: an error.`;
    }
    const state = result.state;
    if (state && state.error) {
        programPanel.show(state, state.token
            ? 'The stacks as the failing word found them; the failing token is marked in the ' +
              'source text and in the program.'
            : 'The stacks as the error found them.');
        showEditorMarks(state.token ? editorRanges(state, state.token, 'failing') : []);
    } else {
        programPanel.show(state, 'As the run left it when it ended.');
        showEditorMarks([]);
    }
    // An error before any token of its line ran (the line did not fit in the source text):
    // the line itself is what failed, and the stored text does not hold it.
    if (state && state.error && !state.token && lineBegun !== null && linesOf(editor.value).join('\n') === programLines.join('\n')) {
        showEditorMarks([lineRange(lineBegun, 'failing')]);
        programPanel.note.textContent = `The error came before any token of line ${lineBegun + 1} ran: ` +
            'that line is marked in the program. It is not in the source text, which was left as it was.';
    }
}

const programRunner = new Runner(
    (piece) => {
        output.add(piece);
        transcript.add(piece);
    },
    (result) => {
        output.flush(true);
        transcript.flush(true);
        if (result.failed || result.refused || result.ended) {
            programStepping = false;
            editor.readOnly = false;
        }
        updateProgramButtons();
        if (result.failed) {
            runStatus.textContent = `The engine failed: ${result.failed}`;
        } else if (result.ended) {
            showProgramEnd(result);
        } else if (programStepping) {
            showProgramStep(result.state);
        }
    },
    (line) => {
        lineBegun = line;
        transcript.addMarked(`${programLines[line]}\n`, 'echo');
    });

// ---- Which output shows: the exact bytes, or each line before its output. Both screens
// get every piece, so the choice changes the view at once; the browser remembers it.

const viewKey = 'forth-output-view';

function showView(view) {
    const exact = view !== 'transcript';
    output.element.hidden = !exact;
    transcript.element.hidden = exact;
    byId(exact ? 'view-exact' : 'view-transcript').checked = true;
}

for (const choice of document.querySelectorAll('input[name="output-view"]')) {
    choice.addEventListener('change', () => {
        showView(choice.value);
        save(viewKey, choice.value);
    });
}

function rememberedView() {
    return load(viewKey, 'exact', (value) => value === 'exact' || value === 'transcript');
}

// ---- Marks in the editor: a layer under the text that holds the same text, transparent,
// with the marked stretches highlighted, kept scrolled with the editor.

function showEditorMarks(ranges) {
    editorMarks.textContent = '';
    const text = editor.value;
    let at = 0;
    let first = null;
    for (const [from, to, className] of ranges) {
        editorMarks.append(text.slice(at, from));
        const mark = editorMarks.appendChild(document.createElement('mark'));
        mark.className = className;
        mark.textContent = text.slice(from, to);
        first = first || mark;
        at = to;
    }
    editorMarks.append(`${text.slice(at)}\n`);
    if (first) {
        // The mark in sight, scrolling the editor only.
        const top = first.offsetTop;
        if (top < editor.scrollTop || top + first.offsetHeight > editor.scrollTop + editor.clientHeight) {
            editor.scrollTop = Math.max(0, top - editor.clientHeight / 3);
        }
        const left = first.offsetLeft;
        if (left < editor.scrollLeft || left > editor.scrollLeft + editor.clientWidth - 40) {
            editor.scrollLeft = Math.max(0, left - editor.clientWidth / 3);
        }
    }
    followEditorScroll();
}

function followEditorScroll() {
    editorMarks.scrollTop = editor.scrollTop;
    editorMarks.scrollLeft = editor.scrollLeft;
}

editor.addEventListener('scroll', followEditorScroll);

// The stretches of the editor's text that hold the stored bytes from..to, one per stored
// line they cross (a token that a loop glued from two lines marks both). Lines are the
// editor's lines of the run, their columns bytes of UTF-8; nothing when the editor no
// longer holds the program that ran.
function editorRanges(state, [from, to], className) {
    const lines = editor.value.split('\n');
    if (linesOf(editor.value).join('\n') !== programLines.join('\n')) return [];
    const ranges = [];
    const starts = [];
    let index = 0;
    for (const line of lines) {
        starts.push(index);
        index += line.length + 1;
    }
    const encoder = new TextEncoder();
    const decoder = new TextDecoder();
    for (let at = from; at < to;) {
        const place = placeOf(state, at);
        if (!place || place.line > lines.length) break;
        const bytes = encoder.encode(lines[place.line - 1]);
        const head = (n) => decoder.decode(bytes.subarray(0, n)).length;
        const begin = place.column - 1;
        const end = Math.min(to - place.start, bytes.length);
        if (end <= begin) break;
        ranges.push([starts[place.line - 1] + head(begin), starts[place.line - 1] + head(end), className]);
        at = place.start + end;
    }
    return ranges;
}

// The stretch of the editor's text that holds its line number n (from 0).
function lineRange(n, className) {
    const lines = editor.value.split('\n');
    let from = 0;
    for (let i = 0; i < n; i += 1) from += lines[i].length + 1;
    return [from, from + lines[n].length, className];
}

// ---- Examples, and the program typed before an example replaced it

const typedOption = document.createElement('option');
typedOption.value = '(typed)';
typedOption.textContent = 'Your program, as you left it';
let typedProgram = null;

function isExample(text) {
    return forthExamples.some((e) => e.text === text);
}

export function showProgram(text) {
    editor.value = text;
    showEditorMarks([]);
    const example = forthExamples.find((e) => e.text === text);
    exampleChoice.value = example ? example.name : text === typedProgram ? typedOption.value : '';
    showAbout(example);
}

// The README's note on an example, its `code` spans as <code>.
function showAbout(example) {
    exampleAbout.textContent = '';
    if (!example) return;
    example.about.split('`').forEach((part, i) => {
        if (i % 2 === 0) {
            exampleAbout.append(part);
        } else {
            const code = document.createElement('code');
            code.textContent = part;
            exampleAbout.append(code);
        }
    });
}

for (const example of forthExamples) {
    const option = document.createElement('option');
    option.value = example.name;
    option.textContent = example.name;
    exampleChoice.append(option);
}

// An example takes the editor's place; a program typed there stays in the list, to be
// chosen again, rather than be lost without a word.
exampleChoice.addEventListener('change', () => {
    if (exampleChoice.value === typedOption.value) {
        showProgram(typedProgram);
        address.keep();
        return;
    }
    const example = forthExamples.find((e) => e.name === exampleChoice.value);
    if (!example) return;
    const current = editor.value;
    if (current.trim() !== '' && !isExample(current)) {
        typedProgram = current;
        if (!typedOption.isConnected) exampleChoice.options[0].after(typedOption);
        runStatus.textContent = 'Your program is kept: choose "Your program, as you left it" in the list to get it back.';
    }
    showProgram(example.text);
    address.keep();
});

// The editor's text is kept in this browser too, for the next visit without a link.
const programKey = 'forth-program';
let programTimer = null;

function keepProgram() {
    clearTimeout(programTimer);
    programTimer = null;
    save(programKey, editor.value);
}

// The program of the last visit, or null.
export function keptProgram() {
    return load(programKey, null, (value) => typeof value === 'string');
}

window.addEventListener('pagehide', () => {
    if (programTimer !== null) keepProgram();
});

editor.addEventListener('input', () => {
    clearTimeout(programTimer);
    programTimer = setTimeout(keepProgram, 300);
    address.keepSoon();
    showEditorMarks([]);
    const example = forthExamples.find((e) => e.text === editor.value);
    exampleChoice.value = example ? example.name : '';
    showAbout(example);
});

editor.addEventListener('keydown', (event) => {
    if (event.key === 'Enter' && (event.ctrlKey || event.metaKey)) {
        event.preventDefault();
        runProgram();
    }
});

runButton.addEventListener('click', runProgram);
stopButton.addEventListener('click', stopProgram);

// Copy link: to the clipboard, or, where the page may not write there, in a box of its own
// with the address selected for copying by hand (a long address must not widen the page).
byId('copy-link').addEventListener('click', async () => {
    address.keep();
    const box = byId('link-box');
    try {
        await navigator.clipboard.writeText(location.href);
        box.hidden = true;
        runStatus.textContent = 'The link to this program has been copied.';
    } catch (error) {
        const field = byId('link-text');
        field.value = location.href;
        box.hidden = false;
        field.focus();
        field.select();
        runStatus.textContent = 'The page may not copy for you here: copy the link from the box.';
    }
});

// ---- Stepping

let lastStep = null;  // the state before the last step, to tell what the step did

export function stepProgram() {
    if (programRunner.busy) return;
    if (programStepping) {
        programRunner.send({step: 1});
    } else {
        beginProgramRun('Stepping…');
        lastStep = null;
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
    programDock.show(state);
    programPanel.show(state, 'Before the marked token runs: the stacks as it will find them.');
    showEditorMarks(state && state.token ? editorRanges(state, state.token, 'token') : []);
    runStatus.textContent = `Stepping. ${describeMove(lastStep, state)}${describeStep(state)} ` +
        'Step (F10) runs it; the editor is read-only until the run ends or is stopped.';
    lastStep = state;
}

stepButton.addEventListener('click', stepProgram);
stepLineButton.addEventListener('click', () => runProgramOn('line', 'Running to the end of the line…'));
continueButton.addEventListener('click', () => runProgramOn('all', 'Running…'));

// Whether a run is going on or being stepped through (Escape stops it).
export function programActive() {
    return programRunner.busy || programStepping;
}

export {stopProgram};

let badLink = false;  // the address held a link that could not be read

// Brings the note on a link that could not be read into sight, once its view shows.
export function revealLinkNote() {
    if (badLink) runStatus.scrollIntoView({block: 'nearest'});
}

// The program a #p= link holds, run when it says &run; a link that cannot be read leaves
// the editor as it is and says so. False when the address holds no such link.
export function openFromAddress() {
    const link = readFragment();
    badLink = false;
    if (link.given && link.text === null) {
        runStatus.textContent = 'The link holds no program that can be read: it was cut short or changed.';
        badLink = true;
        return true;
    }
    if (link.text === null) return false;
    showProgram(link.text);
    if (link.run) runProgram();
    return true;
}

showView(rememberedView());
