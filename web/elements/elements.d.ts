// The elements: importing 'forth-engine/elements' (or loading forth-elements.js) defines
// <forth-example> and <forth-console>, unless the page has them defined already. Written by
// hand; tests/web/package_test.py checks that every name declared here is one the module
// exports.

/**
 * <forth-example>: its text is a program, shown with Run and Step; after a run, the output
 * (after the banner), the error report and the data stack left. Attributes: expect, what
 * the program must write (each line's output and its " ok", as the lessons show it), which
 * makes it a check; label, its name for screen readers ("Forth example" without it).
 */
export class ForthExample extends HTMLElement {
    /** Runs the program in the example's own engine, ending a run or stepping still open. */
    run(): Promise<void>;
    /** Begins stepping the program, or takes the next step. */
    step(): void;
    /** Ends the run or the stepping, with the engine it ran in. */
    stop(): void;
    /** Resolves once the example's engine has started (starting it now if it has not). */
    whenReady(): Promise<void>;
}

/**
 * <forth-console>: a console with the data stack beside it; lines typed run in a session of
 * its own engine. Attribute: label, its name for screen readers ("Forth console").
 */
export class ForthConsole extends HTMLElement {
    /** Ends the line that runs, and the session with it. */
    stop(): void;
    /** Starts a new session. */
    newSession(): void;
    /** Resolves once the console's first session has started. */
    whenReady(): Promise<void>;
}

declare global {
    interface HTMLElementTagNameMap {
        'forth-example': ForthExample;
        'forth-console': ForthConsole;
    }
}
