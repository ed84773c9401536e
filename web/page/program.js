// The program part: the editor with its examples and the marks laid under its text, Run
// and Stop, the output (the exact bytes, or each line followed by its output, as typed at
// the console), the error report, and the state panel under them. A program runs a line
// at a time in its own engine (so stopping it leaves the console's session alone), which
// gives the same bytes as a whole run and says where each line's output begins. Stepping
// through it a token at a time too: the engine stops with the next token waiting (see
// worker.js: {program, step}, {step}); after each step the token is marked in the source
// text and in the editor, the state panel shows the stacks as that token will find them,
// and the output is what the run has written so far, byte for byte what a whole run
// writes; the stepper (stepper.js) words the status. The program is the tab's own: a
// reload keeps it, a new tab starts from the newest, and neither an example chosen nor a
// link opened replaces it without a way back. Tests: tests/web/.
import {byId} from './dom.js';
import {EngineClient} from './engine-client.js';
import forthExamples from './examples.json';
import {isWide} from './layout.js';
import {followInAddress, readFragment} from './links.js';
import {Screen, showReport} from './screen.js';
import {StatePanel, textRanges} from './state-panel.js';
import {Stepper} from './stepper.js';
import {load, loadForTab, save, saveForTab} from './storage.js';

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
const engine = new EngineClient();
// Hooks called only once the module has run: each names a function declared below.
const stepper = new Stepper(engine, programPanel,
    {container: byId('program-part'), name: 'Program', rest: 'all', restLabel: 'Continue', stop: () => stopProgram()}, {
        onOutput: (piece) => showOutput(piece),
        onEcho: (line) => showEcho(line),
        narrate: (text) => {
            runStatus.textContent = `Stepping. ${text} Step (F10) runs it; the editor is read-only until the run ends or is stopped.`;
            // The narration in view, beside the buttons (a phone has the dock for it).
            if (isWide()) runStatus.scrollIntoView({block: 'nearest'});
        },
        onStep: (answer) => {
            output.flush();
            transcript.flush();
            const state = answer.state;
            showEditorMarks(state && state.token ? editorRanges(state, state.token, 'token') : []);
        },
        onFinish: (answer) => programAnswered(answer),
        onChange: () => updateProgramButtons(),
    });
let runStarted = 0;
let programLines = [];       // the lines of the run shown, as the editor held them
let lineBegun = null;        // the number (from 0) of the program's line begun last in this run
let runId = 0;               // the run shown: an answer for an earlier one is dropped

// ---- Running

// The program's lines as the console program reads them: the newline after the last line
// ends it, and no line follows it.
function linesOf(text) {
    const lines = text.split('\n');
    if (lines[lines.length - 1] === '') lines.pop();
    return lines;
}

function updateProgramButtons() {
    const busy = engine.busy;
    const stepping = stepper.stepping;
    const stopHadFocus = document.activeElement === stopButton;
    stopButton.disabled = !(busy || stepping);
    stepButton.disabled = busy;
    stepLineButton.disabled = busy || !stepping;
    continueButton.disabled = busy || !stepping;
    editor.readOnly = stepping;  // the marks stand for the text that runs
    if (stopButton.disabled && stopHadFocus) runButton.focus();
}

function showOutput(piece) {
    output.add(piece);
    transcript.add(piece);
}

function showEcho(line) {
    lineBegun = line;
    transcript.addMarked(`${programLines[line]}\n`, 'echo');
}

// A new run of what the editor holds: the screens, marks and report of the last one cleared.
function beginProgramRun(status) {
    if (!stepper.stop() && engine.busy) engine.stop();
    runId += 1;
    address.keepPending();
    programLines = linesOf(editor.value);
    output.clear();
    transcript.clear();
    showReport(runReport, '');
    showEditorMarks([]);
    runStatus.textContent = status;
    runStarted = performance.now();
    lineBegun = null;
    programPanel.show(null, '');
}

async function runProgram() {
    beginProgramRun('Running…');
    const mine = runId;
    const waiting = engine.program(programLines, false, {onOutput: showOutput, onEcho: showEcho});
    updateProgramButtons();
    const answer = await waiting;
    if (mine === runId && !answer.stopped) programAnswered(answer);
}

