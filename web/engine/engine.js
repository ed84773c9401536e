// The engine that createForth (api.js) hands out, built inside the module so that it calls
// the C functions of web_entry.h and reaches the module's memory directly. Input goes in as
// bytes (a string is taken as UTF-8); output comes back as bytes, exactly as the console
// program writes them to a pipe. One module holds one interpreter: a run or a started
// session ends whatever run was open before it. Each result also carries what the
// interpreter recorded as the call ran (forth_result, web_state.cpp): what the words wrote,
// whether the lines fit, the error as facts, the words that ran; none of it is read back
// from the output or the report.
Module['forthEngine'] = function (options) {
    const onOutput = options && options.onOutput;
    const running = -1;  // forth_running
    const noRun = -2;    // forth_no_run
    const newline = 10;
    let pieces = [];
    let keepPieces = !onOutput;  // with onOutput, pieces are kept only for a result's `written`
    // With onOutput a line that writes without end must not fill the memory: past this many
    // bytes the output only goes to onOutput, and `written` is cut there (writtenCut).
    const writtenLimit = 1 << 20;
    let kept = 0;
    let open = false;

    Module['forthOutput'] = function (piece) {
        if (keepPieces && (!onOutput || kept < writtenLimit)) {
            const part = onOutput ? piece.slice(0, writtenLimit - kept) : piece;
            pieces.push(part);
            kept += part.length;
        }
        if (onOutput) onOutput(piece);
    };

    function joined(parts) {
        let length = 0;
        for (const part of parts) length += part.length;
        const bytes = new Uint8Array(length);
        let at = 0;
        for (const part of parts) {
            bytes.set(part, at);
            at += part.length;
        }
        return bytes;
    }

    // Every byte the call wrote; pieces are kept for the next call as for this one.
    function takeOutput() {
        const all = joined(pieces);
        pieces = [];
        kept = 0;
        keepPieces = !onOutput;
        return all;
    }

    // The facts of the C call just made, as forth_result gives them.
    function callFacts() {
        const address = _forth_result();
        return JSON.parse(new TextDecoder().decode(HEAPU8.subarray(address, address + _forth_result_size())));
    }

    // The facts of several C calls that make one call of the API (step's slices), taken
    // together: what the words wrote adds up (only the last call can end the line), the
    // words that ran are listed once, the error and fit are the last call's.
    function mergedFacts(earlier, later) {
        if (!earlier) return later;
        const words = earlier.wordsRun.slice();
        for (const word of later.wordsRun) if (!words.includes(word)) words.push(word);
        return {written: earlier.written + later.written, fit: later.fit, error: later.error, wordsRun: words};
    }

    // A result: the output (none with onOutput, which had it), then what the run is and the
    // facts of the call, `written` among them (the first bytes of the output, cut at
    // writtenLimit with onOutput) for line and step only. Object.assign, not a spread: emscripten's optimizer of this file takes no
    // object spread.
    function resultOf(state, facts, withWritten) {
        const all = takeOutput();
        const result = Object.assign({output: onOutput ? new Uint8Array(0) : all}, state);
        if (withWritten) {
            result.written = all.slice(0, facts.written);
            result.writtenCut = facts.written > all.length;
        }
        return Object.assign(result, {error: facts.error, fit: facts.fit, wordsRun: facts.wordsRun});
    }

    function bytesOf(input, what) {
        if (typeof input === 'string') return new TextEncoder().encode(input);
        if (input instanceof Uint8Array) return input;
        throw new TypeError(what + ' must be a string or a Uint8Array');
    }

    // Calls fn(address, size) with the bytes copied into the module's memory.
    function withBytes(bytes, fn) {
        const address = _malloc(Math.max(bytes.length, 1));
        if (!address) throw new RangeError('not enough memory for ' + bytes.length + ' bytes of input');
        HEAPU8.set(bytes, address);
        try {
            return fn(address, bytes.length);
        } finally {
            _free(address);
        }
    }

    // The error report of the run that has just ended, as text; '' after any other end.
    function takeReport() {
        const size = _forth_report_size();
        if (size === 0) return '';
        const address = _forth_report();
        return new TextDecoder().decode(HEAPU8.slice(address, address + size));
    }

    // The result of a call of the line-at-a-time run that returned code; facts are the
    // call's (callFacts), or null when it was refused.
    function lineResult(code, facts, withWritten) {
        if (code === noRun) {
            takeOutput();
            throw new Error('no run is open: call start() first');
        }
        open = code === running;
        return resultOf({ended: !open, status: open ? null : code, report: open ? '' : takeReport()}, facts, withWritten);
    }

    // A line as the entry reads it: its bytes and then a newline.
    function lineBytes(text) {
        const bytes = bytesOf(text, 'a line');
        if (bytes.includes(newline)) throw new RangeError('a line must not hold a newline: give one line at a time');
        const withNewline = new Uint8Array(bytes.length + 1);
        withNewline.set(bytes);
        withNewline[bytes.length] = newline;
        return withNewline;
    }

    function stepResult(code, facts, withWritten) {
        return Object.assign(lineResult(code, facts, withWritten), {lineInProgress: _forth_line_in_progress() === 1});
    }

    function hexBytes(hex) {
        const bytes = new Uint8Array(hex.length / 2);
        for (let i = 0; i < bytes.length; i += 1) bytes[i] = parseInt(hex.substr(2 * i, 2), 16);
        return bytes;
    }

    const mostTokens = 0xFFFFFFFF;  // forth_run_tokens takes a 32-bit count

    return {
        run(input) {
            const bytes = bytesOf(input, 'the input');
            open = false;
            pieces = [];
            const status = withBytes(bytes, _forth_run);
            return resultOf({status: status, report: takeReport()}, callFacts(), false);
        },
        start() {
            pieces = [];
            const code = _forth_start();
            return lineResult(code, callFacts(), false);
        },
        line(text) {
            const bytes = lineBytes(text);
            keepPieces = true;
            const code = withBytes(bytes, _forth_line);
            return lineResult(code, code === noRun ? null : callFacts(), true);
        },
        end() {
            const code = _forth_end();
            return lineResult(code, code === noRun ? null : callFacts(), false);
        },
        get running() {
            return open;
        },
        beginLine(text) {
            if (_forth_line_in_progress() === 1) throw new Error('a line is in progress: step it to its end first');
            const code = withBytes(lineBytes(text), _forth_begin_line);
            return stepResult(code, code === noRun ? null : callFacts(), false);
        },
        step(count) {
            if (!(count >= 0) || (count !== Infinity && !Number.isInteger(count))) {
                throw new RangeError('the count of tokens must be a whole number, 0 or more, or Infinity');
            }
            keepPieces = true;
            let code;
            let facts = null;
            do {
                const now = Math.min(count, mostTokens);
                code = _forth_run_tokens(now);
                if (code !== noRun) facts = mergedFacts(facts, callFacts());
                count -= now;
            } while (code === running && count > 0 && _forth_line_in_progress() === 1);
            return stepResult(code, facts, true);
        },
        get lineInProgress() {
            return _forth_line_in_progress() === 1;
        },
        state() {
            const address = _forth_state();
            const text = new TextDecoder().decode(HEAPU8.subarray(address, address + _forth_state_size()));
            const state = JSON.parse(text);
            if ('source' in state) state.source = hexBytes(state.source);
            return state;
        },
    };
};
