// The state panel: what a terminal hides, shown after every line and every step. The data
// stack bottom to top (each value as `.` writes it, the exact double on hover or focus), the
// call stack innermost first (each loop's index, start and limit and where its DO stands;
// each sub call with the sub's name and where it returns to), and the source text as the
// interpreter keeps it: every line stored back to back in one buffer, with where each line
// begins, the body of each sub, and the token about to run (or the one that failed). It
// shows a state object from the engine (engine.state(), see web/engine/web_state.cpp), and knows
// nothing of how the run goes on. The program part and the console have one panel each.
// Tests: tests/web/page_test.py.
import {element} from './dom.js';
import {controlName, controlPattern} from './screen.js';

const sourceDecoder = new TextDecoder();

// Where a byte offset of the stored text stands in the input: the line that holds it, with
// where that line starts, and the 1-based column in bytes, as the error report counts.
export function placeOf(state, offset) {
    let holder = null;
    for (const [number, start] of state.lines) {
        if (start > offset) break;
        holder = {line: number, start: start};
    }
    return holder && {line: holder.line, start: holder.start, column: offset - holder.start + 1};
}

// Where the stored bytes from..to stand in text, the lines of the run as they were typed
// (line n of the run is text's line n, from 1; columns count bytes of UTF-8): [start, end]
// offsets into text, one for each line they cross (a token that a loop glued from two
// lines marks both).
export function textRanges(state, [from, to], text) {
    const lines = text.split('\n');
    const starts = [];
    let index = 0;
    for (const line of lines) {
        starts.push(index);
        index += line.length + 1;
    }
    const encoder = new TextEncoder();
    const decoder = new TextDecoder();
    const ranges = [];
    for (let at = from; at < to;) {
        const place = placeOf(state, at);
        if (!place || place.line > lines.length) break;
        const bytes = encoder.encode(lines[place.line - 1]);
        const head = (n) => decoder.decode(bytes.subarray(0, n)).length;
        const begin = place.column - 1;
        const end = Math.min(to - place.start, bytes.length);
        if (end <= begin) break;
        ranges.push([starts[place.line - 1] + head(begin), starts[place.line - 1] + head(end)]);
        at = place.start + end;
    }
    return ranges;
}

export function placeText(state, offset) {
    const place = placeOf(state, offset);
    return place ? `line ${place.line}, column ${place.column}` : 'outside the stored text';
}

// The double itself, to its last bit: the shortest decimal that reads back as the same
// double (0.1 + 0.2 shows 0.30000000000000004), where `.` rounds to six digits.
function exactText(value) {
    return Object.is(value, -0) ? '-0' : String(value);
}

// A value as `.` writes it; its exact double is its title, a hidden text for screen
// readers, and shown in the panel's line for it while the value has the pointer or focus.
function valueCell(tag, [shown, value]) {
    const cell = element(tag, 'value');
    cell.tabIndex = 0;
    cell.dataset.exact = exactText(value);
    cell.dataset.shown = shown;
    cell.title = `exactly ${cell.dataset.exact}`;
    cell.append(element('span', 'shown', shown), element('span', 'visually-hidden', `, exactly ${cell.dataset.exact}`));
    return cell;
}

// The stored text as it shows: a blank as a faint dot (so a line that ends without one
// shows it), a tab as an arrow, other control characters in caret notation.
function sourceNodes(text) {
    const nodes = document.createDocumentFragment();
    for (const part of text.split(/([ \t]+|[\x00-\x08\x0A-\x1F\x7F-\x9F\u061C\u200E\u200F\u202A-\u202E\u2066-\u2069])/)) {
        if (part === '') continue;
        if (/^[ \t]+$/.test(part)) {
            nodes.append(element('span', 'blank', part.replace(/ /g, '·').replace(/\t/g, '→')));
        } else if (controlPattern.test(part) || part === '\n') {
            nodes.append(element('span', 'control-name', controlName(part)));
        } else {
            nodes.append(part);
        }
    }
    return nodes;
}

// A sub's record whose text above it is no longer the sub's body: a : in the body read the
// ; that would have returned. The engine says so (stale); an engine that does not, gives
// such a record no sub (null).
function isStray(call) {
    return call.stale === true || call.sub === null;
}

