// The sandbox the tutorial (learn.js) and the word reference (reference.js) run code in: an
// engine in a worker of its own (the page's worker.js, started from the same code as the
// runners of the page's parts), so that neither the program's run nor the console's
// session is touched, and a run that never ends is stopped after a time limit. Also how
// both show code and output: exactly as written, every blank at a line's end made visible.
// Each run is a fresh session fed a line at a time, which gives the same bytes as a whole
// run (tests/web/browser_test.py checks that), and tells what each line wrote on its own.
// Invariant: one session at a time per sandbox, in the order asked. Tests: tests/web/learn_test.py.
import {workerUrl} from './runner.js';

class LearnSandbox {
    // timeLimit: milliseconds a session may take before its worker is ended.
    constructor(timeLimit) {
        this.timeLimit = timeLimit;
        this.queue = Promise.resolve();
        this.worker = null;  // started by the first request: most visits run nothing here
    }

    spawn() {
        const worker = new Worker(workerUrl());
        this.worker = worker;
        this.pending = null;  // {resolve, pieces} of the request waiting for its answer
        worker.onmessage = (event) => {
            const message = event.data;
            if (worker !== this.worker || !this.pending) return;  // from a worker that was ended
            if (message.output) {
                this.pending.pieces.push(message.output);
                return;
            }
            const {resolve, pieces} = this.pending;
            this.pending = null;
            resolve({...message, pieces});
        };
        worker.onerror = (event) => {
            event.preventDefault();
            if (worker !== this.worker || !this.pending) return;
            const {resolve, pieces} = this.pending;
            this.pending = null;
            resolve({failed: event.message || 'the engine could not start', pieces});
        };
    }

    request(message) {
        if (!this.worker) this.spawn();
        return new Promise((resolve) => {
            this.pending = {resolve, pieces: []};
            this.worker.postMessage(message);
        });
    }

    // Runs text as lines typed one after the other at a fresh interpreter (a newline that
    // ends the text ends its last line). Resolves to {lines: [{line, output, written,
    // wordsRun, error, fit}], ended, status, report, state, stopped, failed}: each line that
    // ran, what it wrote (the banner is not part of any) and what the engine recorded for it
    // (a line stopped or failed has none of that), then how the session stood after the last
    // of them (state: the engine's, as the state panel shows it; null when none came);
    // stopped when it ran past the time limit. Lines after the one that ended the run are
    // not run.
    run(text) {
        const result = this.queue.then(() => this.session(text));
        this.queue = result.catch(() => {});
        return result;
    }

    async session(text) {
        const lines = text.replace(/\r\n?/g, '\n').replace(/\n$/, '').split('\n');
        const decoder = new TextDecoder();
        const decode = (pieces, last) => pieces.map((piece) => decoder.decode(piece, {stream: true})).join('')
            + (last ? decoder.decode() : '');
        let timedOut = false;
        const timer = setTimeout(() => {
            timedOut = true;
            this.worker.terminate();
            this.worker = null;
            const pending = this.pending;
            this.pending = null;
            if (pending) pending.resolve({stopped: true, pieces: pending.pieces});
        }, this.timeLimit);
        const ran = [];
        let answer = await this.request({start: true});
        try {
            for (const line of lines) {
                if (answer.ended || answer.failed || answer.stopped) break;
                answer = await this.request({line, withState: true});
                const one = {line, output: decode(answer.pieces, answer.ended || answer.stopped)};
                // What the engine recorded for the line: what its words wrote, the words that
                // ran, the error that ended the run there (none for a line stopped or failed).
                if (answer.wordsRun) {
                    Object.assign(one, {written: new TextDecoder().decode(answer.written), wordsRun: answer.wordsRun,
                                        error: answer.error, fit: answer.fit});
                }
                ran.push(one);
            }
        } finally {
            clearTimeout(timer);
        }
        // A session left open is ended by the next one's start.
        const ended = Boolean(answer.ended);
        return {lines: ran, ended, status: ended ? answer.status : null, report: answer.report || '',
                state: answer.state || null, stopped: timedOut, failed: answer.failed || null};
    }
}

