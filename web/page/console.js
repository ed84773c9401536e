// The console part: one session fed a line at a time, as typed at the console program:
// typed lines echoed, Up and Down, pasted lines one after the other, Ctrl+D, Stop, and a
// new session after the run has ended, started by any key as the key wait ends the run at
// the console. Also the session's state panel; stepping a line token by token (stepper.js);
// and Restore session: after an error or Stop, a new session that runs the lines that ran
// before without showing their output again, which brings the session back exactly, since
// the interpreter is deterministic. A reload of the tab goes on with its session the same
// way, by itself, under the log of the last visit. And what the other parts (the tutorial,
// the word reference) may do with it: its exports. Tests: tests/web/.
import {byId} from './dom.js';
import {EngineClient} from './engine-client.js';
import {showView} from './layout.js';
import {Screen, showReport} from './screen.js';
import {StatePanel} from './state-panel.js';
import {Stepper} from './stepper.js';
import {load, loadForTab, saveForTab, update} from './storage.js';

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
const engine = new EngineClient();
// Hooks called only once the module has run: each names a function declared below.
const stepper = new Stepper(engine, consolePanel,
    {container: byId('console-part'), name: 'Console', rest: 'line', restLabel: 'Run to end of line', stop: () => stopSession()}, {
        onOutput: (piece) => consoleScreen.add(piece),
        narrate: (text) => {
            consoleStatus.textContent = `Stepping the line. ${text} Step (F10) runs it.`;
        },
        onStep: () => consoleScreen.flush(),
        onFinish: (answer) => answered(answer, 'line'),
        onChange: () => {
            noteWhileBusy(stepper.busy ? 'step' : null);
            updateConsoleButtons();
        },
    });
let generation = 0;         // goes up with each new session and each Stop: older answers are dropped
let sessionOpen = false;
let sessionsShown = 0;      // sessions begun in the log: each after the first is set apart
const typed = [];           // the lines typed, for Up and Down
let queued = [];            // lines entered (typed ahead, or pasted) that have not run yet
let recalled = typed.length;
let draft = '';
let sessionLines = [];      // the lines of this session that have run to their end
let runningLine = null;     // the line running (or stepped through), until it is over
let sessionEnd = null;      // how the session in the log ended: null (open), 'error', 'stop', 'quit'
let endedLine = null;       // the line that failed or was stopped
// The session Restore brings back: {lines, line, why}, the lines that ran in it and the
// line to put back in the line (or null). why: 'ended' after an error or Stop (lines of a
// new session drop it), 'kept' when an example took the console's place (it stays until
// restored or New session).
let restorable = null;
let runningTimer = null;
let lastEcho = null;        // the log's echo of the line that runs
let standingNote = '';      // said in the status after each line, until the learner enters one
let restoredAfter = null;   // why the session is being restored, when not by Restore session

// A line that takes a while says so (a quick one must not make the status flicker).
const runningNoteDelay = 300;  // ms

function noteWhileBusy(kind) {
    clearTimeout(runningTimer);
    if (kind === null || kind === 'start') return;
    runningTimer = setTimeout(() => {
        consoleStatus.textContent = kind === 'restore'
            ? 'Restoring the session…'
            : 'A line is running… Stop (or Escape) ends it, and the session with it.';
    }, runningNoteDelay);
}

function updateConsoleButtons() {
    const busy = engine.busy;
    consoleStop.disabled = !(busy || stepper.stepping);
    consoleStepButton.disabled = busy || !sessionOpen;
    consoleStepLineButton.disabled = busy || !stepper.stepping;
    consoleRestore.disabled = busy || restorable === null;
}

// Sends a request of the session and waits for its answer, which is then handled; an
// answer for a session that has since been stopped or replaced is dropped.
async function ask(kind, request) {
    const mine = generation;
    noteWhileBusy(kind);
    const waiting = engine.request(request, {onOutput: (piece) => consoleScreen.add(piece)});
    updateConsoleButtons();
    const answer = await waiting;
    if (mine !== generation || answer.stopped) return;
    clearTimeout(runningTimer);
    answered(answer, kind);
}

