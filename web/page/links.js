// The page's address as a link to a program: #p= and the program's UTF-8 bytes in
// base64url, then &run to run it when the link is opened. Owns reading such a link,
// keeping the address up to date with the editor (lazily: a large program is not encoded
// again at every keystroke). Copy link is the program part's. Tests: tests/web/.
import {fromBase64, toBase64Url} from './base64url.js';

function encodeProgram(text) {
    return toBase64Url(new TextEncoder().encode(text));
}

// The program's text, or null when the fragment holds none that can be read. Besides
// base64url, the standard alphabet (+ and /, = padding) is taken too, as other tools write
// it, and so is either one percent-encoded, as some mail and chat programs pass links on.
function decodeProgram(encoded) {
    try {
        encoded = decodeURIComponent(encoded);
    } catch (error) {
        return null;
    }
    if (!/^[A-Za-z0-9_+/-]*={0,2}$/.test(encoded)) return null;
    try {
        return new TextDecoder().decode(fromBase64(encoded));
    } catch (error) {
        return null;
    }
}

export function readFragment() {
    const parts = location.hash.replace(/^#/, '').split('&');
    const program = parts.find((part) => part.startsWith('p='));
    return {
        text: program === undefined ? null : decodeProgram(program.slice(2)),
        run: parts.includes('run'),
        given: program !== undefined,
    };
}

// ---- The address follows the editor: some time after the last change, and at once
// whenever the address is about to be used (Run, Step, Copy link, leaving the page).

const addressDelay = 500;  // ms after the last keystroke

// text(): the program the address is to hold. Returns {keep, keepSoon, keepPending}:
// write it now, after the delay, or now only when a change is waiting.
export function followInAddress(text) {
    let timer = null;
    let written = null;  // the program the address holds, once written

    function keep() {
        clearTimeout(timer);
        timer = null;
        const program = text();
        if (program === written) return;
        written = program;
        history.replaceState(null, '', `#p=${encodeProgram(program)}`);
    }

    function keepSoon() {
        clearTimeout(timer);
        timer = setTimeout(keep, addressDelay);
    }

    // Without a pending change the address is left as it is (a link opened keeps its &run).
    function keepPending() {
        if (timer !== null) keep();
    }

    window.addEventListener('pagehide', keepPending);
    document.addEventListener('visibilitychange', keepPending);
    return {keep, keepSoon, keepPending};
}
