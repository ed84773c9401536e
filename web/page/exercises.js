// Checking an exercise or a prediction, and the links that share an exercise. No DOM and
// no globals: the page passes in the function that runs lines, so node runs the same code
// in the tests (tests/docs/exercises_test.mjs, over every lesson's model and wrong answers).
//
// An exercise (a lesson's, as scripts/lessons.py reads it, or a link's) may have:
//   checks   [{line, expect, stack}]: each line runs after the answer in a fresh engine;
//            expect is exactly what that line writes, its " ok" included (a lesson calls
//            it output); stack, if given, the data stack it must leave
//   inputs   [{names: [{name, kind, low, high}], before, check}]: values drawn at random
//            from each range (kind "whole" or "fractional", tenths) are written into the
//            lines as Forth text (a negative value as "5 MINUS"); before runs before the
//            answer, check after it. The model answer and the learner's run on the same
//            values, and what the check line wrote (without a check line, what the answer
//            wrote) and the stack left must be the same, as . writes them
//   stack    the data stack the answer's lines must leave: the values bottom first, as .
//            writes them, between blanks ("" for an empty stack)
//   prints   exactly what the answer's lines must write, the " ok" after each line left
//            out ("" for nothing)
//   lines    how many lines (blank ones not counted) the answer must have
//   uses, avoids  {words, reason}: words that must (or must not) run while the answer and
//            its checks run, as the engine says what ran, and why
//   alone    {words: [word], reason}: a word that must stand alone on a line of the
//            answer, and run there
//   hint     a hint offered after a failed check: text (a link's), or HTML (a lesson's)
//   answer   the model answer (never in a link): inputs need it
//   trials   (a link's; a lesson's comes from its model answer) the answer only defines
//            subs, so a line that calls them is a trial
// The values as the engine reports them are read, never guessed from text: what each line
// wrote (written), the words that ran (wordsRun), the error that ended the run (error)
// and the data stack (the state's data).
//
// A trial: when the model answer only defines subs, a line of the answer that defines
// nothing but calls one of the answer's subs tries them out; the checks run as if it were
// not there. A failure is {what, text}: what names the check as the lessons' wrong blocks
// do ("lines", "error", "prints", "stack", "alone", "check N", "check N stack",
// "inputs N", "uses", "avoids"), text says in words what differed, without giving away
// what the task asks the learner to find. A failure on drawn inputs also has drawn: the
// values and lines of the first set where the answers differ, and what each did there.
import {fromBase64, toBase64Url} from './base64url.js';

export const LINK_LIMIT = 16 * 1024;  // characters of link data: a task and its checks, never a program
const TITLE_LIMIT = 200;
const CHECK_LIMIT = 50;
export const DRAWS = 6;  // sets of values drawn for each inputs block at each check

function quote(text) {
    return JSON.stringify(text);
}

function stackValues(text) {
    return text.split(/\s+/).filter(Boolean);
}

function plural(count, one, many) {
    return `${count} ${count === 1 ? one : many}`;
}

function normalise(text) {
    return text.replace(/\r\n?/g, '\n').replace(/\n$/, '');
}

// The end of a sentence: the rule's reason after a colon, or a full stop.
function because(rule) {
    return rule.reason ? `: ${rule.reason}` : '.';
}

function list(words) {
    return words.length === 1 ? words[0] : `${words.slice(0, -1).join(', ')} and ${words[words.length - 1]}`;
}

// What is left on a stack, and how that differs from what had to be left: the values
// asked for are named only when there are none, since they may be what the task asks for.
function stackFault(where, values, wanted) {
    const left = values.length === 0 ? 'the stack was left empty'
        : values.length === 1 ? `1 value was left on the stack: ${values[0]}`
        : `${values.length} values were left on the stack: ${values.join(' ')} (bottom first)`;
    if (wanted.length === 0) return `${where}, ${left}, but it must be left empty.`;
    if (values.length !== wanted.length) return `${where}, ${left}, but it must hold exactly ${wanted.length}.`;
    return `${where}, ${left}, which ${values.length === 1 ? 'is not the value' : 'are not the values'} asked for.`;
}

// ---- What the engine ran.

