// web/page/exercises.js under node, with the page's entry built natively (run_lines) as the
// engine: every lesson's model answer passes and each of its wrong answers fails the check
// the lesson names; the words a failed check says; and the links, made and read back, cut,
// changed, too large or not an exercise at all. Run by docs_test.py (test Doc.Lessons):
//     node exercises_test.mjs RUN_LINES LESSONS_JSON
import {spawnSync} from 'node:child_process';
import {readFileSync} from 'node:fs';
import {fileURLToPath} from 'node:url';
import path from 'node:path';

const here = path.dirname(fileURLToPath(import.meta.url));
const {checkAnswer, encodeExerciseLink, decodeExerciseLink, LINK_LIMIT} =
    await import(path.join(here, '..', '..', 'web', 'page', 'exercises.js'));
const {makeExercise} = await import(path.join(here, '..', '..', 'web', 'page', 'exercise-maker.js'));

const [runLines, lessonsFile] = process.argv.slice(2);
const problems = [];
const expect = (holds, message) => { if (!holds) problems.push(message); };

// As the page's sandbox runs text: split at each "\n", one "\n" at the very end taken as
// the end of the last line; each line with what it wrote and what its words wrote, and
// the error that ended the run, as the engine tells them.
async function runAnswer(text) {
    const input = `${text.replace(/\n$/, '')}\n`;
    const result = spawnSync(runLines, [], {input, encoding: 'utf8', timeout: 20000});
    if (result.status !== 0) throw new Error(`run_lines failed: ${result.stderr}`);
    const run = JSON.parse(result.stdout);
    return {output: run.banner + run.lines.map((line) => line.output).join(''), ended: run.ended, status: run.status,
            report: run.report, error: run.result ? run.result.error : null, state: run.state, lines: run.lines};
}

const show = (value) => JSON.stringify(value);

// Every lesson's exercise, as scripts/lessons.py reads it.
for (const lesson of JSON.parse(readFileSync(lessonsFile, 'utf8'))) {
    const exercise = lesson.exercise;
    if (!exercise) continue;
    const model = await checkAnswer(runAnswer, exercise, exercise.answer);
    expect(model.passed && model.failures.length === 0, `${lesson.name}: the model answer fails: ${show(model.failures)}`);
    for (const wrong of exercise.must_fail) {
        const result = await checkAnswer(runAnswer, exercise, wrong.answer);
        const caught = result.failures.find((failure) => failure.what === wrong.caught_by);
        expect(!result.passed && caught && caught.text.length > 0,
            `${lesson.name}: ${show(wrong.answer)} is not caught by ${wrong.caught_by}: ${show(result.failures)}`);
    }
}

