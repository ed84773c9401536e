// The stepper: a line or a program run a token at a time, the one component that the
// console, the program and the examples step with. It sends the steps through an engine
// client (engine-client.js), shows the state before each token in a state panel, words
// each step (the token about to run and where it stands, and what the step just taken did
// when it did more than move on to the next token), keeps a phone's dock up to date, and
// stops. It reads what the engine recorded as it ran the step (ran: the number, built-in
// word or sub the last token ran), never the token's text, so that it stays right when a
// sub takes the name of a word such as LOOP or ;. It finds no element of the page by id:
// the part that steps gives it its panel (anything with show(state, note)) and the element
// the dock goes in, if it wants one; the npm package's <forth-example> steps with it, with
// a panel of its own and no dock. Tests: tests/web/page_test.py, tests/web/app_test.py,
// tests/web/elements_test.py.
import {button, element} from './dom.js';
import {placeText} from './state-panel.js';

// The text of the bytes from..to of the stored text.
function storedText(state, [from, to]) {
    return new TextDecoder().decode(state.source.subarray(from, to));
}

// Where the run stands before the waiting token: the token, its place, and what it runs in.
function describeStep(state) {
    if (!state || !state.token) return 'The line has run to its end.';
    let where = placeText(state, state.token[0]);
    const innermost = state.calls[0];
    if (innermost && !innermost.loop && innermost.sub && !innermost.stale) {
        where += `, in the body of ${innermost.sub}`;
    } else if (innermost && innermost.loop) {
        where += `, in a loop (index ${innermost.index[0]})`;
    }
    return `Next: ${storedText(state, state.token)} (${where}).`;
}

// What the step just taken did, when it did more than move the mark on to the next token:
// defined a sub, went into a sub's body, back out of it, or back to the start of a loop.
// state.ran: {kind: 'number'} | {kind: 'builtin', word} | {kind: 'sub', name}, as the
// engine recorded the last token run; null when none has run.
function describeMove(previous, state) {
    const ran = state && state.ran;
    if (!previous || !previous.token || !ran) return '';
    if (ran.kind === 'builtin' && ran.word === ':' && state.subs.length > previous.subs.length) {
        const sub = state.subs[state.subs.length - 1];
        return `: defined the sub ${sub.name}: its body is kept in the source text, to be read again ` +
            'each time it is called. ';
    }
    if (!state.token) return '';
    const loop = state.calls.find((call) => call.loop);
    if (ran.kind === 'builtin' && (ran.word === 'LOOP' || ran.word === '+LOOP')
        && state.token[0] < previous.token[0] && loop) {
        return `${ran.word} went back to the start of its loop, index ${loop.index[0]} now. `;
    }
    const entered = state.calls.length > previous.calls.length && !state.calls[0].loop && state.calls[0].sub;
    if (entered && ran.kind === 'sub') {
        return `${state.calls[0].sub} was called: its body runs now, read from where it was defined. `;
    }
    if (ran.kind === 'builtin' && ran.word === ';' && state.calls.length < previous.calls.length
        && previous.calls[0].sub) {
        return `${previous.calls[0].sub} returned to where it was called. `;
    }
    return '';
}

// The dock for a part that steps, appended to container: {show(state), hide()}. actions:
// {step, rest, stop, restLabel}, what its buttons do. The page's style sheet fixes it at
// the bottom of a narrow screen, and hides it on a wide one, where the part's own buttons
// and panel show.
function makeStepDock(container, name, actions) {
    const dock = element('div', 'step-dock');
    dock.setAttribute('role', 'region');
    dock.setAttribute('aria-label', `${name}: stepping`);
    dock.hidden = true;
    const stack = element('p', 'dock-stack');
    const next = element('p', 'dock-next');
    const bar = element('div', 'bar');
    bar.append(button('Step', actions.step), button(actions.restLabel, actions.rest), button('Stop', actions.stop));
    dock.append(stack, next, bar);
    container.append(dock);
    return {
        show(state) {
            dock.hidden = false;
            stack.textContent = '';
            const values = state && state.data ? state.data : [];
            stack.append(element('span', 'dock-label', 'Stack: '));
            if (values.length === 0) stack.append(element('span', 'empty', 'empty'));
            for (const [shown] of values) stack.append(element('code', 'cell', shown), ' ');
            next.textContent = '';
            next.append(element('span', 'dock-label', 'Next: '));
            if (state && state.token) {
                next.append(element('mark', 'token', storedText(state, state.token)),
                    ` (${placeText(state, state.token[0])})`);
            } else {
                next.append('the line has run to its end');
            }
        },
        hide() {
            dock.hidden = true;
        },
    };
}

