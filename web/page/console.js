// The console part: one session fed a line at a time, as typed at the console program:
// typed lines echoed, Up and Down, pasted lines one after the other, Ctrl+D, Stop, and a
// new session after the run has ended, started by any key as the key wait ends the run at
// the console. Also the session's state panel, and Restore session: after an error or Stop,
// a new session that runs the lines that ran before without showing their output again,
// which brings the session back exactly, since the interpreter is deterministic. Stepping
// a line token by token (the engine begins the line, then runs it a step at a time;
// stepping.js words the status). And what the other parts (the tutorial, the word
// reference) may do with it: its exports. Tests: tests/web/.
import {byId} from './dom.js';
import {showView} from './layout.js';
import {Runner} from './runner.js';
import {Screen, showReport} from './screen.js';
import {StatePanel} from './state-panel.js';
import {describeMove, describeStep, makeStepDock} from './stepping.js';
import {load, save} from './storage.js';

const consoleScreen = new Screen(byId('console-log'));
const lineInput = byId('console-line');
const consoleStop = byId('console-stop');
const consoleStepButton = byId('console-step');
const consoleStepLineButton = byId('console-step-line');
const consoleRestore = byId('console-restore');
const consoleStatus = byId('console-status');
const consoleReport = byId('console-report');
const consolePanel = new StatePanel(byId('console-state'), 'State of the session', 'Console');
const keptNote = byId('console-kept');
// Actions called only once the module has run: each names a function declared below.
const consoleDock = makeStepDock(byId('console-part'), 'Console', {
    step: () => stepConsole(),
    rest: () => {
        if (consoleStepping && !consoleRunner.busy) consoleSend('step', {step: 'line'});
    },
    stop: () => stopSession(),
    restLabel: 'Run to end of line',
});
let sessionOpen = false;
let sessionsShown = 0;      // sessions begun in the log: each after the first is set apart
const typed = [];           // every line typed, for Up and Down
let queued = [];            // lines entered (typed ahead, or pasted) that have not run yet
let recalled = typed.length;
let draft = '';
let sessionLines = [];      // the lines of this session that have run to their end
let runningLine = null;     // the line running (or stepped through), until it is over
let consoleStepping = false;  // a line is being stepped through
// The session Restore brings back: {lines, line, why}, the lines that ran in it and the
// line to put back in the line (or null). why: 'ended' after an error or Stop, 'visit' when
// it is the session of the last visit (lines of a new session drop either), 'kept' when an
// example took the console's place (it stays until restored or New session).
let restorable = null;
let sent = [];              // what each request in the worker is, in order: 'start', 'line'...
let runningTimer = null;
let lastEcho = null;        // the log's echo of the line that runs

// A line that takes a while says so (a quick one must not make the status flicker).
const runningNoteDelay = 300;  // ms

function consoleSend(kind, request) {
    sent.push(kind);
    consoleRunner.send(request);
    updateConsoleButtons();
    clearTimeout(runningTimer);
    if (kind !== 'start') {
        runningTimer = setTimeout(() => {
            consoleStatus.textContent = kind === 'restore'
                ? 'Restoring the session…'
                : 'A line is running… Stop (or Escape) ends it, and the session with it.';
        }, runningNoteDelay);
    }
}

function updateConsoleButtons() {
    const busy = consoleRunner.busy;
    if (!consoleStepping) consoleDock.hide();
    consoleStop.disabled = !(busy || consoleStepping);
    consoleStepButton.disabled = busy || !sessionOpen;
    consoleStepLineButton.disabled = busy || !consoleStepping;
    consoleRestore.disabled = busy || restorable === null;
}

