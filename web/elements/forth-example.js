// <forth-example>: a runnable example in anyone's page. Its text is a program; it shows the
// code with Run and Step, and after a run the output (what the program writes after the
// banner, as the lessons show it), the error report with its notes and hints, and the data
// stack left. Step runs it a token at a time with the page's stepper (stepper.js): the
// token about to run marked in the code, the stack it will find, each step in words.
// expect="..." makes it a check: what it writes is compared with that, and the result is
// said in words. Each example has an engine of its own in a worker (engine-client.js), so
// Stop ends a loop that never ends and holds up nothing else; the worker starts when the
// example first comes near the screen, or at its first Run or Step.
// Tests: tests/web/elements_test.py.
import {button, element} from './dom.js';
import {EngineClient} from './engine-client.js';
import {programText, shadowBox, showCode, stackLine, whenParsed} from './parts.js';
import {Screen, showReport} from './screen.js';
import {textRanges} from './state-panel.js';
import {Stepper} from './stepper.js';

// Bytes of output kept for the check: a program that writes without end must not fill the
// page's memory.
const keptLimit = 1 << 20;

function quote(text) {
    return JSON.stringify(text);
}

// What was written against what was expected, in words: null when they are the same.
function difference(got, wanted) {
    if (got === wanted) return null;
    const gotLines = got.split('\n');
    const wantedLines = wanted.split('\n');
    let i = 0;
    while (i < gotLines.length && i < wantedLines.length && gotLines[i] === wantedLines[i]) i += 1;
    if (i >= gotLines.length) {
        return `It wrote ${gotLines.length} ${gotLines.length === 1 ? 'line' : 'lines'}, but ${wantedLines.length} were expected: ` +
            `line ${i + 1} should be ${quote(wantedLines[i])}.`;
    }
    if (i >= wantedLines.length) {
        return `It wrote more lines than expected: line ${i + 1} is ${quote(gotLines[i])}.`;
    }
    const [a, b] = [gotLines[i], wantedLines[i]];
    let column = 0;
    while (column < a.length && column < b.length && a[column] === b[column]) column += 1;
    return `Line ${i + 1} differs from character ${column + 1}: it wrote ${quote(a)}, but ${quote(b)} was expected.`;
}

export class ForthExample extends HTMLElement {
    constructor() {
        super();
        this.built = false;
        this.client = new EngineClient();
        this.starting = null;   // the Promise of the engine's first answer, once asked
        this.runId = 0;         // the run shown: an answer for an earlier one is dropped
        this.running = false;   // a Run waits for its answer
    }

    connectedCallback() {
        if (!this.built) {
            this.built = true;
            whenParsed(() => this.build());
        } else if (this.observer) {
            this.observer.observe(this);
        }
    }

    // Taken out of the page: its engine ends (a run that never ends must not go on unseen),
    // and starts again if the example comes back.
    disconnectedCallback() {
        if (!this.stepper) return;
        this.observer.disconnect();
        this.stop();
        this.client.stop();
        this.starting = null;
        this.removeAttribute('ready');
    }

    build() {
        this.program = programText(this.textContent);
        this.lines = this.program.split('\n');
        const box = shadowBox(this, this.getAttribute('label') || 'Forth example');
        const codeBlock = element('pre', 'code');
        codeBlock.tabIndex = 0;
        this.code = codeBlock.appendChild(element('code'));
        showCode(this.code, this.program);
        const bar = element('div', 'bar');
        this.runButton = button('Run', () => this.run());
        this.stepButton = button('Step', () => this.step());
        this.stepButton.title = 'Runs the program a token at a time, with the stack shown before each token';
        this.continueButton = button('Continue', () => this.stepper.runOn('all'));
        this.continueButton.className = 'quiet';
        this.stopButton = button('Stop', () => this.stop());
        this.stopButton.className = 'quiet';
        bar.append(this.runButton, this.stepButton, this.continueButton, this.stopButton);
        this.status = element('p', 'status');
        this.status.setAttribute('role', 'status');
        this.outputCaption = element('p', 'caption', 'Output:');
        const output = element('pre', 'output');
        output.tabIndex = 0;
        output.setAttribute('role', 'log');
        output.setAttribute('aria-label', 'Output');
        this.outputBlock = output;
        this.screen = new Screen(output);
        this.report = element('pre', 'report');
        this.report.tabIndex = 0;
        this.report.hidden = true;
        box.append(codeBlock, bar, this.status, this.outputCaption, output, this.report);
        this.stack = stackLine(box);
        this.note = box.appendChild(element('p', 'note'));
        this.check = box.appendChild(element('p', 'check'));
        this.check.setAttribute('role', 'status');
        this.outputCaption.hidden = true;
        output.hidden = true;
        this.note.hidden = true;
        this.check.hidden = true;
        // The panel the stepper shows each step in: the token marked in the code, the stack.
        const panel = {
            show: (state, note) => {
                const marked = state && state.token ? textRanges(state, state.token, this.program) : [];
                showCode(this.code, this.program, marked, 'token');
                if (state && state.data) this.stack.show(state.data, 'Data stack');
                this.note.hidden = !note;
                this.note.textContent = note;
            },
        };
        this.stepper = new Stepper(this.client, panel, null, {
            onOutput: (piece) => this.output(piece),
            onEcho: () => this.echo(),
            narrate: (text) => {
                this.status.textContent = text;
            },
            onStep: () => this.screen.flush(),
            onFinish: (answer) => this.finished(answer),
            onChange: () => this.update(),
        });
        box.addEventListener('keydown', (event) => {
            if (event.key === 'Escape' && this.stopButton.disabled === false) {
                event.preventDefault();
                this.stop();
            }
        });
        this.update();
        // The engine starts when the example comes near the screen: a page of many examples
        // starts only those read.
        this.observer = new IntersectionObserver((entries) => {
            if (entries.some((entry) => entry.isIntersecting)) {
                this.observer.disconnect();
                this.whenReady();
            }
        }, {rootMargin: '50% 0px'});
        this.observer.observe(this);
    }

