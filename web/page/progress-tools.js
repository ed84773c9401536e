// Saving, loading and resetting the tutorial's progress (progress.js), under the list of
// lessons (index.html's "Your progress") and from the end of the course: a file of JSON
// downloaded; a file chosen and merged into what this browser keeps, or refused with the
// reason; a reset asked for twice. A load and a reset can be taken back in the same visit
// (Undo). Tests: tests/web/learn_test.py.
import {byId} from './dom.js';

export function mountProgressTools(progress) {
    const status = byId('progress-status');
    const fileInput = byId('progress-file');
    const confirmBox = byId('progress-confirm');
    const undoBar = byId('progress-undo-bar');
    const undoButton = byId('progress-undo');
    let undo = null;  // {run, said}: takes back the last load or reset

    function say(text, canUndo = null) {
        status.textContent = text;
        undo = canUndo;
        undoBar.hidden = canUndo === null;
    }

    // The file, downloaded: a link to it clicked, as a browser saves what a page made; told
    // where the button is.
    function save(tell) {
        const {text, name} = progress.file();
        const url = URL.createObjectURL(new Blob([text], {type: 'application/json'}));
        const link = document.createElement('a');
        link.href = url;
        link.download = name;
        link.click();
        setTimeout(() => URL.revokeObjectURL(url), 60000);
        tell(`Your progress was saved as ${name}, where this browser puts downloads. Load it here or in another `
            + 'browser to carry on from it.');
    }

    async function load(file) {
        let text;
        try {
            text = await file.text();
        } catch (error) {
            say(`${file.name} could not be read: ${error.message}. Nothing was changed.`);
            return;
        }
        try {
            const loaded = progress.loadFile(text, file.size);
            const when = loaded.saved ? `, saved on ${loaded.saved.toLocaleString()}` : '';
            say(`Progress loaded from ${file.name}${when}. ${loaded.text}`,
                {run: loaded.undo, said: 'The progress loaded from the file was taken back out.'});
        } catch (error) {
            say(`${file.name}: ${error.message}`);
        }
    }

    byId('progress-save').addEventListener('click', () => save(say));
    byId('course-end-save').addEventListener('click', () => save((text) => {
        byId('course-end-status').textContent = text;
    }));
    byId('progress-load').addEventListener('click', () => fileInput.click());
    fileInput.addEventListener('change', () => {
        const [file] = fileInput.files;
        fileInput.value = '';  // the same file chosen again is a change again
        if (file) load(file);
    });
    byId('progress-reset').addEventListener('click', () => {
        say('');
        confirmBox.hidden = false;
        byId('progress-reset-no').focus();
    });
    byId('progress-reset-no').addEventListener('click', () => {
        confirmBox.hidden = true;
        say('Your progress was kept as it is.');
        byId('progress-reset').focus();
    });
    byId('progress-reset-yes').addEventListener('click', () => {
        confirmBox.hidden = true;
        say('Your progress was reset: no exercise is done, every box is empty. Undo brings it back while this page '
            + 'stays open.', {run: progress.reset(), said: 'Your progress is back, with whatever you did since the reset.'});
        undoButton.focus();
    });
    undoButton.addEventListener('click', () => {
        const {run, said} = undo;
        run();
        say(said);
        byId('progress-reset').focus();
    });
}