function answered(answer, kind) {
    consoleScreen.flush();
    updateConsoleButtons();
    if (answer.refused) return;  // typed after the session ended: dropped, as at the console
    if (answer.failed) {
        endSession(`The engine failed: ${answer.failed}`, 'error');
    } else if (answer.ended) {
        sessionEnded(answer, kind);
    } else if (kind === 'restore' || kind === 'continue') {
        sessionRestored(answer.state, kind);
    } else {
        if (kind === 'line' || kind === 'end') lineOver();
        consoleStatus.textContent = standingNote;
        consolePanel.show(answer.state, kind === 'start' ? 'A new session: nothing stored yet.' : 'After the last line.');
        runQueued();
    }
    updateConsoleButtons();
}

function sessionEnded(answer, kind) {
    showReport(consoleReport, answer.report);
    // A session kept on purpose (the learner's, before an example) stays the one to
    // restore: an example that fails is not worth more than it.
    const keptBefore = restorable !== null && restorable.why === 'kept';
    if (answer.status !== 0 && kind !== 'restore' && !keptBefore) {
        setRestorable({lines: sessionLines.slice(), line: runningLine, why: 'ended'});
    }
    consolePanel.show(answer.state, answer.report
        ? 'The stacks as the failing word found them; the failing token is marked in the source text.'
        : 'As the session left it when it ended.');
    // A line that did not fit in the source text failed before any token of it ran: the
    // line itself is what failed, marked where the log shows it.
    if (answer.fit === false && lastEcho && lastEcho.isConnected) {
        lastEcho.classList.add('failing-line');
        consolePanel.note.textContent = 'The error came before any token of the last line ran: that line ' +
            'is marked in the log. It is not in the source text, which was left as it was.';
    }
    endSession(answer.status === 0
        ? 'The session has ended with exit status 0 (QUIT, or Ctrl+D on an empty line).'
        : `The session has ended with exit status ${answer.status}: an error. ` + (keptBefore
            ? 'Restore session brings back the session kept before it.'
            : 'Restore session gets it back as it was before the failing line, and puts that line ' +
              'back in the line to be fixed.'), answer.status === 0 ? 'quit' : 'error');
}

function lineOver() {
    if (runningLine !== null) {
        sessionLines.push(runningLine);
        // This session has run lines of its own: a session that ended is not restored over
        // them; this one is kept instead. One put aside for an example sent here stays.
        if (restorable && restorable.why !== 'kept') setRestorable(null);
    }
    runningLine = null;
    keepSoon();
}

// Lines still queued are dropped, as the console drops what was typed ahead of an error.
function endSession(why, how) {
    consoleScreen.flush(true);
    sessionOpen = false;
    sessionEnd = how;
    endedLine = runningLine;
    queued = [];
    runningLine = null;
    consoleStatus.textContent = `${why} Press any key in the line, or New session, to start a new one.`;
    updateConsoleButtons();
    keepSoon();
}

// Ends whatever the engine was doing: its answers, when they come, are dropped.
function stopEngine() {
    if (!stepper.stop() && engine.busy) engine.stop();
    generation += 1;
    clearTimeout(runningTimer);  // else its note could come after Stop's, and hide it
}

function openSession(rule) {
    stopEngine();
    if (sessionsShown > 0 && rule) consoleScreen.addRule(rule);
    sessionsShown += 1;
    sessionOpen = true;
    sessionEnd = null;
    endedLine = null;
    queued = [];
    runningLine = null;
    showReport(consoleReport, '');
}

function startSession() {
    openSession('New session');
    sentLines = 0;
    sessionLines = [];
    consoleStatus.textContent = '';
    ask('start', {kind: 'start'});
}

export function stopSession() {
    if (!engine.busy && !stepper.stepping) return;
    const line = runningLine;
    const stepped = stepper.stepping;
    stopEngine();
    if (sessionOpen) setRestorable({lines: sessionLines.slice(), line, why: 'ended'});
    runningLine = line;
    endSession('Stopped: the session was ended. Restore session gets it back as it was before the ' +
               'stopped line, and puts that line back in the line.', 'stop');
    // A stepped line's panel shows its last step (the stepper said so); else the state after
    // the line before.
    if (!stepped) consolePanel.note.textContent = 'As the session was before the line that was stopped.';
    lineInput.focus();
}

// after: why, when it is not the learner's Restore (a reload).
function restoreSession(after = null) {
    if (restorable === null) return;
    restoredAfter = after;
    const {lines, line} = restorable;
    openSession('Restored session');
    sessionLines = lines.slice();
    ask('restore', {kind: 'restore', lines});
    if (line !== null) {
        keepDraft(line);
        lineInput.value = line;
    }
    lineInput.focus();
    lineInput.setSelectionRange(lineInput.value.length, lineInput.value.length);
}

