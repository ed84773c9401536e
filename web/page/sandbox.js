// The sandbox the tutorial (learn.js), the word reference (reference.js) and the exercises
// run code in: an engine of its own (an engine client, engine-client.js), so that neither
// the program's run nor the console's session is touched, and a run that never ends is
// stopped after a time limit. Also how they show code and output: exactly as written,
// every blank at a line's end made visible. Each run is a fresh session fed a line at a
// time, which gives the same bytes as a whole run (tests/web/browser_test.py checks that),
// and the engine tells what each line did on its own.
// Invariant: one session at a time per sandbox, in the order asked. Tests: tests/web/learn_test.py.
import {EngineClient} from './engine-client.js';

class LearnSandbox {
    // timeLimit: milliseconds a session may take before its engine is ended.
    constructor(timeLimit) {
        this.timeLimit = timeLimit;
        this.queue = Promise.resolve();
        this.engine = new EngineClient();  // its worker starts with the first run: most visits run nothing here
    }

    // Runs text as lines typed one after the other at a fresh interpreter (a newline that
    // ends the text ends its last line). Resolves to {lines, ended, status, report, error,
    // state, stopped, failed}: lines, each line that ran with the engine's answer for it
    // ({line, output and written as text: what the line wrote, the banner not part of any,
    // and what its words wrote; and the engine's other fields}); then how the session stood
    // after the last of them (error: the one that ended it, as the engine gives it; state:
    // the engine's, as the state panel shows it; null when none came); stopped when it ran
    // past the time limit. Lines after the one that ended the run are not run.
    run(text) {
        const result = this.queue.then(() => this.session(text));
        this.queue = result.catch(() => {});
        return result;
    }

    async session(text) {
        const lines = text.replace(/\r\n?/g, '\n').replace(/\n$/, '').split('\n');
        const decoder = new TextDecoder();
        const timer = setTimeout(() => this.engine.stop(), this.timeLimit);
        const ran = [];
        let answer = await this.engine.start();
        try {
            for (const line of lines) {
                if (answer.ended || answer.failed || answer.stopped) break;
                answer = await this.engine.line(line);
                const last = answer.ended || answer.stopped || answer.failed;
                ran.push({...answer, line, output: decoder.decode(answer.output, {stream: !last}),
                          written: answer.written ? new TextDecoder().decode(answer.written) : ''});
            }
        } finally {
            clearTimeout(timer);
        }
        // A session left open is ended by the next one's start.
        const ended = Boolean(answer.ended);
        return {lines: ran, ended, status: ended ? answer.status : null, report: answer.report || '',
                error: answer.error || null, state: answer.state || null, stopped: Boolean(answer.stopped),
                failed: answer.failed || null};
    }
}

// Shows text in an element exactly as written: each line in a span of its own (see
// learn.css: a line that wraps shows as one), each blank that ends a line wrapped in a span
// that makes it visible (a blank there can matter: see the lesson on lines). The text read
// back from the element is unchanged.
function showLearnText(element, text) {
    element.textContent = '';
    for (const line of text.split(/(?<=\n)/)) {
        const row = document.createElement('span');
        row.className = 'code-line';
        markEndBlanks(row, line);
        element.append(row);
    }
}

// Appends text to element, its blanks before a line end (or at its very end) in spans that show them.
function markEndBlanks(element, text) {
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
function stackLeft(data, ended) {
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
// {output, ended, status, report, state, lines, stopped, failed}, output being all the lines
// wrote (without the banner), lines each line that ran with the engine's answer for it
// ({line, output, written, error...}), state the engine's after the last line that ran.
export async function runAnswer(programText) {
    const run = await learnSandbox.run(programText);
    return {...run, output: run.lines.map((line) => line.output).join('')};
}

// The one sandbox of the page: the examples of the tutorial and of the reference, and the
// checks of the exercises, take their turns in it.
const learnSandbox = new LearnSandbox(5000);  // ms: an example takes a few; an endless loop never ends