export class StatePanel {
    // owner: whose state it is ('Console', 'Program'), which names the panel's regions,
    // as every region's name must be unique on the page.
    constructor(container, title, owner) {
        this.container = container;
        container.append(element('h3', 'state-title', title));
        this.note = container.appendChild(element('p', 'state-note'));
        const parts = container.appendChild(element('div', 'state-parts'));

        const data = parts.appendChild(element('section', 'state-part data-part'));
        data.setAttribute('aria-label', `${owner}: data stack`);
        const dataHeading = data.appendChild(element('h4', null, 'Data stack '));
        this.dataCount = dataHeading.appendChild(element('span', 'count'));
        this.cells = data.appendChild(element('ol', 'cells'));
        this.exactLine = data.appendChild(element('p', 'exact-line'));
        this.exactLine.setAttribute('aria-hidden', 'true');

        const calls = parts.appendChild(element('section', 'state-part calls-part'));
        calls.setAttribute('aria-label', `${owner}: call stack`);
        const callHeading = calls.appendChild(element('h4', null, 'Call stack '));
        this.callCount = callHeading.appendChild(element('span', 'count'));
        this.calls = calls.appendChild(element('ol', 'calls'));

        const source = parts.appendChild(element('section', 'state-part source-part'));
        source.setAttribute('aria-label', `${owner}: source text`);
        source.append(element('h4', null, 'Source text'));
        const gauge = source.appendChild(element('p', 'gauge'));
        this.meter = gauge.appendChild(element('meter'));
        this.meter.min = 0;
        this.gaugeText = gauge.appendChild(element('span'));
        this.meter.setAttribute('aria-hidden', 'true');
        this.buffer = source.appendChild(element('div', 'buffer'));
        this.buffer.tabIndex = 0;
        this.buffer.setAttribute('aria-label', `${owner}: the stored text`);
        this.buffer.setAttribute('role', 'group');
        source.append(element('p', 'legend',
            'Every line is kept in one buffer, back to back: a small number marks where each line ' +
            'begins, with no blank or line end between unless the line ends with one; · is a blank. ' +
            'A sub\'s body is underlined under its name: it runs by reading that text again.'));

        // The exact double of the value under the pointer or with the focus.
        const showExact = (event) => {
            const cell = event.target.closest && event.target.closest('[data-exact]');
            if (cell) this.exactLine.textContent = `${cell.dataset.shown} is exactly ${cell.dataset.exact}`;
        };
        container.addEventListener('mouseover', showExact);
        container.addEventListener('focusin', showExact);
        // A call-stack entry points at its place in the source text.
        const point = (event, on) => {
            const entry = event.target.closest && event.target.closest('[data-call]');
            if (!entry) return;
            for (const part of this.buffer.querySelectorAll(`[data-calls~="${entry.dataset.call}"]`)) {
                part.classList.toggle('pointed', on);
            }
        };
        this.calls.addEventListener('mouseover', (event) => point(event, true));
        this.calls.addEventListener('mouseout', (event) => point(event, false));
        this.calls.addEventListener('focusin', (event) => point(event, true));
        this.calls.addEventListener('focusout', (event) => point(event, false));
        this.show(null, '');
    }

    // state: engine.state(), or null for none yet; note: what the state is (after which
    // line, before which token, as an error found it).
    show(state, note) {
        this.state = state && 'data' in state ? state : null;
        this.note.textContent = note;
        this.exactLine.textContent = '';
        this.showData();
        this.showCalls();
        this.showSource();
    }

    showData() {
        const state = this.state;
        this.cells.textContent = '';
        const values = state ? state.data : [];
        this.dataCount.textContent = state ? `${values.length} of ${state.dataSize}` : '';
        if (values.length === 0) {
            this.cells.append(element('li', 'empty', state ? 'empty' : '—'));
            return;
        }
        values.forEach((value, i) => {
            const cell = this.cells.appendChild(valueCell('li', value));
            if (i === values.length - 1) {
                cell.classList.add('top');
                cell.append(element('span', 'visually-hidden', ' (top)'));
            }
        });
    }

