// Exercises that travel as links: "#exercise=DATA" opens an exercise someone made, in the
// exercise view the lessons use (exercise-view.js), checked by exercises.js in the
// tutorial's sandbox; "#make" opens the form that makes one (exercise-maker.js). Either
// shows in the side pane in the tutorial's place (the view 'shared'); the lessons and the
// console stay as they were. The answer typed to a shared exercise is kept in the browser
// with the link's data, as a lesson's is, and shared by the page's tabs in the same way.
// Tests: tests/web/app_test.py.
import {button, byId, element} from './dom.js';
import {mountExerciseMaker} from './exercise-maker.js';
import {makeExerciseView} from './exercise-view.js';
import {checkAnswer, decodeExerciseLink} from './exercises.js';
import {showView} from './layout.js';
import {runAnswer} from './sandbox.js';
import {load, onKeptElsewhere, update} from './storage.js';

const answersKey = 'forth-shared-answers';
const answersKept = 20;  // the latest exercises' answers: links hold whole exercises, so keys are long

const section = byId('shared');
const heading = byId('shared-heading');
const body = byId('shared-body');
let maker = null;  // the form, made the first time #make is opened
let shown = null;  // {data, view}: the exercise open

const isAnswers = (value) => Array.isArray(value)
    && value.every((entry) => Array.isArray(entry) && entry.length === 2 && entry.every((part) => typeof part === 'string'));

function keptAnswer(answers, data) {
    const kept = answers.find(([key]) => key === data);
    return kept ? kept[1] : undefined;
}

function keepAnswer(data, text) {
    update(answersKey, [], isAnswers, (answers) => [...answers.filter(([key]) => key !== data), [data, text]].slice(-answersKept));
}

// Lines typed to the same exercise in another tab.
onKeptElsewhere(answersKey, isAnswers, (answers) => {
    if (!answers || !shown) return;
    const text = keptAnswer(answers, shown.data);
    if (text !== undefined) shown.view.showKept(text);
});

function showExercise(data) {
    body.textContent = '';
    shown = null;
    let exercise;
    try {
        exercise = decodeExerciseLink(data);
    } catch (error) {
        heading.textContent = 'A shared exercise';
        const note = body.appendChild(element('p', 'status', error.message));
        note.setAttribute('role', 'alert');
        return;
    }
    heading.textContent = exercise.title;
    document.title = `${exercise.title} · forth: try it in the browser`;
    body.append(element('p', 'hint', 'An exercise someone made and shared as a link. Write lines that do what it asks; ' +
        'Check runs them in a fresh engine, then each check line after them.'));
    const task = element('p', 'task plain', exercise.task);  // plain text, as its maker wrote it, line breaks kept
    const view = makeExerciseView(exercise, {
        id: 'shared', heading: null, task, answer: keptAnswer(load(answersKey, [], isAnswers), data) ?? '', rows: 4,
        hint: exercise.hint ?? null, model: null, done: false,
    }, {
        check: (text) => checkAnswer(runAnswer, exercise, text),
        onAnswer: (text) => keepAnswer(data, text),
        onPassed: () => {},
    });
    shown = {data, view};
    body.append(view.section);
}

function showMaker() {
    heading.textContent = 'Make an exercise';
    body.textContent = '';
    if (!maker) {
        maker = element('div', 'maker');
        mountExerciseMaker(maker, {runAnswer});
    }
    body.append(maker);
}

// Opens what the address asks for; false when it asks for neither.
export function openShared(moveFocus) {
    const hash = location.hash;
    if (hash.startsWith('#exercise=')) {
        showExercise(hash.slice('#exercise='.length));
    } else if (hash === '#make') {
        showMaker();
    } else {
        return false;
    }
    const back = element('div', 'bar');
    back.append(button('Back to the lessons', () => showView('learn', {focus: true})));
    body.append(back);
    section.hidden = false;
    showView('shared');
    if (moveFocus) heading.focus({preventScroll: true});
    return true;
}

window.addEventListener('hashchange', () => openShared(true));
