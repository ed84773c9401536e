// web/page/exercises.js under node, with the page's entry built natively (run_lines) as the
// engine: every lesson's model answer passes (with the tests' seed and others) and each
// of its wrong answers fails the check the lesson names, with the very sentence it gives
// (and one caught on drawn values fails whatever values are drawn);
// every prediction is right with its answer and wrong with each wrong one; a right answer
// followed by a line that tries it passes; the words a failed check says; and the links,
// made and read back, cut, changed, too large or not an exercise at all. Run by
// docs_test.py (test Doc.Lessons):
//     node exercises_test.mjs RUN_LINES LESSONS_JSON
import {spawn} from 'node:child_process';
import {readFileSync} from 'node:fs';
import {createInterface} from 'node:readline';
import {fileURLToPath} from 'node:url';
import path from 'node:path';

const here = path.dirname(fileURLToPath(import.meta.url));
const {checkAnswer, checkPrediction, drawInputs, randomFor, encodeExerciseLink, decodeExerciseLink, LINK_LIMIT} =
    await import(path.join(here, '..', '..', 'web', 'page', 'exercises.js'));
const {makeExercise} = await import(path.join(here, '..', '..', 'web', 'page', 'exercise-maker.js'));

const [runLinesPath, lessonsFile] = process.argv.slice(2);
const SEED = 2026;  // the seed the lessons' says blocks were written for
const problems = [];
const expect = (holds, message) => { if (!holds) problems.push(message); };

// run_lines --serve: one process for every run, each a fresh run of the entry.
const server = spawn(runLinesPath, ['--serve'], {stdio: ['pipe', 'pipe', 'inherit']});
const waiting = [];
createInterface({input: server.stdout}).on('line', (line) => waiting.shift()(JSON.parse(line)));

// As the page's sandbox runs text: split at each "\n", one "\n" at the very end taken as
// the end of the last line.
function runAnswer(text) {
    const input = Buffer.from(`${text.replace(/\n$/, '')}\n`, 'utf8');
    return new Promise((resolve) => {
        // Each line as the engine's line() gives it: written, and its facts as fields.
        waiting.push((run) => resolve({...run, output: run.banner + run.lines.map((line) => line.output).join(''),
                                       lines: run.lines.map(({output, written, facts}) => ({...facts, output, written}))}));
        server.stdin.write(`${input.length}\n`);
        server.stdin.write(input);
    });
}

const show = (value) => JSON.stringify(value);

// Every lesson's exercises and predictions, as scripts/lessons.py reads them.
for (const lesson of JSON.parse(readFileSync(lessonsFile, 'utf8'))) {
    for (const exercise of lesson.exercises) {
        const name = `${lesson.name}/${exercise.id}`;
        if (exercise.kind === 'predict') {
            const right = await checkPrediction(runAnswer, exercise, exercise.answer);
            expect(right.passed, `${name}: the prediction's own answer is wrong: ${show(right.failures)}`);
            for (const wrong of exercise.must_fail) {
                const result = await checkPrediction(runAnswer, exercise, wrong.answer);
                expect(show(result.failures) === show([{what: 'prediction', text: wrong.says}]),
                    `${name}: the wrong prediction ${show(wrong.answer)} gives ${show(result.failures)}, not ${show(wrong.says)}`);
            }
            continue;
        }
        for (const seed of [SEED, 1, 2, 3]) {
            const model = await checkAnswer(runAnswer, exercise, exercise.answer, {seed});
            expect(model.passed, `${name}: the model answer fails with seed ${seed}: ${show(model.failures)}`);
        }
        for (const wrong of exercise.must_fail) {
            const result = await checkAnswer(runAnswer, exercise, wrong.answer, {seed: SEED});
            const caught = result.failures.find((failure) => failure.what === wrong.caught_by);
            expect(!result.passed && caught && caught.text === wrong.says,
                `${name}: ${show(wrong.answer)} is not caught by ${wrong.caught_by} saying ${show(wrong.says)}: ${show(result.failures)}`);
            // The page draws new values at each check: no luck of the draw lets it pass.
            for (let seed = 1; seed <= 20 && wrong.caught_by.startsWith('inputs'); seed += 1) {
                const other = await checkAnswer(runAnswer, exercise, wrong.answer, {seed});
                expect(!other.passed, `${name}: ${show(wrong.answer)} passes with the values of seed ${seed}`);
            }
        }
        // Where the model answer only defines subs, a line after it that tries one is a trial.
        const model = await runAnswer(exercise.answer);
        if (model.state.subs.length > 0 && model.lines.every((line) => line.wordsRun.every((word) => word === ':'))) {
            const block = exercise.inputs[0];
            const trial = block && block.check ? drawInputs(block, randomFor(SEED), 1)[0].check : exercise.checks[0]?.line;
            const defines = trial && (await runAnswer(`${exercise.answer}\n${trial}`)).lines.at(-1).wordsRun.includes(':');
            if (trial && !defines) {
                const tried = await checkAnswer(runAnswer, exercise, `${exercise.answer}\n${trial}`, {seed: SEED});
                const trialLine = exercise.answer.split('\n').length + 1;
                expect(tried.passed && show(tried.trials) === show([trialLine]),
                    `${name}: the model answer followed by the trial ${show(trial)}: ${show(tried)}`);
            }
        }
    }
}