    showCalls() {
        const state = this.state;
        this.calls.textContent = '';
        const calls = state ? state.calls : [];
        this.callCount.textContent = state ? `${calls.length} of ${state.callSize}` : '';
        if (calls.length === 0) {
            this.calls.append(element('li', 'empty', state ? 'empty: no sub running, no loop open' : '—'));
            return;
        }
        calls.forEach((call, k) => {
            const entry = this.calls.appendChild(element('li', 'call'));
            entry.dataset.call = String(k);
            if (call.at === null) {
                entry.append(element('span', 'kind', 'sub'), element('span', 'where', ' called from outside the stored text'));
                return;
            }
            const [from, to] = call.at;
            if (call.loop) {
                entry.classList.add('loop');
                entry.append(element('span', 'kind', 'loop'), ' index ', valueCell('span', call.index),
                    ', start ', valueCell('span', call.start), ', limit ', valueCell('span', call.limit),
                    element('span', 'where', `; its DO at ${placeText(state, from)}`));
            } else if (!isStray(call)) {
                entry.classList.add('sub');
                const place = placeOf(state, from);
                const back = place ? `column ${to - place.start + 1}` : 'there';
                entry.tabIndex = 0;
                entry.append(element('span', 'kind', 'sub'), ' ', element('code', null, call.sub),
                    element('span', 'where', `, called at ${placeText(state, from)}; returns to ${back}, after it`));
            } else {
                entry.classList.add('stray');
                entry.tabIndex = 0;
                entry.append(element('span', 'kind', 'sub'));
                if (call.sub) entry.append(' ', element('code', null, call.sub));
                entry.append(element('span', 'where', ` called at ${placeText(state, from)}, never to return: ` +
                        'a : in its body read the ; that would have ended it'));
            }
        });
    }

    showSource() {
        const state = this.state;
        this.buffer.textContent = '';
        if (!state) {
            this.meter.max = 1023;
            this.meter.value = 0;
            this.gaugeText.textContent = '';
            return;
        }
        const bytes = state.source;
        const used = bytes.length;
        this.meter.max = state.room;
        this.meter.value = used;
        const withText = state.lines.length;
        this.gaugeText.textContent = ` ${used} of ${state.room} characters; ` +
            `${state.linesRead} ${state.linesRead === 1 ? 'line' : 'lines'} read, ${withText} with text`;

        // Every range that marks the text, cut into pieces where any of them starts or ends.
        const ranges = [];
        const newest = new Map();
        state.subs.forEach((sub, i) => newest.set(sub.name, i));
        state.subs.forEach((sub, i) => ranges.push({from: sub.body[0], to: sub.body[1], kind: 'sub',
            name: sub.name, older: newest.get(sub.name) !== i}));
        if (state.text) ranges.push({from: state.text[0], to: state.text[1], kind: 'current'});
        state.calls.forEach((call, k) => {
            if (call.at !== null) ranges.push({from: call.at[0], to: call.at[1], kind: 'place', call: k});
        });
        if (state.token) ranges.push({from: state.token[0], to: state.token[1], kind: state.error ? 'failing' : 'token'});
        const clamp = (offset) => Math.max(0, Math.min(used, offset));
        const cuts = new Set([0, used]);
        for (const [, start] of state.lines) cuts.add(start);
        for (const range of ranges) {
            cuts.add(clamp(range.from));
            cuts.add(clamp(range.to));
        }
        const lineAt = new Map(state.lines.map(([number, start]) => [start, number]));
        const sorted = [...cuts].sort((a, b) => a - b);
        for (let i = 0; i + 1 < sorted.length; i += 1) {
            const from = sorted[i];
            const to = sorted[i + 1];
            if (lineAt.has(from)) {
                const mark = this.buffer.appendChild(element('span', 'line-mark', String(lineAt.get(from))));
                mark.title = `line ${lineAt.get(from)} begins here`;
                mark.prepend(element('span', 'visually-hidden', 'line '));
            }
            for (const range of ranges) {
                if (range.kind === 'sub' && range.from === from) {
                    const label = this.buffer.appendChild(element('span', 'sub-label', range.name));
                    if (range.older) label.classList.add('older');
                    label.title = range.older ? `the body of an older ${range.name}, which a newer one hides`
                        : `the body of the sub ${range.name}`;
                    label.prepend(element('span', 'visually-hidden', 'body of '));
                }
            }
            const piece = this.buffer.appendChild(element('span', 'piece'));
            const calls = [];
            for (const range of ranges) {
                if (range.from > from || range.to < to) continue;
                if (range.kind === 'sub') {
                    piece.classList.add(range.older ? 'sub-body-older' : 'sub-body');
                } else if (range.kind === 'place') {
                    piece.classList.add('place');
                    calls.push(range.call);
                } else {
                    piece.classList.add(range.kind);
                }
            }
            if (calls.length > 0) piece.dataset.calls = calls.join(' ');
            piece.append(sourceNodes(sourceDecoder.decode(bytes.subarray(from, to))));
        }
        if (used === 0) this.buffer.append(element('span', 'empty', 'nothing stored yet'));
        // The marked token in sight, within the buffer's own scrolling only.
        const marked = this.buffer.querySelector('.token, .failing');
        if (marked) {
            this.buffer.scrollTop = Math.max(0, marked.offsetTop - this.buffer.clientHeight / 2);
        }
    }
}