function sessionRestored(state, kind) {
    const count = sessionLines.length;
    const what = count === 1 ? 'the line' : `the ${count} lines`;
    if (kind === 'continue') {
        if (count > 0) {
            consoleScreen.addMarked(`[Page reloaded: ${what} of this session ran again; their output is not shown again.]\n`, 'note');
        }
        consolePanel.show(state, 'As the session stands: it goes on from the last visit.');
        runQueued();
        return;
    }
    const back = restorable === null || restorable.line === null ? ''
        : restorable.why === 'ended' ? ' The line that failed or was stopped is back in the line, to be fixed.'
        : ' The line you had typed is back in the line.';
    setRestorable(null);
    consoleScreen.addMarked(`[Session restored: ${what} before ran again; their output is not shown again.]\n`, 'note');
    consoleStatus.textContent = `${restoredAfter ? `${restoredAfter} ` : ''}Session restored: ${what} that ran ` +
        `before ran again in a new session, so its definitions, stacks and open loops are as they were.${back}`;
    consolePanel.show(state, 'As the restored session stands.');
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

// ---- What the browser keeps. The lines typed, for Up, are every tab's: each line is added
// to what is kept as it is entered. The session (its lines, how it ended, the line being
// typed, the log) is the tab's own: a reload goes on with it, and a new tab with the
// newest of any tab's.

const historyKey = 'forth-history';
const consoleKey = 'forth-console';
const historyLength = 500;  // lines kept for Up, as a shell keeps its history
const logKept = 20000;      // characters of the log kept, to be shown again after a reload
let keepTimer = null;
let sentLines = 0;  // lines of this session that an example sent, not the learner

const strings = (list) => Array.isArray(list) && list.every((item) => typeof item === 'string');
const lineOrNull = (line) => line === null || typeof line === 'string';

function isHistory(value) {
    return strings(value);
}

function isSession(value) {
    return value !== null && typeof value === 'object' && strings(value.lines) && lineOrNull(value.line);
}

function isKept(value) {
    return value !== null && typeof value === 'object' && isSession(value.session) && typeof value.draft === 'string'
        && (value.restorable === undefined || value.restorable === null || isSession(value.restorable))
        && (value.log === undefined || (Array.isArray(value.log) && value.log.every((piece) => strings(piece) && piece.length === 2)));
}

// A line entered: kept for Up and Down, here and for every tab.
function rememberLine(line) {
    if (line !== '' && typed[typed.length - 1] !== line) {
        typed.push(line);
        update(historyKey, [], isHistory, (kept) => {
            if (kept[kept.length - 1] !== line) kept.push(line);
            return kept.slice(-historyLength);
        });
    }
    if (typed.length > historyLength) typed.splice(0, typed.length - historyLength);
    recalled = typed.length;
    draft = '';
}

// What the line holds, before something else is put there (Try it, Run in the console,
// Restore): kept in the history, where Up brings it back, and said so. Nothing when it is
// empty or the same.
function keepDraft(replacement) {
    const text = lineInput.value;
    if (text.trim() === '' || text === replacement) return false;
    rememberLine(text);
    standingNote = 'The line you had typed is kept: Up brings it back.';
    consoleStatus.textContent = standingNote;
    return true;
}

function setRestorable(value) {
    restorable = value;
    if (!restorable || restorable.why === 'ended') {
        keptNote.textContent = '';
    } else {
        const count = restorable.lines.length;
        const what = count === 1 ? '1 line' : `${count} lines`;
        keptNote.textContent = `Your session before the example (${what}) is kept: Restore session brings it back.`;
    }
    updateConsoleButtons();
    keepSoon();
}

function keep() {
    clearTimeout(keepTimer);
    keepTimer = null;
    const line = sessionEnd === null ? runningLine : endedLine;
    saveForTab(consoleKey, {session: {lines: sessionLines, line, end: sessionEnd}, restorable,
                            draft: lineInput.value, log: consoleScreen.transcript(logKept)});
}

function keepSoon() {
    clearTimeout(keepTimer);
    keepTimer = setTimeout(keep, 300);
}

// The console as the last visit of this tab left it (or the newest of any tab): its log
// shown again, and its session going on. A session still open runs its lines again without
// their output; one that ended with an error or Stop comes back as Restore brings it; one
// that ended well (QUIT) is followed by a new one. Without anything kept, a new session.
export function resumeConsole() {
    const kept = loadForTab(consoleKey, null, isKept);
    // An earlier page kept the lines typed with the session.
    const history = load(historyKey, null, isHistory) ?? (kept && strings(kept.history) ? kept.history : []);
    typed.push(...history.slice(-historyLength));
    recalled = typed.length;
    if (!kept) {
        startSession();
        return;
    }
    lineInput.value = kept.draft;
    if (kept.log && kept.log.length > 0) {
        consoleScreen.replay(kept.log);
        sessionsShown = 1;
    }
    if (kept.restorable) setRestorable({lines: kept.restorable.lines, line: kept.restorable.line, why: kept.restorable.why});
    const {lines, line, end} = kept.session;
    if ((end === 'error' || end === 'stop') && restorable !== null) {
        restoreSession(`The page was reloaded after the session had ended ${end === 'stop' ? 'with Stop' : 'with an error'}.`);
    } else if (end === 'quit' || end === 'error' || end === 'stop' || (lines.length === 0 && sessionsShown === 0)) {
        startSession();
    } else {
        // The session goes on where it stood; a line that was running when the page was
        // left did not end, and is back in the line.
        openSession(null);
        sessionLines = lines.slice();
        if (line !== null) {
            keepDraft(line);
            lineInput.value = line;
        }
        ask('continue', {kind: 'restore', lines});
    }
}

lineInput.addEventListener('input', keepSoon);
window.addEventListener('pagehide', keep);
document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'hidden') keep();
});

