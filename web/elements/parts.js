// What <forth-example> and <forth-console> share: the shadow root with their style sheet,
// the program text taken from the element, the code shown with a token marked, and the
// data stack in a line. Tests: tests/web/elements_test.py.
import {element} from './dom.js';
import elementStyles from './elements.css';

// The element's shadow root, its style sheet in it, and a box that holds the rest.
export function shadowBox(host, label) {
    const root = host.attachShadow({mode: 'open'});
    const style = document.createElement('style');
    style.textContent = elementStyles;
    const box = element('div', 'box');
    box.setAttribute('role', 'group');
    box.setAttribute('aria-label', label);
    root.append(style, box);
    return box;
}

// Calls fn once the element's children are there: a classic script in the head defines the
// elements before the parser has read their text.
export function whenParsed(fn) {
    if (document.readyState === 'loading') {
        document.addEventListener('DOMContentLoaded', fn, {once: true});
    } else {
        fn();
    }
}

// The program an element's text holds, as a teacher writes it inside HTML: the blank lines
// before and after it dropped, and the indentation all its lines share (the blanks at a
// line's end stay: a loop across lines may need them).
export function programText(raw) {
    const lines = raw.replace(/\r\n?/g, '\n').split('\n');
    while (lines.length > 0 && lines[0].trim() === '') lines.shift();
    while (lines.length > 0 && lines[lines.length - 1].trim() === '') lines.pop();
    const indents = lines.filter((line) => line.trim() !== '').map((line) => /^[ \t]*/.exec(line)[0]);
    let shared = indents.length > 0 ? indents[0] : '';
    for (const indent of indents) {
        while (!indent.startsWith(shared)) shared = shared.slice(0, -1);
    }
    return lines.map((line) => line.slice(shared.length)).join('\n');
}

// Shows text in code, the ranges [start, end] of it (offsets into text) in <mark>s of the
// given class.
export function showCode(code, text, ranges = [], className = 'token') {
    code.textContent = '';
    let at = 0;
    for (const [from, to] of [...ranges].sort((a, b) => a[0] - b[0])) {
        if (from < at) continue;
        code.append(text.slice(at, from), element('mark', className, text.slice(from, to)));
        at = to;
    }
    code.append(text.slice(at));
}

// A value as `.` writes it, its exact double in its title and for screen readers.
function valueCode(tag, [shown, value]) {
    const exact = Object.is(value, -0) ? '-0' : String(value);
    const cell = element(tag, 'cell', shown);
    if (exact !== shown) {
        cell.title = `exactly ${exact}`;
        cell.setAttribute('aria-label', `${shown}, exactly ${exact}`);
    }
    return cell;
}

// The data stack in one line, bottom first: {show(values, label), clear()}; values as the
// engine's state gives them ([shown, value] each), label what the stack is (left by the
// run, before the marked token, as the failing word found it).
export function stackLine(container) {
    const line = element('p', 'stack');
    line.hidden = true;
    container.append(line);
    return {
        show(values, label) {
            line.hidden = false;
            line.textContent = '';
            line.append(element('span', 'label', `${label}: `));
            if (values.length === 0) {
                line.append(element('span', 'empty', 'empty'));
                return;
            }
            const list = element('ol');
            list.setAttribute('aria-label', `${values.length} ${values.length === 1 ? 'value' : 'values'}, bottom first`);
            values.forEach((value, i) => list.append(i > 0 ? ' ' : '', valueCode('li', value)));
            line.append(list);
        },
        clear() {
            line.hidden = true;
            line.textContent = '';
        },
    };
}

// The data stack as a column, top first, for the console's side: {show(values)}.
export function stackColumn(container, owner) {
    const side = element('div', 'side');
    side.setAttribute('role', 'group');
    side.setAttribute('aria-label', `${owner}: data stack`);
    side.append(element('h3', null, 'Data stack'));
    const list = side.appendChild(element('ol'));
    container.append(side);
    const show = (values) => {
        list.textContent = '';
        if (values.length === 0) {
            list.append(element('li', 'empty', 'empty'));
            return;
        }
        values.forEach((value, i) => {
            const cell = list.appendChild(valueCode('li', value));
            if (i === values.length - 1) {
                cell.classList.add('top');
                cell.setAttribute('aria-label', `${cell.getAttribute('aria-label') || value[0]} (top)`);
            }
        });
    };
    show([]);
    return {show};
}
