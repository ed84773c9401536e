// The screens that show output as a terminal shows it (the program's output, the console's
// log): decoded as UTF-8, every blank and line end as written, only the latest lines kept
// as a terminal's scrollback keeps them, the newest line in view unless the reader has
// scrolled up, and the error report. Control characters in output are shown, not obeyed
// (see showControls). Tests: tests/web/.

// A screen keeps the latest lines only, as a terminal's scrollback does: a program that
// writes for ever must not fill the page's memory, nor make every update lay out more text.
const screenLines = 2000;
const screenChars = 100000;

// Characters that a page would obey rather than show: C0 controls but the tab and the line
// end, DEL, C1 controls, and the marks and overrides of bidirectional text (U+202E turns the
// text after it around). A terminal obeys some of them (a carriage return goes back to the
// line's start, overwriting it), so output could pass for the page's own text.
export const controlPattern = /[\x00-\x08\x0B-\x1F\x7F-\x9F\u061C\u200E\u200F\u202A-\u202E\u2066-\u2069]/;
const controlPatternAll = new RegExp(controlPattern.source, 'g');

// How a control character shows: C0 and DEL in the terminal's caret notation (^M is a
// carriage return, ^[ an escape), the rest by their code point.
export function controlName(character) {
    const code = character.codePointAt(0);
    if (code < 0x20) return '^' + String.fromCharCode(code + 0x40);
    if (code === 0x7F) return '^?';
    return 'U+' + code.toString(16).toUpperCase().padStart(4, '0');
}

// A fragment of nodes for text with its control characters made visible. Each control character stays in
// the text (so the text, copied, is still exactly the output) but in a span of its own that
// shows its name instead and keeps whatever it does to the text after it inside the span.
function showControls(text) {
    const nodes = document.createDocumentFragment();
    if (!controlPattern.test(text)) {
        nodes.append(text);
        return nodes;
    }
    let at = 0;
    for (const match of text.matchAll(controlPatternAll)) {
        if (match.index > at) nodes.append(text.slice(at, match.index));
        const shown = document.createElement('span');
        shown.className = 'control';
        shown.dataset.name = controlName(match[0]);
        shown.title = `control character ${shown.dataset.name}, shown rather than obeyed`;
        shown.textContent = match[0];
        nodes.append(shown);
        at = match.index + match[0].length;
    }
    if (at < text.length) nodes.append(text.slice(at));
    return nodes;
}

function countLines(text) {
    let count = 0;
    for (let at = text.indexOf('\n'); at !== -1; at = text.indexOf('\n', at + 1)) count += 1;
    return count;
}

// Where text must be cut to drop its first `lines` line ends and at least `chars` characters.
function cutPosition(text, lines, chars) {
    let at = 0;
    for (let i = 0; i < lines && at !== -1; i += 1) {
        at = text.indexOf('\n', at);
        if (at !== -1) at += 1;
    }
    return Math.max(at === -1 ? text.length : at, chars);
}

// How close to the end a screen scrolled to counts as at the end: part of a line, since
// sizes are fractions of a pixel in some browsers.
const endSlack = 8;  // px

// A <pre> that output is appended to as a terminal shows it. Output comes in pieces of
// bytes; they are kept as they come, and the screen is brought up to date a few times a
// second, with everything that came since, decoded as UTF-8 in one go.
// Invariant: while following, the screen is scrolled to its end after every change of its
// text or of its size. Only the reader's own scrolling changes following: a screen that
// shrinks (a report or a status shown under it) stays at its end.
export class Screen {
    constructor(element) {
        this.element = element;
        this.following = true;
        this.ownTop = null;     // where follow() last scrolled to
        this.ownHeight = null;  // and how high the screen was then
        // A scroll event comes some time after each scroll, the screen's own included, when
        // the screen may have shrunk or grown since (a report shown under it, or taken
        // away): one that finds the screen where follow() put it, or of another height (the
        // browser moved it to fit; the resize follows again), is not the reader's.
        element.addEventListener('scroll', () => {
            if (element.scrollTop === this.ownTop || element.clientHeight !== this.ownHeight) return;
            this.following = element.scrollTop + element.clientHeight >= element.scrollHeight - endSlack;
        });
        if (typeof ResizeObserver !== 'undefined') {
            new ResizeObserver(() => {
                this.ownHeight = element.clientHeight;  // the height any scroll from now on is measured at
                this.follow();
            }).observe(element);
        }
        this.clear();
    }

    // The newest line in view, unless the reader has scrolled up to read.
    follow() {
        if (!this.following) return;
        this.element.scrollTop = this.element.scrollHeight;
        this.ownTop = this.element.scrollTop;
        this.ownHeight = this.element.clientHeight;
    }

    clear() {
        this.element.textContent = '';
        this.following = true;
        this.length = 0;        // characters shown
        this.lines = 0;         // line ends shown
        this.pieces = [];
        this.decoder = new TextDecoder();
        this.trimmed = false;
    }