// runAnswer(text) runs the text's lines in a fresh engine, one after the other (split at
// each newline), and resolves to {lines: [{output, written, wordsRun, error}], ended,
// state, report, stopped, failed}: each line that ran, with all it wrote, what its words
// wrote, the dictionary entries that ran and the error that ended the run there (null);
// ended once the run is over (an error or QUIT); state the engine's after the last line
// (its data, the stack, and subs); stopped when it ran too long; failed when the engine
// could not run. A line after the one that ended the run is not there.
function reading(run) {
    if (!run || !Array.isArray(run.lines) || typeof run.ended !== 'boolean') {
        throw new Error('runAnswer must resolve to {lines, ended, state, ...}: lines, what each line that ran did, and ended, whether the run is over');
    }
    const cut = Boolean(run.stopped || run.failed);  // its last line was cut off: the engine said nothing of it
    const lines = run.lines.map((line, index) => {
        if (cut && index === run.lines.length - 1 && !Array.isArray(line.wordsRun)) {
            return {output: line.output, written: '', wordsRun: [], error: null};
        }
        if (typeof line.written !== 'string' || !Array.isArray(line.wordsRun)) {
            throw new Error('each line that ran must say what it wrote (written) and which words ran (wordsRun)');
        }
        return {output: line.output, written: line.written, wordsRun: line.wordsRun, error: line.error ?? null};
    });
    const state = run.state && Array.isArray(run.state.data) ? run.state : null;
    return {
        lines,
        stack: state && state.data.map((value) => (Array.isArray(value) ? String(value[0]) : String(value))),
        subs: new Set(state && Array.isArray(state.subs) ? state.subs.map((sub) => sub.name) : []),
        ended: Boolean(run.ended), stopped: Boolean(run.stopped), failed: run.failed || null, report: run.report || '',
    };
}

async function runLines(runAnswer, lines) {
    return reading(await runAnswer(lines.join('\n')));
}

function stackOf(run) {
    if (run.stack === null) throw new Error('runAnswer gave no state, so the stack cannot be checked');
    return run.stack;
}

// Whether the first count lines all ran, and the run was still open after them.
function ranThrough(run, count) {
    return run.lines.length >= count && !run.stopped && !run.failed
        && !(run.ended && run.lines.length === count);
}

function wordsOf(lines) {
    return lines.flatMap((line) => line.wordsRun);
}

// A line that only defines subs: ':' is the one word it ran (or it is blank).
function onlyDefines(line) {
    return line.wordsRun.every((name) => name === ':');
}

// ---- Drawing inputs: a small seeded generator (mulberry32), so that a test can fix the
// values and the page draws new ones at each check.

export function randomSeed() {
    return globalThis.crypto.getRandomValues(new Uint32Array(1))[0];
}

function generator(seed) {
    let state = seed >>> 0;
    return () => {
        state = (state + 0x6D2B79F5) >>> 0;
        let t = state;
        t = Math.imul(t ^ (t >>> 15), t | 1);
        t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
        return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
    };
}

// A value from a range: a whole number, or a number of tenths that is not whole.
function drawValue(random, {kind, low, high}) {
    const scale = kind === 'fractional' ? 10 : 1;
    const from = Math.ceil(low * scale);
    const to = Math.floor(high * scale);
    for (;;) {
        const units = from + Math.floor(random() * (to - from + 1));
        if (scale === 1 || units % 10 !== 0 || to - from < 10) return units / scale;
    }
}

// The value as Forth text: the digits, and MINUS after them for a negative value.
function forthText(value) {
    const digits = String(Math.abs(value));
    return value < 0 ? `${digits} MINUS` : digits;
}

function fill(line, values) {
    return line === null || line === undefined ? null
        : line.replace(/\{([a-z][a-z0-9]*)\}/g, (_, name) => forthText(values[name]));
}

// count sets of values for one inputs block: [{shown, values, before, check}], shown the
// values as numbers ("5 -7"), values as Forth text ("5 7 MINUS"), before and check the
// block's lines with the values written in.
export function drawInputs(block, random, count = DRAWS) {
    const sets = [];
    for (let n = 0; n < count; n += 1) {
        const values = {};
        for (const range of block.names) values[range.name] = drawValue(random, range);
        sets.push({shown: block.names.map((range) => String(values[range.name])).join(' '),
                   values: block.names.map((range) => forthText(values[range.name])).join(' '),
                   before: fill(block.before, values), check: fill(block.check, values)});
    }
    return sets;
}