const consoleRunner = new Runner(
    (piece) => consoleScreen.add(piece),
    (result) => {
        const kind = sent.shift();
        clearTimeout(runningTimer);
        consoleScreen.flush();
        updateConsoleButtons();
        if (result.refused) return;  // typed after the session ended: dropped, as at the console
        if (result.failed) {
            consoleStepping = false;
            endSession(`The engine failed: ${result.failed}`);
        } else if (result.ended) {
            consoleStepping = false;
            showReport(consoleReport, result.report);
            // A session kept on purpose (the learner's, before an example) stays the one
            // to restore: an example that fails is not worth more than it.
            const keptBefore = restorable !== null && restorable.why === 'kept';
            if (result.status !== 0 && kind !== 'restore' && !keptBefore) {
                setRestorable({lines: sessionLines.slice(), line: runningLine, why: 'ended'});
            }
            showConsoleState(result.state, result.report
                ? 'The stacks as the failing word found them; the failing token is marked in the source text.'
                : 'As the session left it when it ended.');
            // An error before any token of the line ran (it did not fit in the source text):
            // the line itself is what failed, marked where the log shows it.
            if (result.state && result.state.error && !result.state.token && lastEcho && lastEcho.isConnected) {
                lastEcho.classList.add('failing-line');
                consolePanel.note.textContent = 'The error came before any token of the last line ran: that line ' +
                    'is marked in the log. It is not in the source text, which was left as it was.';
            }
            endSession(result.status === 0
                ? 'The session has ended with exit status 0 (QUIT, or Ctrl+D on an empty line).'
                : `The session has ended with exit status ${result.status}: an error. ` + (keptBefore
                    ? 'Restore session brings back the session kept before it.'
                    : 'Restore session gets it back as it was before the failing line, and puts that line ' +
                      'back in the line to be fixed.'));
        } else if (kind === 'restore') {
            sessionRestored(result.state);
        } else {
            if (kind === 'line' || !result.lineInProgress) lineOver();
            if (consoleStepping) {
                showConsoleStep(result.state);
            } else {
                consoleStatus.textContent = '';
                showConsoleState(result.state, kind === 'start' ? 'A new session: nothing stored yet.' : 'After the last line.');
                runQueued();
            }
        }
        updateConsoleButtons();
    });

function showConsoleState(state, note) {
    if (state) consolePanel.show(state, note);
}

function lineOver() {
    if (runningLine !== null) {
        sessionLines.push(runningLine);
        // This session has run lines of its own: a session that ended (or the last visit's,
        // which is as one that ended) is not restored over them; this one is kept instead.
        // One put aside for an example sent here stays.
        if (restorable && restorable.why !== 'kept') setRestorable(null);
    }
    keepSoon();
    runningLine = null;
    consoleStepping = false;
}

// Lines still queued are dropped, as the console drops what was typed ahead of an error.
function endSession(why) {
    consoleScreen.flush(true);
    sessionOpen = false;
    queued = [];
    runningLine = null;
    consoleStatus.textContent = `${why} Press any key in the line, or New session, to start a new one.`;
    updateConsoleButtons();
}

function stopConsoleWorker() {
    if (consoleRunner.busy || consoleStepping) consoleRunner.stop();
    clearTimeout(runningTimer);  // else its note could come after Stop's, and hide it
    sent = [];
    consoleStepping = false;
}

export function startSession() {
    stopConsoleWorker();
    if (sessionsShown > 0) consoleScreen.addRule('New session');
    sessionsShown += 1;
    sentLines = 0;
    sessionOpen = true;
    queued = [];
    sessionLines = [];
    runningLine = null;
    consoleStatus.textContent = '';
    showReport(consoleReport, '');
    consoleSend('start', {start: true, withState: true});
}

export function stopSession() {
    if (!consoleRunner.busy && !consoleStepping) return;
    const line = runningLine;
    stopConsoleWorker();
    if (sessionOpen) setRestorable({lines: sessionLines.slice(), line: line, why: 'ended'});
    endSession('Stopped: the session was ended. Restore session gets it back as it was before the ' +
               'stopped line, and puts that line back in the line.');
    consolePanel.note.textContent = 'As the session was before the line that was stopped.';
    lineInput.focus();
}