// What a failed check says, word for word.
const sum = {title: 'SUM', task: '', checks: [{line: '100 SUM .', expect: '5050  ok'}, {line: '100 SUM', expect: ' ok', stack: '5050'}]};
const cases = [  // [what, exercise, answer, the failures]
    ['a value left under the result', sum, ': SUM 0 OVER 1 + 1 DO I + LOOP ;', [
        {what: 'check 2 stack', text: 'After check 2 (100 SUM), 2 values were left on the stack: 100 5050 (bottom first), but it must hold exactly one value: 5050.'}]],
    ['an answer off by one', sum, ': SUM 0 SWAP 1 DO I + LOOP ;', [
        {what: 'check 1', text: 'Check 1 (100 SUM .) wrote "4950  ok", but it must write "5050  ok".'},
        {what: 'check 2 stack', text: 'After check 2 (100 SUM), 1 value was left on the stack: 4950, but it must hold exactly one value: 5050.'}]],
    ['an error in the answer', sum, ': SUM ;\n1 0 /', [
        {what: 'error', text: 'Your lines ended the run: Division by zero, at line 2, column 5, so nothing after them could run.'}]],
    ['QUIT in the answer', sum, 'QUIT', [
        {what: 'error', text: 'Your lines ended the run (QUIT), so nothing after them could run.'}]],
    ['values left by the answer', {title: 't', task: '', stack: '', checks: [{line: '1', expect: ' ok'}]}, '1 2', [
        {what: 'stack', text: 'After your lines, 2 values were left on the stack: 1 2 (bottom first), but it must be left empty.'}]],
    ['an empty stack where values belong', {title: 't', task: '', stack: '3 2 1', checks: [{line: '1', expect: ' ok'}]}, '', [
        {what: 'stack', text: 'After your lines, the stack was left empty, but it must hold exactly 3 values: 3 2 1 (bottom first).'}]],
    ['output where none belongs', {title: 't', task: '', prints: '', lines: 2, checks: [{line: '1', expect: ' ok'}]}, '3 0 DO I . LOOP', [
        {what: 'lines', text: 'Your answer has 1 line, but it must have exactly 2.'},
        {what: 'prints', text: 'Your lines must write nothing, but they wrote "0 1 2 ".'}]],
    ['no output where some belongs', {title: 't', task: '', prints: 'Hi', checks: [{line: '1', expect: ' ok'}]}, '1\n\n2', [
        {what: 'prints', text: 'Your lines wrote nothing, but they must write "Hi".'}]],
    ['a check that ends the run', {title: 't', task: '', checks: [{line: '.', expect: '1  ok', stack: ''}]}, '', [
        {what: 'check 1', text: 'Check 1 (.) wrote "ERROR: Stack underflow", but it must write "1  ok".'},
        {what: 'check 1 stack', text: 'Check 1 (.) ended the run, so no stack was left.'}]],
    ['a right answer with CR LF line ends', {title: 't', task: '', prints: '12', lines: 2, stack: '', checks: [{line: '2 .', expect: '2  ok'}]}, '1 .\r\n2 .\r\n', [
        {what: 'prints', text: 'Your lines wrote "1 2 ", but they must write "12".'}]],
];
for (const [what, exercise, answer, failures] of cases) {
    const result = await checkAnswer(runAnswer, exercise, answer);
    expect(show(result.failures) === show(failures), `${what}: ${show(result.failures)}, not ${show(failures)}`);
    expect(result.passed === (failures.length === 0), `${what}: passed is ${result.passed}`);
}

// Without the engine's state a stack is never guessed: the check throws.
const stateless = async (text) => ({...(await runAnswer(text)), state: undefined});
let stackError = null;
await checkAnswer(stateless, {title: 't', task: '', stack: '', checks: [{line: '1', expect: ' ok'}]}, '').catch((error) => { stackError = error; });
expect(stackError instanceof Error && stackError.message.includes('no state'), `a stack checked without a state: ${stackError}`);
const noStack = await checkAnswer(stateless, {title: 't', task: '', checks: [{line: '1 .', expect: '1  ok'}]}, '');
expect(noStack.passed, `an exercise without stacks, run without a state: ${show(noStack.failures)}`);

// Links: made and read back, and refused with a message when they are not an exercise.
const shared = {title: 'Cubes, «ü» ✓', task: '# Define `CUBE`\n\n<script>alert(1)</script> & more',
                checks: [{line: '3 CUBE .', expect: '27  ok'}, {line: '2 CUBE', expect: ' ok', stack: '8'}], stack: ''};
const data = encodeExerciseLink(shared);
expect(/^[A-Za-z0-9_-]+$/.test(data), `a link with characters a URL would change: ${data}`);
expect(show(decodeExerciseLink(data)) === show(shared), `read back as ${show(decodeExerciseLink(data))}`);
const base64url = (json) => Buffer.from(json, 'utf8').toString('base64url');
expect(show(decodeExerciseLink(base64url(JSON.stringify(shared)))) === show(shared), 'node\'s base64url is not read');
const model = {...shared, answer: ': CUBE DUP DUP * * ;', checks: [{line: '3 CUBE .', output: '27  ok'}]};
expect(!decodeURIComponent(encodeExerciseLink(model)).includes('DUP') && !('answer' in decodeExerciseLink(encodeExerciseLink(model))),
    'the model answer went into the link');