// An inputs block from its text, as a lesson writes it (scripts/lessons.py reads the same):
// a range per line, "NAME whole LOW HIGH" or "NAME fractional LOW HIGH", and then "before
// LINE" and or "check LINE", lines that use each name as {NAME}. Throws an Error that says
// what is wrong.
export function parseInputs(text) {
    const block = {names: [], before: null, check: null};
    for (const line of normalise(text).split('\n').filter((one) => one.trim() !== '')) {
        const [key] = line.split(' ');
        if (key === 'before' || key === 'check') {
            if (block[key] !== null) throw new Error(`The inputs have two ${key} lines.`);
            block[key] = line.slice(key.length + 1);
            continue;
        }
        const range = /^([a-z][a-z0-9]*) (whole|fractional) (-?[0-9]+(?:\.[0-9]+)?) (-?[0-9]+(?:\.[0-9]+)?)$/.exec(line);
        if (!range) throw new Error(`“${line}” is not a range (NAME whole LOW HIGH, or fractional) nor a before or check line.`);
        const [, name, kind, low, high] = range;
        if (Number(low) >= Number(high) || block.names.some((other) => other.name === name)) {
            throw new Error(`The range of ${name} must be given once, its low end below its high end.`);
        }
        block.names.push({name, kind, low: Number(low), high: Number(high)});
    }
    const used = new Set([...`${block.before ?? ''} ${block.check ?? ''}`.matchAll(/\{([a-z][a-z0-9]*)\}/g)].map((match) => match[1]));
    if (block.before === null && block.check === null) throw new Error('The inputs need a check line (check LINE) to write them into.');
    if (used.size !== block.names.length || block.names.some((range) => !used.has(range.name))) {
        throw new Error('The inputs\' lines must use every name given a range, as {NAME}, and no other.');
    }
    return block;
}

// A generator of numbers in [0, 1) for that seed.
export function randomFor(seed) {
    return generator(seed);
}

// ---- Checking an answer.

// Finds the answer's trial lines: lines that define nothing and call a sub the answer
// defined. Removing one may let later lines run, so it goes on until none is left.
// Resolves to {kept, run}: the numbers of the lines kept, and the run of those alone.
async function withoutTrials(runAnswer, typed, trials) {
    let kept = typed.map((_, number) => number);
    for (;;) {
        const run = await runLines(runAnswer, kept.map((number) => typed[number]));
        if (!trials) return {kept, run};
        const found = new Set(run.lines.flatMap((line, index) => (
            !line.wordsRun.includes(':') && line.wordsRun.some((name) => run.subs.has(name)) ? [kept[index]] : [])));
        if (found.size === 0) return {kept, run};
        kept = kept.filter((number) => !found.has(number));
    }
}

// An error as the engine gives it, in words: its message and where it happened (in a
// sub's body, that is where the body stands), the line counted in the answer as typed.
function errorText(error, lineNumber) {
    return error.line === null ? error.message
        : `${error.message}, at line ${lineNumber(error.line - 1)}, column ${error.column}`;
}

// lineNumber(index): the number, in the answer as typed, of the line the run ran at index.
function endedHow(run, lineNumber) {
    if (run.failed) return `could not run: the engine failed (${run.failed})`;
    if (run.stopped) return 'ran for too long without ending (a loop that never ends?)';
    const last = run.lines[run.lines.length - 1];
    if (last && last.error) return `ended the run: ${errorText(last.error, lineNumber)}`;
    return 'ended the run (QUIT)';
}

// What a run on drawn values did: what the part compared wrote (the check line, or else
// the answer's own lines), the error that ended it there, and the stack it left.
function outcome(run, from, to) {
    const part = run.lines.slice(from, to);
    const done = run.lines.length >= to && !run.stopped && !run.failed;
    // An error in the part, or before it, where it kept the part from running.
    const failed = part.find((line) => line.error) || (done ? null : run.lines.find((line) => line.error)) || null;
    return {written: part.map((line) => line.written).join(''), error: failed && failed.error,
            ended: !done || Boolean(failed), stopped: run.stopped, stack: done && !failed ? stackOf(run) : null};
}

