// The learner's progress in the tutorial, kept in this browser (storage.js) and shared by
// the page's tabs: which exercises and predictions were passed, the lines typed in each,
// lines set aside for the learner to see (below), and the lesson open last. Also that
// progress as a file: saved, loaded, reset, each with a way back. No DOM here: learn.js
// and progress-tools.js show it. Tests: tests/web/learn_test.py.
//
// Kept under 'forth-tutorial', as JSON:
//   passed   {KEY: true}, KEY being NAME/ID, the lesson's name and the exercise's
//   answers  {KEY: text}, the lines typed last, in whichever tab
//   aside    {KEY: {text, from, passed}}: lines of the learner's that are not in the box
//            but must not be lost, shown beside the exercise: from "lessons", the answer
//            to the exercise this one took the place of (passed: whether it was passed),
//            from "file", the lines a progress file held where the box held others, or from
//            "box", the lines the box held before the learner put lines set aside in it
//   lesson   the lesson open last, or null
// Every change is made to what is kept as it stands (storage.js's update), so that two tabs
// never undo each other's work: an exercise passed stays passed, each keeps the lines
// typed last, and a tab hears of another's changes through the 'storage' event.
//
// The first tutorial kept one exercise per lesson under the lesson's name alone ("loops");
// an exercise's `formerly` (scripts/lessons.py) names such a key, and whether a pass kept
// there counts for it. On load those are carried over once: the pass where the exercise is
// the same, the lines into its box (where it holds none), and, where the exercise changed
// or the box held other lines, the old lines set aside beside it.
import {load, onKeptElsewhere, update} from './storage.js';

const STORAGE_KEY = 'forth-tutorial';
export const FILE_FORMAT = 'forth-tutorial-progress';
const FILE_VERSION = 1;
const FILE_LIMIT = 4 * 1024 * 1024;  // bytes: far more than every answer of the course takes

const isObject = (value) => value !== null && typeof value === 'object' && !Array.isArray(value);
const blank = (lesson = null) => ({passed: {}, answers: {}, aside: {}, lesson});

// The kept value in its full shape, whatever an older page or a hand edit left out.
function complete(saved) {
    return {passed: isObject(saved.passed) ? {...saved.passed} : {},
            answers: isObject(saved.answers) ? {...saved.answers} : {},
            aside: isObject(saved.aside) ? {...saved.aside} : {},
            lesson: typeof saved.lesson === 'string' ? saved.lesson : null};
}

function copy(state) {
    return complete(JSON.parse(JSON.stringify(state)));
}

function plural(count, one, many) {
    return `${count} ${count === 1 ? one : many}`;
}

// Carries progress kept under a former key to the exercise that took its place.
// formerly: Map former key -> {key, same}.
function carryOver(state, formerly) {
    for (const [old, {key, same}] of formerly) {
        const passed = state.passed[old] === true;
        const text = typeof state.answers[old] === 'string' ? state.answers[old] : '';
        if (!(old in state.passed) && !(old in state.answers)) continue;
        delete state.passed[old];
        delete state.answers[old];
        if (passed && same) state.passed[key] = true;
        const box = state.answers[key] ?? '';
        if (box === '' && text !== '') state.answers[key] = text;
        if ((!same && (passed || text !== '')) || (box !== '' && text !== '' && box !== text)) {
            state.aside[key] = {text, from: 'lessons', passed};
        }
    }
}

