// The tutorial: the lessons as lessons.js has them (doc/lessons/, made into HTML by cmark at
// build time), one shown at a time, each opened by its link #learn/NAME, and after the last
// the end of the course, #learn/end. Every example can run in place, in the sandbox, with
// its output shown beside the one the lesson claims, or in the console, in a new session
// (enterLines). A lesson's exercises and predictions stand where the lesson places them; an
// exercise is checked by exercises.js (the learner's lines in a fresh engine, each hidden
// check line after them, values drawn anew at each check), as tests/docs/exercises_test.mjs
// checks every model and wrong answer; a prediction is run, and what it did shown beside
// what the learner expected. Passing a lesson's last exercise offers the next lesson. The
// progress (progress.js) stays in this browser's localStorage, shared by the page's tabs,
// and leaves the page only as a file the learner saves (progress-tools.js).
// Tests: tests/web/learn_test.py.
import {enterLines} from './console.js';
import {byId, element, button} from './dom.js';
import {makeExampleStepper} from './example-stepper.js';
import {makeExerciseView} from './exercise-view.js';
import {checkAnswer, checkPrediction} from './exercises.js';
import {focusOnOpen, showView} from './layout.js';
import forthLessons from './lessons.json';
import {makePredictionView} from './prediction-view.js';
import {makeProgress} from './progress.js';
import {mountProgressTools} from './progress-tools.js';
import {learnCodeBlock, runAnswer, showSandboxRun} from './sandbox.js';
import {loadForTab} from './storage.js';

// Values drawn for an exercise's inputs come from a new seed at each check, unless this
// tab was given one (the page's tests fix it, as tests/docs/ does, to know what is drawn).
const SEED_KEY = 'forth-check-seed';
const END = 'end';  // #learn/end: the end of the course, after the last lesson

