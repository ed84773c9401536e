// <forth-console>: a console in anyone's page, with the data stack beside it. Lines typed
// run one after the other in a session of its own engine (in a worker: Stop ends a line
// that never ends), each echoed in the log before what it writes, as a terminal shows
// them; Up and Down bring back the lines typed. An error, QUIT or Stop ends the session,
// with the report under the log, and the next line typed starts a new one (so does New
// session). Lines typed while one runs wait their turn; those typed ahead of an error are
// dropped, as the console program drops them. Tests: tests/web/elements_test.py.
import {button, element} from './dom.js';
import {EngineClient} from './engine-client.js';
import {shadowBox, stackColumn, whenParsed} from './parts.js';
import {Screen, showReport} from './screen.js';

let consoles = 0;  // each console's line has an id of its own for its label

export class ForthConsole extends HTMLElement {
    constructor() {
        super();
        this.built = false;
        this.client = new EngineClient();
        this.starting = null;  // the Promise of the first session's start
        this.open = false;     // a session is open in the engine
        this.busy = false;     // lines are being run
        this.queue = [];       // lines entered that have not run yet
        this.typed = [];       // the lines typed, for Up and Down
        this.recalled = 0;
        this.draft = '';
        this.generation = 0;   // goes up with each Stop: answers from before it are dropped
        this.sessions = 0;
    }

    connectedCallback() {
        if (!this.built) {
            this.built = true;
            whenParsed(() => this.build());
        } else if (this.screen) {
            this.whenReady();
        }
    }

    // Taken out of the page: its engine ends, and a new session starts if it comes back.
    disconnectedCallback() {
        if (!this.screen) return;
        this.stop();
        this.generation += 1;
        this.client.stop();
        this.open = false;
        this.starting = null;
        this.removeAttribute('ready');
    }

    build() {
        const name = this.getAttribute('label') || 'Forth console';
        const box = shadowBox(this, name);
        const grid = box.appendChild(element('div', 'console'));
        const main = grid.appendChild(element('div', 'main'));
        const log = element('pre', 'log');
        log.tabIndex = 0;
        log.setAttribute('role', 'log');
        log.setAttribute('aria-label', `${name}: output`);
        this.screen = new Screen(log);
        consoles += 1;
        const label = element('label', null, 'Type a line and press Enter:');
        label.htmlFor = `forth-console-line-${consoles}`;
        this.input = element('input');
        this.input.id = label.htmlFor;
        this.input.type = 'text';
        this.input.autocomplete = 'off';
        this.input.spellcheck = false;
        this.input.setAttribute('autocapitalize', 'off');
        this.input.addEventListener('keydown', (event) => this.key(event));
        const bar = element('div', 'bar');
        this.stopButton = button('Stop', () => this.stop());
        this.stopButton.className = 'quiet';
        const newSession = button('New session', () => this.newSession());
        newSession.className = 'quiet';
        bar.append(this.stopButton, newSession);
        this.status = element('p', 'status');
        this.status.setAttribute('role', 'status');
        this.report = element('pre', 'report');
        this.report.tabIndex = 0;
        this.report.hidden = true;
        main.append(log, label, this.input, bar, this.status, this.report);
        this.stack = stackColumn(grid, name);
        this.update();
        this.whenReady();
    }

    // Resolves once the console's first session has started.
    whenReady() {
        if (this.starting === null) {
            this.starting = this.startSession().then(() => {
                this.toggleAttribute('ready', true);
            });
        }
        return this.starting;
    }

    update() {
        this.stopButton.disabled = !this.busy;
    }

    key(event) {
        if (event.key === 'Enter') {
            event.preventDefault();
            const line = this.input.value;
            this.input.value = '';
            this.typed.push(line);
            this.recalled = this.typed.length;
            this.queue.push(line);
            this.runQueued();
        } else if (event.key === 'ArrowUp' || event.key === 'ArrowDown') {
            event.preventDefault();
            this.recall(event.key === 'ArrowUp' ? -1 : 1);
        } else if (event.key === 'Escape' && this.busy) {
            event.preventDefault();
            this.stop();
        }
    }

    // Up and Down through the lines typed; past the newest, the line being typed before.
    recall(by) {
        if (this.recalled === this.typed.length) this.draft = this.input.value;
        this.recalled = Math.max(0, Math.min(this.typed.length, this.recalled + by));
        this.input.value = this.recalled === this.typed.length ? this.draft : this.typed[this.recalled];
        this.input.setSelectionRange(this.input.value.length, this.input.value.length);
    }

    async startSession() {
        const mine = this.generation;
        if (this.sessions > 0) this.screen.addRule('A new session');
        this.sessions += 1;
        showReport(this.report, '');
        const answer = await this.client.start({onOutput: (piece) => this.screen.add(piece)});
        if (mine !== this.generation) return;
        this.screen.flush();
        this.open = !answer.ended && !answer.failed;
        if (answer.failed) this.status.textContent = `The engine failed: ${answer.failed}`;
        if (answer.state) this.stack.show(answer.state.data);
    }

    async runQueued() {
        if (this.busy) return;
        this.busy = true;
        this.update();
        const mine = this.generation;
        while (this.queue.length > 0 && mine === this.generation) {
            if (!this.open) {
                this.status.textContent = '';
                await this.startSession();
                if (mine !== this.generation || !this.open) break;
            }
            const line = this.queue.shift();
            this.screen.addMarked(`${line}\n`, 'echo');
            this.status.textContent = 'Running…';
            const answer = await this.client.line(line, {onOutput: (piece) => this.screen.add(piece)});
            if (mine !== this.generation) return;  // stopped: stop() has said so
            this.lineAnswered(answer);
        }
        this.busy = false;
        this.update();
    }

    lineAnswered(answer) {
        this.screen.flush(true);
        if (answer.state) this.stack.show(answer.state.data);
        if (answer.failed || answer.refused) {
            this.open = false;
            this.queue = [];
            this.status.textContent = `The engine failed: ${answer.failed || 'it refused the line'}. The next line starts a new session.`;
            return;
        }
        if (!answer.ended) {
            this.status.textContent = '';
            return;
        }
        this.open = false;
        showReport(this.report, answer.report);
        const dropped = this.queue.length;
        this.queue = [];
        const error = answer.error;
        const how = error ? `with an error: ${error.message}; its report is below` : 'with QUIT';
        this.status.textContent = `The session ended ${how}. The next line you type starts a new one.` +
            (dropped > 0 ? ` The ${dropped === 1 ? 'line' : `${dropped} lines`} typed after it did not run.` : '');
    }

    stop() {
        if (!this.busy) return;
        this.generation += 1;
        this.client.stop();
        this.open = false;
        this.busy = false;
        this.queue = [];
        this.screen.flush(true);
        this.screen.addMarked('[stopped]\n', 'note');
        this.status.textContent = 'Stopped: the line was ended, and the session with it. The next line you type starts a new one.';
        this.update();
    }

    newSession() {
        this.stop();
        this.generation += 1;
        this.open = false;
        this.queue = [];
        this.status.textContent = '';
        this.startSession();
        this.input.focus();
    }
}