    // Resolves once the example's engine has started (starting it now if it has not).
    whenReady() {
        if (this.starting === null) {
            this.starting = this.client.start().then(() => {
                this.toggleAttribute('ready', true);
            });
        }
        return this.starting;
    }

    update() {
        const stepping = this.stepper.stepping;
        const stopHadFocus = this.shadowRoot.activeElement === this.stopButton;
        this.stepButton.disabled = this.stepper.busy;
        this.continueButton.hidden = !stepping;
        this.continueButton.disabled = this.stepper.busy;
        this.stopButton.disabled = !(this.running || stepping);
        if (this.stopButton.disabled && stopHadFocus) this.runButton.focus();
    }

    // A new run: what the last one showed cleared, and its engine ended if it still runs.
    begin(status) {
        this.runId += 1;
        if (!this.stepper.stop() && this.running) this.client.stop();
        this.running = false;
        this.afterBanner = false;
        this.kept = [];
        this.keptSize = 0;
        this.screen.clear();
        this.outputCaption.hidden = false;
        this.outputBlock.hidden = false;
        showReport(this.report, '');
        showCode(this.code, this.program);
        this.stack.clear();
        this.note.hidden = true;
        this.check.hidden = true;
        this.status.textContent = status;
    }

    async run() {
        this.begin('Running…');
        const mine = this.runId;
        this.running = true;
        this.update();
        const answer = await this.client.program(this.lines, false, {
            onOutput: (piece) => this.output(piece),
            onEcho: () => this.echo(),
        });
        if (mine !== this.runId || answer.stopped) return;
        this.running = false;
        this.finished(answer);
        this.update();
    }

    step() {
        if (this.stepper.stepping) {
            this.stepper.step();
            return;
        }
        this.begin('Stepping…');
        this.stepper.begin({kind: 'program', lines: this.lines, step: true});
    }

    stop() {
        if (!this.stepper.stop()) {
            if (!this.running) return;
            this.client.stop();
        }
        this.runId += 1;
        this.running = false;
        this.screen.flush(true);
        this.status.textContent = 'Stopped: the run was ended before its end. Run or Step start it afresh.';
        if (this.hasAttribute('expect')) this.showCheck(false, 'Not checked: the run was stopped before its end.');
        this.update();
    }

    // Output after the banner: what the lessons show as what the lines write.
    echo() {
        this.afterBanner = true;
    }

    output(piece) {
        if (!this.afterBanner) return;
        this.screen.add(piece);
        if (this.keptSize < keptLimit) this.kept.push(piece.slice(0, keptLimit - this.keptSize));
        this.keptSize += piece.length;
    }

    // The run has ended (or failed): its report, the stack it left or the one the failing
    // word found, the failing token marked, and the check.
    finished(answer) {
        this.screen.flush(true);
        if (answer.failed || answer.refused) {
            this.status.textContent = `The engine failed: ${answer.failed || 'it refused the run'}.`;
            return;
        }
        showReport(this.report, answer.report);
        const state = answer.state;
        const error = answer.error;
        if (error) {
            const where = error.line === null ? '' : ` at line ${error.line}, column ${error.column}`;
            this.status.textContent = `It ended with an error${where}: ${error.message}. ` +
                (error.hints.length > 0 ? 'The report below says what happened, with a hint.' : 'The report below says what happened.');
            const marked = state && state.token ? textRanges(state, state.token, this.program) : [];
            showCode(this.code, this.program, marked, 'failing');
            this.stack.show(state ? state.data : error.stack.map((value) => [String(value), value]),
                'Data stack, as the failing word found it');
        } else {
            this.status.textContent = 'It ran to its end.';
            showCode(this.code, this.program);
            if (state) this.stack.show(state.data, 'Data stack left');
        }
        this.note.hidden = true;
        const wanted = this.getAttribute('expect');
        if (wanted !== null) this.compare(wanted);
    }

    compare(wanted) {
        const bytes = new Uint8Array(Math.min(this.keptSize, keptLimit));
        let at = 0;
        for (const piece of this.kept) {
            bytes.set(piece, at);
            at += piece.length;
        }
        if (this.keptSize > keptLimit) {
            this.showCheck(false, `Not passed: it wrote more than ${keptLimit} bytes.`);
            return;
        }
        const got = new TextDecoder().decode(bytes).replace(/\n$/, '');
        const expected = wanted.replace(/\r\n?/g, '\n').replace(/\n$/, '');
        const differs = difference(got, expected);
        this.showCheck(differs === null, differs === null
            ? 'Passed: it wrote exactly what was expected.' : `Not passed. ${differs}`);
    }

    showCheck(passed, text) {
        this.check.hidden = false;
        this.check.className = passed ? 'check passed' : 'check failed';
        this.check.textContent = text;
    }
}
