// An engine in a Web Worker, so that a program that runs for ever never holds up the page:
// Stop ends the worker. The page's engine client (web/page/engine-client.js) is the one
// that speaks to it; it starts the worker from a Blob holding forth.js and then this file
// (see embed.py), which works from file:// as well as from a web server.
//
// Requests, answered one at a time and in order, each {id, kind, ...}:
//   {kind: 'run', input}          a whole run, as engine.run
//   {kind: 'start'}               a run fed a line at a time (the session), as engine.start
//   {kind: 'line', text}          a line of that run, as engine.line
//   {kind: 'end'}                 its input ended, as engine.end
//   {kind: 'program', lines, step}  a run of these lines, its input ended after the last;
//                                 with step, it stops with its first token waiting
//   {kind: 'stepLine', text}      that line begun in the open run, its first token waiting
//   {kind: 'step', count}         count tokens run ('line': to the end of the line; 'all':
//                                 a program's remaining lines too), then on to the next
//                                 token waiting
//   {kind: 'restore', lines}      a new run that runs these lines without showing their
//                                 output, so that it is as the run they ran in was
// Before any request, the client that started the worker sends {kind: 'module', module}: the
// WebAssembly compiled once for the page (the worker's text holds none), which its engine is
// an instance of. Requests that come first wait for it.
// Messages back, each with the id of its request: {id, output: bytes}, the output written
// so far; {id, echo: n} before the output of a program's line n (from 0); then {id, done:
// true, result}. result holds the engine's results of the calls the request made, taken
// together (see gather): ended, status and report of the last, lineInProgress, and the
// facts of all of them (written and writtenCut when any call tells them, error, fit,
// wordsRun); and the state (engine.state()), whose ran tells what the last token run a
// step at a time ran. The output is not in it: it came as it was written. A line, an end
// or a step for a run that has ended, or one begun while a line is in progress, is
// {refused: true, state}; an engine that throws gives {failed: why}.
'use strict';

// Output goes to the page as soon as it is written, so that a long run shows what it has
// written so far. But a program that writes a line at a time makes many thousands of pieces
// a second, more messages than a page can take, so pieces go out at once only while a
// budget of messages lasts; past it they wait for the next piece the budget allows, or
// for the end of the request. A worker has no timer while it runs, so what waits there
// when a program stops writing for good (after a burst of over burstMessages pieces) only
// shows when the request ends.
const burstMessages = 1000;
const messagesPerSecond = 50;
let budget = burstMessages;
let budgetTime = 0;
let waiting = [];
let muted = false;      // a session being restored: its output was shown when it first ran
let requestId = null;   // the request whose output this is

function joinBytes(pieces) {
    const bytes = new Uint8Array(pieces.reduce((size, piece) => size + piece.length, 0));
    let at = 0;
    for (const piece of pieces) {
        bytes.set(piece, at);
        at += piece.length;
    }
    return bytes;
}

function sendWaiting() {
    if (waiting.length === 0) return;
    const bytes = joinBytes(waiting);
    waiting = [];
    self.postMessage({id: requestId, output: bytes}, [bytes.buffer]);
}

const engineOptions = {
    onOutput(piece) {
        if (muted) return;
        waiting.push(piece);
        const now = performance.now();
        budget = Math.min(burstMessages, budget + (now - budgetTime) * messagesPerSecond / 1000);
        budgetTime = now;
        if (budget >= 1) {
            budget -= 1;
            sendWaiting();
        }
    },
};

// The engine, once the module has come.
let receiveModule;
const ready = new Promise((resolve) => {
    receiveModule = resolve;
}).then((module) => {
    useCompiledForth(module);
    return createForth(engineOptions);
});

// A line whose text runs out is over (its " ok" written), and the next line of a program is
// begun at once, so that a token always waits while the run goes on; after a program's
// last line its input ends.
let feed = [];         // lines of the program not begun yet
let fed = 0;           // lines begun so far: the next echo's number
let feedEnds = false;  // once the lines run out, the input ends (a program; not the console)

