// Stepping's narration: what the status says at each step of a program or a console line
// (the token about to run and where it stands, and what the step just taken did when it
// did more than move on to the next token). The parts that step (program.js, console.js)
// drive the engine themselves and ask this module for the words. It reads what the
// engine recorded as it ran the step (state.ran: the number, built-in word or sub the
// last token ran), never the token's text, so that it stays right when a sub takes the
// name of a word such as LOOP or ;. Also the dock a phone shows while a part steps: its Step,
// Continue and Stop with the data stack and the marked token, fixed on screen, so that
// stepping needs no scrolling between the buttons and the state. Tests: tests/web/page_test.py.
import {button, element} from './dom.js';
import {placeText} from './state-panel.js';

// The text of the bytes from..to of the stored text.
function storedText(state, [from, to]) {
    return new TextDecoder().decode(state.source.subarray(from, to));
}

// Where the run stands before the waiting token: the token, its place, and what it runs in.
export function describeStep(state) {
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
export function describeMove(previous, state) {
    if (!previous || !previous.token || !state) return '';
    // {kind: 'number'} | {kind: 'builtin', word} | {kind: 'sub', name}, as the engine
    // recorded it; null when the step ran nothing.
    const ran = state.ran;
    if (!ran) return '';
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
// {step, rest, stop, restLabel}, what its buttons do. page.css fixes it at the bottom of a
// narrow screen, and hides it on a wide one, where the part's own buttons and panel show.
export function makeStepDock(container, name, actions) {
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
