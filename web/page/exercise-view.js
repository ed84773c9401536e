// The exercise view: one exercise as the learner works it, the same for a lesson's and for
// one shared as a link. The task, a box for the learner's lines, Check (or Ctrl+Enter),
// and the result of a check: a summary that counts what passed, what each failure was in
// words, what the learner's lines wrote (and reported), and for each check line what it
// should write beside what it wrote, with its report. After a failed check a hint is
// offered when there is one, and lines that pass (a lesson's) only once the hint has been
// read and a check has failed again. The checking itself is not here: the view is given
// a function that checks an answer (exercises.js's checkAnswer, run in the sandbox) and
// shows what it resolves to. Tests: tests/web/learn_test.py, tests/web/app_test.py.
import {button, element, onCtrlEnter} from './dom.js';
import {summary} from './exercises.js';
import {learnCodeBlock} from './sandbox.js';

// What each check line must write, in either form (a lesson's output, a link's expect).
function expected(check) {
    return check.expect ?? check.output;
}

// What the exercise asks of the answer besides its check lines, each counted as a check:
// [[what, text]], what as a failure names it. The stack asked for is not shown: its values
// may be what the task asks the learner to find.
function ownChecks(exercise) {
    const given = (key) => exercise[key] !== undefined && exercise[key] !== null;
    const checks = [];
    if (given('lines')) {
        checks.push(['lines', `Your answer has exactly ${exercise.lines} ${exercise.lines === 1 ? 'line' : 'lines'}.`]);
    }
    if (given('prints')) {
        checks.push(['prints', exercise.prints === '' ? 'Your lines write nothing.'
            : `Your lines write exactly ${JSON.stringify(exercise.prints)}.`]);
    }
    if (given('stack')) {
        const values = exercise.stack.split(/\s+/).filter(Boolean);
        checks.push(['stack', values.length === 0 ? 'Your lines leave the stack empty.'
            : `Your lines leave on the stack the ${values.length === 1 ? 'value' : `${values.length} values`} the task asks for.`]);
    }
    if (given('alone')) checks.push(['alone', `${exercise.alone.words[0]} stands alone on a line of your answer, and runs there.`]);
    (exercise.inputs || []).forEach((block, index) => {
        checks.push([`inputs ${index + 1}`, `For values drawn at random${exercise.inputs.length > 1 ? ` (set ${index + 1})` : ''}, `
            + 'your lines do what the model answer does.']);
    });
    const words = (rule) => rule.words.join(' ');
    if (given('uses')) checks.push(['uses', `Your answer runs ${words(exercise.uses)}.`]);
    if (given('avoids')) checks.push(['avoids', `Your answer does without ${words(exercise.avoids)}.`]);
    return checks;
}

// The results of a check, in parts.results.
function showResult(parts, exercise, result) {
    parts.results.textContent = '';
    parts.summary.textContent = summary(exercise, result);
    const failures = result.failures;
    const ended = Boolean(result.ended);  // the answer's own lines ended the run: nothing else ran
    if (!result.passed && !ended) {
        const reasons = element('ul', 'failures');
        for (const failure of failures) reasons.append(element('li', null, failure.text));
        parts.results.append(reasons);
    }
    const wrote = result.own ?? result.ended?.output ?? '';
    parts.results.append(element('p', 'caption', 'Your lines wrote:'), learnCodeBlock(wrote, 'code ran'));
    const report = result.ended?.report ?? '';
    if (report) {
        parts.results.append(element('p', 'caption', 'and reported:'), learnCodeBlock(report.replace(/\n$/, ''), 'code report'));
    }
    const failed = new Set(failures.map((failure) => failure.what));
    const own = ownChecks(exercise);
    if (own.length > 0) {
        const rows = element('ul', 'own-checks');
        for (const [what, text] of own) {
            const passed = !ended && !failed.has(what);
            const row = element('li', passed ? 'own-check passed' : 'own-check failed');
            row.append(element('strong', 'verdict', passed ? '✓ Passed' : '✗ Failed'), ` ${text}`);
            rows.append(row);
        }
        parts.results.append(rows);
    }
    const list = element('ol', 'checks');
    exercise.checks.forEach((check, index) => {
        const number = index + 1;
        const ran = result.checks[index];
        const passed = ran.got !== null && !failed.has(`check ${number}`) && !failed.has(`check ${number} stack`);
        const item = element('li', passed ? 'check passed' : 'check failed');
        const head = element('p', 'check-head');
        head.append(element('strong', 'verdict', passed ? '✓ Passed' : '✗ Failed'),
            ` check ${number}: `, element('code', null, check.line));
        const pair = element('div', 'pair');
        const wanted = element('div');
        wanted.append(element('p', 'caption', 'Expected'), learnCodeBlock(expected(check), 'code output'));
        const got = element('div');
        got.append(element('p', 'caption', 'Yours'));
        if (ran.got === null) {
            got.append(element('p', 'not-run', 'Not run: your lines had ended the run.'));
        } else {
            got.append(learnCodeBlock(ran.got, 'code ran'));
        }
        pair.append(wanted, got);
        item.append(head, pair);
        // Under both, as wide as the check: a report's excerpts keep their columns best there.
        if (ran.got !== null && ran.report) {
            item.append(element('p', 'caption', 'and the check line reported:'),
                learnCodeBlock(ran.report.replace(/\n$/, ''), 'code report'));
        }
        list.append(item);
    });
    parts.results.append(list);
}