function echo() {
    sendWaiting();
    self.postMessage({id: requestId, echo: fed});
    fed += 1;
}

function feedProgram(lines, ends) {
    feed = lines.slice();
    fed = 0;
    feedEnds = ends;
}

// A request makes many engine calls (a program's lines, a step and the lines begun after
// it); their results are gathered into one: written, what the words of every line and step
// wrote, one after the other (the " ok" and "ERROR: " lines left out), when any of them
// tells it; the words that ran, each once, in the order they first ran; the error that
// ended the run; fit false if any line did not fit.
let gathered;

function gather(result) {
    if ('written' in result) {
        gathered.written.push(result.written);
        if (result.writtenCut) gathered.writtenCut = true;
    }
    if (result.error) gathered.error = result.error;
    if (result.fit === false) gathered.fit = false;
    for (const word of result.wordsRun || []) if (!gathered.wordsRun.includes(word)) gathered.wordsRun.push(word);
    return result;
}

function gatheredFacts() {
    const facts = {error: gathered.error, fit: gathered.fit, wordsRun: gathered.wordsRun};
    if (gathered.written.length > 0) Object.assign(facts, {written: joinBytes(gathered.written), writtenCut: gathered.writtenCut});
    return facts;
}

function advance(engine, result) {
    while (engine.running && !engine.lineInProgress) {
        if (feed.length === 0) {
            if (feedEnds) result = gather(engine.end());
            break;
        }
        echo();
        result = gather(engine.beginLine(feed.shift()));
        if (engine.running) result = gather(engine.step(0));  // a line without tokens is over at once
    }
    return result;
}

// The engine's result of the last call that the request made (undefined: a refusal).
function perform(request, engine) {
    switch (request.kind) {
    case 'run':
        return gather(engine.run(request.input));
    case 'start':
        return gather(engine.start());
    case 'line':
        return engine.running ? gather(engine.line(request.text)) : undefined;
    case 'end':
        return engine.running ? gather(engine.end()) : undefined;
    case 'program': {
        feedProgram(request.lines, true);
        let result = gather(engine.start());
        if (request.step) return advance(engine, result);
        while (engine.running) {
            if (feed.length === 0) {
                result = gather(engine.end());
            } else {
                echo();
                result = gather(engine.line(feed.shift()));
            }
        }
        return result;
    }
    case 'stepLine':
        // Refused while a line is begun: its rest would never run.
        if (!engine.running || engine.lineInProgress) return undefined;
        feedProgram([request.text], false);
        return advance(engine, {ended: false, status: null, report: ''});
    case 'step': {
        if (!engine.running) return undefined;
        const count = request.count;
        let result;
        do {
            result = gather(engine.step(typeof count === 'number' ? count : Infinity));
            result = advance(engine, result);
        } while (count === 'all' && engine.running && engine.lineInProgress);
        return result;
    }
    case 'restore': {
        muted = true;
        try {
            let result = gather(engine.start());
            for (const line of request.lines) {
                if (!engine.running) break;
                result = gather(engine.line(line));
            }
            return result;
        } finally {
            muted = false;
            waiting = [];
        }
    }
    default:
        throw new Error(`no such request: ${request.kind}`);
    }
}

self.onmessage = async function (event) {
    const request = event.data;
    if (request.kind === 'module') {
        receiveModule(request.module);
        return;
    }
    let answer;
    try {
        const engine = await ready;
        requestId = request.id;
        gathered = {written: [], writtenCut: false, error: null, fit: true, wordsRun: []};
        const result = perform(request, engine);
        if (result === undefined) {
            answer = {refused: true, state: engine.state()};
        } else {
            // run's result has no ended: a whole run always is.
            answer = {ended: result.ended ?? true, status: result.status, report: result.report,
                      lineInProgress: engine.lineInProgress, state: engine.state(), ...gatheredFacts()};
        }
    } catch (error) {
        answer = {failed: String(error)};
    }
    sendWaiting();
    self.postMessage({id: request.id, done: true, result: answer});
};
