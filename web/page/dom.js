// Small helpers every part of the page uses to find and make elements. Owns nothing.
// Tests: tests/web/.

export const byId = (id) => document.getElementById(id);

export function element(tag, className, text) {
    const made = document.createElement(tag);
    if (className) made.className = className;
    if (text !== undefined) made.textContent = text;
    return made;
}

export function button(text, onClick) {
    const made = element('button', null, text);
    made.type = 'button';
    made.addEventListener('click', onClick);
    return made;
}

// Ctrl+Enter (Cmd+Enter on a Mac) in a box of lines does what its button does, and nothing else.
export function onCtrlEnter(box, action) {
    box.addEventListener('keydown', (event) => {
        if (event.key === 'Enter' && (event.ctrlKey || event.metaKey)) {
            event.preventDefault();
            event.stopPropagation();
            action();
        }
    });
}
