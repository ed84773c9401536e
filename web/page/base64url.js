// Bytes as base64url text and back: the form of the page's links (#p= holds a program,
// #exercise= an exercise), written once here. No DOM: node imports it with exercises.js.
// Tests: tests/web/ (links), tests/docs/exercises_test.mjs.

// base64url without padding: + and / become - and _, no = at the end.
export function toBase64Url(bytes) {
    let binary = '';
    for (const byte of bytes) binary += String.fromCharCode(byte);
    return btoa(binary).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}

// The bytes of base64 text in either alphabet, padded or not; throws on what is not
// base64. The callers decide which forms they take.
export function fromBase64(text) {
    const binary = atob(text.replace(/=+$/, '').replace(/-/g, '+').replace(/_/g, '/'));
    return Uint8Array.from(binary, (c) => c.charCodeAt(0));
}