// The progress of the lessons given (lessons.json): a live object whose state mirrors what
// is kept, and the ways to change it. Listeners given to onChange hear of every change but
// lines typed here: listener(how), how being 'here' or 'elsewhere' (another tab).
export function makeProgress(lessons) {
    const keys = new Set();  // every exercise's and prediction's key
    const formerly = new Map();
    for (const lesson of lessons) {
        for (const exercise of lesson.exercises) {
            const key = `${lesson.name}/${exercise.id}`;
            keys.add(key);
            for (const entry of exercise.formerly || []) formerly.set(entry.key, {key, same: entry.same});
        }
    }
    const listeners = [];
    let state = complete(load(STORAGE_KEY, blank(), isObject));

    // Changes what is kept as it stands (or, when the browser keeps nothing, this tab's own).
    function change(how, fn) {
        state = update(STORAGE_KEY, copy(state), isObject, (saved) => {
            const kept = complete(saved);
            fn(kept);
            return kept;
        });
        if (how !== null) for (const listener of listeners) listener(how);
    }

    if ([...formerly.keys()].some((old) => old in state.passed || old in state.answers)) {
        change(null, (kept) => carryOver(kept, formerly));
    }

    onKeptElsewhere(STORAGE_KEY, isObject, (saved) => {
        state = saved ? complete(saved) : blank(state.lesson);
        for (const listener of listeners) listener('elsewhere');
    });

    const progress = {
        keys,
        get lesson() {
            return state.lesson;
        },
        passed: (key) => state.passed[key] === true,
        answer: (key) => (typeof state.answers[key] === 'string' ? state.answers[key] : ''),
        aside: (key) => (isObject(state.aside[key]) && typeof state.aside[key].text === 'string' ? state.aside[key] : null),
        onChange(listener) {
            listeners.push(listener);
        },
        keepAnswer(key, text) {
            change(null, (kept) => {
                kept.answers[key] = text;
            });
        },
        pass(key) {
            change('here', (kept) => {
                kept.passed[key] = true;
            });
        },
        keepLesson(name) {
            change(null, (kept) => {
                kept.lesson = name;
            });
        },
        // The lines set aside put in the box, and the box's own lines (when it held any) set
        // aside in their place, so that neither is lost.
        takeAside(key, box) {
            change('here', (kept) => {
                const aside = kept.aside[key];
                if (!isObject(aside) || typeof aside.text !== 'string') return;
                kept.answers[key] = aside.text;
                if (box === '' || box === aside.text) delete kept.aside[key];
                else kept.aside[key] = {text: box, from: 'box', passed: false};
            });
        },
        // The learner has seen lines set aside and no longer needs them.
        dropAside(key) {
            change('here', (kept) => {
                delete kept.aside[key];
            });
        },

        // Forgets every pass, answer and aside (the lesson open stays); returns a function
        // that brings them back, added to whatever was done since.
        reset() {
            const before = copy(state);
            change('here', (kept) => {
                Object.assign(kept, blank(kept.lesson));
            });
            return () => change('here', (kept) => {
                Object.assign(kept.passed, before.passed);
                for (const [key, text] of Object.entries(before.answers)) {
                    if (!kept.answers[key]) kept.answers[key] = text;
                }
                for (const [key, entry] of Object.entries(before.aside)) {
                    if (!(key in kept.aside)) kept.aside[key] = entry;
                }
            });
        },

        // The progress as the text of a file, and a name for the file.
        file(now = new Date()) {
            const known = (key) => keys.has(key);
            const passed = Object.keys(state.passed).filter((key) => known(key) && state.passed[key] === true).sort();
            const answers = Object.fromEntries(Object.entries(state.answers).filter(([key, text]) => known(key) && text !== ''));
            const aside = Object.fromEntries(Object.entries(state.aside).filter(([key]) => known(key)));
            const text = `${JSON.stringify({format: FILE_FORMAT, version: FILE_VERSION, saved: now.toISOString(),
                                            passed, answers, aside, lesson: state.lesson}, null, 1)}\n`;
            return {text, name: `forth-progress-${now.toISOString().slice(0, 10)}.json`};
        },

        // Merges a progress file into what is kept. Resolves to {text, undo}: what was done,
        // in words, and a function that takes back what the file added; throws an Error
        // whose message says why nothing was changed.
        loadFile(text, size = text.length) {
            const saved = readFile(text, size);
            const unknown = new Set([...saved.passed, ...Object.keys(saved.answers), ...Object.keys(saved.aside)]
                .filter((key) => !keys.has(key)));
            const added = {passed: [], answers: {}, aside: {}};
            let newPasses = 0;
            change('here', (kept) => {
                for (const key of saved.passed.filter((one) => keys.has(one))) {
                    if (kept.passed[key] === true) continue;
                    kept.passed[key] = true;
                    added.passed.push(key);
                    newPasses += 1;
                }
                for (const [key, lines] of Object.entries(saved.answers)) {
                    if (!keys.has(key) || lines === '' || kept.answers[key] === lines) continue;
                    if (!kept.answers[key]) {
                        kept.answers[key] = lines;
                        added.answers[key] = lines;
                    } else if (!(key in kept.aside)) {
                        kept.aside[key] = {text: lines, from: 'file', passed: saved.passed.includes(key)};
                        added.aside[key] = lines;
                    }
                }
                for (const [key, entry] of Object.entries(saved.aside)) {
                    if (!keys.has(key) || key in kept.aside) continue;
                    kept.aside[key] = {text: entry.text, from: entry.from, passed: entry.passed === true};
                    added.aside[key] = entry.text;
                }
            });
            const passedHere = saved.passed.filter((key) => keys.has(key)).length;
            const answered = Object.keys(saved.answers).filter((key) => keys.has(key)).length;
            const kept = Object.keys(added.aside).length;
            const parts = [`It holds ${plural(passedHere, 'exercise', 'exercises')} passed (${newPasses} new here) `
                + `and your lines for ${plural(answered, 'exercise', 'exercises')}.`,
            'It was added to the progress already in this browser, not put in its place, so that nothing done '
                + 'here is lost: an exercise passed in either is passed, and the file\'s lines fill the boxes that were empty.'];
            if (kept > 0) {
                parts.push(`Where a box held other lines (${plural(kept, 'exercise', 'exercises')}), `
                    + 'they stay, and the file\'s are shown under the box.');
            }
            if (unknown.size > 0) {
                parts.push(`What it holds for ${plural(unknown.size, 'exercise', 'exercises')} these lessons do not have `
                    + 'was left out.');
            }
            const undo = () => change('here', (now) => {
                for (const key of added.passed) delete now.passed[key];
                for (const [key, lines] of Object.entries(added.answers)) if (now.answers[key] === lines) delete now.answers[key];
                for (const [key, lines] of Object.entries(added.aside)) if (now.aside[key]?.text === lines) delete now.aside[key];
            });
            return {text: parts.join(' '), saved: saved.saved, undo};
        },
    };
    return progress;
}

