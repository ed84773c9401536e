// The engine: createForth and what its calls return (the project's README, "The JavaScript
// API", says the same at more length). Written by hand; tests/web/package_test.py checks
// that every name declared here is one the module exports.

/** One stable name for each message an error can have. */
export type ForthErrorKind =
    | 'stackUnderflow' | 'stackOverflow' | 'wordNotFound' | 'arithmeticOverflow'
    | 'divisionByZero' | 'wrongNumberFormat' | 'wrongFloatFormat' | 'falseRadixBase'
    | 'wrongRadixFormat' | 'numberOutOfRange' | 'subNameIsNumber' | 'subWithoutSemicolon'
    | 'loopStillOpen' | 'textWithoutQuote' | 'loopNotOpen' | 'plusLoopNotOpen' | 'iNotOpen'
    | 'sourceBufferFull' | 'noMemoryForStack' | 'wordOfTypeNone' | 'radixValue';

/** The error that ended a run, as facts the interpreter recorded where it happened. */
export interface ForthError {
    kind: ForthErrorKind;
    /** The message, as after "ERROR: ". */
    message: string;
    /** The line of the run (from 1) and the byte column of the failing token; null where the report gives none. */
    line: number | null;
    column: number | null;
    /** The failing token's text, or null (a line that did not fit). */
    token: string | null;
    /** The text of each note: line of the report, in order; the data stack's is the last. */
    notes: string[];
    /** The text of each help: line of the report. */
    hints: string[];
    /** The data stack as the failing word found it, bottom first. */
    stack: number[];
}

/** What every call's result holds besides its output. */
export interface ForthFacts {
    /** null, or the error that ended the run in this call. */
    error: ForthError | null;
    /** false when a line did not fit in the 1023 characters a run keeps. */
    fit: boolean;
    /** The built-in words and subs that ran during the call, each once, in the order they first ran. */
    wordsRun: string[];
}

/** The result of engine.run: one whole run. */
export interface ForthRunResult extends ForthFacts {
    /** Standard output, byte for byte (banner, " ok" and "ERROR: " lines included); empty with onOutput. */
    output: Uint8Array;
    /** The exit status: 0, or 1 after an error. */
    status: number;
    /** The error report written to standard error, or '' when the run did not end with an error. */
    report: string;
}

/** The result of start, line, end and beginLine: one call of a run fed a line at a time. */
export interface ForthLineResult extends ForthFacts {
    output: Uint8Array;
    /** true once the run is over (QUIT, an error, or end()). */
    ended: boolean;
    /** The exit status once the run is over, else null. */
    status: number | null;
    report: string;
}

/** What line and step add: the bytes the words wrote, without " ok" and the "ERROR: " line. */
export interface ForthWritten {
    written: Uint8Array;
    /** true when written was cut at its first MiB (only with onOutput). */
    writtenCut: boolean;
}

export interface ForthBeginResult extends ForthLineResult {
    /** Whether the line begun has not run out yet. */
    lineInProgress: boolean;
}

export interface ForthStepResult extends ForthBeginResult, ForthWritten {}

/** A value on a stack: [what `.` writes, the double itself]. */
export type ForthValue = [string, number];

/** A record of the call stack: an open loop, or a sub's call. */
export type ForthCall =
    | {loop: true; sub: ''; stale: false; index: ForthValue; limit: ForthValue; start: ForthValue; at: [number, number]}
    | {loop: false; sub: string; stale: boolean; at: [number, number] | null};

/** The state as the project's page shows it; every place is a byte offset into source. */
export interface ForthState {
    open: boolean;
    lineInProgress: boolean;
    error: boolean;
    /** The token waiting to run, or the one that failed: [from, to). */
    token: [number, number] | null;
    text: [number, number] | null;
    /** The data stack, bottom to top. */
    data: ForthValue[];
    ran: null | {kind: 'number'} | {kind: 'builtin'; word: string} | {kind: 'sub'; name: string};
    /** The call stack, innermost first. */
    calls: ForthCall[];
    subs: {name: string; body: [number, number]}[];
    /** The stored text: every line kept back to back. */
    source: Uint8Array;
    /** Each stored line with text: [its line number, where it starts]. */
    lines: [number, number][];
    linesRead: number;
    dataSize: number;
    callSize: number;
    room: number;
}

export interface ForthEngine {
    /** One whole run with input as standard input (a string is taken as UTF-8). */
    run(input: string | Uint8Array): ForthRunResult;
    /** Starts a run fed a line at a time, ending any run still open; its output is the banner. */
    start(): ForthLineResult;
    /** Gives that run one line, without its newline, and runs it. Throws when no run is open. */
    line(text: string | Uint8Array): ForthLineResult & ForthWritten;
    /** Ends that run's input, as Ctrl-D does at the console. */
    end(): ForthLineResult;
    /** Whether a run started with start() is still open. */
    readonly running: boolean;
    /** Gives the run one line but runs none of it yet: its first token waits. */
    beginLine(text: string | Uint8Array): ForthBeginResult;
    /** Runs at most count tokens of the line begun (Infinity: to its end). */
    step(count: number): ForthStepResult;
    /** Whether a line begun with beginLine has not run out yet. */
    readonly lineInProgress: boolean;
    /** The state; once a run has ended, as it was when it ended. */
    state(): ForthState;
}

export interface ForthOptions {
    /** Receives the output in pieces as it is written; the results then carry an empty output. */
    onOutput?: (bytes: Uint8Array) => void;
}

/** A Promise of a new engine, with an interpreter of its own. */
export function createForth(options?: ForthOptions): Promise<ForthEngine>;
