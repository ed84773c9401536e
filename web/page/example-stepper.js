// Stepping an example where it stands, in the tutorial: Step on the example runs it a token
// at a time in a fresh engine of its own, with the token marked in the source text and
// the stacks shown beside the example after each step, and the output so far under it.
// One example steps at a time: Step on another ends the one before. The engine is a
// runner (runner.js) of its own, made on the first Step, so that neither the console's
// session nor the program's run is touched. On a phone its Step, Continue and Stop stay at
// the bottom of the screen with the stack and the token, as the console's do.
// Tests: tests/web/app_test.py.
import {button, element} from './dom.js';
import {Runner} from './runner.js';
import {Screen, showReport} from './screen.js';
import {StatePanel} from './state-panel.js';
import {describeMove, describeStep, makeStepDock} from './stepping.js';

let runner = null;
let active = null;  // the stepper whose example runs: {parts, lastStep}

function onOutput(piece) {
    if (active) active.screen.add(piece);
}

function onDone(result) {
    const stepper = active;
    if (!stepper) return;
    stepper.screen.flush(Boolean(result.ended || result.failed));
    stepper.busy = false;
    if (result.failed) {
        stepper.status.textContent = `The engine failed: ${result.failed}`;
        finish(stepper);
    } else if (result.ended) {
        showReport(stepper.report, result.report);
        stepper.panel.show(result.state, result.report
            ? 'The stacks as the failing word found them; the failing token is marked.'
            : 'As the example left it.');
        stepper.status.textContent = result.status === 0
            ? 'The example has run to its end.'
            : 'The example ended with an error: its report is below the output.';
        finish(stepper);
    } else {
        stepper.panel.show(result.state, 'Before the marked token runs: the stacks as it will find them.');
        stepper.dock.show(result.state);
        stepper.status.textContent = `${describeMove(stepper.lastStep, result.state)}${describeStep(result.state)}`;
        stepper.lastStep = result.state;
    }
    update(stepper);
}

function finish(stepper) {
    stepper.dock.hide();
    stepper.running = false;
    if (active === stepper) active = null;
}

function update(stepper) {
    stepper.next.disabled = stepper.busy || !stepper.running;
    stepper.rest.disabled = stepper.busy || !stepper.running;
    stepper.stop.disabled = !stepper.running;
}

function send(stepper, request) {
    stepper.busy = true;
    runner.send(request);
    update(stepper);
}

function begin(stepper) {
    if (!runner) runner = new Runner(onOutput, onDone);
    if (active) {
        const before = active;
        runner.stop();
        finish(before);
        before.status.textContent = 'Ended: another example is being stepped.';
        before.busy = false;
        update(before);
    }
    active = stepper;
    stepper.box.hidden = false;
    stepper.running = true;
    stepper.lastStep = null;
    stepper.screen.clear();
    showReport(stepper.report, '');
    stepper.status.textContent = 'Stepping…';
    send(stepper, {program: stepper.lines, step: true});
}

function stopStepper(stepper) {
    if (active !== stepper) return;
    runner.stop();
    stepper.screen.flush(true);
    stepper.busy = false;
    finish(stepper);
    stepper.status.textContent = 'Stopped. The stacks are as the last step left them.';
    stepper.panel.note.textContent = 'As the example was at its last step, before it was stopped.';
    update(stepper);
}

// A stepper for an example's text: {box, step()}. box goes under the example; step() is
// what the example's own Step button does (it begins, then takes the next step). name
// names the stepper's regions (unique on the page), as "Lesson 3, example 2".
export function makeExampleStepper(text, name) {
    const lines = text.replace(/\n$/, '').split('\n');
    const box = element('div', 'stepper');
    box.hidden = true;
    box.setAttribute('role', 'region');
    box.setAttribute('aria-label', `${name}, stepped`);
    const status = element('p', 'status');
    status.setAttribute('role', 'status');
    const bar = element('div', 'bar');
    const stepper = {lines, box, status, busy: false, running: false, lastStep: null};
    stepper.next = button('Next step', () => {
        if (stepper.running && !stepper.busy) send(stepper, {step: 1});
    });
    stepper.rest = button('Continue', () => {
        if (stepper.running && !stepper.busy) send(stepper, {step: 'all'});
    });
    stepper.stop = button('Stop', () => stopStepper(stepper));
    bar.append(stepper.next, stepper.rest, stepper.stop);
    const output = element('pre', 'screen stepper-output');
    output.tabIndex = 0;
    output.setAttribute('aria-label', `${name}: output so far`);
    output.setAttribute('role', 'log');
    stepper.screen = new Screen(output);
    stepper.report = element('pre', 'report');
    stepper.report.hidden = true;
    const panelBox = element('div', 'state compact');
    stepper.panel = new StatePanel(panelBox, 'Its state', name);
    box.append(bar, status, output, stepper.report, panelBox);
    stepper.dock = makeStepDock(box, name, {
        step: () => {
            if (stepper.running && !stepper.busy) send(stepper, {step: 1});
        },
        rest: () => {
            if (stepper.running && !stepper.busy) send(stepper, {step: 'all'});
        },
        stop: () => stopStepper(stepper),
        restLabel: 'Continue',
    });
    update(stepper);
    return {
        box,
        step() {
            if (active === stepper && stepper.running) {
                if (!stepper.busy) send(stepper, {step: 1});
            } else {
                begin(stepper);
            }
        },
    };
}