// A progress file's contents, checked: {passed: [KEY], answers, aside, saved}; throws an
// Error that says what is wrong and that nothing was changed.
function readFile(text, size) {
    const refuse = (why) => new Error(`${why} Nothing was changed.`);
    if (size > FILE_LIMIT) throw refuse('This file is far too large to be a progress file saved by this page.');
    let value;
    try {
        value = JSON.parse(text);
    } catch (error) {
        throw refuse('This file is not a progress file saved by this page: it does not even read as JSON '
            + '(is it another kind of file, or was it cut short?).');
    }
    if (!isObject(value) || value.format !== FILE_FORMAT) {
        throw refuse('This file is not a progress file saved by this page: it holds JSON of another kind.');
    }
    if (typeof value.version !== 'number' || value.version > FILE_VERSION) {
        throw refuse('This progress file was saved by a newer version of this page, which this one cannot read.');
    }
    const damaged = (what) => refuse(`This progress file is damaged: ${what}.`);
    if (!Array.isArray(value.passed) || !value.passed.every((key) => typeof key === 'string')) {
        throw damaged('its list of exercises passed is not a list of names');
    }
    if (!isObject(value.answers) || !Object.values(value.answers).every((lines) => typeof lines === 'string')) {
        throw damaged('its answers are not lines of text');
    }
    const aside = value.aside === undefined ? {} : value.aside;
    if (!isObject(aside) || !Object.values(aside).every((entry) => isObject(entry) && typeof entry.text === 'string'
        && ['lessons', 'file', 'box'].includes(entry.from))) {
        throw damaged('the lines it sets aside are not lines of text');
    }
    return {passed: value.passed, answers: value.answers, aside,
            saved: typeof value.saved === 'string' && !Number.isNaN(Date.parse(value.saved)) ? new Date(value.saved) : null};
}