// What a failed check says, word for word, and what counts as a trial.
const sum = {title: 'SUM', task: '', checks: [{line: '100 SUM .', expect: '5050  ok'}, {line: '100 SUM', expect: ' ok', stack: '5050'}]};
const cube = {title: 'CUBE', task: '', answer: ': CUBE DUP DUP * * ;', stack: '',
              inputs: [{names: [{name: 'n', kind: 'whole', low: -20, high: 20}], before: null, check: '{n} CUBE .'}]};
const quarters = {title: 'Q', task: '', answer: ': Q 1.1 0 DO I . 0.25 +LOOP ;', checks: [{line: 'Q', expect: '0 0.25 0.5 0.75 1  ok'}],
                  uses: {words: ['+LOOP'], reason: null}, avoids: {words: ['."'], reason: 'the numbers come from the loop.'}};
const swapped = {title: 'S', task: '', answer: 'SWAP',
                 inputs: [{names: [{name: 'a', kind: 'fractional', low: -9, high: 9}, {name: 'b', kind: 'whole', low: 1, high: 9}],
                           before: '{a} {b}', check: null}]};
const cases = [  // [what, exercise, answer, the failures]
    ['a value left under the result', sum, ': SUM 0 OVER 1 + 1 DO I + LOOP ;', [
        {what: 'check 2 stack', text: 'After check 2 (100 SUM), 2 values were left on the stack: 100 5050 (bottom first), but it must hold exactly 1.'}]],
    ['an answer off by one', sum, ': SUM 0 SWAP 1 DO I + LOOP ;', [
        {what: 'check 1', text: 'Check 1 (100 SUM .) wrote "4950  ok", but it must write "5050  ok".'},
        {what: 'check 2 stack', text: 'After check 2 (100 SUM), 1 value was left on the stack: 4950, which is not the value asked for.'}]],
    ['an error in the answer', sum, ': SUM ;\n1 0 /', [
        {what: 'error', text: 'Your lines ended the run: Division by zero, at line 2, column 5, so nothing after them could run.'}]],
    ['an error in a sub, after a trial', cube, ': CUBE DUP DUP * * ;\n3 CUBE .\n: BAD 1 0 / ; BAD', [
        {what: 'error', text: 'Your lines ended the run: Division by zero, at line 3, column 11, so nothing after them could run.'}]],
    ['QUIT in the answer', sum, 'QUIT', [
        {what: 'error', text: 'Your lines ended the run (QUIT), so nothing after them could run.'}]],
    ['values left by the answer', {title: 't', task: '', stack: '', checks: [{line: '1', expect: ' ok'}]}, '1 2', [
        {what: 'stack', text: 'After your lines, 2 values were left on the stack: 1 2 (bottom first), but it must be left empty.'}]],
    ['an empty stack where values belong: the values are not given away', {title: 't', task: '', stack: '3 2 1', checks: [{line: '1', expect: ' ok'}]}, '', [
        {what: 'stack', text: 'After your lines, the stack was left empty, but it must hold exactly 3.'}]],
    ['the values in the wrong order', {title: 't', task: '', stack: '3 2 1'}, '1 2 3', [
        {what: 'stack', text: 'After your lines, 3 values were left on the stack: 1 2 3 (bottom first), which are not the values asked for.'}]],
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
    // Drawn inputs: the first set of values where the two differ is named.
    ['right for 3 only', cube, ': CUBE DROP 27 ;', [
        {what: 'inputs 1', text: 'For -2 (the line 2 MINUS CUBE .), yours wrote "27 ", the model answer writes "-8 ".'}]],
    ['a value left below', cube, ': CUBE DUP DUP DUP * * ;', [
        {what: 'inputs 1', text: 'For -2 (the line 2 MINUS CUBE .), yours left -2 on the stack, the model answer leaves nothing.'}]],
    ['an error on some values', {...cube, inputs: [{...cube.inputs[0], names: [{name: 'n', kind: 'whole', low: -1, high: 1}]}]},
     ': CUBE DUP 1 SWAP / DROP DUP DUP * * ;', [
         {what: 'inputs 1', text: 'For 0 (the line 0 CUBE .), yours ended the run with "Division by zero", the model answer writes "0 ".'}]],
    ['values before the answer', swapped, 'DROP', [
        {what: 'inputs 1', text: 'For -0.8 3 on the stack before your lines, yours left -0.8, the model answer leaves 3 -0.8.'}]],
    ['values and a word before the answer', {...swapped, inputs: [{...swapped.inputs[0], before: '{a} {b} DUP'}]}, 'DROP', [
        {what: 'inputs 1', text: 'For -0.8 3 (0.8 MINUS 3 DUP before your lines), yours left -0.8 3 on the stack, the model answer leaves -0.8 3 3.'}]],
    ['values before and a line after the answer', {...swapped, inputs: [{...swapped.inputs[0], check: '. .'}]}, 'DROP', [
        {what: 'inputs 1', text: 'For -0.8 3 (0.8 MINUS 3 before your lines, . . after them), yours ended the run with "Stack underflow", the model answer writes "-0.8 3 ".'}]],
    ['values before the answer, a right answer', swapped, 'SWAP', []],
    ['an error in the answer on the values, before the check line', {...swapped, inputs: [{...swapped.inputs[0], check: '. .'}]},
     'DROP DROP DROP', [
         {what: 'inputs 1', text: 'For -0.8 3 (0.8 MINUS 3 before your lines, . . after them), yours ended the run with "Stack underflow", the model answer writes "-0.8 3 ".'}]],
    // What ran, as the engine says, never the answer's text.
    ['a step named in text only', quarters, ': Q ." +LOOP " 0 . 0.25 . 0.5 . 0.75 . 1 . ;', [
        {what: 'check 1', text: 'Check 1 (Q) wrote "+LOOP0 0.25 0.5 0.75 1  ok", but it must write "0 0.25 0.5 0.75 1  ok".'},
        {what: 'uses', text: 'Your answer never ran +LOOP, which this exercise asks you to use.'},
        {what: 'avoids', text: 'Your answer ran .", which this exercise asks you to do without: the numbers come from the loop.'}]],
    ['the numbers as text', quarters, ': Q ." 0 0.25 0.5 0.75 1 " SPACE ;', [
        {what: 'uses', text: 'Your answer never ran +LOOP, which this exercise asks you to use.'},
        {what: 'avoids', text: 'Your answer ran .", which this exercise asks you to do without: the numbers come from the loop.'}]],
    ['a word run only by a check line\'s sub', quarters, ': Q 1.1 0 DO I . 0.25 +LOOP ;', []],
    ['LOOP alone, but on the line of its DO', {title: 't', task: '', answer: '3 0 DO I \nLOOP', stack: '0 1 2', lines: 2,
                                               alone: {words: ['LOOP'], reason: 'the loop must reach over two lines.'}},
     '3 0 DO I LOOP\n', [{what: 'lines', text: 'Your answer has 1 line, but it must have exactly 2.'},
                          {what: 'alone', text: 'No line of your answer holds LOOP alone and runs it there: the loop must reach over two lines.'}]],
    ['LOOP alone, on a line after its DO', {title: 't', task: '', answer: '3 0 DO I \nLOOP', alone: {words: ['LOOP'], reason: null}},
     '3 0 DO I \n LOOP ', []],
    // Trials: lines that call the answer's subs and define nothing count for nothing.
    ['a trial after the definition', cube, ': CUBE DUP DUP * * ;\n3 CUBE .\n4 CUBE', []],
    ['a trial between definitions', cube, ': SQ DUP * ;\n3 SQ .\n: CUBE DUP SQ * ;', []],
    ['a trial that ends the run', cube, ': CUBE DUP DUP * * ;\nCUBE\n5 CUBE .', []],
    ['a trial on the line of the definition', cube, ': CUBE DUP DUP * * ; 3 CUBE .', []],
    ['a trial on the line of the definition leaves a value', cube, ': CUBE DUP DUP * * ; 3 CUBE', [
        {what: 'stack', text: 'After your lines, 1 value was left on the stack: 27, but it must be left empty.'},
        {what: 'inputs 1', text: 'For -2 (the line 2 MINUS CUBE .), yours left 27 on the stack, the model answer leaves nothing.'}]],
    ['a line that calls no sub of the answer is no trial', cube, ': CUBE DUP DUP * * ;\n3 DUP', [
        {what: 'stack', text: 'After your lines, 2 values were left on the stack: 3 3 (bottom first), but it must be left empty.'},
        {what: 'inputs 1', text: 'For -2 (the line 2 MINUS CUBE .), yours left 3 3 on the stack, the model answer leaves nothing.'}]],
    ['no trials where the model answer uses its sub', {title: 't', task: '', answer: ': SQ DUP * ;\n3 SQ', stack: '9'},
     ': SQ DUP * ;\n3 SQ', []],
];
// A failure on drawn values also carries what the page shows of it (drawn), checked below.
const inWords = (failures) => failures.map(({what, text}) => ({what, text}));
for (const [what, exercise, answer, failures] of cases) {
    const result = await checkAnswer(runAnswer, exercise, answer, {seed: SEED});
    expect(show(inWords(result.failures)) === show(failures), `${what}: ${show(result.failures)}, not ${show(failures)}`);
    expect(result.passed === (failures.length === 0), `${what}: passed is ${result.passed}`);
}
const shownDrawn = [  // [what, exercise, answer, the failure's drawn]
    ['a check line', cube, ': CUBE DROP 27 ;', {values: '-2', before: null, check: '2 MINUS CUBE .',
        yours: {written: '27 ', stack: [], error: null, stopped: false, quit: false},
        model: {written: '-8 ', stack: [], error: null, stopped: false, quit: false}}],
    ['values before, and a run ended', {...swapped, inputs: [{...swapped.inputs[0], check: '. .'}]}, 'DROP', {
        values: '-0.8 3', before: '0.8 MINUS 3', check: '. .',
        yours: {written: '-0.8 ', stack: null, error: 'Stack underflow', stopped: false, quit: false},
        model: {written: '-0.8 3 ', stack: [], error: null, stopped: false, quit: false}}],
];
for (const [what, exercise, answer, drawnSet] of shownDrawn) {
    const result = await checkAnswer(runAnswer, exercise, answer, {seed: SEED});
    const failure = result.failures.find((one) => one.what === 'inputs 1');
    expect(failure && show(failure.drawn) === show(drawnSet), `the values drawn, ${what}: ${show(result.failures)}`);
    expect(result.failures.every((one) => one.what.startsWith('inputs') === ('drawn' in one)), `only inputs are drawn: ${what}`);
}
const tried = await checkAnswer(runAnswer, cube, ': SQ DUP * ;\n2 SQ .\n: CUBE DUP SQ * ;\n3 CUBE .', {seed: SEED});
expect(show(tried.trials) === show([2, 4]) && tried.own === '', `the trial lines of an answer: ${show(tried)}`);
const untried = await checkAnswer(runAnswer, {title: 't', task: '', checks: [{line: '2 SQ .', expect: '4  ok'}]},
    ': SQ DUP * ;\n3 SQ .', {seed: SEED});
