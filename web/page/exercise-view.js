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

// What a view (this one, prediction-view.js's) gives the page: {section, answer, showKept},
// the section marked done, with the summary before, when it was done before.
// showKept(text, done, news), for when what is kept changed elsewhere (another tab, a
// progress file loaded, a reset): the lines kept (shown unless the learner is typing in the
// box), and whether it is done (undefined: as it is); news, what the summary says of a pass
// that came that way (else elsewhere, of one in another tab). Undone, the view is as before
// any try. A try under way (parts.busy) will say for itself.
export function viewOf(parts, done, before, elsewhere) {
    const {section, answer} = parts;
    if (done) {
        section.classList.add('done');
        parts.summary.textContent = before;
    }
    const showKept = (text, passed, news = elsewhere) => {
        if (text !== answer.value && document.activeElement !== answer) answer.value = text;
        if (passed === undefined || passed === section.classList.contains('done') || parts.busy) return;
        section.classList.toggle('done', passed);
        if (passed && parts.summary.textContent === '') parts.summary.textContent = news;
        if (!passed) {
            parts.summary.textContent = '';
            parts.results.textContent = '';
        }
    };
    return {section, answer, showKept};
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

// What both views (this one, prediction-view.js's) are made of: a section with its own
// heading (an h4, when view.heading is not null), and the box the learner types in, with its
// label and the line under it that says what its button does.
export function answerParts(view, className, labelText, rows, keysText) {
    const section = element('section', className);
    if (view.heading) {
        const heading = element('h4', null, view.heading);
        heading.id = `${view.id}-heading`;
        section.setAttribute('aria-labelledby', heading.id);
        section.append(heading);
    }
    const label = element('label', null, labelText);
    label.htmlFor = `${view.id}-answer`;
    const answer = element('textarea');
    answer.id = label.htmlFor;
    answer.rows = rows;
    answer.spellcheck = false;
    answer.setAttribute('autocomplete', 'off');
    answer.setAttribute('autocapitalize', 'off');
    answer.value = view.answer;
    const keys = element('p', 'hint', keysText);
    keys.id = `${view.id}-keys`;
    answer.setAttribute('aria-describedby', keys.id);
    return {section, label, answer, keys};
}

// The button that tries the box's lines (Check, Run), and Ctrl+Enter in the box: one try at
// a time (parts.busy), the lines kept first and busy said in the summary; show(result, text)
// shows what run(text) resolved to (text: the lines tried, whatever was typed since), and a
// pass marks the section done. Every change of the box is kept as it is typed. Returns
// {bar, attempt}.
export function attemptBar(parts, name, busy, failed, run, show, actions) {
    const {section, answer} = parts;
    async function attempt() {
        if (parts.busy) return;
        parts.busy = true;
        const text = answer.value;
        actions.onAnswer(text);
        parts.summary.textContent = busy;
        parts.results.textContent = '';
        try {
            const result = await run(text);
            show(result, text);
            if (result.passed) {
                section.classList.add('done');
                actions.onPassed();
            }
        } catch (error) {
            parts.summary.textContent = `${failed}: ${error.message}`;
        }
        parts.busy = false;
    }
    answer.addEventListener('input', () => actions.onAnswer(answer.value));
    onCtrlEnter(answer, attempt);
    const bar = element('div', 'bar');
    bar.append(button(name, attempt));
    return {bar, attempt};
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
    const {section, label, answer, keys} = answerParts(view, 'exercise', 'Your lines', view.rows,
        'Check runs your lines in a fresh engine, then each check line after them, and compares what that line writes. '
        + 'Ctrl+Enter checks too.');
    answer.setAttribute('wrap', 'off');
    const parts = {section, answer, summary: element('p', 'status'), results: element('div', 'check-results'),
                   hintBox: null, model: null, busy: false, failures: 0, failuresAfterHint: null};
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

    const {bar, attempt: check} = attemptBar(parts, 'Check', 'Checking…', 'The check could not run', actions.check,
        (result) => {
            showResult(parts, exercise, result);
            offerHelp(parts, result.passed);
        }, actions);
    section.append(view.task);
    if (view.note) section.append(view.note);
    section.append(label, answer, keys, bar, parts.summary, parts.results);
    if (parts.hintBox) section.append(parts.hintBox);
    if (parts.model) section.append(parts.model);
    if (view.footer) section.append(view.footer);
    const kept = viewOf(parts, view.done, 'You have done this exercise before.',
                        'You have done this exercise (in another tab).');
    return {...kept, check};
}