// Shows text in an element exactly as written, each blank that ends a line wrapped in a
// span that makes it visible (a blank there can matter: see the lesson on lines). The text
// read back from the element is unchanged.
export function showLearnText(element, text) {
    element.textContent = '';
    const parts = text.split(/( +)(?=\n|$)/);
    parts.forEach((part, i) => {
        if (i % 2 === 0) {
            if (part) element.append(part);
            return;
        }
        const blanks = document.createElement('span');
        blanks.className = 'end-blank';
        blanks.title = part.length === 1 ? 'a blank at the end of the line'
            : `${part.length} blanks at the end of the line`;
        blanks.textContent = part;
        element.append(blanks);
    });
}

// A <pre> of the given class holding text as showLearnText shows it.
export function learnCodeBlock(text, className) {
    const pre = document.createElement('pre');
    pre.className = className;
    const code = document.createElement('code');
    showLearnText(code, text);
    pre.append(code);
    return pre;
}

// Runs input in the sandbox and shows in result what it wrote, under a caption that says
// whether that is the output expected (expected.output, without its last newline). With a
// report key in expected, whatever the run reported is shown below the output, and when
// that key holds a string, the report must be that too (null: any report, or none).
// captions: {same, differs}, the caption of each case. The button that starts
// a run stays enabled (a disabled one would lose the keyboard's focus); a press while its
// run is on is let go.
export async function showSandboxRun(result, input, expected, captions) {
    if (result.getAttribute('aria-busy') === 'true') return;
    result.setAttribute('aria-busy', 'true');
    result.hidden = false;
    result.textContent = 'Running…';
    const run = await learnSandbox.run(input);
    result.removeAttribute('aria-busy');
    const output = run.lines.map((line) => line.output).join('');
    const checksReport = typeof expected.report === 'string';
    const same = output === `${expected.output}\n` && (!checksReport || run.report === `${expected.report}\n`);
    result.textContent = '';
    const note = document.createElement('p');
    note.className = same ? 'caption' : 'caption differs';
    if (run.failed) {
        note.textContent = `The engine failed: ${run.failed}`;
    } else if (run.stopped) {
        note.textContent = 'Stopped: it ran too long.';
    } else {
        note.textContent = same ? captions.same : captions.differs;
    }
    result.append(note, learnCodeBlock(output, 'code ran'));
    if ('report' in expected && run.report) {
        const reported = document.createElement('p');
        reported.className = 'caption';
        reported.textContent = 'and reported:';
        result.append(reported, learnCodeBlock(run.report, 'code report'));
    }
    if (run.state && run.state.data) result.append(stackLeft(run.state.data, run.ended));
}

// The data stack a run left, each value as `.` writes it, bottom first.
export function stackLeft(data, ended) {
    const left = document.createElement('p');
    left.className = 'stack-left';
    const what = ended ? 'The stack as the run ended:' : 'It leaves on the stack (bottom first):';
    if (data.length === 0) {
        left.textContent = ended ? 'The stack as the run ended: empty.' : 'It leaves the stack empty.';
        return left;
    }
    left.append(what, ' ');
    for (const [shown] of data) {
        const cell = document.createElement('code');
        cell.className = 'cell';
        cell.textContent = shown;
        left.append(cell, ' ');
    }
    return left;
}

// Runs text in a fresh engine of the sandbox, for the exercises' checks: resolves to
// {output, ended, status, report, state, lines, stopped, failed}, output being all the lines wrote
// (without the banner), lines each line that ran with what it wrote ({line, output}),
// state the engine's after the last line that ran.
export async function runAnswer(programText) {
    const run = await learnSandbox.run(programText);
    return {output: run.lines.map((line) => line.output).join(''), ended: run.ended, status: run.status, report: run.report,
            state: run.state, lines: run.lines, stopped: run.stopped, failed: run.failed};
}

// The one sandbox of the page: the examples of the tutorial and of the reference, and the
// checks of the exercises, take their turns in it.
export const learnSandbox = new LearnSandbox(5000);  // ms: an example takes a few; an endless loop never ends
