// Stepping an example where it stands, in the tutorial: Step on the example runs it a token
// at a time in a fresh engine of its own, with the token marked in the source text and the
// stacks shown beside the example after each step, and the output so far under it. The
// stepping itself is the stepper's (stepper.js), as in the console and the program; this
// builds the box it shows in. One example steps at a time: Step on another ends the one
// before. The examples share one engine client of their own, so that neither the console's
// session nor the program's run is touched. On a phone its Step, Continue and Stop stay at
// the bottom of the screen with the stack and the token, as the console's do.
// Tests: tests/web/app_test.py.
import {button, element} from './dom.js';
import {EngineClient} from './engine-client.js';
import {Screen, showReport} from './screen.js';
import {StatePanel} from './state-panel.js';
import {Stepper} from './stepper.js';

const engine = new EngineClient();  // its worker starts with the first Step
let active = null;  // the example whose run is stepped: {stepper, status, ...}

function update(example) {
    const {stepper} = example;
    example.next.disabled = stepper.busy || !stepper.stepping;
    example.rest.disabled = stepper.busy || !stepper.stepping;
    example.stop.disabled = !stepper.stepping;
}

function finished(example, answer) {
    if (active === example) active = null;
    example.screen.flush(true);
    if (answer.failed) {
        example.status.textContent = `The engine failed: ${answer.failed}`;
    } else if (answer.ended) {
        showReport(example.report, answer.report);
        example.panel.show(answer.state, answer.report
            ? 'The stacks as the failing word found them; the failing token is marked.'
            : 'As the example left it.');
        example.status.textContent = answer.status === 0
            ? 'The example has run to its end.'
            : 'The example ended with an error: its report is below the output.';
    }
}

function begin(example) {
    if (active) {
        const before = active;
        before.stepper.stop();
        before.screen.flush(true);
        before.status.textContent = 'Ended: another example is being stepped.';
    }
    active = example;
    example.box.hidden = false;
    example.screen.clear();
    showReport(example.report, '');
    example.status.textContent = 'Stepping…';
    example.stepper.begin({kind: 'program', lines: example.lines, step: true});
}

function stopExample(example) {
    if (!example.stepper.stop()) return;
    if (active === example) active = null;
    example.screen.flush(true);
    example.status.textContent = 'Stopped. The stacks are as the last step left them.';
}

// A stepper for an example's text: {box, step()}. box goes under the example; step() is
// what the example's own Step button does (it begins, then takes the next step). name
// names the stepper's regions (unique on the page), as "Lesson 3, example 2".
export function makeExampleStepper(text, name) {
    const box = element('div', 'stepper');
    box.hidden = true;
    box.setAttribute('role', 'region');
    box.setAttribute('aria-label', `${name}, stepped`);
    const status = element('p', 'status');
    status.setAttribute('role', 'status');
    const output = element('pre', 'screen stepper-output');
    output.tabIndex = 0;
    output.setAttribute('aria-label', `${name}: output so far`);
    output.setAttribute('role', 'log');
    const report = element('pre', 'report');
    report.hidden = true;
    const panelBox = element('div', 'state compact');
    const example = {lines: text.replace(/\n$/, '').split('\n'), box, status, report,
                     screen: new Screen(output), panel: new StatePanel(panelBox, 'Its state', name)};
    example.stepper = new Stepper(engine, example.panel,
        {container: box, name, rest: 'all', restLabel: 'Continue', stop: () => stopExample(example)}, {
            onOutput: (piece) => example.screen.add(piece),
            narrate: (sentence) => {
                status.textContent = sentence;
            },
            onStep: () => example.screen.flush(),
            onFinish: (answer) => finished(example, answer),
            onChange: () => update(example),
        });
    example.next = button('Next step', () => example.stepper.step());
    example.rest = button('Continue', () => example.stepper.runOn('all'));
    example.stop = button('Stop', () => stopExample(example));
    const bar = element('div', 'bar');
    bar.append(example.next, example.rest, example.stop);
    box.prepend(bar, status, output, report, panelBox);
    update(example);
    return {
        box,
        step() {
            if (active === example && example.stepper.stepping) {
                example.stepper.step();
            } else {
                begin(example);
            }
        },
    };
}