export function mountTutorial() {
    const tutorial = document.getElementById('tutorial');
    const listElement = document.getElementById('lesson-list');
    const lessonsElement = document.getElementById('lessons');
    const progressElement = document.getElementById('lesson-progress');
    const notFound = document.getElementById('lesson-not-found');
    const menu = document.getElementById('lesson-menu');
    const views = new Map();  // name -> {lesson (null for the end), title, section, heading, link, mark}
    const seed = loadForTab(SEED_KEY, null, Number.isInteger);
    let current = null;

    // ---- Progress (progress.js): shared by every tab, shown in each as it changes.

    const progress = makeProgress(forthLessons);
    const exerciseViews = new Map();  // KEY -> {view, lesson, exercise, note, footer}
    const keyOf = (lesson, exercise) => `${lesson.name}/${exercise.id}`;
    const exercisesOf = (lesson) => lesson.exercises.filter((exercise) => exercise.kind === 'exercise');
    const undone = (lesson) => exercisesOf(lesson).filter((exercise) => !progress.passed(keyOf(lesson, exercise)));
    const totals = () => {
        const all = forthLessons.flatMap((lesson) => exercisesOf(lesson).map((exercise) => keyOf(lesson, exercise)));
        return {done: all.filter((key) => progress.passed(key)).length, all: all.length};
    };

    function showProgress() {
        const {done, all} = totals();
        progressElement.textContent = `Exercises done: ${done} of ${all}.`;
        for (const view of views.values()) {
            if (view.lesson) view.mark.hidden = undone(view.lesson).length > 0;
        }
        for (const shown of exerciseViews.values()) {
            showAside(shown);
            showNextStep(shown);
        }
        showCourseEnd();
    }

    // What is kept changed: in another tab, or here by a file loaded or a reset.
    progress.onChange((how) => {
        const news = how === 'elsewhere' ? undefined : 'You have done this exercise (from progress loaded or brought back).';
        for (const [key, shown] of exerciseViews) {
            shown.view.showKept(progress.answer(key), progress.passed(key), shown.exercise.kind === 'exercise' ? news : undefined);
        }
        showProgress();
    });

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
            onAnswer: (text) => progress.keepAnswer(key, text),
            onPassed: () => {
                progress.pass(key);
                showProgress();
            },
        };
    }

    // Lines of the learner's set aside beside an exercise (progress.js): the answer to the
    // exercise this one took the place of, or a progress file's lines where the box held
    // others. Shown until the learner lets them go.
    function showAside(shown) {
        const {note, key, view} = shown;
        const aside = progress.aside(key);
        note.hidden = aside === null;
        note.textContent = '';
        if (aside === null) return;
        const same = (shown.exercise.formerly || []).some((entry) => entry.same);
        let text;
        if (aside.from === 'file') {
            text = 'A progress file you loaded held other lines for this exercise than the box does: here they are.';
        } else if (aside.from === 'box') {
            text = 'The lines the box held before you put the others in it: here they are.';
        } else {
            text = `Before the lessons changed, this lesson had one exercise, at its end, and you ${aside.passed ? 'passed it' : 'worked on it'}`
                + `${aside.text === '' ? '' : ' with the lines below'}. This exercise took its place`
                + `${same ? ', and it is the same exercise.' : aside.passed ? ' and checks more, so your pass there does not count here: check your lines again.' : '.'}`;
        }
        note.append(element('p', null, text));
        if (aside.text !== '') note.append(learnCodeBlock(aside.text, 'code'));
        const bar = element('div', 'bar');
        if (aside.text !== '' && aside.text !== view.answer.value) {
            bar.append(button('Put these lines in the box', () => {
                const box = view.answer.value;
                view.answer.value = aside.text;
                progress.takeAside(key, box);
                view.answer.focus();
            }));
        }
        bar.append(button('Forget these lines', () => {
            progress.dropAside(key);
            view.answer.focus();
        }));
        note.append(bar);
    }

    // Under a lesson's last exercise, once it is done: the next lesson (or the end of the
    // course), and what is left of this one.
    function showNextStep(shown) {
        const {footer, lesson, key} = shown;
        if (!footer) return;
        footer.hidden = !progress.passed(key);
        footer.textContent = '';
        const number = forthLessons.indexOf(lesson);
        const next = forthLessons[number + 1];
        const left = undone(lesson);
        let text = 'That was the last exercise of this lesson.';
        if (left.length > 0) {
            text += ` ${left.length === 1 ? 'One is' : `${left.length} are`} not done yet: ${left.map((one) => one.title).join(', ')}.`;
        }
        footer.append(element('span', null, `${text} `));
        const link = element('a', null, next ? `Next: lesson ${number + 2}, ${next.title}` : 'Next: the end of the course');
        link.href = `#learn/${next ? next.name : END}`;
        footer.append(link);
    }

    function makeExercise(lesson, exercise) {
        const key = keyOf(lesson, exercise);
        const task = element('div', 'task');
        task.innerHTML = exercise.task;  // made by cmark from the lesson, at build time
        markCodeBlanks(task);
        const hint = element('div');
        hint.innerHTML = exercise.hint;  // written in the lesson, made by cmark at build time
        markCodeBlanks(hint);
        const note = element('div', 'aside-note');
        note.setAttribute('role', 'note');
        const last = exercisesOf(lesson).at(-1) === exercise;
        const footer = last ? element('p', 'next-step') : null;
        const view = makeExerciseView(exercise, {
            id: `exercise-${lesson.name}-${exercise.id}`, heading: `Exercise: ${exercise.title}`, task,
            answer: progress.answer(key), rows: Math.max(3, exercise.answer.split('\n').length + 1),
            hint, model: exercise.answer, done: progress.passed(key), note, footer,
        }, {check: (text) => checkAnswer(runAnswer, exercise, text, seed === null ? {} : {seed}), ...keeper(key)});
        exerciseViews.set(key, {view, lesson, exercise, key, note, footer});
        return view.section;
    }

    // A prediction: the learner types what the lines shown will write (or leave, or end the
    // run with), then Run runs them and shows both.
    function makePrediction(lesson, exercise) {
        const key = keyOf(lesson, exercise);
        const task = element('div', 'task');
        task.innerHTML = exercise.task;  // made by cmark from the lesson, at build time
        markCodeBlanks(task);
        let hint = null;
        if (exercise.hint) {
            hint = element('div');
            hint.innerHTML = exercise.hint;  // written in the lesson, made by cmark at build time
            markCodeBlanks(hint);
        }
        const view = makePredictionView(exercise, {
            id: `exercise-${lesson.name}-${exercise.id}`, heading: `Predict: ${exercise.title}`, task,
            answer: progress.answer(key), done: progress.passed(key), hint,
        }, {run: (text) => checkPrediction(runAnswer, exercise, text), ...keeper(key)});
        exerciseViews.set(key, {view, lesson, exercise, key, note: element('div'), footer: null});
        return view.section;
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
        const last = number === forthLessons.length - 1;
        section.append(lessonSteps(forthLessons[number - 1], last ? {name: END, title: 'The end of the course'} : forthLessons[number + 1]));
        section.hidden = true;
        return {section, heading};
    }

    // Links to the lessons (or pages) before and after one.
    function lessonSteps(before, after) {
        const steps = element('nav', 'lesson-steps');
        steps.setAttribute('aria-label', 'Previous and next lesson');
        for (const [other, label] of [[before, 'Previous'], [after, 'Next']]) {
            if (!other) continue;
            const link = element('a', label.toLowerCase(), `${label}: ${other.title}`);
            link.href = `#learn/${other.name}`;
            steps.append(link);
        }
        return steps;
    }

    // ---- The end of the course (#learn/end): what was learnt, what is left, where to go on.
    // Its words are index.html's; the lists are made here.

    const end = {section: byId('lesson-end'), heading: byId('lesson-end-heading'), link: byId('course-end-link'),
                 done: byId('course-end-done'), lessons: byId('course-end-lessons')};

    function showCourseEnd() {
        const {done, all} = totals();
        end.done.textContent = done === all
            ? `You have done all ${all} exercises of the course. Well done!`
            : `You have done ${done} of the ${all} exercises. The lessons with exercises left are marked below: `
              + 'going back to them is the surest way to find what has not yet sunk in.';
        end.lessons.textContent = '';
        for (const lesson of forthLessons) {
            const item = element('li');
            const link = element('a', null, lesson.title);
            link.href = `#learn/${lesson.name}`;
            item.append(link);
            if (lesson.words.length > 0) {
                item.append(': ');
                lesson.words.forEach((word, index) => item.append(index ? ' ' : '', element('code', null, word)));
            }
            const left = undone(lesson).length;
            if (left > 0) item.append(element('span', 'left', ` (${left === 1 ? 'one exercise' : `${left} exercises`} left)`));
            end.lessons.append(item);
        }
    }

    function mountCourseEnd() {
        for (const choice of end.section.querySelectorAll('button[data-go]')) {
            choice.addEventListener('click', () => showView(choice.dataset.go, {focus: true}));
        }
        end.section.append(lessonSteps(forthLessons[forthLessons.length - 1], null));
        views.set(END, {lesson: null, title: 'The end of the course', section: end.section, heading: end.heading,
                        link: end.link, mark: null});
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
        document.title = `${view.title} · forth: try it in the browser`;
        progress.keepLesson(name);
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
        views.set(lesson.name, {lesson, title: lesson.title, section, heading, link, mark});
    });
    mountCourseEnd();
    mountProgressTools(progress);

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