function restoreSession() {
    if (restorable === null) return;
    const {lines, line} = restorable;
    stopConsoleWorker();
    if (sessionsShown > 0) consoleScreen.addRule('Restored session');
    sessionsShown += 1;
    sessionOpen = true;
    queued = [];
    sessionLines = lines.slice();
    runningLine = null;
    showReport(consoleReport, '');
    consoleSend('restore', {restore: lines});
    if (line !== null) {
        keepDraft(line);
        lineInput.value = line;
    }
    lineInput.focus();
    lineInput.setSelectionRange(lineInput.value.length, lineInput.value.length);
}

function sessionRestored(state) {
    const back = restorable === null || restorable.line === null ? ''
        : restorable.why === 'ended' ? ' The line that failed or was stopped is back in the line, to be fixed.'
        : ' The line you had typed is back in the line.';
    setRestorable(null);
    const count = sessionLines.length;
    const what = count === 1 ? 'the line' : `the ${count} lines`;
    consoleScreen.addMarked(`[Session restored: ${what} before ran again; their output is not shown again.]\n`, 'note');
    consoleStatus.textContent = `Session restored: ${what} that ran before ran again in a new session, so ` +
        `its definitions, stacks and open loops are as they were.${back}`;
    showConsoleState(state, 'As the restored session stands.');
    runQueued();
}

// What starts a new session after one has ended, as any key ends the key wait at the
// console. Not the keys a terminal would not send, nor the page's shortcuts (copy, paste:
// a paste is taken below, its text kept), nor Escape, which stops things.
function startsASession(event) {
    if (event.ctrlKey || event.metaKey || event.altKey) return false;
    if (/^F\d+$/.test(event.key)) return false;
    return !['Shift', 'Control', 'Alt', 'Meta', 'AltGraph', 'CapsLock', 'Tab', 'Escape', 'Insert',
        'ContextMenu', 'Dead', 'Unidentified'].includes(event.key);
}

// A line entered: kept for Up and Down.
function rememberLine(line) {
    if (line !== '' && typed[typed.length - 1] !== line) typed.push(line);
    if (typed.length > historyLength) typed.splice(0, typed.length - historyLength);
    recalled = typed.length;
    draft = '';
    keepSoon();
}

// What the line holds, before something else is put there (Try it, Restore): kept in the
// history, where Up brings it back, and said so. Nothing when it is empty or the same.
function keepDraft(replacement) {
    const text = lineInput.value;
    if (text.trim() === '' || text === replacement) return false;
    rememberLine(text);
    consoleStatus.textContent = 'The line you had typed is kept: Up brings it back.';
    return true;
}

// ---- The session Restore brings back, and what the browser keeps for the next visit:
// the lines typed (for Up), the session (its lines, to be restored), the line being typed.

const storageKey = 'forth-console';
const historyLength = 500;  // lines kept for Up, as a shell keeps its history
let keepTimer = null;
let sentLines = 0;  // lines of this session that an example sent, not the learner

function setRestorable(value) {
    restorable = value;
    if (!restorable || restorable.why === 'ended') {
        keptNote.textContent = '';
    } else {
        const count = restorable.lines.length;
        const what = count === 1 ? '1 line' : `${count} lines`;
        keptNote.textContent = restorable.why === 'kept'
            ? `Your session before the example (${what}) is kept: Restore session brings it back.`
            : `Your session from your last visit (${what}) is kept: Restore session brings it back.`;
    }
    updateConsoleButtons();
    keepSoon();
}

function keep() {
    clearTimeout(keepTimer);
    keepTimer = null;
    // The session worked in, if it has run lines of the learner's own (not only an example
    // sent here); else the one Restore would bring back.
    const session = restorable && (restorable.why !== 'kept' || sessionLines.length <= sentLines)
        ? {lines: restorable.lines, line: restorable.line}
        : {lines: sessionLines, line: runningLine};
    save(storageKey, {history: typed, session, draft: lineInput.value});
}

function keepSoon() {
    clearTimeout(keepTimer);
    keepTimer = setTimeout(keep, 300);
}

