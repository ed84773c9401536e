// The engine that createForth (api.js) hands out, built inside the module so that it calls
// the C functions of web_entry.h and reaches the module's memory directly. Input goes in as
// bytes (a string is taken as UTF-8); output comes back as bytes, exactly as the console
// program writes them to a pipe. One module holds one interpreter: a run or a started
// session ends whatever run was open before it.
Module['forthEngine'] = function (options) {
    const onOutput = options && options.onOutput;
    const running = -1;  // forth_running
    const noRun = -2;    // forth_no_run
    const newline = 10;
    let pieces = [];
    let open = false;

    Module['forthOutput'] = function (piece) {
        if (onOutput) {
            onOutput(piece);
        } else {
            pieces.push(piece);
        }
    };

    function takeOutput() {
        let length = 0;
        for (const piece of pieces) length += piece.length;
        const output = new Uint8Array(length);
        let at = 0;
        for (const piece of pieces) {
            output.set(piece, at);
            at += piece.length;
        }
        pieces = [];
        return output;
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

    function lineResult(code) {
        if (code === noRun) throw new Error('no run is open: call start() first');
        open = code === running;
        return {output: takeOutput(), ended: !open, status: open ? null : code, report: open ? '' : takeReport()};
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

    // Object.assign, not a spread: emscripten's optimizer of this file takes no object spread.
    function stepResult(code) {
        return Object.assign(lineResult(code), {lineInProgress: _forth_line_in_progress() === 1});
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
            return {output: takeOutput(), status: status, report: takeReport()};
        },
        start() {
            pieces = [];
            return lineResult(_forth_start());
        },
        line(text) {
            const bytes = bytesOf(text, 'a line');
            if (bytes.includes(newline)) throw new RangeError('a line must not hold a newline: give one line at a time');
            const withNewline = new Uint8Array(bytes.length + 1);
            withNewline.set(bytes);
            withNewline[bytes.length] = newline;
            return lineResult(withBytes(withNewline, _forth_line));
        },
        end() {
            return lineResult(_forth_end());
        },
        get running() {
            return open;
        },
        beginLine(text) {
            if (_forth_line_in_progress() === 1) throw new Error('a line is in progress: step it to its end first');
            return stepResult(withBytes(lineBytes(text), _forth_begin_line));
        },
        step(count) {
            if (!(count >= 0) || (count !== Infinity && !Number.isInteger(count))) {
                throw new RangeError('the count of tokens must be a whole number, 0 or more, or Infinity');
            }
            let code;
            do {
                const now = Math.min(count, mostTokens);
                code = _forth_run_tokens(now);
                count -= now;
            } while (code === running && count > 0 && _forth_line_in_progress() === 1);
            return stepResult(code);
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
