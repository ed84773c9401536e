// The tutorial: the lessons as lessons.js has them (doc/lessons/, made into HTML by cmark at
// build time), one shown at a time, each opened by its link #learn/NAME. Every example can
// run in place, in the sandbox, with its output shown beside the one the lesson claims, or
// in the console, in a new session (enterLines). A lesson's exercises and predictions
// stand where the lesson places them; an exercise is checked by exercises.js (the learner's
// lines in a fresh engine, each hidden check line after them, values drawn anew at each
// check), as tests/docs/exercises_test.mjs checks every model and wrong answer. Progress
// (the exercises passed, the answers typed, the lesson open) stays in this browser's
// localStorage, and nothing leaves the page. Tests: tests/web/learn_test.py.
import {enterLines} from './console.js';
import {element, button} from './dom.js';
import {makeExampleStepper} from './example-stepper.js';
import {focusOnOpen, showView} from './layout.js';
import forthLessons from './lessons.json';
import {checkAnswer, checkPrediction} from './exercises.js';
import {learnCodeBlock, learnSandbox, runAnswer, showSandboxRun} from './sandbox.js';
import {load, save} from './storage.js';

export function mountTutorial() {
    const tutorial = document.getElementById('tutorial');
    const listElement = document.getElementById('lesson-list');
    const lessonsElement = document.getElementById('lessons');
    const progressElement = document.getElementById('lesson-progress');
    const notFound = document.getElementById('lesson-not-found');
    const storageKey = 'forth-tutorial';
    const views = new Map();  // name -> {lesson, section, heading, link}
    let current = null;

    // ---- Progress: {passed: {KEY: true}, answers: {KEY: text}, lesson: NAME}, KEY being
    // NAME/ID, the lesson's name and the exercise's. A browser that keeps no storage (a
    // private window may refuse it) still runs the tutorial.

    function loadProgress() {
        const saved = load(storageKey, null, (value) => value !== null && typeof value === 'object');
        if (saved) return {passed: saved.passed || {}, answers: saved.answers || {}, lesson: saved.lesson || null};
        return {passed: {}, answers: {}, lesson: null};
    }

    const progress = loadProgress();

    function saveProgress() {
        save(storageKey, progress);
    }

    const keyOf = (lesson, exercise) => `${lesson.name}/${exercise.id}`;
    const exercisesOf = (lesson) => lesson.exercises.filter((exercise) => exercise.kind === 'exercise');

    function showProgress() {
        const all = forthLessons.flatMap((lesson) => exercisesOf(lesson).map((exercise) => keyOf(lesson, exercise)));
        const done = all.filter((key) => progress.passed[key]).length;
        progressElement.textContent = `Exercises done: ${done} of ${all.length}.`;
        for (const view of views.values()) {
            view.mark.hidden = !exercisesOf(view.lesson).every((exercise) => progress.passed[keyOf(view.lesson, exercise)]);
        }
    }

    // ---- Building the page's parts from the lessons.

    // Each example of the lesson's HTML (its lines, its output and maybe its report, as
    // cmark made them) becomes a group with captions, Run here, Run in the console and Step.
    function enhanceExamples(body, lesson) {
        const blocks = [...body.querySelectorAll('pre > code.language-forth')].map((code) => code.parentElement);
        blocks.forEach((inputBlock, number) => {
            const example = lesson.examples[number];
            const outputBlock = inputBlock.nextElementSibling;
            // A whole report, or only its first lines (report_start), follows the output.
            const report = example.report ?? example.report_start ?? null;
            const reportBlock = report === null ? null : outputBlock.nextElementSibling;
            const group = element('div', 'example');
            group.setAttribute('role', 'group');
            group.setAttribute('aria-label', `Example ${number + 1}`);
            inputBlock.replaceWith(group);
            group.append(element('p', 'caption', example.input.includes('\n') ? 'Type these lines:' : 'Type this line:'),
                learnCodeBlock(example.input, 'code'));
            group.append(element('p', 'caption', 'It writes:'), learnCodeBlock(example.output, 'code output'));
            outputBlock.remove();
            if (reportBlock) {
                group.append(element('p', 'caption', example.report !== null ? 'and reports on standard error:'
                    : 'and its report on standard error begins:'), learnCodeBlock(report, 'code report'));
                reportBlock.remove();
            }
            const result = element('div', 'ran-result');
            result.setAttribute('role', 'status');
            result.hidden = true;
            const bar = element('div', 'bar');
            const runHere = button('Run here', () => showSandboxRun(result, example.input, example, {
                same: 'Run in a fresh engine, it wrote the same:',
                differs: 'Run in a fresh engine, it wrote something else:',
            }));
            bar.append(runHere);
            const inConsole = button('Run in the console', () => enterLines(example.input, true));
            inConsole.title = 'Starts a new session in the console and types these lines there; ' +
                'your session is kept, for Restore session to bring back';
            bar.append(inConsole);
            const stepper = makeExampleStepper(example.input,
                `Lesson ${forthLessons.indexOf(lesson) + 1}, example ${number + 1}`);
            const step = button('Step', () => stepper.step());
            step.title = 'Runs the example here a token at a time, with the stacks shown at each step';
            bar.append(step);
            group.append(bar, result, stepper.box);
        });
    }

    // ---- Exercises.

    // The learner's lines checked by exercises.js, by the rules the lesson files state
    // (doc/lessons/README.md) and tests/docs/ holds every model and wrong answer to: each
    // check line after the lines in a fresh engine, and, where the exercise says so, what the
    // lines themselves write and the stack they leave. Resolves to {answer: {output, gaveUp},
    // checks: [{check, output}], result}: output null for a check line that did not run;
    // result, checkAnswer's, whose failures say in words what differed.
    async function runChecks(exercise, answerText) {
        const result = await checkAnswer(runAnswer, exercise, answerText);
        const answer = {output: result.own ?? result.ended?.output ?? '', gaveUp: Boolean(result.ended),
                        report: result.ended?.report ?? ''};
        const checks = result.checks.map((got, index) => ({check: exercise.checks[index],
            output: got.got === null ? null : `${got.got}\n`, report: got.report || ''}));
        return {answer, checks, result};
    }

    function showChecks(parts, exercise, outcome) {
        const {answer, checks, result} = outcome;
        parts.results.textContent = '';
        const failures = result.failures;
        if (result.passed) {
            parts.summary.textContent = 'Every check passed. Well done: this exercise is done.';
        } else if (answer.gaveUp) {
            parts.summary.textContent = failures.find((failure) => failure.what === 'error').text;
        } else {
            parts.summary.textContent = `${failures.length} ${failures.length === 1 ? 'check' : 'checks'} failed: `
                + failures.map((failure) => failure.what).join(', ') + '.';
        }
        if (!result.passed && !answer.gaveUp) {
            const reasons = element('ul', 'failures');
            for (const failure of failures) reasons.append(element('li', null, failure.text));
            parts.results.append(reasons);
        }
        parts.results.append(element('p', 'caption', 'Your lines wrote:'), learnCodeBlock(answer.output, 'code ran'));
        if (answer.report) {
            parts.results.append(element('p', 'caption', 'and reported:'),
                learnCodeBlock(answer.report.replace(/\n$/, ''), 'code report'));
        }
        const list = element('ol', 'checks');
        const failed = new Set(failures.map((failure) => failure.what));
        checks.forEach((result, number) => {
            const passed = result.output === `${result.check.output}\n` && !failed.has(`check ${number + 1} stack`);
            const item = element('li', passed ? 'check passed' : 'check failed');
            const head = element('p', 'check-head');
            head.append(element('strong', 'verdict', passed ? '✓ Passed' : '✗ Failed'),
                ` check ${number + 1}: `, element('code', null, result.check.line));
            const pair = element('div', 'pair');
            const expected = element('div');
            expected.append(element('p', 'caption', 'Expected'), learnCodeBlock(result.check.output, 'code output'));
            const got = element('div');
            if (result.output === null) {
                got.append(element('p', 'caption', 'Yours'), element('p', 'not-run', 'Not run: your lines had ended the run.'));
            } else {
                got.append(element('p', 'caption', 'Yours'), learnCodeBlock(result.output.replace(/\n$/, ''), 'code ran'));
                if (result.report) {
                    got.append(element('p', 'caption', 'and the check line reported:'),
                        learnCodeBlock(result.report.replace(/\n$/, ''), 'code report'));
                }
                if (result.stopped) got.append(element('p', 'not-run', `Stopped after ${learnSandbox.timeLimit / 1000} seconds: it did not end.`));
            }
            pair.append(expected, got);
            item.append(head, pair);
            list.append(item);
        });
        parts.results.append(list);
    }

    // After a failed check a hint is offered; lines that pass only once the hint has been
    // read and a check has failed again, so that the answer is not the first thing tried.
    function offerHelp(parts, passed) {
        if (passed) return;
        parts.failures += 1;
        parts.hintBox.hidden = false;
        if (parts.hintBox.open && parts.failuresAfterHint === null) parts.failuresAfterHint = 0;
        if (parts.failuresAfterHint !== null) parts.failuresAfterHint += 1;
        parts.model.hidden = !(parts.failuresAfterHint !== null && parts.failuresAfterHint >= 1
                               && parts.failures >= 2);
    }

    // One try at an exercise or a prediction: the answer is kept, the status says what is
    // going on, and work() (resolving to whether it passed) shows the outcome.
    async function attempt(lesson, exercise, parts, busy, work) {
        if (parts.checking) return;
        parts.checking = true;
        const key = keyOf(lesson, exercise);
        progress.answers[key] = parts.answer.value;
        saveProgress();
        parts.summary.textContent = busy;
        const passed = await work();
        parts.checking = false;
        if (passed) {
            progress.passed[key] = true;
            saveProgress();
            showProgress();
        }
        parts.section.classList.toggle('done', Boolean(progress.passed[key]));
    }

    function check(lesson, exercise, parts) {
        return attempt(lesson, exercise, parts, 'Checking…', async () => {
            const outcome = await runChecks(exercise, parts.answer.value);
            showChecks(parts, exercise, outcome);
            offerHelp(parts, outcome.result.passed);
            return outcome.result.passed;
        });
    }

    // A prediction: the learner types what the lines shown will write (or leave, or end the
    // run with), then runs them, and sees both.
    function predict(lesson, exercise, parts) {
        return attempt(lesson, exercise, parts, 'Running…', async () => {
            const result = await checkPrediction(runAnswer, exercise, parts.answer.value);
            parts.summary.textContent = result.passed ? 'Right: that is what it did.' : result.failures[0].text;
            parts.results.textContent = '';
            parts.results.append(element('p', 'caption', 'It wrote:'),
                learnCodeBlock(result.run.lines.map((line) => line.output).join(''), 'code ran'));
            return result.passed;
        });
    }

    // What a prediction is about, for its input's label.
    function predictionLabel(exercise) {
        if (exercise.stack !== null) return 'Predict the stack it leaves (bottom first)';
        if (exercise.error !== null) return 'Predict the message of the error that ends the run';
        return 'Predict what it writes';
    }

    function makeExercise(lesson, exercise) {
        const key = keyOf(lesson, exercise);
        const predicting = exercise.kind === 'predict';
        const idBase = `exercise-${lesson.name}-${exercise.id}`;
        const section = element('section', predicting ? 'exercise prediction' : 'exercise');
        const heading = element('h4', null, `${predicting ? 'Predict' : 'Exercise'}: ${exercise.title}`);
        heading.id = `${idBase}-heading`;
        section.setAttribute('aria-labelledby', heading.id);
        const task = element('div', 'task');
        task.innerHTML = exercise.task;  // made by cmark from the lesson, at build time
        const label = element('label', null, predicting ? predictionLabel(exercise) : 'Your lines');
        label.htmlFor = `${idBase}-answer`;
        const answer = element('textarea');
        answer.id = label.htmlFor;
        answer.rows = predicting ? 2 : Math.max(3, exercise.answer.split('\n').length + 1);
        answer.spellcheck = false;
        answer.setAttribute('autocomplete', 'off');
        answer.setAttribute('autocapitalize', 'off');
        answer.setAttribute('wrap', 'off');
        answer.value = progress.answers[key] || '';
        const hint = element('p', 'hint', predicting
            ? 'Run runs the lines above in a fresh engine and compares what they did with your prediction. Ctrl+Enter runs them too.'
            : 'Check runs your lines in a fresh engine, then each check line after them, and compares what that line writes. Ctrl+Enter checks too.');
        hint.id = `${idBase}-hint`;
        answer.setAttribute('aria-describedby', hint.id);
        const summary = element('p', 'status');
        summary.setAttribute('role', 'status');
        const results = element('div', 'check-results');
        const parts = {section, answer, summary, results, checking: false, failures: 0, failuresAfterHint: null};
        const run = predicting ? () => predict(lesson, exercise, parts) : () => check(lesson, exercise, parts);
        parts.check = button(predicting ? 'Run' : 'Check', run);
        answer.addEventListener('input', () => {
            progress.answers[key] = answer.value;
            saveProgress();
        });
        answer.addEventListener('keydown', (event) => {
            if (event.key === 'Enter' && (event.ctrlKey || event.metaKey)) {
                event.preventDefault();
                event.stopPropagation();
                run();
            }
        });
        const bar = element('div', 'bar');
        bar.append(parts.check);
        section.append(heading, task, label, answer, hint, bar, summary, results);
        if (!predicting) {
            const model = element('details', 'model');
            model.append(element('summary', null, 'Show lines that pass'), learnCodeBlock(exercise.answer, 'code'));
            model.hidden = true;
            const hintBox = element('details', 'exercise-hint');
            const hintText = element('div');
            hintText.innerHTML = exercise.hint;  // written in the lesson, made by cmark at build time
            hintBox.append(element('summary', null, 'Show a hint'), hintText);
            hintBox.hidden = true;
            hintBox.addEventListener('toggle', () => {
                if (hintBox.open && parts.failuresAfterHint === null) parts.failuresAfterHint = 0;
            });
            Object.assign(parts, {model, hintBox});
            section.append(hintBox, model);
        }
        if (progress.passed[key]) {
            section.classList.add('done');
            summary.textContent = predicting ? 'You have made this prediction before.' : 'You have done this exercise before.';
        }
        return section;
    }

    function makeLesson(lesson, number) {
        const section = element('section', 'lesson');
        section.id = `lesson-${lesson.name}`;
        // The region is named by the title alone; its heading says where it stands too.
        const heading = element('h3');
        heading.id = `lesson-${lesson.name}-heading`;
        heading.tabIndex = -1;
        const place = element('span', 'lesson-number', `Lesson ${number + 1} of ${forthLessons.length}`);
        place.append(element('span', 'visually-hidden', ':'));
        const title = element('span', null, lesson.title);
        title.id = `lesson-${lesson.name}-title`;
        heading.append(place, ' ', title);
        section.setAttribute('aria-labelledby', title.id);
        const body = element('div', 'lesson-body');
        body.innerHTML = lesson.html;  // made by cmark from the lesson, at build time
        enhanceExamples(body, lesson);
        for (const exercise of lesson.exercises) {
            body.querySelector(`.exercise-place[data-exercise="${exercise.id}"]`).replaceWith(makeExercise(lesson, exercise));
        }
        section.append(heading, body);
        const steps = element('nav', 'lesson-steps');
        steps.setAttribute('aria-label', 'Previous and next lesson');
        for (const [other, label] of [[forthLessons[number - 1], 'Previous'], [forthLessons[number + 1], 'Next']]) {
            if (!other) continue;
            const link = element('a', label.toLowerCase(), `${label}: ${other.title}`);
            link.href = `#learn/${other.name}`;
            steps.append(link);
        }
        section.append(steps);
        section.hidden = true;
        return {section, heading};
    }

    // ---- Showing a lesson.

    function open(name, moveFocus) {
        const view = views.get(name);
        if (!view) return false;
        if (current) {
            current.section.hidden = true;
            current.link.removeAttribute('aria-current');
        }
        current = view;
        view.section.hidden = false;
        view.link.setAttribute('aria-current', 'page');
        progress.lesson = name;
        saveProgress();
        if (moveFocus) {
            showView('learn');
            view.heading.scrollIntoView({block: 'start'});
            view.heading.focus({preventScroll: true});
        }
        return true;
    }

    // #learn/NAME opens that lesson; any other address (such as the program's #p=) is left
    // to the rest of the page.
    function openFromAddress(moveFocus) {
        const match = /^#learn\/(.*)$/.exec(location.hash);
        if (!match) return false;
        let name = match[1];
        try {
            name = decodeURIComponent(name);
        } catch (error) {
            // not valid percent-encoding: no lesson has such a name
        }
        notFound.hidden = views.has(name);
        if (!views.has(name)) {
            notFound.textContent = `There is no lesson called “${name}”. The lessons are listed above.`;
            if (moveFocus) {
                showView('learn');
                tutorial.scrollIntoView({block: 'start'});
                notFound.focus({preventScroll: true});
            }
            return true;
        }
        open(name, moveFocus);
        return true;
    }

    forthLessons.forEach((lesson, number) => {
        const item = element('li');
        const link = element('a', null, lesson.title);
        link.href = `#learn/${lesson.name}`;
        const mark = element('span', 'lesson-done');
        mark.append(element('span', null, ' ✓'), element('span', 'visually-hidden', ' (exercises done)'));
        mark.querySelector('span').setAttribute('aria-hidden', 'true');
        item.append(link, mark);
        listElement.append(item);
        const {section, heading} = makeLesson(lesson, number);
        lessonsElement.append(section);
        views.set(lesson.name, {lesson, section, heading, link, mark});
    });

    // A link to the lesson already in the address changes nothing there, so it opens here.
    tutorial.addEventListener('click', (event) => {
        const link = event.target.closest('a[href^="#learn/"]');
        if (link && link.getAttribute('href') === location.hash) {
            event.preventDefault();
            openFromAddress(true);
        }
    });
    window.addEventListener('hashchange', () => openFromAddress(true));

    focusOnOpen('learn', () => (current ? current.heading : tutorial.querySelector('h2')));
    showProgress();
    if (!openFromAddress(true) || !current) {
        open(views.has(progress.lesson) ? progress.lesson : forthLessons[0].name, false);
    }
}
