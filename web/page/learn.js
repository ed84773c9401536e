// The tutorial: the lessons as lessons.js has them (doc/lessons/, made into HTML by cmark at
// build time), one shown at a time, each opened by its link #learn/NAME. Every example can
// run in place, in the sandbox, with its output shown beside the one the lesson claims, or
// in the console, in a new session (enterLines). A lesson's exercises and predictions
// stand where the lesson places them; an exercise is checked by exercises.js (the learner's
// lines in a fresh engine, each hidden check line after them, values drawn anew at each
// check), as tests/docs/exercises_test.mjs checks every model and wrong answer. Progress
// (the exercises passed, the answers typed, the lesson open) stays in this browser's
// localStorage, shared by the page's tabs, and nothing leaves the page.
// Tests: tests/web/learn_test.py.
import {enterLines} from './console.js';
import {element, button, onCtrlEnter} from './dom.js';
import {makeExampleStepper} from './example-stepper.js';
import {makeExerciseView} from './exercise-view.js';
import {checkAnswer, checkPrediction} from './exercises.js';
import {focusOnOpen, showView} from './layout.js';
import forthLessons from './lessons.json';
import {learnCodeBlock, runAnswer, showSandboxRun} from './sandbox.js';
import {load, onKeptElsewhere, update} from './storage.js';