function describeOutcome(result, who) {
    const verb = who === 'yours' ? ['wrote', 'left', 'ended the run with'] : ['writes', 'leaves', 'ends the run with'];
    if (result.stopped) return `${who} ran for too long`;
    if (result.error) return `${who} ${verb[2]} ${quote(result.error.message)}`;
    if (result.ended) return `${who} ${verb[2]} QUIT`;
    return null;
}

// What a run on drawn values did, for the page to show beside the model answer's:
// {written, stack (null when the run ended), error (its message, or null), stopped, quit}.
function shownOutcome(result) {
    return {written: result.written, stack: result.stack, error: result.error ? result.error.message : null,
            stopped: Boolean(result.stopped), quit: result.ended && !result.error && !result.stopped};
}

function inputsFault(set, mine, model) {
    // Values that are all the line before the answer holds are named as what the stack holds.
    const valuesOnly = set.before && !set.check && set.before === set.values;
    const start = valuesOnly ? `For ${set.shown} on the stack before your lines, `
        : `For ${set.shown} (${set.before && set.check ? `${set.before} before your lines, ${set.check} after them`
            : set.before ? `${set.before} before your lines` : `the line ${set.check}`}), `;
    const there = valuesOnly ? '' : ' on the stack';
    const shown = (values) => (values.length ? values.join(' ') : 'nothing');
    const modelSays = model.written !== '' ? `the model answer writes ${quote(model.written)}`
        : `the model answer leaves ${shown(model.stack)}${there}`;
    const ended = describeOutcome(mine, 'yours');
    if (ended) return `${start}${ended}, ${modelSays}.`;
    if (mine.written !== model.written) {
        return `${start}yours wrote ${mine.written === '' ? 'nothing' : quote(mine.written)}, the model answer writes ${model.written === '' ? 'nothing' : quote(model.written)}.`;
    }
    return `${start}yours left ${shown(mine.stack)}${there}, the model answer leaves ${shown(model.stack)}.`;
}

