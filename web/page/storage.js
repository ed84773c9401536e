// What the page keeps in this browser's localStorage, and nowhere else: each part keeps
// one JSON value under a key of its own ('forth-...'). Storage can be off (a private
// window, a file:// policy), full, or hold something that cannot be read (an older page,
// a hand edit): the page then works on without it, and says so once, quietly, through
// the listener given to onStorageTrouble. Tests: tests/web/page_test.py.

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

// The value kept under key, or fallback when there is none or it cannot be read.
// check(value) tells a value of the right shape (an unreadable one is dropped, not used).
export function load(key, fallback, check = () => true) {
    let text;
    try {
        text = localStorage.getItem(key);
    } catch (error) {
        trouble('This browser keeps nothing for this page (storage is off): your work lasts until the page is closed.');
        return fallback;
    }
    if (text === null) return fallback;
    try {
        const value = JSON.parse(text);
        if (check(value)) return value;
    } catch (error) {
        // not JSON: dropped below
    }
    trouble('Something kept from an earlier visit could not be read and was set aside; the page starts afresh there.');
    return fallback;
}

// Keeps value under key; false when the browser refused (storage full or off).
export function save(key, value) {
    try {
        localStorage.setItem(key, JSON.stringify(value));
        return true;
    } catch (error) {
        trouble('This browser refused to keep your work (its storage is full or off): it lasts until the page is closed.');
        return false;
    }
}
