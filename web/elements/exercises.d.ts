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

/** A range to draw a value from: a whole number, or tenths that are not whole. */
export interface InputRange {
    name: string;
    kind: 'whole' | 'fractional';
    low: number;
    high: number;
}

/** Values drawn from ranges, written into lines as Forth text ({name} in them). */
export interface InputsBlock {
    names: InputRange[];
    /** Run before the answer. */
    before: string | null;
    /** Run after the answer. */
    check: string | null;
}

/** Words that must (uses) or must not (avoids) run, and why. */
export interface WordRule {
    words: string[];
    reason: string | null;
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
    /** The answer only defines subs: a line that defines nothing and calls one of them is a trial, left out of the checks. */
    trials?: boolean;
    /** A lesson's: values drawn at each check, run with the model answer and the learner's. */
    inputs?: InputsBlock[];
    /** A lesson's: the model answer, which inputs need (never in a link). */
    answer?: string;
    uses?: WordRule | null;
    avoids?: WordRule | null;
    /** A word that must stand alone on a line of the answer, and run there. */
    alone?: WordRule | null;
}

/** What runAnswer resolves to: each line that ran and how the run stood after the last. */
export interface AnswerRun {
    /** Each line that ran: what it wrote (output, its " ok" included), what its words wrote,
     *  the words that ran (as the engine's results list them) and the error that ended the
     *  run there. A line cut off by a stop may leave out all but its output. */
    lines: {output: string; written: string; wordsRun: string[]; error?: import('./engine.js').ForthError | null}[];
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
    /** Which check: "lines", "error", "prints", "stack", "check N", "check N stack",
     *  "inputs N", "uses", "avoids" or "alone"; "prediction" for a prediction. */
    what: string;
    /** What differed, in words. */
    text: string;
    /** For "inputs N": the first set of values drawn where the answers differ, the lines
     *  they were written into, and what each answer did there. */
    drawn?: {values: string; before: string | null; check: string | null; yours: DrawnOutcome; model: DrawnOutcome};
}

/** What an answer did on drawn values: what the line compared wrote, the stack it left
 *  (null when the run ended), the message of the error that ended it, a stop or a QUIT. */
export interface DrawnOutcome {
    written: string;
    stack: string[] | null;
    error: string | null;
    stopped: boolean;
    quit: boolean;
}

export interface CheckResult {
    passed: boolean;
    failures: CheckFailure[];
    /** What the answer's own lines wrote, or null if they ended the run. */
    own: string | null;
    checks: {line: string; expect: string; got: string | null; report?: string}[];
    ended?: {output: string; report: string; stopped: boolean};
    /** The lines (numbered from 1) taken as trials. */
    trials: number[];
}

/** A lesson's prediction: the lines shown, and what they do (one of prints, stack, error). */
export interface Prediction {
    line: string;
    prints?: string | null;
    stack?: string | null;
    error?: string | null;
}

export interface PredictionResult {
    passed: boolean;
    failures: CheckFailure[];
    /** What the lines did, in the form the prediction is about. */
    actual: string | string[];
    run: AnswerRun;
}

/** Sets of values drawn for inputs at each check. */
export const DRAWS: number;

/** The most characters of link data. */
export const LINK_LIMIT: number;

/** Runs the answer (runAnswer runs text's lines in a fresh engine) and every check, and says
 *  what failed. options.seed fixes the values drawn for inputs (new ones without it). */
export function checkAnswer(runAnswer: (text: string) => Promise<AnswerRun> | AnswerRun,
                            exercise: Exercise, answerText: string, options?: {seed?: number}): Promise<CheckResult>;

/** Runs a prediction's lines and compares what they did with what the learner typed. */
export function checkPrediction(runAnswer: (text: string) => Promise<AnswerRun> | AnswerRun,
                                prediction: Prediction, typedText: string): Promise<PredictionResult>;

/** An inputs block from its text, as a lesson writes it; throws an Error that says what is wrong. */
export function parseInputs(text: string): InputsBlock;

/** count sets of values for an inputs block: the values as numbers and as Forth text, and its lines with them written in. */
export function drawInputs(block: InputsBlock, random: () => number, count?: number):
    {shown: string; values: string; before: string | null; check: string | null}[];

/** A generator of numbers in [0, 1) for that seed, and a fresh seed. */
export function randomFor(seed: number): () => number;
export function randomSeed(): number;

/** A result in words: that every check passed, how many did and which failed, or why none could run. */
export function summary(exercise: Exercise, result: CheckResult): string;

/** The exercise as a link may hold it, or an Error that says what is wrong with it. */
export function validateExercise(exercise: unknown): Error | null;

/** DATA for "#exercise=DATA"; throws an Error if the exercise is not valid or too large. */
export function encodeExerciseLink(exercise: Exercise): string;

/** The exercise from DATA; throws an Error whose message can be shown as it is. */
export function decodeExerciseLink(text: string): Exercise;