// Runs the answer and every check, and says what failed. options.seed fixes the values
// drawn for the inputs (a fresh seed when none is given). Resolves to {passed, failures,
// own, ended, checks, trials}: own is what the answer's lines wrote (null if they ended the
// run; then ended is {output, report, stopped}), checks [{line, expect, got, report}] with
// got what each check line wrote (null when it did not run) and report its error report
// when it ended the run, trials the numbers (from 1) of the lines taken as trials.
export async function checkAnswer(runAnswer, exercise, answerText, options = {}) {
    const random = generator(options.seed ?? randomSeed());
    const typed = normalise(answerText).split('\n');
    const failures = [];
    const fail = (what, text) => failures.push({what, text});
    const checks = (exercise.checks || []).map((check) => ({line: check.line, expect: check.expect ?? check.output, got: null}));
    const modelLines = exercise.answer !== undefined && exercise.answer !== null ? normalise(exercise.answer).split('\n') : null;
    const modelRuns = new Map();
    const runModel = async (lines) => {
        const key = lines.join('\n');
        if (!modelRuns.has(key)) modelRuns.set(key, await runLines(runAnswer, lines));
        return modelRuns.get(key);
    };
    let trials = Boolean(exercise.trials);
    if (modelLines) {
        const model = await runModel(modelLines);
        trials = ranThrough(model, modelLines.length) && model.lines.every(onlyDefines) && model.subs.size > 0;
    }
    // Values put on the stack before the answer leave it nothing to do alone: then only the
    // runs on drawn values say what it does.
    const standsAlone = !(exercise.inputs || []).some((block) => block.before);
    const {kept, run: alone} = standsAlone ? await withoutTrials(runAnswer, typed, trials)
        : {kept: typed.map((_, number) => number), run: null};
    const answer = kept.map((number) => typed[number]);
    const count = answer.length;
    const lineNumber = (index) => kept[index] + 1;
    const trialLines = typed.map((_, number) => number).filter((number) => !kept.includes(number)).map((number) => number + 1);
    const ran = [];  // the lines run for the answer and its checks: what ran in them counts

    if (exercise.lines !== undefined && exercise.lines !== null) {
        const typedLines = answer.filter((line) => line.trim() !== '').length;
        if (typedLines !== exercise.lines) {
            fail('lines', `Your answer has ${plural(typedLines, 'line', 'lines')}, but it must have exactly ${exercise.lines}.`);
        }
    }
    let own = null;
    if (standsAlone) {
        if (!ranThrough(alone, count)) {
            fail('error', `Your lines ${endedHow(alone, lineNumber)}, so nothing after them could run.`);
            return {passed: false, failures, own: null, checks, trials: trialLines,
                    ended: {output: alone.lines.map((line) => line.output).join(''), report: alone.report, stopped: alone.stopped}};
        }
        ran.push(...alone.lines);
        own = alone.lines.map((line) => line.written).join('');
    }
    if (exercise.prints !== undefined && exercise.prints !== null && own !== exercise.prints) {
        fail('prints', exercise.prints === ''
            ? `Your lines must write nothing, but they wrote ${quote(own)}.`
            : `Your lines wrote ${own === '' ? 'nothing' : quote(own)}, but they must write ${quote(exercise.prints)}.`);
    }
    if (exercise.stack !== undefined && exercise.stack !== null) {
        const wanted = stackValues(exercise.stack);
        const left = stackOf(alone);
        if (left.join(' ') !== wanted.join(' ')) fail('stack', stackFault('After your lines', left, wanted));
    }
    if (exercise.alone) {
        const [word] = exercise.alone.words;
        const standing = alone.lines.some((line, index) => answer[index].trim() === word && line.wordsRun.includes(word));
        if (!standing) fail('alone', `No line of your answer holds ${word} alone and runs it there${because(exercise.alone)}`);
    }
    for (const [index, check] of (exercise.checks || []).entries()) {
        const number = index + 1;
        const expect = checks[index].expect;
        const run = await runLines(runAnswer, [...answer, check.line]);
        const line = run.lines[count];
        const got = line ? line.output.replace(/\n$/, '') : null;
        checks[index].got = got;
        checks[index].report = line && line.error ? run.report : '';
        if (line) ran.push(line);
        if (got !== expect) {
            fail(`check ${number}`, got === null
                ? `Check ${number} (${check.line}) did not run.`
                : `Check ${number} (${check.line}) wrote ${quote(got)}, but it must write ${quote(expect)}.`);
        }
        if (check.stack !== undefined && check.stack !== null) {
            const where = `After check ${number} (${check.line})`;
            if (!ranThrough(run, count + 1)) {
                fail(`check ${number} stack`, `Check ${number} (${check.line}) ended the run, so no stack was left.`);
            } else if (stackOf(run).join(' ') !== stackValues(check.stack).join(' ')) {
                fail(`check ${number} stack`, stackFault(where, stackOf(run), stackValues(check.stack)));
            }
        }
    }
    for (const [index, block] of (exercise.inputs || []).entries()) {
        if (!modelLines) throw new Error('an exercise with inputs needs its model answer');
        const sets = drawInputs(block, random);
        for (const set of sets) {
            const around = (lines) => [...(set.before ? [set.before] : []), ...lines, ...(set.check ? [set.check] : [])];
            const from = set.before ? 1 : 0;
            const model = await runModel(around(modelLines));
            const modelPart = set.check ? [from + modelLines.length, from + modelLines.length + 1] : [from, from + modelLines.length];
            const expected = outcome(model, ...modelPart);
            if (expected.ended) throw new Error(`the model answer fails for ${set.shown}: inputs ${index + 1} of this exercise are wrong`);
            const mine = await runLines(runAnswer, around(answer));
            ran.push(...mine.lines.slice(from));
            const got = outcome(mine, ...(set.check ? [from + count, from + count + 1] : [from, from + count]));
            if (got.ended || got.written !== expected.written || got.stack.join(' ') !== expected.stack.join(' ')) {
                failures.push({what: `inputs ${index + 1}`, text: inputsFault(set, got, expected),
                               drawn: {values: set.shown, before: set.before, check: set.check,
                                       yours: shownOutcome(got), model: shownOutcome(expected)}});
                break;
            }
        }
    }
    const words = new Set(wordsOf(ran));
    if (exercise.uses) {
        const missing = exercise.uses.words.filter((word) => !words.has(word));
        if (missing.length) {
            fail('uses', `Your answer never ran ${list(missing)}, which this exercise asks you to use${because(exercise.uses)}`);
        }
    }
    if (exercise.avoids) {
        const present = exercise.avoids.words.filter((word) => words.has(word));
        if (present.length) {
            fail('avoids', `Your answer ran ${list(present)}, which this exercise asks you to do without${because(exercise.avoids)}`);
        }
    }
    return {passed: failures.length === 0, failures, own, checks, trials: trialLines};
}

