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

// What an answer did on one set of drawn values (a failure's drawn.yours or .model), in a
// box: what the line compared wrote, and the stack it left or how the run ended.
function drawnOutcome(who, outcome) {
    const box = element('div');
    box.append(element('p', 'caption', `${who} wrote`), learnCodeBlock(outcome.written, who === 'Yours' ? 'code ran' : 'code output'));
    const end = outcome.stopped ? 'and ran for too long: it was stopped.'
        : outcome.error !== null ? `and ended the run: ${outcome.error}.`
            : outcome.quit ? 'and ended the run with QUIT.'
                : outcome.stack.length ? `and left ${outcome.stack.join(' ')} on the stack.` : 'and left the stack empty.';
    box.append(element('p', 'caption', end));
    return box;
}

// The first set of drawn values where the learner's answer and the model answer differ:
// the values, the lines they went into, and what each answer did.
function drawnSet(drawn) {
    const part = element('div', 'drawn');
    const where = element('p', 'drawn-values');
    where.append('Values drawn: ', element('code', null, drawn.values));
    if (drawn.before) where.append(', put before your lines as ', element('code', null, drawn.before));
    if (drawn.check) where.append(drawn.before ? ', and then ' : ', in the line ', element('code', null, drawn.check));
    const pair = element('div', 'pair');
    pair.append(drawnOutcome('The model answer', drawn.model), drawnOutcome('Yours', drawn.yours));
    part.append(where, pair);
    return part;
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
    const wroteBlock = learnCodeBlock(wrote, 'code ran');
    wroteBlock.hidden = wrote === '';
    parts.results.append(element('p', 'caption', wrote === '' ? 'Your lines wrote nothing.' : 'Your lines wrote:'), wroteBlock);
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
            const drawn = failures.find((failure) => failure.what === what && failure.drawn);
            if (drawn) row.append(drawnSet(drawn.drawn));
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

// A view's showKept(text, done, news), for when what is kept changed elsewhere (another
// tab, a progress file loaded, a reset): the lines kept (shown unless the learner is typing
// in the box), and whether it is done (undefined: as it is); news, what the summary says of
// a pass that came that way (else, of one in another tab). Undone, the view is as before
// any check. busy(): a check is under way, whose result will say.
export function keptShower(section, answer, parts, busy, elsewhere) {
    return (text, done, news = elsewhere) => {
        if (text !== answer.value && document.activeElement !== answer) answer.value = text;
        if (done === undefined || done === section.classList.contains('done') || busy()) return;
        section.classList.toggle('done', done);
        if (done && parts.summary.textContent === '') parts.summary.textContent = news;
        if (!done) {
            parts.summary.textContent = '';
            parts.results.textContent = '';
        }
    };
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
//   note      a node shown under the task, or null; footer, one shown last, or null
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
    section.append(view.task);
    if (view.note) section.append(view.note);
    section.append(label, answer, keys, bar, parts.summary, parts.results);
    if (parts.hintBox) section.append(parts.hintBox);
    if (parts.model) section.append(parts.model);
    if (view.footer) section.append(view.footer);
    const before = 'You have done this exercise before.';
    if (view.done) {
        section.classList.add('done');
        parts.summary.textContent = before;
    }
    return {
        section,
        answer,
        check,
        showKept: keptShower(section, answer, parts, () => parts.checking, 'You have done this exercise (in another tab).'),
    };
}
