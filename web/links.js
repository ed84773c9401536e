// The page's address as a link to a program: #p= and the program's UTF-8 bytes in
// base64url, then &run to run it when the link is opened. Tests: tests/web/.
'use strict';

function encodeProgram(text) {
    let binary = '';
    for (const byte of new TextEncoder().encode(text)) binary += String.fromCharCode(byte);
    return btoa(binary).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}

// The program's text, or null when the fragment holds none (or one that is not base64url).
function decodeProgram(encoded) {
    if (!/^[A-Za-z0-9_-]*={0,2}$/.test(encoded)) return null;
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