function isKept(value) {
    const strings = (list) => Array.isArray(list) && list.every((item) => typeof item === 'string');
    return value !== null && typeof value === 'object' && strings(value.history) && value.session
        && strings(value.session.lines) && (value.session.line === null || typeof value.session.line === 'string')
        && typeof value.draft === 'string';
}

function takeKept() {
    const kept = load(storageKey, null, isKept);
    if (!kept) return;
    typed.push(...kept.history.slice(-historyLength));
    recalled = typed.length;
    lineInput.value = kept.draft;
    if (kept.session.lines.length > 0 || kept.session.line) {
        setRestorable({lines: kept.session.lines, line: kept.session.line, why: 'visit'});
    }
}

lineInput.addEventListener('input', keepSoon);
window.addEventListener('pagehide', keep);

// A line entered, queued to run. Ctrl+D queues null.
function enterLine(line) {
    rememberLine(line);
    queued.push(line);
    runQueued();
}

// The next queued line, once the one before it has run: echoed as the line editor echoes
// it at the console, then run.
function runQueued() {
    if (consoleRunner.busy || consoleStepping || !sessionOpen || queued.length === 0) return;
    const line = queued.shift();
    if (line === null) {
        consoleSend('end', {end: true, withState: true});  // Ctrl+D
    } else {
        lastEcho = consoleScreen.addMarked(`${line}\n`, 'echo');
        runningLine = line;
        consoleSend('line', {line: line, withState: true});
    }
}

lineInput.addEventListener('keydown', (event) => {
    if (event.key === 'F10') return;  // the step key (page.js)
    if (!sessionOpen) {
        if (!startsASession(event)) return;
        startSession();
        // The key is used up, as the key wait uses it; but Up and Down do what they do.
        if (event.key !== 'ArrowUp' && event.key !== 'ArrowDown') {
            event.preventDefault();
            return;
        }
    }
    if (event.key === 'Enter') {
        event.preventDefault();
        const line = lineInput.value;
        lineInput.value = '';
        enterLine(line);
    } else if (event.key === 'd' && event.ctrlKey && lineInput.value === '') {
        // Ctrl+D on an empty line ends the input, as at the console.
        event.preventDefault();
        queued.push(null);
        runQueued();
    } else if (event.key === 'ArrowUp' || event.key === 'ArrowDown') {
        event.preventDefault();
        if (recalled === typed.length) draft = lineInput.value;
        recalled = Math.max(0, Math.min(typed.length, recalled + (event.key === 'ArrowUp' ? -1 : 1)));
        lineInput.value = recalled === typed.length ? draft : typed[recalled];
        lineInput.setSelectionRange(lineInput.value.length, lineInput.value.length);
    }
});

// Pasted lines run one after the other, as pasted into a terminal; the text after the last
// line end stays in the line. A text field would otherwise drop the line ends. A paste after
// the session has ended (with the mouse, Ctrl+V or a menu) starts a new one and keeps what
// was pasted. The page puts the text in itself, so that it goes in the same way whatever
// the paste came from.
lineInput.addEventListener('paste', (event) => {
    event.preventDefault();
    if (!sessionOpen) startSession();
    const pasted = event.clipboardData.getData('text/plain');
    const before = lineInput.value.slice(0, lineInput.selectionStart);
    const after = lineInput.value.slice(lineInput.selectionEnd);
    const lines = (before + pasted).split(/\r\n|\r|\n/);
    const rest = lines.pop();
    for (const line of lines) enterLine(line);
    lineInput.value = rest + after;
    lineInput.setSelectionRange(rest.length, rest.length);
});

consoleStop.addEventListener('click', stopSession);
consoleRestore.addEventListener('click', restoreSession);
byId('console-new').addEventListener('click', () => {
    setRestorable(null);
    startSession();
    lineInput.focus();
});

// ---- What the other parts of the page (the tutorial, the word reference) may do with the
// console, so that none of them reaches into its elements.

