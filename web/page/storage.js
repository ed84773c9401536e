// What the page keeps in this browser, and nowhere else: each part keeps JSON values under
// keys of its own ('forth-...'). Two tabs of the page share the browser's localStorage, and
// must never destroy each other's work, so there are three ways to keep a value:
//   save        one value for every tab, the last written (where a view was left);
//   update      a value that every tab adds to: read, changed and written back at once,
//               so that what another tab wrote since is kept (answers, exercises passed,
//               the lines typed for Up);
//   saveForTab  this tab's own (sessionStorage: it lasts over a reload of the tab), and
//               also the newest of any tab, which a new tab starts from (the console's
//               session, the program).
// onKeptElsewhere tells a part when another tab has changed one of its values (the
// 'storage' event), so that a tab shows progress made in another without a reload.
// Storage can be off (a private window, a file:// policy), full, or hold something that
// cannot be read (an older page, a hand edit): the page then works on without it, and says
// so once, quietly, through the listener given to onStorageTrouble. Tests:
// tests/web/app_test.py.

let listener = null;
let told = null;  // the sentence, once storage has failed

function trouble(text) {
    if (told !== null) return;
    told = text;
    if (listener) listener(text);
}

// Called once with a sentence for the learner, the first time storage fails (at once,
// if it failed before: the parts read what was kept as they start).
export function onStorageTrouble(callback) {
    listener = callback;
    if (told !== null) callback(told);
}

const offNote = 'This browser keeps nothing for this page (storage is off): your work lasts until the page is closed.';
const unreadableNote = 'Something kept from an earlier visit could not be read and was set aside; the page starts afresh there.';
const refusedNote = 'This browser refused to keep your work (its storage is full or off): it lasts until the page is closed.';

// The browser's storage: 'local' (every tab's) or 'session' (this tab's); null when off.
function area(which) {
    try {
        return which === 'local' ? window.localStorage : window.sessionStorage;
    } catch (error) {
        return null;
    }
}

// The text kept under key, null when there is none; undefined when the storage is off.
function readText(which, key) {
    try {
        const storage = area(which);
        if (storage === null) throw new Error('off');
        return storage.getItem(key);
    } catch (error) {
        trouble(offNote);
        return undefined;
    }
}

// The value of a kept text; undefined when there is none or it cannot be read.
function parsed(text, check) {
    if (text === null || text === undefined) return undefined;
    try {
        const value = JSON.parse(text);
        if (check(value)) return value;
    } catch (error) {
        // not JSON: set aside below
    }
    trouble(unreadableNote);
    return undefined;
}

function write(which, key, value) {
    try {
        const storage = area(which);
        if (storage === null) throw new Error('off');
        storage.setItem(key, JSON.stringify(value));
        return true;
    } catch (error) {
        trouble(refusedNote);
        return false;
    }
}

// The value kept under key for every tab, or fallback when there is none or it cannot be
// read. check(value) tells a value of the right shape (an unreadable one is dropped, not used).
export function load(key, fallback, check = () => true) {
    const value = parsed(readText('local', key), check);
    return value === undefined ? fallback : value;
}

// Keeps value under key for every tab; false when the browser refused (storage full or off).
export function save(key, value) {
    return write('local', key, value);
}

// Changes the value kept under key as it stands now, whichever tab wrote it last: change
// gets it (fallback when there is none) and returns the value to keep. Returns that value.
export function update(key, fallback, check, change) {
    const value = change(load(key, fallback, check));
    write('local', key, value);
    return value;
}

// This tab's own value under key (kept over a reload), else the newest any tab kept, else
// fallback.
export function loadForTab(key, fallback, check = () => true) {
    const own = parsed(readText('session', key), check);
    return own !== undefined ? own : load(key, fallback, check);
}

// Keeps value as this tab's own and as the newest, for a tab opened later.
export function saveForTab(key, value) {
    const kept = write('session', key, value);
    return write('local', key, value) && kept;
}

// callback(value) whenever another tab has kept a new value under key (undefined when it
// was removed or cannot be read).
export function onKeptElsewhere(key, check, callback) {
    window.addEventListener('storage', (event) => {
        if (event.key !== key || event.storageArea !== area('local')) return;
        callback(parsed(event.newValue, check));
    });
}