    // A piece of output (bytes), shown at the next update.
    add(piece) {
        this.pieces.push(piece);
        if (!this.timer) this.timer = setTimeout(() => this.flush(), 50);
    }

    // Shows what has come. After the last piece of a run (last), a character cut off at
    // its end shows as U+FFFD.
    flush(last = false) {
        clearTimeout(this.timer);
        this.timer = null;
        let size = 0;
        for (const piece of this.pieces) size += piece.length;
        let bytes = new Uint8Array(size);
        size = 0;
        for (const piece of this.pieces) {
            bytes.set(piece, size);
            size += piece.length;
        }
        this.pieces = [];
        if (bytes.length > 4 * screenChars) {
            // Most of it could not stay on the screen: decode only its end, from the start
            // of a character.
            let from = bytes.length - 4 * screenChars;
            while (from < bytes.length && (bytes[from] & 0xC0) === 0x80) from += 1;
            bytes = bytes.subarray(from);
            this.decoder = new TextDecoder();
        }
        const text = this.decoder.decode(bytes, {stream: !last});
        if (!text) return;
        this.show(text, null);
    }

    // Text of the page's own (a typed line, a note) in a span of the given class; returns
    // the span (which the screen drops when it is among the oldest lines).
    addMarked(text, className) {
        this.flush();
        return this.show(text, className);
    }

    // A rule across the screen that sets what follows apart (a new session): no text, so
    // the screen's text stays the output as written; named for screen readers.
    addRule(label) {
        this.flush();
        const rule = document.createElement('span');
        rule.className = 'rule';
        rule.setAttribute('role', 'separator');
        rule.setAttribute('aria-label', label);
        this.element.append(rule);
        this.follow();
    }

    show(text, className) {
        const element = this.element;
        let lines = countLines(text);
        if (lines > screenLines || text.length > screenChars) {
            text = text.slice(cutPosition(text, lines - screenLines, text.length - screenChars));
            lines = countLines(text);
            this.noteTrimmed();
        }
        // A node of its own for each update: dropping old output then removes whole nodes,
        // where changing one long text node would cost as much as showing all of it again.
        let node = null;
        if (className) {
            node = document.createElement('span');
            node.className = className;
            node.textContent = text;
            element.append(node);
        } else {
            element.append(showControls(text));
        }
        this.length += text.length;
        this.lines += lines;
        this.trim();
        this.follow();
        return node;
    }

    // What the screen shows, to be shown again by replay (after a reload): its latest
    // characters, at most about chars of them, as [className, text] pieces ('' for output,
    // 'rule' with the rule's name for a rule).
    transcript(chars) {
        this.flush();
        const pieces = [];
        let size = 0;
        for (let node = this.element.lastChild; node && size < chars; node = node.previousSibling) {
            const kind = node.nodeType !== Node.ELEMENT_NODE || node.classList.contains('control') ? ''
                : node.classList.contains('trimmed') ? null
                : node.classList.contains('rule') ? 'rule' : node.className;
            if (kind === null) continue;
            const text = kind === 'rule' ? node.getAttribute('aria-label') : node.textContent;
            size += text.length;
            if (kind === '' && pieces.length > 0 && pieces[0][0] === '') {
                pieces[0][1] = text + pieces[0][1];
            } else {
                pieces.unshift([kind, text]);
            }
        }
        if (size > chars && pieces.length > 0 && pieces[0][0] !== 'rule') {
            // From the start of a line.
            const first = pieces[0][1];
            const cut = first.indexOf('\n', size - chars);
            pieces[0][1] = cut === -1 ? '' : first.slice(cut + 1);
        }
        return pieces;
    }

    // Shows again what transcript gave.
    replay(pieces) {
        for (const [kind, text] of pieces) {
            if (kind === 'rule') this.addRule(text);
            else this.show(text, kind || null);
        }
    }

    // Drops the oldest text while more than screenLines lines or screenChars characters
    // are shown, and says so once at the top.
    trim() {
        while (this.lines > screenLines || this.length > screenChars) {
            let first = this.element.firstChild;
            if (first.classList && first.classList.contains('trimmed')) first = first.nextSibling;
            const text = first.textContent;
            const at = cutPosition(text, this.lines - screenLines, this.length - screenChars);
            const dropped = at >= text.length ? text : text.slice(0, at);
            if (at >= text.length) {
                first.remove();
            } else {
                (first.nodeType === Node.TEXT_NODE ? first : first.firstChild).deleteData(0, at);
            }
            this.length -= dropped.length;
            this.lines -= countLines(dropped);
            this.noteTrimmed();
        }
    }

    noteTrimmed() {
        if (!this.trimmed) {
            this.trimmed = true;
            const note = document.createElement('span');
            note.className = 'note trimmed';
            note.textContent = '[earlier output is not shown]\n';
            this.element.prepend(note);
        }
    }
}

// The error report (what the interpreter writes to standard error after an ERROR) in its
// own block under the output, its text as written (page.css wraps it). What the page needs
// of it besides its text comes from the error's facts, never from reading the text.
export function showReport(element, report) {
    element.textContent = report;
    element.hidden = !report;
}