const huge = {...shared, task: 'x'.repeat(LINK_LIMIT)};
const bad = [  // [what, DATA, part of the message]
    ['nothing', '', 'holds no exercise'],
    ['cut', data.slice(0, -7), 'damaged'],
    ['cut to a length no link has', data.slice(0, 4 * 10 + 1), 'damaged'],
    ['changed', data.slice(0, 10) + (data[10] === 'A' ? 'B' : 'A') + data.slice(11), 'damaged'],
    ['with characters of no link', `${data.slice(0, 20)}!${data.slice(21)}`, 'damaged'],
    ['padded', `${data}==`, 'damaged'],
    ['too large', 'A'.repeat(LINK_LIMIT + 1), 'too large'],
    ['not JSON', base64url('title: x'), 'damaged'],
    ['not UTF-8', Buffer.from([0x7B, 0xFF, 0x7D]).toString('base64url'), 'damaged'],
    ['an array', base64url('[]'), 'not an object'],
    ['no checks', base64url(JSON.stringify({title: 't', task: '', checks: []})), 'has no check'],
    ['no title', base64url(JSON.stringify({task: '', checks: shared.checks})), 'has no title'],
    ['a field of its own', base64url(JSON.stringify({...shared, answer: '1'})), 'field “answer”'],
    ['a check of two lines', base64url(JSON.stringify({...shared, checks: [{line: '1\n2', expect: ''}]})), 'one line'],
    ['a check without its output', base64url(JSON.stringify({...shared, checks: [{line: '1'}]})), 'what its line must write'],
    ['a stack of words', base64url(JSON.stringify({...shared, stack: 'DUP'})), 'not a list of values'],
    ['lines that are not a count', base64url(JSON.stringify({...shared, lines: 1.5})), 'whole number'],
];
for (const [what, text, message] of bad) {
    let thrown = null;
    try {
        decodeExerciseLink(text);
    } catch (error) {
        thrown = error;
    }
    expect(thrown instanceof Error && thrown.message.includes(message), `a link ${what}: ${thrown ? thrown.message : 'read as an exercise'}`);
}
for (const [what, exercise, message] of [['too large', huge, 'too large for a link'], ['without checks', {...shared, checks: []}, 'has no check']]) {
    let thrown = null;
    try {
        encodeExerciseLink(exercise);
    } catch (error) {
        thrown = error;
    }
    expect(thrown instanceof Error && thrown.message.includes(message), `a link made ${what}: ${thrown ? thrown.message : 'made'}`);
}

// The maker: what the model answer writes becomes each check's expect, the link opens to the
// same exercise, the model answer passes it and a wrong one fails; a model answer that
// fails, or fields left out, give no link.
const made = await makeExercise(runAnswer, {
    title: 'Cube', task: 'Define CUBE.', answer: ': CUBE DUP DUP * * ;\r\n', checks: '3 CUBE .\n\n2 CUBE\n',
    stack: true, checkStacks: true, prints: true});
const madeExpected = {title: 'Cube', task: 'Define CUBE.', checks: [{line: '3 CUBE .', expect: '27  ok', stack: ''},
    {line: '2 CUBE', expect: ' ok', stack: '8'}], prints: '', stack: ''};
expect(show(made.exercise) === show(madeExpected), `the maker made ${show(made.exercise)}`);
const opened = decodeExerciseLink(made.data);
expect((await checkAnswer(runAnswer, opened, ': CUBE DUP DUP * * ;')).passed, 'the model answer fails the made exercise');
const madeWrong = await checkAnswer(runAnswer, opened, ': CUBE DUP DUP * ;');
expect(show(madeWrong.failures.map((failure) => failure.what)) === show(['check 1', 'check 1 stack', 'check 2 stack']),
    `a wrong answer to the made exercise: ${show(madeWrong.failures)}`);
const refused = [  // [what, fields, part of the message]
    ['a model answer that fails', {answer: ': CUBE DUP * ; 1 0 /'}, 'ends the run'],
    ['no title', {title: ' '}, 'title'],
    ['no model answer', {answer: '\n'}, 'model answer'],
    ['no check line', {checks: ' \n'}, 'check line'],
    ['a task too large for a link', {task: 'x'.repeat(LINK_LIMIT)}, 'too large'],
];
for (const [what, fields, message] of refused) {
    let thrown = null;
    try {
        await makeExercise(runAnswer, {title: 'Cube', task: '', answer: ': CUBE DUP DUP * * ;', checks: '3 CUBE .', ...fields});
    } catch (error) {
        thrown = error;
    }
    expect(thrown instanceof Error && thrown.message.includes(message), `the maker with ${what}: ${thrown ? thrown.message : 'made a link'}`);
}

if (problems.length) {
    console.log(problems.join('\n'));
    process.exit(1);
}
console.log('exercises.js: every case holds');