// ---- Checking a prediction: the lines shown run in a fresh engine, and what the learner
// typed is compared with what they wrote (blanks at the ends of lines aside), the stack
// they left, or the message of the error that ended the run.

function trimEnds(text) {
    return normalise(text).replace(/[ \t]+$/gm, '').replace(/\n+$/, '');
}

// Resolves to {passed, failures, actual, run}: actual is what the lines did, in the form
// the prediction is about (the text written, the stack's values, the error's message).
export async function checkPrediction(runAnswer, prediction, typedText) {
    const lines = normalise(prediction.line).split('\n');
    const run = await runLines(runAnswer, lines);
    const failures = [];
    let actual;
    if (prediction.error !== undefined && prediction.error !== null) {
        const last = run.lines[run.lines.length - 1];
        actual = last && last.error ? last.error.message : null;
        const guess = typedText.trim().replace(/^ERROR:\s*/, '');
        if (actual === null) throw new Error('the lines of this prediction end the run with no error');
        if (guess !== actual) {
            failures.push({what: 'prediction', text: `It ended the run with ${quote(actual)}, not ${quote(guess)}.`});
        }
    } else if (prediction.stack !== undefined && prediction.stack !== null) {
        actual = stackOf(run);
        const guess = stackValues(typedText);
        if (guess.join(' ') !== actual.join(' ')) {
            const left = actual.length ? `It left ${actual.join(' ')} on the stack (bottom first)` : 'It left the stack empty';
            failures.push({what: 'prediction', text: `${left}, not ${guess.length ? guess.join(' ') : 'an empty stack'}.`});
        }
    } else {
        actual = run.lines.map((line) => line.written).join('');
        if (trimEnds(typedText) !== trimEnds(actual)) {
            failures.push({what: 'prediction', text: `It wrote ${actual === '' ? 'nothing' : quote(actual)}, not ${trimEnds(typedText) === '' ? 'nothing' : quote(trimEnds(typedText))}.`});
        }
    }
    return {passed: failures.length === 0, failures, actual, run};
}

// What was checked, counted: each check line (with the stack it must leave, if any), each
// set of inputs, and each thing the exercise asks of the answer's own lines (how many, what
// they write, the stack they leave, the words that run, a word on a line of its own).
// {passed, total}, passed the number of those with no failure.
function tally(exercise, result) {
    const own = ['lines', 'prints', 'stack', 'alone', 'uses', 'avoids']
        .filter((key) => exercise[key] !== undefined && exercise[key] !== null);
    const total = (exercise.checks || []).length + (exercise.inputs || []).length + own.length;
    if (result.failures.some((failure) => failure.what === 'error')) return {passed: 0, total};
    const failed = new Set(result.failures.map((failure) => failure.what.replace(/^(check \d+) stack$/, '$1')));
    return {passed: total - failed.size, total};
}

// A result in words: that every check passed, how many did and which failed, or why none
// could run. The failures are named as the lessons' wrong blocks name them.
export function summary(exercise, result) {
    const {passed, total} = tally(exercise, result);
    if (result.passed) {
        return `${total === 1 ? 'The check passed.' : `All ${total} checks passed.`} Well done: this exercise is done.`;
    }
    const ended = result.failures.find((failure) => failure.what === 'error');
    if (ended) return ended.text;
    return `${passed} of ${plural(total, 'check', 'checks')} passed. Failed: ${result.failures.map((failure) => failure.what).join(', ')}.`;
}

// ---- Links: #exercise=DATA, DATA the base64url (no padding) of the exercise as UTF-8 JSON.

const FIELDS = new Set(['title', 'task', 'checks', 'stack', 'prints', 'lines', 'trials', 'hint']);
const CHECK_FIELDS = new Set(['line', 'expect', 'stack']);
const VALUE = /^-?[0-9][0-9.]*(?:e[+-][0-9]+)?$/;  // a value as . writes it

function isStack(text) {
    return typeof text === 'string' && stackValues(text).every((value) => VALUE.test(value));
}

