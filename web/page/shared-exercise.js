// Exercises that travel as links: "#exercise=DATA" opens an exercise someone made, checked
// by exercises.js in the tutorial's sandbox; "#make" opens the form that makes one
// (exercise-maker.js). Either shows in the side pane in the tutorial's place (the view
// 'shared'); the lessons and the console stay as they were. The answer typed to a shared
// exercise is kept in the browser with the link's data, as a lesson's is.
// Tests: tests/web/app_test.py.
import {button, byId, element} from './dom.js';
import {mountExerciseMaker} from './exercise-maker.js';
import {checkAnswer, decodeExerciseLink} from './exercises.js';
import {showView} from './layout.js';
import {runAnswer} from './sandbox.js';
import {load, save} from './storage.js';

const answersKey = 'forth-shared-answers';
const answersKept = 20;  // the latest exercises' answers: links hold whole exercises, so keys are long

const section = byId('shared');
const heading = byId('shared-heading');
const body = byId('shared-body');
let maker = null;  // the form, made the first time #make is opened

function keptAnswers() {
    return load(answersKey, [], (value) => Array.isArray(value)
        && value.every((entry) => Array.isArray(entry) && entry.length === 2 && entry.every((part) => typeof part === 'string')));
}

function keepAnswer(data, text) {
    const answers = keptAnswers().filter(([key]) => key !== data);
    answers.push([data, text]);
    save(answersKey, answers.slice(-answersKept));
}

function showExercise(data) {
    body.textContent = '';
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
    body.append(element('p', 'hint', 'An exercise someone made and shared as a link. Write lines that do what it asks; ' +
        'Check runs them in a fresh engine, then each check line after them.'));
    body.append(element('p', 'task', exercise.task));  // plain text, as its maker wrote it
    const label = body.appendChild(element('label', null, 'Your lines'));
    const answer = body.appendChild(element('textarea'));
    answer.id = 'shared-answer';
    label.htmlFor = answer.id;
    answer.rows = 4;
    answer.spellcheck = false;
    answer.setAttribute('autocomplete', 'off');
    answer.setAttribute('autocapitalize', 'off');
    answer.setAttribute('wrap', 'off');
    const kept = keptAnswers().find(([key]) => key === data);
    answer.value = kept ? kept[1] : '';
    answer.addEventListener('input', () => keepAnswer(data, answer.value));
    const status = element('p', 'status');
    status.setAttribute('role', 'status');
    const failures = element('ul', 'failures');
    let checking = false;
    const check = async () => {
        if (checking) return;
        checking = true;
        keepAnswer(data, answer.value);
        status.textContent = 'Checking…';
        failures.textContent = '';
        try {
            const result = await checkAnswer(runAnswer, exercise, answer.value);
            const count = result.failures.length;
            status.textContent = result.passed ? 'Every check passed. Well done.'
                : `${count} ${count === 1 ? 'check' : 'checks'} failed:`;
            for (const failure of result.failures) failures.append(element('li', null, failure.text));
        } catch (error) {
            status.textContent = `The check could not run: ${error.message}`;
        }
        checking = false;
    };
    answer.addEventListener('keydown', (event) => {
        if (event.key === 'Enter' && (event.ctrlKey || event.metaKey)) {
            event.preventDefault();
            event.stopPropagation();
            check();
        }
    });
    const bar = element('div', 'bar');
    bar.append(button('Check', check));
    body.append(bar, status, failures);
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