// The word under the cursor in the line, or the one just before it; in an empty line, the
// last word of the last line entered.
function wordAtCursor() {
    const text = lineInput.value;
    if (text.trim() === '') {
        const words = (typed[typed.length - 1] || '').trim().split(/\s+/);
        return words[words.length - 1];
    }
    const at = lineInput.selectionStart;
    const before = /\S*$/.exec(text.slice(0, at))[0];
    const after = /^\S*/.exec(text.slice(at))[0];
    if (before || after) return before + after;
    return /(\S+)\s*$/.exec(text.slice(0, at))?.[1] ?? text.trim().split(/\s+/)[0];
}

let lookUp = null;

// Set by the word reference: called with the word at the cursor when F1 is pressed in the line.
export function onLookUp(callback) {
    lookUp = callback;
}

// Puts a line into the console's line, to be run with Enter (a session is started if none
// is open), and moves there.
export function putLine(line) {
    if (!sessionOpen) startSession();
    showView('console');
    keepDraft(line);
    lineInput.value = line;
    lineInput.scrollIntoView({block: 'center'});
    lineInput.focus({preventScroll: true});
    lineInput.setSelectionRange(line.length, line.length);
}

// Runs lines as if typed one after the other; in a new session when fresh.
// A fresh session never loses the one before without a word: one that has run lines (or
// holds a line half typed) is kept for Restore session, and the console says so.
export function enterLines(text, fresh) {
    // A session already kept stays so while this one holds nothing but examples sent here.
    const onlyExamples = restorable && restorable.why === 'kept' && sessionLines.length <= sentLines
        && runningLine === null && lineInput.value.trim() === '';
    if (fresh && onlyExamples) {
        // nothing of the learner's own since: the session kept before is still the one
    } else if (fresh && sessionOpen && (sessionLines.length > 0 || runningLine !== null || lineInput.value.trim() !== '')) {
        const line = runningLine !== null ? runningLine : lineInput.value.trim() !== '' ? lineInput.value : null;
        setRestorable({lines: sessionLines.slice(), line, why: 'kept'});
    } else if (fresh && restorable && restorable.why === 'ended') {
        restorable.why = 'kept';  // the session that failed, kept the same way
        setRestorable(restorable);
    }
    if (fresh || !sessionOpen) startSession();
    if (fresh) lineInput.value = '';
    sentLines += text.split('\n').length;
    showView('console');
    lineInput.scrollIntoView({block: 'center'});
    lineInput.focus({preventScroll: true});
    for (const line of text.split('\n')) enterLine(line);
}

// Before the line's own keys: F1 is not the key that starts a new session after an error.
lineInput.addEventListener('keydown', (event) => {
    if (event.key !== 'F1' || !lookUp) return;
    event.preventDefault();
    event.stopImmediatePropagation();
    lookUp(wordAtCursor());
}, true);

// ---- Stepping: the line typed is begun, then run a token at a time

let lastStep = null;  // the state before the last step, to tell what the step did

export function stepConsole() {
    if (!sessionOpen || consoleRunner.busy) return;
    if (consoleStepping) {
        consoleSend('step', {step: 1});
        return;
    }
    if (queued.length > 0) return;  // lines entered before run first
    const line = lineInput.value;
    lineInput.value = '';
    rememberLine(line);
    lastEcho = consoleScreen.addMarked(`${line}\n`, 'echo');
    runningLine = line;
    consoleStepping = true;
    lastStep = null;
    consoleSend('stepLine', {stepLine: line});
}


function showConsoleStep(state) {
    consoleDock.show(state);
    consolePanel.show(state, 'Before the marked token runs: the stacks as it will find them.');
    consoleStatus.textContent = `Stepping the line. ${describeMove(lastStep, state)}${describeStep(state)} ` +
        'Step (F10) runs it.';
    lastStep = state;
}

consoleStepButton.addEventListener('click', () => {
    stepConsole();
    lineInput.focus();
});
consoleStepLineButton.addEventListener('click', () => {
    if (consoleStepping && !consoleRunner.busy) consoleSend('step', {step: 'line'});
    lineInput.focus();
});

takeKept();

// Whether a line runs or is being stepped through (Escape stops it).
export function consoleActive() {
    return consoleRunner.busy || consoleStepping;
}
