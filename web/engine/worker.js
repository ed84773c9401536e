// The page's engine in a Web Worker, so that a program that runs for ever never holds up
// the page: Stop ends the worker and page.js starts another. page.js builds this worker
// from a Blob holding forth.js and then this file (see embed.py), which works from file://
// as well as from a web server.
// Messages in, one at a time and in order: {run: program}, {start: true}, {line: text},
// {end: true}; each but run may ask for the state too ({line: text, withState: true}). And
// the page's own, which always answer with the state (see them below): {program: lines,
// step}, {stepLine: text}, {step: count}, {restore: lines}, {state: true}.
// Messages out: {output: bytes} with the output written so far, then one of {done: true,
// ended, status, report, error, fit, wordsRun} (ended: the run is over, status is its exit
// status, report the error report after an error, else ''; error, fit and wordsRun as the
// engine's results give them, for all the engine calls the request made together, and
// written too for {line} and the page's requests: see gather below), {done: true, refused:
// true} (a line or end for a session that has already ended) or {done: true, failed: why}.
// A program given as lines says where each line begins in its output: {echo: n} before
// the output of its line n (from 0).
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
let muted = false;  // a session being restored: its output was shown when it first ran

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
    self.postMessage({output: bytes}, [bytes.buffer]);
}

const ready = createForth({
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
});

// The fields the engine's results carry besides output and status, passed on to the page.
function facts(result) {
    const fields = {error: result.error, fit: result.fit, wordsRun: result.wordsRun};
    if ('written' in result) Object.assign(fields, {written: result.written, writtenCut: result.writtenCut});
    return fields;
}

function answer(request, engine) {
    if ('run' in request) {
        const result = engine.run(request.run);
        return Object.assign({ended: true, status: result.status, report: result.report}, facts(result));
    }
    let result;
    if ('start' in request) {
        result = engine.start();
    } else if ('end' in request) {
        result = engine.end();
    } else {
        result = engine.line(request.line);
    }
    return Object.assign({ended: result.ended, status: result.status, report: result.report}, facts(result));
}

// The page's requests make many engine calls each (a program's lines, a step and the lines
// begun after it); their results are gathered into one: written, what the words of every
// line and step wrote, one after the other (the " ok" and "ERROR: " lines left out); the
// words that ran, each once, in the order they first ran; the error that ended the run;
// fit false if any line did not fit.
let gathered;

function gather(result) {
    if (result.written) gathered.written.push(result.written);
    if (result.writtenCut) gathered.writtenCut = true;
    if (result.error) gathered.error = result.error;
    if (result.fit === false) gathered.fit = false;
    for (const word of result.wordsRun) if (!gathered.wordsRun.includes(word)) gathered.wordsRun.push(word);
    return result;
}

function gatheredFields() {
    return {written: joinBytes(gathered.written), writtenCut: gathered.writtenCut, error: gathered.error, fit: gathered.fit,
        wordsRun: gathered.wordsRun};
}

// ---- The page's requests: programs given as lines, stepping, restoring a session.
//   {program: lines, step: false}  a whole run of these lines, as engine.run runs them
//   {program: lines, step: true}   a run of them a token at a time: it stops with the first
//                                  token waiting
//   {stepLine: text}               that line begun in the open run (the console's), its
//                                  first token waiting
//   {step: count}                  count tokens run ('line': to the end of the line; 'all':
//                                  the program's remaining lines too), then on to the next
//                                  token waiting
//   {restore: lines}               a new run that runs these lines without showing their
//                                  output, so that it is as the run they ran in was
//   {state: true}                  the state alone
// A line whose text runs out is over (its " ok" written), and the next line of a program is
// begun at once, so that a token always waits while the run goes on; after a program's
// last line its input ends.
let feed = [];         // lines of the program not begun yet
let fed = 0;           // lines begun so far: the next echo's number
let feedEnds = false;  // once the lines run out, the input ends (a program; not the console)

function echo() {
    sendWaiting();
    self.postMessage({echo: fed});
    fed += 1;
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

function feedProgram(lines, ends) {
    feed = lines.slice();
    fed = 0;
    feedEnds = ends;
}

function answerPages(request, engine) {
    let result;
    gathered = {written: [], writtenCut: false, error: null, fit: true, wordsRun: []};
    if ('program' in request) {
        feedProgram(request.program, true);
        result = gather(engine.start());
        if (request.step) {
            result = advance(engine, result);
        } else {
            while (engine.running) {
                if (feed.length === 0) {
                    result = gather(engine.end());
                } else {
                    echo();
                    result = gather(engine.line(feed.shift()));
                }
            }
        }
    } else if ('stepLine' in request) {
        // Refused while a line is begun: its rest would never run.
        if (!engine.running || engine.lineInProgress) return {refused: true, state: engine.state()};
        feedProgram([request.stepLine], false);
        result = advance(engine, {ended: false, status: null, report: ''});
    } else if ('step' in request) {
        if (!engine.running) return {refused: true, state: engine.state()};
        const count = request.step;
        do {
            result = gather(engine.step(typeof count === 'number' ? count : Infinity));
            result = advance(engine, result);
        } while (count === 'all' && engine.running && engine.lineInProgress);
    } else if ('restore' in request) {
        muted = true;
        try {
            result = gather(engine.start());
            for (const line of request.restore) {
                if (!engine.running) break;
                result = gather(engine.line(line));
            }
        } finally {
            muted = false;
            waiting = [];
        }
    } else if ('state' in request) {
        return {state: engine.state()};
    } else {
        return null;
    }
    return Object.assign({ended: result.ended, status: result.status, report: result.report,
                          lineInProgress: engine.lineInProgress, state: engine.state()}, gatheredFields());
}

self.onmessage = async function (event) {
    try {
        const engine = await ready;
        if (('line' in event.data || 'end' in event.data) && !engine.running) {
            self.postMessage({done: true, refused: true});
            return;
        }
        const result = answerPages(event.data, engine) || answer(event.data, engine);
        if (event.data.withState) result.state = engine.state();
        sendWaiting();
        self.postMessage({done: true, ...result});
    } catch (error) {
        sendWaiting();
        self.postMessage({done: true, failed: String(error)});
    }
};
