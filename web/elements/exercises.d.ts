// The project page's exercise checks (exercises.js, shipped as it is): what an exercise is,
// how an answer is checked, and the #exercise= links. Written by hand; tests/web/package_test.py
// checks that every name declared here is one the module exports.

export interface ExerciseCheck {
    /** One line run after the answer in a fresh engine. */
    line: string;
    /** Exactly what that line writes, its " ok" included. */
    expect: string;
    /** The data stack it must leave: values bottom first, as . writes them, between blanks. */
    stack?: string;
}

export interface Exercise {
    title: string;
    task: string;
    checks: ExerciseCheck[];
    /** The data stack the answer's own lines must leave. */
    stack?: string;
    /** Exactly what the answer's own lines must write, the " ok" after each left out. */
    prints?: string;
    /** How many lines the answer must have, blank lines not counted. */
    lines?: number;
    /** Offered after a failed check. */
    hint?: string;
}

/** What runAnswer resolves to: each line that ran and how the run stood after the last. */
export interface AnswerRun {
    /** Each line that ran: what it wrote (output, its " ok" included) and what its words wrote. */
    lines: {output: string; written: string}[];
    ended: boolean;
    error?: import('./engine.js').ForthError | null;
    report?: string;
    /** The engine's state after the lines (its data stack is what stack checks read). */
    state?: {data: [string, number][]} | null;
    /** The run was stopped: it ran too long. */
    stopped?: boolean;
    /** Why the engine failed, if it did. */
    failed?: string | null;
}

export interface CheckFailure {
    /** Which check: "lines", "error", "prints", "stack", "check N" or "check N stack". */
    what: string;
    /** What differed, in words. */
    text: string;
}

export interface CheckResult {
    passed: boolean;
    failures: CheckFailure[];
    /** What the answer's own lines wrote, or null if they ended the run. */
    own: string | null;
    checks: {line: string; expect: string; got: string | null; report?: string}[];
    ended?: {output: string; report: string; stopped: boolean};
}

/** The most characters of link data. */
export const LINK_LIMIT: number;

/** Runs the answer (runAnswer runs text's lines in a fresh engine) and every check, and says what failed. */
export function checkAnswer(runAnswer: (text: string) => Promise<AnswerRun> | AnswerRun,
                            exercise: Exercise, answerText: string): Promise<CheckResult>;

/** A result in words: that every check passed, how many did and which failed, or why none could run. */
export function summary(exercise: Exercise, result: CheckResult): string;

/** The exercise as a link may hold it, or an Error that says what is wrong with it. */
export function validateExercise(exercise: unknown): Error | null;

/** DATA for "#exercise=DATA"; throws an Error if the exercise is not valid or too large. */
export function encodeExerciseLink(exercise: Exercise): string;

/** The exercise from DATA; throws an Error whose message can be shown as it is. */
export function decodeExerciseLink(text: string): Exercise;