expect(show(untried.trials) === show([]) && untried.own === '9 ', `a link without trials: ${show(untried)}`);
const linkTrials = await checkAnswer(runAnswer, {title: 't', task: '', trials: true, checks: [{line: '2 SQ .', expect: '4  ok'}], prints: ''},
    ': SQ DUP * ;\n3 SQ .', {seed: SEED});
expect(linkTrials.passed && show(linkTrials.trials) === show([2]), `a link with trials: ${show(linkTrials)}`);

// The values drawn: the same for the same seed, new for another, inside their ranges.
const drawn = (seed) => show(drawInputs(cube.inputs[0], (() => { let s = seed; return () => ((s = (s * 16807) % 2147483647) / 2147483647); })()));
expect(drawn(7) === drawn(7) && drawn(7) !== drawn(8), 'the values drawn do not follow the generator');
const fractions = drawInputs({names: [{name: 'c', kind: 'fractional', low: -40, high: 40}], before: null, check: '{c} F .'}, Math.random, 200);
expect(fractions.every((set) => {
    const value = Number(set.shown);
    return value >= -40 && value <= 40 && !Number.isInteger(value) && Math.round(value * 10) === value * 10
        && set.check === `${Math.abs(value)}${value < 0 ? ' MINUS' : ''} F .`;
}), `fractional values drawn: ${show(fractions.slice(0, 5))}`);
const ends = drawInputs({names: [{name: 'n', kind: 'whole', low: 1, high: 2}], before: null, check: '{n}'}, Math.random, 200);
expect(new Set(ends.map((set) => set.shown)).size === 2, 'the ends of a whole range are not both drawn');

