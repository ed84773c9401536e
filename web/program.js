// The program part: the editor with its examples, Run and Stop, the output, and the link
// that carries the program. Its runner is its own, so stopping a program leaves the
// console's session alone. Tests: tests/web/.
'use strict';

const editor = byId('program');
const runButton = byId('run');
const stopButton = byId('stop');
const runStatus = byId('run-status');
const exampleChoice = byId('example');
const exampleAbout = byId('example-about');
const output = new Screen(byId('output'));
const runReport = byId('run-report');
let runStarted = 0;

// The error report under the output it follows, or nothing.
function showReport(element, report) {
    element.textContent = report || '';
    element.hidden = !report;
}

const programRunner = new Runner(
    (piece) => output.add(piece),
    (result) => {
        output.flush(true);
        setRunning(false);
        showReport(runReport, result.report);
        if (result.failed) {
            runStatus.textContent = `The engine failed: ${result.failed}`;
        } else if (result.status === 0) {
            runStatus.textContent = 'The run ended with exit status 0: QUIT, or the end of the program.';
        } else {
            runStatus.textContent = `The run ended with exit status ${result.status}: an error.`;
        }
    });

function setRunning(running) {
    const stopHadFocus = document.activeElement === stopButton;
    stopButton.disabled = !running;
    if (!running && stopHadFocus) runButton.focus();
}

function runProgram() {
    if (programRunner.busy) programRunner.stop();
    output.clear();
    showReport(runReport, '');
    runStatus.textContent = 'Running…';
    runStarted = performance.now();
    setRunning(true);
    programRunner.send({run: editor.value});
}

function stopProgram() {
    if (!programRunner.busy) return;
    programRunner.stop();
    output.flush(true);
    setRunning(false);
    const seconds = ((performance.now() - runStarted) / 1000).toFixed(1);
    runStatus.textContent = `Stopped after ${seconds} s: the run was ended, and a fresh engine is ready.`;
}

function keepInAddress() {
    history.replaceState(null, '', `#p=${encodeProgram(editor.value)}`);
}

function showProgram(text) {
    editor.value = text;
    const example = forthExamples.find((e) => e.text === text);
    exampleChoice.value = example ? example.name : '';
    showAbout(example);
}

// The README's note on an example, its `code` spans as <code>.
function showAbout(example) {
    exampleAbout.textContent = '';
    if (!example) return;
    example.about.split('`').forEach((part, i) => {
        if (i % 2 === 0) {
            exampleAbout.append(part);
        } else {
            const code = document.createElement('code');
            code.textContent = part;
            exampleAbout.append(code);
        }
    });
}

for (const example of forthExamples) {
    const option = document.createElement('option');
    option.value = example.name;
    option.textContent = example.name;
    exampleChoice.append(option);
}

exampleChoice.addEventListener('change', () => {
    const example = forthExamples.find((e) => e.name === exampleChoice.value);
    if (!example) return;
    showProgram(example.text);
    keepInAddress();
});

editor.addEventListener('input', () => {
    keepInAddress();
    const example = forthExamples.find((e) => e.text === editor.value);
    exampleChoice.value = example ? example.name : '';
    showAbout(example);
});

editor.addEventListener('keydown', (event) => {
    if (event.key === 'Enter' && (event.ctrlKey || event.metaKey)) {
        event.preventDefault();
        runProgram();
    }
});

runButton.addEventListener('click', runProgram);
stopButton.addEventListener('click', stopProgram);

byId('copy-link').addEventListener('click', async () => {
    keepInAddress();
    try {
        await navigator.clipboard.writeText(location.href);
        runStatus.textContent = 'The link to this program has been copied.';
    } catch (error) {
        runStatus.textContent = `Copy this link: ${location.href}`;
    }
});

function openFromAddress() {
    const link = readFragment();
    if (link.given && link.text === null) {
        runStatus.textContent = 'The link holds no program that can be read: it was cut short or changed.';
        return;
    }
    if (link.text !== null) {
        showProgram(link.text);
        if (link.run) runProgram();
    }
}

window.addEventListener('hashchange', openFromAddress);

