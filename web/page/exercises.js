// Checking an exercise, and the links that share one. No DOM and no globals: the page
// passes in the function that runs lines, so node runs the same code in the tests
// (tests/docs/exercises_test.mjs, over every lesson's model and wrong answers).
//
// An exercise: {title, task, checks: [{line, expect, stack}], stack, prints, lines, hint}, where
//   checks   each line runs after the answer in a fresh engine; expect is exactly what that
//            line alone writes, its " ok" included (a lesson's exercise calls it output);
//            stack, if given, the data stack it must leave
//   stack    if given, the data stack the answer's lines must leave: the values bottom
//            first, as . writes them, between blanks ("" for an empty stack), read from
//            the engine's state, never from printing
//   prints   if given, exactly what the answer's lines must write, the " ok" after each
//            line left out ("" for nothing)
//   lines    if given, how many lines (blank ones not counted) the answer must have
//   hint     if given, a hint offered after a failed check (text)
// A failure is {what, text}: what names the check as the lessons' wrong blocks do
// ("lines", "error", "prints", "stack", "check N", "check N stack"), text says in words
// what differed. scripts/lessons.py reads the same checks from the lesson files.
import {fromBase64, toBase64Url} from './base64url.js';

export const LINK_LIMIT = 16 * 1024;  // characters of link data: a task and its checks, never a program
const TITLE_LIMIT = 200;
const CHECK_LIMIT = 50;

function quote(text) {
    return JSON.stringify(text);
}

function stackValues(text) {
    return text.split(/\s+/).filter(Boolean);
}

function plural(count, one, many) {
    return `${count} ${count === 1 ? one : many}`;
}

function describeStack(values) {
    if (values.length === 0) return 'the stack was left empty';
    if (values.length === 1) return `1 value was left on the stack: ${values[0]}`;
    return `${values.length} values were left on the stack: ${values.join(' ')} (bottom first)`;
}

function wantedStack(values) {
    if (values.length === 0) return 'it must be left empty';
    if (values.length === 1) return `it must hold exactly one value: ${values[0]}`;
    return `it must hold exactly ${values.length} values: ${values.join(' ')} (bottom first)`;
}

function capital(text) {
    return text.charAt(0).toUpperCase() + text.slice(1);
}

// What the engine ran, as it tells it: each line's output and what its words wrote (the
// " ok" the interpreter adds left out), whether the lines ended the run (an error, QUIT, a
// run stopped or an engine that failed) and the error that ended it, and the data stack
// as the state holds it, each value as . writes it (null without a state: a check of the
// stack then throws rather than guess).
function reading(run) {
    if (!run || !Array.isArray(run.lines)) {
        throw new Error('runAnswer must resolve to {lines, ended, error, report, state}: lines, what each line that ran wrote');
    }
    const data = run.state && Array.isArray(run.state.data) ? run.state.data : null;
    const stack = data && data.map((value) => (Array.isArray(value) ? String(value[0]) : String(value)));
    return {lines: run.lines.map((line) => line.output), written: run.lines.map((line) => line.written), stack,
            ended: Boolean(run.ended || run.stopped || run.failed), error: run.error || null,
            report: run.report || '', stopped: Boolean(run.stopped), failed: run.failed || null};
}

function stackOf(run) {
    if (run.stack === null) throw new Error('runAnswer gave no state, so the stack cannot be checked');
    return run.stack;
}

// An error as the engine gives it, in words: its message and where it happened.
function errorText(error) {
    return error.line === null ? error.message : `${error.message}, at line ${error.line}, column ${error.column}`;
}