// Predictions: blanks at the ends of lines do not count, the values of a stack do.
const predictions = [  // [what, prediction, typed, the failures]
    ['what a line writes', {line: '1 2 3 . . .', prints: '3 2 1 '}, '3 2 1', []],
    ['written over two lines', {line: '1 . CR 2 .', prints: '1 \n2 '}, '1\n2\n', []],
    ['blanks inside count', {line: '1 . 2 SPACES 2 .', prints: '1   2 '}, '1 2', [
        {what: 'prediction', text: 'It wrote "1   2 ", not "1 2".'}]],
    ['nothing written', {line: '1 2', prints: ''}, '3', [{what: 'prediction', text: 'It wrote nothing, not "3".'}]],
    ['a stack', {line: '1 2 SWAP', stack: '2 1'}, ' 2  1 ', []],
    ['a stack in the wrong order', {line: '1 2 SWAP', stack: '2 1'}, '1 2', [
        {what: 'prediction', text: 'It left 2 1 on the stack (bottom first), not 1 2.'}]],
    ['an empty stack', {line: '1 .', stack: ''}, '1', [{what: 'prediction', text: 'It left the stack empty, not 1.'}]],
    ['an error', {line: '1 +', error: 'Stack underflow'}, 'ERROR: Stack underflow', []],
    ['the wrong error', {line: '1 0 /', error: 'Division by zero'}, 'Stack underflow', [
        {what: 'prediction', text: 'It ended the run with "Division by zero", not "Stack underflow".'}]],
];
for (const [what, prediction, typed, failures] of predictions) {
    const result = await checkPrediction(runAnswer, prediction, typed);
    expect(show(result.failures) === show(failures), `a prediction, ${what}: ${show(result.failures)}, not ${show(failures)}`);
}

