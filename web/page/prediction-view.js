// The prediction view: a lesson shows a line, the learner types what it will write (or
// leave on the stack, or end the run with), then Run (or Ctrl+Enter) runs it in a fresh
// engine and shows what it did beside the prediction, with a sentence that says whether
// they agree. The running and comparing is not here: the view is given a function that
// resolves to exercises.js's checkPrediction result. Tests: tests/web/learn_test.py.
import {element} from './dom.js';
import {answerParts, attemptBar, viewOf} from './exercise-view.js';
import {learnCodeBlock} from './sandbox.js';

// What the prediction is about: its box's label, what an empty box means, and the caption
// of what the lines did.
function about(prediction) {
    if (prediction.stack !== null && prediction.stack !== undefined) {
        return {label: 'Predict the stack it leaves (bottom first)', empty: 'an empty stack',
                did: 'What it left (bottom first)'};
    }
    if (prediction.error !== null && prediction.error !== undefined) {
        return {label: 'Predict the message of the error that ends the run', empty: 'no message',
                did: 'The error that ended the run'};
    }
    return {label: 'Predict what it writes', empty: 'nothing', did: 'What it wrote'};
}

// A box of text as the page shows code, or a note in words where there is no text.
function shownText(text, empty, className) {
    if (text === '') return element('p', 'empty-note', `(${empty})`);
    return learnCodeBlock(text, className);
}

// The prediction and what the lines did, side by side, and the whole of what they wrote.
function showRun(parts, what, typed, result) {
    parts.results.textContent = '';
    const shown = Array.isArray(result.actual) ? result.actual.join(' ') : result.actual;
    const guess = Array.isArray(result.actual) ? typed.split(/\s+/).filter(Boolean).join(' ') : typed.replace(/\n+$/, '');
    const outcome = element('div', `prediction-outcome ${result.passed ? 'right' : 'wrong'}`);
    const pair = element('div', 'pair');
    const mine = element('div');
    mine.append(element('p', 'caption', 'Your prediction'), shownText(guess, what.empty, 'code'));
    const did = element('div');
    did.append(element('p', 'caption', what.did), shownText(shown, what.empty, 'code ran'));
    pair.append(mine, did);
    outcome.append(element('strong', 'verdict', result.passed ? '✓ Right' : '✗ Not quite'), pair);
    const transcript = result.run.lines.map((line) => line.output).join('');
    outcome.append(element('p', 'caption', 'All it wrote, as the console shows it:'), learnCodeBlock(transcript, 'code ran'));
    parts.results.append(outcome);
}

// A section for the prediction, to be put in the page: {section, answer, run(), showKept}.
// prediction: a lesson's, as exercises.js checks it. view:
//   id        prefix of the ids of its elements (the box is id-answer)
//   heading   the section's heading (an h4): it says "Predict"
//   task      the node that shows the task, the lines to run among it
//   answer    the prediction kept from before; done, made before, in this browser
//   hint      the node of a hint, shown after a wrong prediction, or null
// actions: run(text), which resolves to checkPrediction's result; onAnswer(text), each change
// of the prediction, to keep it; onPassed(), when it is right.
export function makePredictionView(prediction, view, actions) {
    const what = about(prediction);
    const {section, label, answer, keys} = answerParts(view, 'exercise prediction', what.label, 2,
        'Type what you expect, then Run: the lines above run in a fresh engine, and what they did is shown beside your '
        + `prediction. An empty box predicts ${what.empty}. Ctrl+Enter runs them too.`);
    const parts = {section, answer, summary: element('p', 'status'), results: element('div', 'check-results'), busy: false};
    parts.summary.setAttribute('role', 'status');
    let hintBox = null;
    if (view.hint) {
        hintBox = element('details', 'exercise-hint');
        hintBox.append(element('summary', null, 'Why? A hint'), view.hint);
        hintBox.hidden = true;
    }

    const shown = (result, typed) => {
        parts.summary.textContent = result.passed ? 'Right: that is what it did.' : result.failures[0].text;
        showRun(parts, what, typed, result);
        if (hintBox && !result.passed) hintBox.hidden = false;
    };
    const {bar, attempt: run} = attemptBar(parts, 'Run', 'Running…', 'The lines could not run', actions.run, shown, actions);
    section.append(view.task, label, answer, keys, bar, parts.summary, parts.results);
    if (hintBox) section.append(hintBox);
    return {...viewOf(parts, view.done, 'You have made this prediction before, and it was right.',
                      'You have made this prediction (in another tab).'), run};
}
