// "Make an exercise": a form where anyone writes an exercise (title, task, model answer,
// check lines) and gets a link that opens it, "#exercise=DATA". The model answer is run
// to fill in what each check line must write (and, when asked, the stacks to leave), and
// the exercise is checked against its own model answer before any link is given; the
// model answer itself never goes into the link. makeExercise does the work without a
// DOM (tests/docs/exercises_test.mjs runs it under node); mountExerciseMaker builds the
// form. The page mounts it at #make and shows the exercise of a link at #exercise=.
import {checkAnswer, drawInputs, encodeExerciseLink, parseInputs, randomFor, randomSeed} from './exercises.js';

function normalise(text) {
    return text.replace(/\r\n?/g, '\n').replace(/\n+$/, '');
}

// Whether the first count lines all ran and left the run open.
function stillOpen(run, count) {
    return run.lines.length >= count && !run.ended && !run.stopped && !run.failed;
}

function stackOf(run) {
    if (!run.state || !Array.isArray(run.state.data)) throw new Error('runAnswer gave no state, so the stack cannot be read');
    const data = run.state.data;
    return data.map((value) => (Array.isArray(value) ? String(value[0]) : String(value))).join(' ');
}

// fields: {title, task, answer, checks: text with one check line per line, inputs: ranges
// and a check line to draw values into, as a lesson's inputs block has them (optional),
// hint: a hint offered after a failed check (optional), stack: whether the answer must
// leave the stack the model answer leaves, checkStacks: the same after each check line,
// prints: whether the answer's lines must write what the model's write, seed: fixes the
// values drawn (optional)}. A link holds no model answer, so the values are drawn here,
// once, and each becomes a check line with what it writes after the model answer.
// Resolves to {exercise, data} (data for "#exercise="), or rejects with an Error that says
// what to change.
export async function makeExercise(runAnswer, fields) {
    const title = fields.title.trim();
    const answer = normalise(fields.answer);
    const lines = normalise(fields.checks).split('\n').filter((line) => line.trim() !== '');
    if (title === '') throw new Error('Give the exercise a title.');
    if (answer.trim() === '') throw new Error('Write a model answer: the checks take what they expect from it.');
    if (fields.inputs && fields.inputs.trim() !== '') {
        const block = parseInputs(fields.inputs);
        if (block.before !== null) throw new Error('A shared exercise\'s inputs go into a check line only, not before the answer.');
        lines.push(...drawInputs(block, randomFor(fields.seed ?? randomSeed())).map((set) => set.check));
    }
    if (lines.length === 0) throw new Error('Write at least one check line, to run after an answer.');
    const count = answer.split('\n').length;
    const alone = await runAnswer(answer);
    if (!stillOpen(alone, count)) {
        const failed = alone.lines.find((line) => line.error);
        throw new Error(`The model answer ends the run (${failed ? failed.error.message : 'QUIT, or it ran too long'}), so no check could run after it.`);
    }
    const exercise = {title, task: normalise(fields.task), checks: []};
    // An answer that only defines subs may be followed by lines that try them: trials.
    if (alone.lines.every((line) => line.wordsRun.every((word) => word === ':'))
        && alone.state && Array.isArray(alone.state.subs) && alone.state.subs.length > 0) {
        exercise.trials = true;
    }
    const hint = normalise(fields.hint ?? '').trim();
    if (hint !== '') exercise.hint = hint;
    if (fields.prints) exercise.prints = alone.lines.map((line) => line.written).join('');
    if (fields.stack) exercise.stack = stackOf(alone);
    for (const line of lines) {
        const run = await runAnswer(`${answer}\n${line}`);
        if (run.lines.length <= count) throw new Error(`Check line “${line}” did not run.`);
        const check = {line, expect: run.lines[count].output.replace(/\n$/, '')};
        if (fields.checkStacks && stillOpen(run, count + 1)) check.stack = stackOf(run);
        exercise.checks.push(check);
    }
    const result = await checkAnswer(runAnswer, exercise, answer);
    if (!result.passed) {
        throw new Error(`The model answer fails its own checks: ${result.failures.map((failure) => failure.text).join(' ')}`);
    }
    return {exercise, data: encodeExerciseLink(exercise)};
}