// Without the engine's state a stack is never guessed: the check throws.
const stateless = async (text) => ({...(await runAnswer(text)), state: undefined});
let stackError = null;
await checkAnswer(stateless, {title: 't', task: '', stack: '', checks: [{line: '1', expect: ' ok'}]}, '').catch((error) => { stackError = error; });
expect(stackError instanceof Error && stackError.message.includes('no state'), `a stack checked without a state: ${stackError}`);
const noStack = await checkAnswer(stateless, {title: 't', task: '', checks: [{line: '1 .', expect: '1  ok'}]}, '');
expect(noStack.passed, `an exercise without stacks, run without a state: ${show(noStack.failures)}`);
// Nor what ran, nor whether the run ended: an engine that does not say is refused.
const silent = async (text) => { const run = await runAnswer(text); return {...run, lines: run.lines.map(({output}) => ({output}))}; };
const endless = async (text) => { const {ended, ...run} = await runAnswer(text); return run; };
for (const [what, engine, named] of [['what ran', silent, 'wordsRun'], ['whether it ended', endless, 'ended']]) {
    let refused = null;
    await checkAnswer(engine, sum, '').catch((error) => { refused = error; });
    expect(refused instanceof Error && refused.message.includes(named), `an engine that does not say ${what}: ${refused}`);
}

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
    ['trials that are not true', base64url(JSON.stringify({...shared, trials: 'yes'})), '“trials” is not true'],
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
    {line: '2 CUBE', expect: ' ok', stack: '8'}], trials: true, prints: '', stack: ''};