function stopProgram() {
    const stepped = stepper.stepping;
    if (!engine.busy && !stepped) return;
    const wasBusy = engine.busy;
    // The engine ends with its worker: the stepper shows the state of its last step.
    if (!stepper.stop()) engine.stop();
    runId += 1;
    output.flush(true);
    transcript.flush(true);
    updateProgramButtons();
    const seconds = ((performance.now() - runStarted) / 1000).toFixed(1);
    runStatus.textContent = stepped
        ? 'Stopped: the run stepped through was ended, and a fresh engine is ready.'
        : `Stopped after ${seconds} s: the run was ended, and a fresh engine is ready.`;
    const last = stepper.lastStep;
    if (stepped && last) {
        showEditorMarks(last.token ? editorRanges(last, last.token, 'token') : []);
    } else if (wasBusy) {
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
    // A line that did not fit in the source text failed before any token of it ran: the
    // line itself is what failed, and the stored text does not hold it.
    if (result.fit === false && lineBegun !== null && linesOf(editor.value).join('\n') === programLines.join('\n')) {
        showEditorMarks([lineRange(lineBegun, 'failing')]);
        programPanel.note.textContent = `The error came before any token of line ${lineBegun + 1} ran: ` +
            'that line is marked in the program. It is not in the source text, which was left as it was.';
    }
    // A failed run's report in view, where the output may have pushed it out of sight.
    if (result.report) runReport.scrollIntoView({block: 'nearest'});
}

// The answer that ends a run, stepped or not.
function programAnswered(answer) {
    output.flush(true);
    transcript.flush(true);
    updateProgramButtons();
    if (answer.failed) {
        runStatus.textContent = `The engine failed: ${answer.failed}`;
    } else if (answer.ended) {
        showProgramEnd(answer);
    }
}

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

// The stretches of the editor's text that hold the stored bytes from..to (textRanges);
// nothing when the editor no longer holds the program that ran.
function editorRanges(state, range, className) {
    if (linesOf(editor.value).join('\n') !== programLines.join('\n')) return [];
    return textRanges(state, range, editor.value).map(([from, to]) => [from, to, className]);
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

function showProgram(text) {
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

// A program typed in the editor, about to be replaced (by an example, or a link's): it
// stays in the list, to be chosen again, rather than be lost without a word.
function keepTyped(replacement) {
    const current = editor.value;
    if (current.trim() === '' || isExample(current) || current === replacement) return;
    typedProgram = current;
    if (!typedOption.isConnected) exampleChoice.options[0].after(typedOption);
    runStatus.textContent = 'Your program is kept: choose "Your program, as you left it" in the list to get it back.';
    keepProgram();
}

exampleChoice.addEventListener('change', () => {
    if (exampleChoice.value === typedOption.value) {
        showProgram(typedProgram);
        address.keep();
        keepProgram();
        return;
    }
    const example = forthExamples.find((e) => e.name === exampleChoice.value);
    if (!example) return;
    keepTyped(example.text);
    showProgram(example.text);
    address.keep();
    keepProgram();
});

// The editor's text is the tab's own, kept in this browser for a reload and for the next
// visit without a link, with the program typed before an example or a link replaced it.
const programKey = 'forth-program';
let programTimer = null;

function keepProgram() {
    clearTimeout(programTimer);
    programTimer = null;
    saveForTab(programKey, {text: editor.value, typed: typedProgram});
}

// {text, typed}; an earlier page kept the text alone.
function keptPrograms() {
    const kept = loadForTab(programKey, null, (value) => typeof value === 'string'
        || (value !== null && typeof value === 'object' && typeof value.text === 'string'
            && (value.typed === null || typeof value.typed === 'string')));
    return typeof kept === 'string' ? {text: kept, typed: null} : kept;
}

// Puts the program of the tab's last visit (or the newest of any tab's) back in the
// editor, with the one it had kept; false when none was kept.
function showKeptProgram() {
    const kept = keptPrograms();
    if (kept === null) return false;
    if (kept.typed !== null && kept.typed.trim() !== '') {
        typedProgram = kept.typed;
        exampleChoice.options[0].after(typedOption);
    }
    showProgram(kept.text);
    return true;
}

// Kept at once when the tab is left (another tab opened may start from it) or closed.
function keepPendingProgram() {
    if (programTimer !== null) keepProgram();
}

window.addEventListener('pagehide', keepPendingProgram);
document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'hidden') keepPendingProgram();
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

export function stepProgram() {
    if (engine.busy) return;
    if (stepper.stepping) {
        stepper.step();
    } else {
        beginProgramRun('Stepping…');
        stepper.begin({kind: 'program', lines: programLines, step: true});
    }
}

function runProgramOn(how, status) {
    if (engine.busy || !stepper.stepping) return;
    runStatus.textContent = status;
    stepper.runOn(how);
}

stepButton.addEventListener('click', stepProgram);
stepLineButton.addEventListener('click', () => runProgramOn('line', 'Running to the end of the line…'));
continueButton.addEventListener('click', () => runProgramOn('all', 'Running…'));

// Whether a run is going on or being stepped through (Escape stops it).
export function programActive() {
    return engine.busy || stepper.stepping;
}

export {stopProgram};

let badLink = false;  // the address held a link that could not be read

// Brings the note on a link that could not be read into sight, once its view shows.
export function revealLinkNote() {
    if (badLink) runStatus.scrollIntoView({block: 'nearest'});
}

// The program a #p= link holds, run when it says &run; a link that cannot be read leaves
// the editor as it is and says so. The program the editor held stays in the list. False
// when the address holds no such link.
export function openFromAddress() {
    const link = readFragment();
    badLink = false;
    if (link.given && link.text === null) {
        runStatus.textContent = 'The link holds no program that can be read: it was cut short or changed.';
        badLink = true;
        return true;
    }
    if (link.text === null) return false;
    keepTyped(link.text);
    showProgram(link.text);
    keepProgram();
    if (link.run) runProgram();
    return true;
}

// The editor at the start: the tab's program of its last visit (or the newest of any tab),
// else the first example; then the program of a link, if the address holds one, in its
// place (a link that cannot be read leaves the editor empty rather than seem to have
// worked with an example). True when the address held a link.
export function startProgram() {
    if (!showKeptProgram() && !readFragment().given) showProgram(forthExamples.length > 0 ? forthExamples[0].text : '');
    return openFromAddress();
}

showView(rememberedView());