const stepNote = 'Before the marked token runs: the stacks as it will find them.';

// A run stepped through in client's engine. panel: what shows its state, show(state, note)
// (a StatePanel in the page). dock: {container, name, rest, restLabel, stop}: where a
// phone's dock goes, the name of its region, what its second button runs on to ('line':
// the end of the line; 'all': the end of the run), and what its Stop does (stop() unless
// given); or null for no dock. hooks, each optional:
//   onOutput(bytes), onEcho(n)  where the run's output goes, and a program's line n begins
//   narrate(text)               says what the step did and what runs next
//   onStep(answer)              after each step that leaves a token waiting, once shown
//   onFinish(answer)            the stepping is over: the line has run out, or the run
//                               ended (answer.ended), was refused or failed
//   onChange()                  stepping or busy changed: the part's own buttons
// Invariant: at most one request of its own in the engine at a time.
export class Stepper {
    constructor(client, panel, dock, hooks) {
        this.client = client;
        this.panel = panel;
        this.hooks = hooks;
        this.stepping = false;  // a run stepped through is open, a token waiting
        this.busy = false;      // a request of this stepper's has its answer still to come
        this.lastStep = null;   // the state before the last step, to tell what the step did
        this.dock = dock === null ? {show() {}, hide() {}} : makeStepDock(dock.container, dock.name, {
            step: () => this.step(),
            rest: () => this.runOn(dock.rest),
            stop: dock.stop || (() => this.stop()),
            restLabel: dock.restLabel,
        });
    }

    // Begins a run stepped through: request is the client's, {kind: 'program', lines, step:
    // true} or {kind: 'stepLine', text}, and stops before the first token.
    begin(request) {
        this.stepping = true;
        this.lastStep = null;
        this.send(request);
    }

    step() {
        if (this.stepping && !this.busy) this.send({kind: 'step', count: 1});
    }

    // count: 'line' or 'all'.
    runOn(count) {
        if (this.stepping && !this.busy) this.send({kind: 'step', count});
    }

    async send(request) {
        this.busy = true;
        const waiting = this.client.request(request, {onOutput: this.hooks.onOutput, onEcho: this.hooks.onEcho});
        this.changed();
        const answer = await waiting;
        if (answer.stopped) return;  // stop() has dealt with it
        this.busy = false;
        if (answer.ended || answer.failed || answer.refused || !answer.lineInProgress) {
            this.finish();
            if (this.hooks.onFinish) this.hooks.onFinish(answer);
        } else {
            this.show(answer);
            if (this.hooks.onStep) this.hooks.onStep(answer);
        }
        this.changed();
    }

    show(answer) {
        const state = answer.state;
        this.dock.show(state);
        this.panel.show(state, stepNote);
        if (this.hooks.narrate) this.hooks.narrate(`${describeMove(this.lastStep, state)}${describeStep(state)}`);
        this.lastStep = state;
    }

    finish() {
        this.stepping = false;
        this.busy = false;
        this.dock.hide();
    }

    // Ends the run stepped through with its worker. The panel then shows the state of the
    // last step with a note that says so; false when nothing was being stepped.
    stop() {
        if (!this.stepping) return false;
        this.client.stop();
        this.finish();
        if (this.lastStep) {
            this.panel.show(this.lastStep, 'As the run was at its last step, before it was stopped: the marked token had not run.');
        } else {
            this.panel.show(null, 'Stopped before its first step: the engine gave no state.');
        }
        this.changed();
        return true;
    }

    changed() {
        if (this.hooks.onChange) this.hooks.onChange();
    }
}