// After a failed check the hint (if any) is offered; lines that pass only once the hint
// has been read and a check has failed again, so that the answer is not the first thing tried.
function offerHelp(parts, passed) {
    if (passed) return;
    parts.failures += 1;
    if (parts.hintBox) {
        parts.hintBox.hidden = false;
        if (parts.hintBox.open && parts.failuresAfterHint === null) parts.failuresAfterHint = 0;
    }
    if (parts.failuresAfterHint !== null) parts.failuresAfterHint += 1;
    if (parts.model) {
        parts.model.hidden = !(parts.hintBox && parts.failuresAfterHint !== null && parts.failuresAfterHint >= 1
                               && parts.failures >= 2);
    }
}

// A section for the exercise, to be put in the page: {section, answer, check(), ...}.
// exercise: {checks, ...} as exercises.js checks it. view:
//   id        prefix of the ids of its elements (the answer box is id-answer)
//   heading   the section's own heading (an h4), or null where the part around it has one
//   task      the node that shows the task
//   answer    the lines kept from before; rows, the box's height
//   hint      a hint's text, or the node that shows it, or null; model: lines that pass, or null
//   done      passed before, in this browser
// actions: check(text), which resolves to checkAnswer's result; onAnswer(text), each change
// of the lines, to keep them; onPassed(), when a check passes.
export function makeExerciseView(exercise, view, actions) {
    const section = element('section', 'exercise');
    if (view.heading) {
        const heading = element('h4', null, view.heading);
        heading.id = `${view.id}-heading`;
        section.setAttribute('aria-labelledby', heading.id);
        section.append(heading);
    }
    const label = element('label', null, 'Your lines');
    label.htmlFor = `${view.id}-answer`;
    const answer = element('textarea');
    answer.id = label.htmlFor;
    answer.rows = view.rows;
    answer.spellcheck = false;
    answer.setAttribute('autocomplete', 'off');
    answer.setAttribute('autocapitalize', 'off');
    answer.setAttribute('wrap', 'off');
    answer.value = view.answer;
    const keys = element('p', 'hint', 'Check runs your lines in a fresh engine, then each check line after them, ' +
        'and compares what that line writes. Ctrl+Enter checks too.');
    keys.id = `${view.id}-keys`;
    answer.setAttribute('aria-describedby', keys.id);
    const parts = {section, answer, summary: element('p', 'status'), results: element('div', 'check-results'),
                   hintBox: null, model: null, checking: false, failures: 0, failuresAfterHint: null};
    parts.summary.setAttribute('role', 'status');
    if (view.hint) {
        parts.hintBox = element('details', 'exercise-hint');
        parts.hintBox.append(element('summary', null, 'Show a hint'),
            typeof view.hint === 'string' ? element('p', null, view.hint) : view.hint);
        parts.hintBox.hidden = true;
        parts.hintBox.addEventListener('toggle', () => {
            if (parts.hintBox.open && parts.failuresAfterHint === null) parts.failuresAfterHint = 0;
        });
    }
    if (view.model) {
        parts.model = element('details', 'model');
        parts.model.append(element('summary', null, 'Show lines that pass'), learnCodeBlock(view.model, 'code'));
        parts.model.hidden = true;
    }

    async function check() {
        if (parts.checking) return;
        parts.checking = true;
        actions.onAnswer(answer.value);
        parts.summary.textContent = 'Checking…';
        parts.results.textContent = '';
        try {
            const result = await actions.check(answer.value);
            showResult(parts, exercise, result);
            offerHelp(parts, result.passed);
            if (result.passed) {
                section.classList.add('done');
                actions.onPassed();
            }
        } catch (error) {
            parts.summary.textContent = `The check could not run: ${error.message}`;
        }
        parts.checking = false;
    }

    answer.addEventListener('input', () => actions.onAnswer(answer.value));
    onCtrlEnter(answer, check);
    const bar = element('div', 'bar');
    bar.append(button('Check', check));
    section.append(view.task, label, answer, keys, bar, parts.summary, parts.results);
    if (parts.hintBox) section.append(parts.hintBox);
    if (parts.model) section.append(parts.model);
    if (view.done) {
        section.classList.add('done');
        parts.summary.textContent = 'You have done this exercise before.';
    }
    return {
        section,
        answer,
        check,
        // Another tab's news: lines typed there (shown unless the learner is typing here),
        // or the exercise passed there.
        showKept(text, done) {
            if (text !== undefined && text !== answer.value && document.activeElement !== answer) answer.value = text;
            if (done && !section.classList.contains('done')) {
                section.classList.add('done');
                if (!parts.checking && parts.summary.textContent === '') {
                    parts.summary.textContent = 'You have done this exercise (in another tab).';
                }
            }
        },
    };
}