// The form, built inside element. options.runAnswer(text) runs lines in a fresh engine, as
// checkAnswer needs it.
export function mountExerciseMaker(element, {runAnswer}) {
    const doc = element.ownerDocument;
    const make = (tag, props = {}, ...children) => {
        const made = doc.createElement(tag);
        Object.assign(made, props);
        made.append(...children);
        return made;
    };
    let serial = 0;
    const field = (label, control, hint) => {
        control.id = `exercise-maker-${++serial}`;
        const wrap = make('div', {className: 'maker-field'}, make('label', {htmlFor: control.id, textContent: label}), control);
        if (hint) {
            const note = make('p', {className: 'hint', id: `${control.id}-hint`, textContent: hint});
            control.setAttribute('aria-describedby', note.id);
            wrap.append(note);
        }
        return wrap;
    };
    const codeBox = (rows) => {
        const box = make('textarea', {rows, spellcheck: false});
        box.setAttribute('autocomplete', 'off');
        box.setAttribute('autocapitalize', 'off');
        box.setAttribute('wrap', 'off');
        return box;
    };
    // One row each: the box, then its own label.
    const checkbox = (label, checked) => {
        const box = make('input', {type: 'checkbox', checked});
        box.id = `exercise-maker-${++serial}`;
        return {box, label: make('div', {className: 'maker-option'}, box, make('label', {htmlFor: box.id, textContent: label}))};
    };

    const title = make('input', {type: 'text', maxLength: 200});
    const task = make('textarea', {rows: 5});
    const answer = codeBox(4);
    const checks = codeBox(4);
    const inputs = codeBox(3);
    const hint = make('textarea', {rows: 2});
    const stack = checkbox('The answer must leave the stack as the model answer leaves it', true);
    const checkStacks = checkbox('Each check line must leave the stack as it does after the model answer', false);
    const prints = checkbox('The answer’s own lines must write what the model answer’s write', false);
    const status = make('p', {className: 'status'});
    status.setAttribute('role', 'status');
    const results = make('div', {className: 'maker-results'});
    const button = make('button', {type: 'button', textContent: 'Make the link'});

    const form = make('form', {className: 'exercise-maker'},
        field('Title', title),
        field('Task', task, 'What the learner should do. It is shown as plain text, exactly as written.'),
        field('Model answer', answer, 'Lines that solve it. They fill in what each check expects, and never go into the link.'),
        field('Check lines', checks, 'One line per check: each runs after an answer in a fresh engine, and must write what it writes after the model answer.'),
        field('Inputs (optional)', inputs, 'Values drawn at random into a check line: a range per line, such as “n whole -9 9” or “x fractional 0 5”, then “check {n} CUBE .”. Six lines are drawn when the link is made, each a check of its own.'),
        field('Hint (optional)', hint, 'Offered to the learner after a check has failed.'),
        make('fieldset', {}, make('legend', {textContent: 'Also check'}), stack.label, checkStacks.label, prints.label),
        make('div', {className: 'bar'}, button), status, results);
    form.addEventListener('submit', (event) => event.preventDefault());
    element.append(form);

    let busy = false;
    button.addEventListener('click', async () => {
        if (busy) return;
        busy = true;
        button.disabled = true;
        results.textContent = '';
        status.textContent = 'Running the model answer…';
        try {
            const {exercise, data} = await makeExercise(runAnswer, {
                title: title.value, task: task.value, answer: answer.value, checks: checks.value, inputs: inputs.value,
                hint: hint.value,
                stack: stack.box.checked, checkStacks: checkStacks.box.checked, prints: prints.box.checked});
            const base = doc.defaultView ? doc.defaultView.location.href.split('#')[0] : '';
            const link = `${base}#exercise=${data}`;
            status.textContent = `The model answer passes all ${exercise.checks.length === 1 ? 'its check' : `${exercise.checks.length} checks`}. Share this link:`;
            const shown = make('input', {type: 'text', readOnly: true, value: link, className: 'maker-link'});
            shown.setAttribute('aria-label', 'Link to the exercise');
            const open = make('a', {href: link, textContent: 'Open the exercise'});
            const copy = make('button', {type: 'button', textContent: 'Copy the link'});
            copy.addEventListener('click', async () => {
                shown.select();
                try {
                    await doc.defaultView.navigator.clipboard.writeText(link);
                    copy.textContent = 'Copied';
                } catch (error) {
                    copy.textContent = 'Select the link and copy it';
                }
            });
            // Blanks count in what a line writes ("27  ok"): shown as they are.
            const exact = (text) => {
                const code = make('code', {textContent: text});
                code.style.whiteSpace = 'pre-wrap';
                return code;
            };
            const list = make('ol', {className: 'maker-checks'});
            for (const check of exercise.checks) {
                const item = make('li', {}, exact(check.line), ' must write ', exact(check.expect));
                if (check.stack !== undefined) {
                    if (check.stack === '') item.append(' and leave the stack empty');
                    else item.append(' and leave the stack as ', exact(check.stack));
                }
                list.append(item);
            }
            const extra = [];
            if (exercise.stack !== undefined) {
                extra.push(exercise.stack === '' ? 'The answer must leave the stack empty.' : `The answer must leave the stack as ${exercise.stack} (bottom first).`);
            }
            if (exercise.prints !== undefined) extra.push(`Its own lines must write: ${JSON.stringify(exercise.prints)}.`);
            results.append(make('div', {className: 'bar'}, shown, copy, open), list, ...extra.map((text) => make('p', {textContent: text})));
        } catch (error) {
            status.textContent = error.message;
        } finally {
            busy = false;
            button.disabled = false;
        }
    });
    return {form, title, task, answer, checks, inputs, hint, button, status, results};
}