// A line entered, queued to run. Ctrl+D queues null.
function enterLine(line) {
    rememberLine(line);
    queued.push(line);
    runQueued();
}

// The next queued line, once the one before it has run: echoed as the line editor echoes
// it at the console, then run.
function runQueued() {
    if (engine.busy || stepper.stepping || !sessionOpen || queued.length === 0) return;
    const line = queued.shift();
    if (line === null) {
        ask('end', {kind: 'end'});  // Ctrl+D
    } else {
        lastEcho = consoleScreen.addMarked(`${line}\n`, 'echo');
        runningLine = line;
        ask('line', {kind: 'line', text: line});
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
        standingNote = '';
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
// A fresh session never loses the one before without a word: one that has run lines is
// kept for Restore session, a line half typed goes to Up's history, and the console says so.
export function enterLines(text, fresh) {
    // A session already kept stays so while this one holds nothing but examples sent here.
    const onlyExamples = restorable && restorable.why === 'kept' && sessionLines.length <= sentLines
        && runningLine === null;
    if (fresh && onlyExamples) {
        // nothing of the learner's own since: the session kept before is still the one
    } else if (fresh && sessionOpen && (sessionLines.length > 0 || runningLine !== null)) {
        setRestorable({lines: sessionLines.slice(), line: runningLine, why: 'kept'});
    } else if (fresh && restorable && restorable.why === 'ended') {
        setRestorable({...restorable, why: 'kept'});  // the session that failed, kept the same way
    }
    if (fresh) {
        keepDraft('');
        lineInput.value = '';
    }
    if (fresh || !sessionOpen) startSession();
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

export function stepConsole() {
    if (!sessionOpen || engine.busy) return;
    if (stepper.stepping) {
        stepper.step();
        return;
    }
    if (queued.length > 0) return;  // lines entered before run first
    const line = lineInput.value;
    if (line.trim() === '') {
        consoleStatus.textContent = 'Type a line first: Step (F10) runs it a token at a time.';
        return;
    }
    lineInput.value = '';
    standingNote = '';
    rememberLine(line);
    lastEcho = consoleScreen.addMarked(`${line}\n`, 'echo');
    runningLine = line;
    stepper.begin({kind: 'stepLine', text: line});
}

consoleStepButton.addEventListener('click', () => {
    stepConsole();
    lineInput.focus();
});
consoleStepLineButton.addEventListener('click', () => {
    stepper.runOn('line');
    lineInput.focus();
});

// Whether a line runs or is being stepped through (Escape stops it).
export function consoleActive() {
    return engine.busy || stepper.stepping;
}