// The exercise as a link may hold it, or an Error that says what is wrong with it.
export function validateExercise(exercise) {
    const problem = (text) => new Error(`This exercise is not valid: ${text}.`);
    if (!exercise || typeof exercise !== 'object' || Array.isArray(exercise)) return problem('it is not an object');
    for (const key of Object.keys(exercise)) {
        if (!FIELDS.has(key)) return problem(`it has a field “${key}” that exercises do not have`);
    }
    if (typeof exercise.title !== 'string' || exercise.title.trim() === '') return problem('it has no title');
    if (exercise.title.length > TITLE_LIMIT) return problem(`its title is longer than ${TITLE_LIMIT} characters`);
    if (typeof exercise.task !== 'string') return problem('it has no task');
    if (!Array.isArray(exercise.checks) || exercise.checks.length === 0) return problem('it has no check');
    if (exercise.checks.length > CHECK_LIMIT) return problem(`it has more than ${CHECK_LIMIT} checks`);
    for (const [index, check] of exercise.checks.entries()) {
        const which = `check ${index + 1}`;
        if (!check || typeof check !== 'object' || Array.isArray(check)) return problem(`${which} is not an object`);
        for (const key of Object.keys(check)) {
            if (!CHECK_FIELDS.has(key)) return problem(`${which} has a field “${key}” that checks do not have`);
        }
        if (typeof check.line !== 'string' || check.line.trim() === '' || check.line.includes('\n')) {
            return problem(`${which} needs one line to run`);
        }
        if (typeof check.expect !== 'string') return problem(`${which} does not say what its line must write`);
        if (check.stack !== undefined && !isStack(check.stack)) return problem(`${which}'s stack is not a list of values`);
    }
    if (exercise.stack !== undefined && !isStack(exercise.stack)) return problem('its stack is not a list of values');
    if (exercise.prints !== undefined && typeof exercise.prints !== 'string') return problem('what it must print is not text');
    if (exercise.lines !== undefined && !(Number.isInteger(exercise.lines) && exercise.lines > 0)) {
        return problem('its number of lines is not a whole number above 0');
    }
    if (exercise.trials !== undefined && exercise.trials !== true) return problem('its field “trials” is not true');
    if (exercise.hint !== undefined && typeof exercise.hint !== 'string') return problem('its hint is not text');
    return null;
}

// DATA for "#exercise=DATA"; throws an Error if the exercise is not valid or too large.
export function encodeExerciseLink(exercise) {
    const kept = {};
    for (const key of ['title', 'task', 'checks', 'stack', 'prints', 'lines', 'trials', 'hint']) {
        if (exercise[key] !== undefined && exercise[key] !== null && exercise[key] !== false) kept[key] = exercise[key];
    }
    kept.checks = (exercise.checks || []).map((check) => {
        const one = {line: check.line, expect: check.expect ?? check.output};
        if (check.stack !== undefined && check.stack !== null) one.stack = check.stack;
        return one;
    });
    const fault = validateExercise(kept);
    if (fault) throw fault;
    const data = toBase64Url(new TextEncoder().encode(JSON.stringify(kept)));
    if (data.length > LINK_LIMIT) {
        throw new Error(`This exercise is too large for a link: ${data.length} characters, at most ${LINK_LIMIT}. Shorten the task or drop some checks.`);
    }
    return data;
}

// The exercise from DATA; throws an Error whose message a page can show as it is.
export function decodeExerciseLink(text) {
    if (typeof text !== 'string' || text === '') throw new Error('This exercise link holds no exercise.');
    if (text.length > LINK_LIMIT) {
        throw new Error(`This exercise link is too large: ${text.length} characters, at most ${LINK_LIMIT}. Nothing was run.`);
    }
    if (!/^[A-Za-z0-9_-]+$/.test(text) || text.length % 4 === 1) {
        throw new Error('This exercise link is damaged: it holds characters or a length that no exercise link has. Was it cut or changed?');
    }
    let exercise;
    try {
        exercise = JSON.parse(new TextDecoder('utf-8', {fatal: true}).decode(fromBase64(text)));
    } catch (error) {
        throw new Error('This exercise link is damaged: its data does not read as an exercise. Was it cut or changed?');
    }
    const fault = validateExercise(exercise);
    if (fault) throw new Error(`This exercise link is damaged. ${fault.message}`);
    return exercise;
}