export function mountTutorial() {
    const tutorial = document.getElementById('tutorial');
    const listElement = document.getElementById('lesson-list');
    const lessonsElement = document.getElementById('lessons');
    const progressElement = document.getElementById('lesson-progress');
    const notFound = document.getElementById('lesson-not-found');
    const menu = document.getElementById('lesson-menu');
    const storageKey = 'forth-tutorial';
    const views = new Map();  // name -> {lesson, section, heading, link}
    let current = null;

    // ---- Progress: {passed: {KEY: true}, answers: {KEY: text}, lesson: NAME}, KEY being
    // NAME/ID, the lesson's name and the exercise's (or prediction's), shared by
    // every tab: each change is made to what is kept as it stands, so that two tabs never
    // undo each other's work (an exercise passed stays passed; each keeps the answer typed
    // last, in whichever tab), and a tab shows what another did without a reload. A browser
    // that keeps no storage (a private window may refuse it) still runs the tutorial.

    const isProgress = (value) => value !== null && typeof value === 'object';
    const blank = () => ({passed: {}, answers: {}, lesson: null});
    const complete = (saved) => ({passed: saved.passed || {}, answers: saved.answers || {}, lesson: saved.lesson || null});

    const progress = complete(load(storageKey, blank(), isProgress));
    const exerciseViews = new Map();  // KEY -> its exercise view

    function keepProgress(change) {
        update(storageKey, blank(), isProgress, (saved) => {
            const kept = complete(saved);
            change(kept);
            return kept;
        });
    }

    // Another tab's progress: its exercises passed, and the answers typed there.
    onKeptElsewhere(storageKey, isProgress, (saved) => {
        if (!saved) return;
        const kept = complete(saved);
        for (const [name, view] of exerciseViews) {
            if (kept.passed[name]) progress.passed[name] = true;
            if (typeof kept.answers[name] === 'string') progress.answers[name] = kept.answers[name];
            view.showKept(kept.answers[name], Boolean(kept.passed[name]));
        }
        showProgress();
    });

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

    // Inline code whose blanks at either end matter (` ok` is not `ok`): those blanks shown,
    // as the blanks that end a line of code are.
    function markCodeBlanks(body) {
        for (const code of body.querySelectorAll(':not(pre) > code')) {
            const [, lead, middle, trail] = /^( *)([^]*?)( *)$/.exec(code.textContent);
            if (!lead && !trail) continue;
            code.textContent = '';
            for (const [part, blank] of [[lead, true], [middle, false], [trail, true]]) {
                if (!part) continue;
                if (!blank) {
                    code.append(part);
                    continue;
                }
                const blanks = element('span', 'end-blank', part);
                blanks.title = part.length === 1 ? 'a blank' : `${part.length} blanks`;
                code.append(blanks);
            }
        }
    }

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

    // ---- Exercises: each in the exercise view (exercise-view.js), checked by exercises.js by
    // the rules the lesson files state (doc/lessons/README.md), which tests/docs/ holds every
    // model and wrong answer to.

    // What the learner types is kept, and a pass, in every tab.
    function keeper(key) {
        return {
            onAnswer: (text) => {
                progress.answers[key] = text;
                keepProgress((kept) => {
                    kept.answers[key] = text;
                });
            },
            onPassed: () => {
                progress.passed[key] = true;
                keepProgress((kept) => {
                    kept.passed[key] = true;
                });
                showProgress();
            },
        };
    }

    function makeExercise(lesson, exercise) {
        const key = keyOf(lesson, exercise);
        const task = element('div', 'task');
        task.innerHTML = exercise.task;  // made by cmark from the lesson, at build time
        markCodeBlanks(task);
        const hint = element('div');
        hint.innerHTML = exercise.hint;  // written in the lesson, made by cmark at build time
        markCodeBlanks(hint);
        const view = makeExerciseView(exercise, {
            id: `exercise-${lesson.name}-${exercise.id}`, heading: `Exercise: ${exercise.title}`, task,
            answer: progress.answers[key] || '', rows: Math.max(3, exercise.answer.split('\n').length + 1),
            hint, model: exercise.answer, done: Boolean(progress.passed[key]),
        }, {check: (text) => checkAnswer(runAnswer, exercise, text), ...keeper(key)});
        exerciseViews.set(key, view);
        return view.section;
    }

    // What a prediction is about, for its input's label.
    function predictionLabel(exercise) {
        if (exercise.stack !== null) return 'Predict the stack it leaves (bottom first)';
        if (exercise.error !== null) return 'Predict the message of the error that ends the run';
        return 'Predict what it writes';
    }

    // A prediction: the learner types what the lines shown will write (or leave, or end the
    // run with), then Run runs them and shows both.
    function makePrediction(lesson, exercise) {
        const key = keyOf(lesson, exercise);
        const id = `exercise-${lesson.name}-${exercise.id}`;
        const {onAnswer, onPassed} = keeper(key);
        const section = element('section', 'exercise prediction');
        const heading = element('h4', null, `Predict: ${exercise.title}`);
        heading.id = `${id}-heading`;
        section.setAttribute('aria-labelledby', heading.id);
        const task = element('div', 'task');
        task.innerHTML = exercise.task;  // made by cmark from the lesson, at build time
        markCodeBlanks(task);
        const label = element('label', null, predictionLabel(exercise));
        label.htmlFor = `${id}-answer`;
        const answer = element('textarea');
        answer.id = label.htmlFor;
        answer.rows = 2;
        answer.spellcheck = false;
        answer.setAttribute('autocomplete', 'off');
        answer.setAttribute('autocapitalize', 'off');
        answer.value = progress.answers[key] || '';
        const keys = element('p', 'hint', 'Run runs the lines above in a fresh engine and compares what they did ' +
            'with your prediction. Ctrl+Enter runs them too.');
        keys.id = `${id}-keys`;
        answer.setAttribute('aria-describedby', keys.id);
        const summary = element('p', 'status');
        summary.setAttribute('role', 'status');
        const results = element('div', 'check-results');
        let running = false;
        async function run() {
            if (running) return;
            running = true;
            onAnswer(answer.value);
            summary.textContent = 'Running…';
            results.textContent = '';
            try {
                const result = await checkPrediction(runAnswer, exercise, answer.value);
                summary.textContent = result.passed ? 'Right: that is what it did.' : result.failures[0].text;
                results.append(element('p', 'caption', 'It wrote:'),
                    learnCodeBlock(result.run.lines.map((line) => line.output).join(''), 'code ran'));
                if (result.passed) {
                    section.classList.add('done');
                    onPassed();
                }
            } catch (error) {
                summary.textContent = `The lines could not run: ${error.message}`;
            }
            running = false;
        }
        answer.addEventListener('input', () => onAnswer(answer.value));
        onCtrlEnter(answer, run);
        const bar = element('div', 'bar');
        bar.append(button('Run', run));
        section.append(heading, task, label, answer, keys, bar, summary, results);
        if (progress.passed[key]) {
            section.classList.add('done');
            summary.textContent = 'You have made this prediction before.';
        }
        exerciseViews.set(key, {
            showKept(text, done) {
                if (text !== undefined && text !== answer.value && document.activeElement !== answer) answer.value = text;
                if (done) section.classList.add('done');
            },
        });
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
        markCodeBlanks(body);
        for (const exercise of lesson.exercises) {
            body.querySelector(`.exercise-place[data-exercise="${exercise.id}"]`)
                .replaceWith(exercise.kind === 'predict' ? makePrediction(lesson, exercise) : makeExercise(lesson, exercise));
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
        document.title = `${view.lesson.title} · forth: try it in the browser`;
        progress.lesson = name;
        keepProgress((kept) => {
            kept.lesson = name;
        });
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
            menu.open = true;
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
