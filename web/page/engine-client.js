// The one way the page talks to an engine: an engine in a Web Worker (web/engine/worker.js,
// whose requests and answers are listed there), so that a program that runs for ever never
// holds up the page, and Stop can end it by ending the worker. Each request has an id;
// its answer is a Promise. Every part that runs programs (the console, the program, the
// examples, the exercise checks and the maker) has a client of its own. Nothing here
// knows the page: the elements of the npm package (web/elements/) use it as it is, with
// the worker's text and the WebAssembly. Tests: tests/web/.
import {fromBase64} from './base64url.js';
import forthWasmPacked from './forth-wasm.txt';
import forthWorkerSource from './forth-worker.txt';

// A worker cannot be started from a file when the page itself comes from file://, nor load
// one, so it starts from a Blob that holds the engine (forth.js without its WebAssembly) and
// worker.js (see embed.py), made once.
let workerUrl = null;

function workerSource() {
    if (workerUrl === null) workerUrl = URL.createObjectURL(new Blob([forthWorkerSource], {type: 'text/javascript'}));
    return workerUrl;
}

// The WebAssembly, unpacked and compiled once for the page, off its main thread: each
// worker is handed this one module, so that many engines start as fast as one.
let compiled = null;

function compiledForth() {
    if (compiled === null) {
        compiled = Promise.resolve().then(() => {
            const unpacked = new Blob([fromBase64(forthWasmPacked)]).stream().pipeThrough(new DecompressionStream('gzip'));
            return WebAssembly.compileStreaming(new Response(unpacked, {headers: {'Content-Type': 'application/wasm'}}));
        });
    }
    return compiled;
}

function joined(pieces) {
    const bytes = new Uint8Array(pieces.reduce((size, piece) => size + piece.length, 0));
    let at = 0;
    for (const piece of pieces) {
        bytes.set(piece, at);
        at += piece.length;
    }
    return bytes;
}

// An engine in a worker of its own, started by the first request. Requests run in the
// order sent. Each resolves to the worker's result (see worker.js), and never rejects:
// {refused: true} for a request the run could not take, {failed: why} when the engine
// failed, {stopped: true} when stop() ended it first. options of a request: onOutput(bytes)
// takes its output as it comes, else the result holds it all as output (bytes); onEcho(n)
// is told where a program's line n begins in that output.
export class EngineClient {
    constructor() {
        this.worker = null;
        this.pending = new Map();  // id -> {resolve, onOutput, onEcho, pieces}
        this.nextId = 1;
    }

    // Whether an answer is still to come.
    get busy() {
        return this.pending.size > 0;
    }

    request(message, {onOutput = null, onEcho = null} = {}) {
        if (this.worker === null) this.spawn();
        const id = this.nextId;
        this.nextId += 1;
        return new Promise((resolve) => {
            this.pending.set(id, {resolve, onOutput, onEcho, pieces: []});
            this.worker.postMessage({...message, id});
        });
    }

    spawn() {
        const worker = new Worker(workerSource());
        this.worker = worker;
        // Requests sent before the module wait for it in the worker.
        compiledForth().then((module) => {
            if (worker === this.worker) worker.postMessage({kind: 'module', module});
        }, (error) => {
            if (worker === this.worker) this.endAll({failed: `the engine could not start: ${error}`});
        });
        worker.onmessage = (event) => {
            const message = event.data;
            const request = this.pending.get(message.id);
            if (worker !== this.worker || !request) return;  // from a worker that was ended
            if (message.output) {
                if (request.onOutput) request.onOutput(message.output);
                else request.pieces.push(message.output);
            } else if ('echo' in message) {
                if (request.onEcho) request.onEcho(message.echo);
            } else {
                this.pending.delete(message.id);
                request.resolve(this.finished(request, message.result));
            }
        };
        worker.onerror = (event) => {
            event.preventDefault();
            if (worker === this.worker) this.endAll({failed: event.message || 'the engine could not start'});
        };
    }

    finished(request, result) {
        return request.onOutput ? result : {...result, output: joined(request.pieces)};
    }

    // Every request still waiting resolves to what (and the output that came for it).
    endAll(what) {
        if (this.worker) this.worker.terminate();
        this.worker = null;
        const pending = [...this.pending.values()];
        this.pending.clear();
        for (const request of pending) request.resolve(this.finished(request, {...what}));
    }

    // Ends the worker, with whatever it was doing: each request waiting resolves to
    // {stopped: true}. The next request starts a fresh engine.
    stop() {
        this.endAll({stopped: true});
    }

    run(input, options) {
        return this.request({kind: 'run', input}, options);
    }

    start(options) {
        return this.request({kind: 'start'}, options);
    }

    line(text, options) {
        return this.request({kind: 'line', text}, options);
    }

    end(options) {
        return this.request({kind: 'end'}, options);
    }

    program(lines, step, options) {
        return this.request({kind: 'program', lines, step}, options);
    }

    stepLine(text, options) {
        return this.request({kind: 'stepLine', text}, options);
    }

    // count: a number of tokens, 'line' (to the end of the line) or 'all' (to the end of a program).
    step(count, options) {
        return this.request({kind: 'step', count}, options);
    }

    restore(lines, options) {
        return this.request({kind: 'restore', lines}, options);
    }
}