// Runs the answer and every check, and says what failed. runAnswer(text) runs the text's
// lines in a fresh engine, one after the other, as the tutorial's sandbox does (the text
// split at each newline, one newline at its very end taken as the end of its last line),
// and resolves to {lines: [{output, written}], ended, error, report, state, stopped,
// failed}, as the sandbox's run does. Resolves to {passed, failures, own, checks}: own is
// what the answer's lines wrote (null if they ended the run; then ended is {output,
// report, stopped}, what they wrote up to their end and how it came), checks [{line,
// expect, got, report}] with got what each check line wrote (null when it did not run),
// and report its error report when it ended the run with an error.
export async function checkAnswer(runAnswer, exercise, answerText) {
    const answer = answerText.replace(/\r\n?/g, '\n').replace(/\n$/, '');
    const count = answer.split('\n').length;
    const failures = [];
    const fail = (what, text) => failures.push({what, text});
    const checks = exercise.checks.map((check) => ({line: check.line, expect: check.expect ?? check.output, got: null}));
    if (exercise.lines !== undefined && exercise.lines !== null) {
        const typed = answer.split('\n').filter((line) => line.trim() !== '').length;
        if (typed !== exercise.lines) {
            fail('lines', `Your answer has ${plural(typed, 'line', 'lines')}, but it must have exactly ${exercise.lines}.`);
        }
    }
    const alone = reading(await runAnswer(answer));
    if (alone.ended) {
        const how = alone.failed ? `could not run: the engine failed (${alone.failed})`
            : alone.stopped ? 'ran for too long without ending (a loop that never ends?)'
            : alone.error ? `ended the run: ${errorText(alone.error)}` : 'ended the run (QUIT)';
        fail('error', `Your lines ${how}, so nothing after them could run.`);
        return {passed: false, failures, own: null, checks,
                ended: {output: alone.lines.join(''), report: alone.report, stopped: alone.stopped}};
    }
    const own = alone.written.join('');
    if (exercise.prints !== undefined && exercise.prints !== null && own !== exercise.prints) {
        fail('prints', exercise.prints === ''
            ? `Your lines must write nothing, but they wrote ${quote(own)}.`
            : `Your lines wrote ${own === '' ? 'nothing' : quote(own)}, but they must write ${quote(exercise.prints)}.`);
    }
    if (exercise.stack !== undefined && exercise.stack !== null) {
        const wanted = stackValues(exercise.stack);
        if (stackOf(alone).join(' ') !== wanted.join(' ')) {
            fail('stack', `After your lines, ${describeStack(alone.stack)}, but ${wantedStack(wanted)}.`);
        }
    }
    for (const [index, check] of exercise.checks.entries()) {
        const number = index + 1;
        const expect = checks[index].expect;
        const run = reading(await runAnswer(`${answer}\n${check.line}`));
        const got = run.lines.length > count ? run.lines[count].replace(/\n$/, '') : null;
        checks[index].got = got;
        checks[index].report = got === null ? '' : run.report;  // the check line's, if it ended the run with an error
        if (got !== expect) {
            fail(`check ${number}`, got === null
                ? `Check ${number} (${check.line}) did not run.`
                : `Check ${number} (${check.line}) wrote ${quote(got)}, but it must write ${quote(expect)}.`);
        }
        if (check.stack !== undefined && check.stack !== null) {
            const wanted = stackValues(check.stack);
            if (run.ended) {
                fail(`check ${number} stack`, `Check ${number} (${check.line}) ended the run, so no stack was left.`);
            } else if (stackOf(run).join(' ') !== wanted.join(' ')) {
                fail(`check ${number} stack`, `After check ${number} (${check.line}), ${describeStack(run.stack)}, but ${wantedStack(wanted)}.`);
            }
        }
    }
    return {passed: failures.length === 0, failures, own, checks};
}

// What was checked, counted: each check line (with the stack it must leave, if any) and
// each thing the exercise asks of the answer's own lines (how many, what they write, the
// stack they leave). {passed, total}, passed the number of those with no failure.
function tally(exercise, result) {
    const own = ['lines', 'prints', 'stack'].filter((key) => exercise[key] !== undefined && exercise[key] !== null);
    const total = exercise.checks.length + own.length;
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

const FIELDS = new Set(['title', 'task', 'checks', 'stack', 'prints', 'lines', 'hint']);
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
    if (exercise.hint !== undefined && typeof exercise.hint !== 'string') return problem('its hint is not text');
    return null;
}

// DATA for "#exercise=DATA"; throws an Error if the exercise is not valid or too large.
export function encodeExerciseLink(exercise) {
    const kept = {};
    for (const key of ['title', 'task', 'checks', 'stack', 'prints', 'lines', 'hint']) {
        if (exercise[key] !== undefined && exercise[key] !== null) kept[key] = exercise[key];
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