expect(show(made.exercise) === show(madeExpected), `the maker made ${show(made.exercise)}`);
const opened = decodeExerciseLink(made.data);
expect((await checkAnswer(runAnswer, opened, ': CUBE DUP DUP * * ;')).passed, 'the model answer fails the made exercise');
expect((await checkAnswer(runAnswer, opened, ': CUBE DUP DUP * * ;\n3 CUBE .')).passed, 'a trial fails the made exercise');
const madeWrong = await checkAnswer(runAnswer, opened, ': CUBE DUP DUP * ;');
expect(show(madeWrong.failures.map((failure) => failure.what)) === show(['check 1', 'check 1 stack', 'check 2 stack']),
    `a wrong answer to the made exercise: ${show(madeWrong.failures)}`);
// Inputs drawn by the maker become checks, their expected results taken from the model answer.
const drawnMade = await makeExercise(runAnswer, {
    title: 'Cube', task: '', answer: ': CUBE DUP DUP * * ;', checks: '', inputs: 'n whole -9 9\ncheck {n} CUBE .',
    stack: false, checkStacks: true, prints: false, seed: SEED});
expect(drawnMade.exercise.checks.length === 6 && drawnMade.exercise.checks.every((check) => /^[0-9]+( MINUS)? CUBE \.$/.test(check.line) && check.stack === ''),
    `the maker's drawn checks: ${show(drawnMade.exercise.checks)}`);
const drawnWrong = await checkAnswer(runAnswer, decodeExerciseLink(drawnMade.data), ': CUBE DROP 27 ;');
expect(!drawnWrong.passed, `a wrong answer passes the drawn checks: ${show(drawnWrong)}`);
const refused = [  // [what, fields, part of the message]
    ['a model answer that fails', {answer: ': CUBE DUP * ; 1 0 /'}, 'ends the run'],
    ['no title', {title: ' '}, 'title'],
    ['no model answer', {answer: '\n'}, 'model answer'],
    ['no check line', {checks: ' \n'}, 'check line'],
    ['a task too large for a link', {task: 'x'.repeat(LINK_LIMIT)}, 'too large'],
    ['inputs that are not ranges', {inputs: 'n from 1 to 9\ncheck {n} CUBE .'}, 'not a range'],
    ['inputs the check line does not use', {inputs: 'n whole 1 9\ncheck 2 CUBE .'}, 'use'],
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

server.stdin.end();
if (problems.length) {
    console.log(problems.join('\n'));
    process.exit(1);
}
console.log('exercises.js: every case holds');
