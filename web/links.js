// The page's address as a link to a program: #p= and the program's UTF-8 bytes in
// base64url, then &run to run it when the link is opened. Owns reading such a link,
// keeping the address up to date with the editor (lazily: a large program is not encoded
// again at every keystroke), and Copy link. Tests: tests/web/.
'use strict';

function encodeProgram(text) {
    let binary = '';
    for (const byte of new TextEncoder().encode(text)) binary += String.fromCharCode(byte);
    return btoa(binary).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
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
    let binary;
    try {
        binary = atob(encoded.replace(/=+$/, '').replace(/-/g, '+').replace(/_/g, '/'));
    } catch (error) {
        return null;
    }
    const bytes = Uint8Array.from(binary, (c) => c.charCodeAt(0));
    return new TextDecoder().decode(bytes);
}

function readFragment() {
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
let addressTimer = null;
let addressText = null;    // the program the address holds, once written

function keepInAddress() {
    clearTimeout(addressTimer);
    addressTimer = null;
    const text = byId('program').value;
    if (text === addressText) return;
    addressText = text;
    history.replaceState(null, '', `#p=${encodeProgram(text)}`);
}

function keepInAddressSoon() {
    clearTimeout(addressTimer);
    addressTimer = setTimeout(keepInAddress, addressDelay);
}

// Without a pending change the address is left as it is (a link opened keeps its &run).
function keepPendingAddress() {
    if (addressTimer !== null) keepInAddress();
}

window.addEventListener('pagehide', keepPendingAddress);
document.addEventListener('visibilitychange', keepPendingAddress);

// Copy link: to the clipboard, or, where the page may not write there, in a box of its own
// with the address selected for copying by hand (a long address must not widen the page).
byId('copy-link').addEventListener('click', async () => {
    keepInAddress();
    const box = byId('link-box');
    const status = byId('run-status');
    try {
        await navigator.clipboard.writeText(location.href);
        box.hidden = true;
        status.textContent = 'The link to this program has been copied.';
    } catch (error) {
        const field = byId('link-text');
        field.value = location.href;
        box.hidden = false;
        field.focus();
        field.select();
        status.textContent = 'The page may not copy for you here: copy the link from the box.';
    }
});
