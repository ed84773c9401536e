// Runner: an engine in a Web Worker (worker.js), so that a program that runs for ever never
// holds up the page, and Stop can end it by ending the worker. Each part of the page that
// runs programs (the program editor, the console) has a runner of its own.
// The tutorial's sandbox starts its workers from the same code (workerUrl). Tests: tests/web/.
import forthWorkerSource from './forth-worker.txt';

// A worker cannot be started from a file when the page itself comes from file://, nor load
// one, so it starts from a Blob that holds forth.js and worker.js (see embed.py), made once.
let url = null;

export function workerUrl() {
    if (url === null) url = URL.createObjectURL(new Blob([forthWorkerSource], {type: 'text/javascript'}));
    return url;
}

// An engine in a worker: requests go in order, and stop() ends the worker with whatever it
// was doing and starts a fresh one at once. onOutput gets each piece of output (bytes),
// onDone the answer to each request, and onEcho(n) the number of a program's line whose
// output begins there (see worker.js).
export class Runner {
    constructor(onOutput, onDone, onEcho = () => {}) {
        this.onOutput = onOutput;
        this.onDone = onDone;
        this.onEcho = onEcho;
        this.spawn();
    }

    spawn() {
        this.waiting = 0;
        const worker = new Worker(workerUrl());
        this.worker = worker;
        worker.onmessage = (event) => {
            if (worker !== this.worker) return;  // a message the stopped worker sent before it ended
            const message = event.data;
            if (message.output) {
                this.onOutput(message.output);
            } else if ('echo' in message) {
                this.onEcho(message.echo);
            } else {
                this.waiting -= 1;
                this.onDone(message);
            }
        };
        worker.onerror = (event) => {
            event.preventDefault();
            if (worker !== this.worker) return;
            this.waiting = 0;
            this.onDone({failed: event.message || 'the engine could not start'});
        };
    }

    send(request) {
        this.waiting += 1;
        this.worker.postMessage(request);
    }

    get busy() {
        return this.waiting > 0;
    }

    stop() {
        this.worker.terminate();
        this.spawn();
    }
}

