#!/usr/bin/env python3
"""The page as a place to learn, in headless Chromium: the state panel (data stack, call
stack, source text), stepping a token at a time in the program and in the console, errors
shown where they happened, the transcript view, Restore session, the fixes to the console,
the editor and the links, and screenshots at 1200 px and 360 px in light and dark, each
checked for sideways overflow.

    page_test.py CHROMIUM PAGE_DIR SOURCE_DIR SHOT_DIR

PAGE_DIR is build/wasm/web; SOURCE_DIR the project (for the transcripts and examples);
SHOT_DIR where the screenshots go (build/wasm/page-screenshots), outside PAGE_DIR, which
holds the page alone. Shares its helpers with browser_test.py.
"""
import base64
import json
import pathlib
import sys
import tempfile
import time

sys.path.insert(0, str(pathlib.Path(__file__).parent))
import browser_test as base  # noqa: E402
from browser_test import BANNER, ENDLESS, b64url, expect  # noqa: E402

TESTS = []


def test(fn):
    TESTS.append(fn)
    return fn


def js(value):
    return json.dumps(value)


class Page:
    """The page under test, with the few things every test asks of it."""

    def __init__(self, ctx):
        self.ctx = ctx
        self.browser = ctx.browser

    def open(self, fragment="", width=1200, height=900, dark=False, keep=False):
        """The page, as on a first visit unless keep: with what it kept in the browser
        before (console session, program, place) if keep, else with nothing kept."""
        # The page left behind wrote nothing to the console: no uncaught exception.
        if self.browser.session:
            self.browser.evaluate("1")
            expect(not self.browser.console, f"console messages: {self.browser.console}")
        if not keep:
            base.forget_kept(self.ctx)
        self.browser.open(self.ctx.page_url(fragment), width=width, height=height, dark=dark)
        self.wait_ready()

    def wait_ready(self):
        """Until the console has started: its session open or restored, nothing on its way."""
        self.wait("document.getElementById('console-log').textContent.startsWith('FORTH') && "
                  "document.getElementById('console-stop').disabled")

    def open_beside(self, fragment="", width=1200, height=900, dark=False):
        """The page in a second tab of the same browser, beside the one open (which goes on
        running): returns that one, for switch_to."""
        left = self.browser.open(self.ctx.page_url(fragment), width=width, height=height, dark=dark, beside=True)
        self.wait_ready()
        return left

    def switch_to(self, tab):
        self.browser.switch_to(tab)

    def reload(self):
        """The page loaded again in the same tab, as its reload button does."""
        self.eval("1")
        expect(not self.browser.console, f"console messages: {self.browser.console}")
        self.browser.reload()
        self.wait_ready()

    def show(self, view):
        """Opens a view of the page (learn, console, program, reference) with the top bar's button."""
        self.eval(f"document.querySelector('button[data-view={js(view)}]').click()")

    def eval(self, expression, timeout=30):
        return self.browser.evaluate(expression, timeout=timeout)

    def wait(self, expression, timeout=10):
        return self.browser.wait_for(expression, timeout)

    def text(self, element_id):
        return self.eval(f"document.getElementById({js(element_id)}).textContent")

    def click(self, element_id):
        self.eval(f"document.getElementById({js(element_id)}).click()")

    def set_program(self, text):
        self.eval(f"""(() => {{
            const editor = document.getElementById('program');
            editor.value = {js(text)};
            editor.dispatchEvent(new Event('input'));
        }})()""")

    def wait_run_end(self, timeout=10):
        self.wait("/exit status/.test(document.getElementById('run-status').textContent)", timeout)

    def wait_program_idle(self, timeout=10):
        self.wait("!document.getElementById('step').disabled", timeout)

    def panel(self, panel_id):
        """What a state panel shows: values, counts, call entries, the marked token, gauge."""
        return self.eval(f"""(() => {{
            const panel = document.getElementById({js(panel_id)});
            const data = panel.querySelector('.data-part');
            const calls = panel.querySelector('.calls-part');
            const source = panel.querySelector('.source-part');
            const marked = source.querySelector('.token, .failing');
            return {{
                values: [...data.querySelectorAll('.cells .value')].map((v) => v.dataset.shown),
                exact: [...data.querySelectorAll('.cells .value')].map((v) => v.dataset.exact),
                depth: data.querySelector('.count').textContent,
                calls: [...calls.querySelectorAll('.call')].map((c) => c.textContent),
                callDepth: calls.querySelector('.count').textContent,
                marked: marked ? [...source.querySelectorAll('.token, .failing')].map((m) => m.textContent).join('') : null,
                markedClass: marked ? marked.classList.contains('failing') ? 'failing' : 'token' : null,
                markedInSub: marked ? marked.classList.contains('sub-body') : null,
                gauge: source.querySelector('.gauge').textContent.trim(),
                lineMarks: [...source.querySelectorAll('.line-mark')].map((m) => m.textContent),
                subLabels: [...source.querySelectorAll('.sub-label')].map((m) => m.textContent),
                buffer: source.querySelector('.buffer').textContent,
                note: panel.querySelector('.state-note').textContent,
            }};
        }})()""")

    def editor_marks(self):
        return self.eval("[...document.querySelectorAll('#editor-marks mark')].map((m) => [m.className, m.textContent])")

    def overflow(self):
        return self.eval("document.documentElement.scrollWidth - window.innerWidth")

    def shot(self, name):
        directory = self.ctx.shot_dir
        directory.mkdir(parents=True, exist_ok=True)
        self.browser.screenshot(str(directory / f"{name}.png"))


def console_log(page):
    return page.text("console-log")


def open_console(page, **size):
    page.open(**size)
    page.show("console")
    page.eval("document.getElementById('console-line').focus()")


def type_line(page, text):
    page.browser.type_text(text)
    page.browser.press("Enter", key_code=13, text="\r")


def console_idle(page):
    page.wait("!document.getElementById('console-step').disabled || "
              "/has ended|Stopped/.test(document.getElementById('console-status').textContent)")


def type_lines(page, lines):
    """Each line typed into the console, once the one before has run."""
    for line in lines:
        type_line(page, line)
        console_idle(page)


def press_f10(page):
    page.browser.press("F10", key_code=121)


# ---- The state panel


@test
def the_panel_shows_the_stacks_and_the_source_text_after_typed_lines(ctx):
    page = Page(ctx)
    open_console(page)
    lines = [": SQ DUP * ;", "", "1 3 / 49 49 / 2", "5 0 DO "]
    type_lines(page, lines)
    page.wait("document.querySelectorAll('#console-state .cells .value').length === 3")
    shown = page.panel("console-state")
    expect(shown["values"] == ["0.333333", "1", "2"], f"values {shown['values']}")
    # The exact double, where `.` rounds to six digits: 49 49 / is just below 1.
    expect(shown["exact"] == ["0.3333333333333333", "0.9999999999999999", "2"], f"exact {shown['exact']}")
    expect(shown["depth"] == "3 of 100", shown["depth"])
    expect(shown["callDepth"] == "1 of 100", shown["callDepth"])
    expect(len(shown["calls"]) == 1 and "loop" in shown["calls"][0] and "index 0" in shown["calls"][0]
           and "start 0" in shown["calls"][0] and "limit 5" in shown["calls"][0]
           and "line 4, column 5" in shown["calls"][0], f"calls {shown['calls']}")
    stored = ": SQ DUP * ;1 3 / 49 49 / 25 0 DO "
    expect(f"{len(stored)} of 1023 characters" in shown["gauge"] and "4 lines read, 3 with text" in shown["gauge"],
           shown["gauge"])
    # The lines back to back, each marked where it begins (line 2 was empty: nothing stored),
    # the blanks visible, so that "2" running into "5" shows; SQ's body labelled.
    expect(shown["lineMarks"] == ["line 1", "line 3", "line 4"], f"line marks {shown['lineMarks']}")
    expect(shown["subLabels"] == ["body of SQ"], f"sub labels {shown['subLabels']}")
    expect(shown["buffer"] == "line 1:·SQ·body of SQDUP·*·;line 31·3·/·49·49·/·2line 45·0·DO·", repr(shown["buffer"]))
    # The exact value shows on focus too, not only as a title on hover.
    page.eval("document.querySelectorAll('#console-state .cells .value')[1].focus()")
    exact_line = page.eval("document.querySelector('#console-state .exact-line').textContent")
    expect(exact_line == "1 is exactly 0.9999999999999999", exact_line)
    # Regions labelled for screen readers, in both panels, each name once on the page.
    for panel, owner in (("program-state", "Program"), ("console-state", "Console")):
        for label in ("data stack", "call stack", "source text"):
            name = f"{owner}: {label}"
            expect(page.eval(f"document.querySelectorAll('section[aria-label=\"{name}\"]').length") == 1
                   and page.eval(f"!!document.querySelector('#{panel} section[aria-label=\"{name}\"]')"),
                   f"{panel}: no region {name}, or more than one")


# ---- forth.js: a line a token at a time, and the state


@test
def stepping_every_transcript_a_token_at_a_time_gives_the_bytes_of_a_run(ctx):
    # Every transcript and example through engine.beginLine and engine.step(1), one token per
    # call: the same output and exit status as the console program gives.
    ctx.open_engine_page()
    wrong = []
    tokens = 0
    for name, program, expected in ctx.cases():
        lines = program.split(b"\n")
        if lines[-1] == b"":
            lines.pop()
        result = ctx.browser.evaluate(f"""(() => {{
            const lines = {js([base.b64(line) for line in lines])};
            let result = engine.start();
            const output = [...result.output];
            let steps = 0;
            for (const line of lines) {{
                if (result.ended) break;
                result = engine.beginLine(fromBase64(line));
                output.push(...result.output);
                while (!result.ended && result.lineInProgress) {{
                    // A run of many tokens (a long loop) goes on in one call after a while.
                    result = engine.step(steps < 200000 ? 1 : Infinity);
                    steps += 1;
                    output.push(...result.output);
                }}
            }}
            if (!result.ended) {{
                result = engine.end();
                output.push(...result.output);
            }}
            return {{output: toBase64(output), status: result.status, steps: steps}};
        }})()""", timeout=120)
        tokens += result["steps"]
        output = base64.b64decode(result["output"])
        if output != BANNER + expected or result["status"] != base.implied_status(expected):
            wrong.append(f"{name}: status {result['status']}, output\n    {base.visible(output)}")
    expect(not wrong, "\n".join(wrong))
    return f"{tokens} steps"


@test
def the_engine_gives_its_state_and_a_picture_of_it_when_the_run_ends(ctx):
    ctx.open_engine_page()
    state = ctx.browser.evaluate("""(() => {
        engine.start();
        engine.line(': SQ DUP * ;');
        engine.beginLine('3 0 DO I SQ . LOOP');
        engine.step(6);
        const stepping = engine.state();
        stepping.source = new TextDecoder().decode(stepping.source);
        let second = null;
        try { engine.beginLine('1'); } catch (e) { second = e.message; }
        engine.step(Infinity);
        engine.line('7 8 QUIT');
        const ended = engine.state();
        return {stepping, second, ended: {open: ended.open, data: ended.data, error: ended.error},
                running: engine.running, refused: (() => { try { engine.step(1); } catch (e) { return e.message; } })()};
    })()""")
    stepping = state["stepping"]
    expect(stepping["source"] == ": SQ DUP * ;3 0 DO I SQ . LOOP", stepping["source"])
    expect(stepping["token"] == [9, 10] and stepping["text"] == [5, 12], f"token {stepping['token']}, text {stepping['text']}")
    expect(stepping["calls"][0] == {"loop": False, "sub": "SQ", "stale": False, "at": [21, 23]}, f"calls {stepping['calls']}")
    expect(stepping["data"] == [["0", 0], ["0", 0]] and stepping["lineInProgress"], f"data {stepping['data']}")
    expect(state["second"] == "a line is in progress: step it to its end first", f"second line: {state['second']}")
    expect(state["ended"] == {"open": False, "data": [["7", 7], ["8", 8]], "error": False}, f"ended {state['ended']}")
    expect(not state["running"] and state["refused"] == "no run is open: call start() first", f"{state}")


# ---- Stepping in the page


def program_step(page):
    page.click("step")
    page.wait_program_idle()
    shown = page.panel("program-state")
    shown["marks"] = page.editor_marks()
    shown["status"] = page.text("run-status")
    return shown


@test
def stepping_a_program_moves_into_the_sub_and_back_with_the_loop(ctx):
    page = Page(ctx)
    program = ": SQ DUP * ;\n2 0 DO I SQ . LOOP\n1 2 + .\n"
    page.open()
    page.set_program(program)
    page.click("run")
    page.wait_run_end()
    whole_run = page.text("output")
    expected_run = BANNER.decode() + " ok\n0 1  ok\n3  ok\n"
    expect(whole_run == expected_run, repr(whole_run))

    # The first Step runs the definition's line up to its first token... which is ':'.
    seen = [program_step(page)]
    while page.eval("!document.getElementById('continue').disabled"):
        seen.append(program_step(page))
    tokens = [s["marked"] for s in seen if s["marked"] is not None]
    expected_tokens = [":", "2", "0", "DO", "I", "SQ", "DUP", "*", ";", ".", "LOOP",
                       "I", "SQ", "DUP", "*", ";", ".", "LOOP", "1", "2", "+", "."]
    expect(tokens == expected_tokens, f"tokens marked: {tokens}")
    # Inside SQ the mark is in its body, on line 1, in the source text and in the editor.
    in_sub = seen[6]
    expect(in_sub["markedInSub"] and in_sub["marks"] == [["token", "DUP"]], f"in SQ: {in_sub}")
    expect(in_sub["calls"][0].startswith("sub SQ, called at line 2, column 10"), f"calls {in_sub['calls']}")
    expect(in_sub["values"] == ["0"], f"stack in SQ: {in_sub['values']}")
    # After LOOP the mark jumps back to I, and the loop's index has gone up.
    expect(seen[11]["marked"] == "I" and "index 1" in seen[11]["calls"][0], f"after LOOP: {seen[11]}")
    expect(seen[7]["values"] == ["0", "0"], f"before *: {seen[7]['values']}")
    # The status says what a step did besides moving on.
    expect("SQ was called" in seen[6]["status"], seen[6]["status"])
    expect("SQ returned" in seen[9]["status"], seen[9]["status"])
    expect("LOOP went back to the start of its loop, index 1 now" in seen[11]["status"], seen[11]["status"])
    # Each step's output is what the run had written by then; at the end, all of it.
    page.wait_run_end()
    expect(page.text("output") == whole_run, repr(page.text("output")))
    expect(page.eval("document.getElementById('program').readOnly") is False, "the editor stayed read-only")
    expect(page.editor_marks() == [], f"marks left: {page.editor_marks()}")
    return f"{len(seen)} steps"


@test
def run_to_end_of_line_and_continue_finish_a_stepped_run(ctx):
    page = Page(ctx)
    page.open()
    page.show("program")  # F10 steps the part in view
    page.set_program("1 2 + .\n3 0 DO I . LOOP\n4 .\n")
    for _ in range(3):
        program_step(page)  # 1, 2 and + have run: '.' waits
    page.click("step-line")
    page.wait_program_idle()
    after_line = page.panel("program-state")
    expect(after_line["marked"] == "3" and page.text("output").endswith("3  ok\n"), f"{after_line}")
    page.browser.press("F10", key_code=121)  # the step key: 3 runs
    page.wait_program_idle()
    expect(page.panel("program-state")["marked"] == "0", "F10 did not step")
    page.click("continue")
    page.wait_run_end()
    expect(page.text("output") == BANNER.decode() + "3  ok\n0 1 2  ok\n4  ok\n", repr(page.text("output")))


@test
def stepping_a_console_line(ctx):
    page = Page(ctx)
    open_console(page)
    type_lines(page, [": SQ DUP * ;"])
    page.browser.type_text("3 SQ . 4")
    press_f10(page)  # begins the line: 3 waits
    console_idle(page)
    expect(page.panel("console-state")["marked"] == "3", "the line's first token is not marked")
    expect(console_log(page).endswith("3 SQ . 4\n"), repr(console_log(page)))
    marks = []
    for _ in range(3):
        press_f10(page)
        console_idle(page)
        marks.append(page.panel("console-state")["marked"])
    expect(marks == ["SQ", "DUP", "*"], f"marks {marks}")
    page.click("console-step-line")
    console_idle(page)
    expect(console_log(page).endswith("3 SQ . 4\n9  ok\n"), repr(console_log(page)))
    shown = page.panel("console-state")
    expect(shown["values"] == ["4"] and shown["marked"] is None, f"{shown}")
    # The next line typed runs as usual.
    type_lines(page, ["."])
    expect(console_log(page).endswith("9  ok\n.\n4  ok\n"), repr(console_log(page)))


# ---- Errors where they happened


@test
def an_error_in_a_sub_inside_a_loop_is_marked_where_it_happened(ctx):
    page = Page(ctx)
    page.open()
    page.set_program(": BAD + + ;\n1 0 DO I BAD LOOP\n")
    page.click("run")
    page.wait_run_end()
    expect(page.text("output") == BANNER.decode() + " ok\nERROR: Stack underflow\n", repr(page.text("output")))
    report = page.text("run-report")
    expect(report.startswith("<stdin>:1:7: error: Stack underflow\n"), repr(report))
    expect(not page.eval("document.getElementById('run-report').hidden"), "the report is hidden")
    # In a block of its own, in a colour of its own.
    colours = page.eval("""[getComputedStyle(document.getElementById('run-report')).color,
                            getComputedStyle(document.getElementById('output')).color]""")
    expect(colours[0] != colours[1], f"report and output alike: {colours}")
    shown = page.panel("program-state")
    expect(shown["marked"] == "+" and shown["markedClass"] == "failing" and shown["markedInSub"], f"{shown}")
    # The stack as the failing + found it: the 0 from I, which it had popped.
    expect(shown["values"] == ["0"], f"values {shown['values']}")
    expect(shown["calls"][0].startswith("sub BAD, called at line 2, column 10") and "loop" in shown["calls"][1],
           f"calls {shown['calls']}")
    expect(page.editor_marks() == [["failing", "+"]], f"editor marks {page.editor_marks()}")
    start = page.eval("document.querySelector('#editor-marks mark').previousSibling.textContent.length")
    expect(start == 6, f"the mark starts at {start}, not at the first +")
    # Typing in the editor takes the mark away: it stood for the text that ran.
    page.eval("document.getElementById('program').value += ' '; "
              "document.getElementById('program').dispatchEvent(new Event('input'))")
    expect(page.editor_marks() == [], "the mark stayed")


@test
def a_token_glued_from_two_lines_is_marked_in_both(ctx):
    page = Page(ctx)
    page.open()
    page.set_program("2 0 DO I\nLOOP\n")
    page.click("run")
    page.wait_run_end()
    expect(page.text("output").endswith("ERROR: Word <ILOOP> not found in dictionary\n"), page.text("output"))
    expect(page.editor_marks() == [["failing", "I"], ["failing", "LOOP"]], f"marks {page.editor_marks()}")
    # In the source text too, across the mark where line 2 begins.
    expect(page.panel("program-state")["marked"] == "ILOOP", page.panel("program-state")["marked"])


# ---- The transcript view


@test
def the_transcript_view_shows_each_line_before_its_output_and_is_remembered(ctx):
    page = Page(ctx)
    page.open()
    program = "2 3 + .\n\n: SQ DUP * ;\n4 SQ .\n"
    page.set_program(program)
    page.click("view-transcript")
    page.click("run")
    page.wait_run_end()
    banner = BANNER.decode()
    transcript = page.text("output-transcript")
    expect(transcript == banner + "2 3 + .\n5  ok\n\n ok\n: SQ DUP * ;\n ok\n4 SQ .\n16  ok\n", repr(transcript))
    expect(page.eval("document.getElementById('output').hidden && !document.getElementById('output-transcript').hidden"),
           "the transcript is not the one shown")
    # The exact bytes are there all the same, one click away.
    expect(page.text("output") == banner + "5  ok\n ok\n ok\n16  ok\n", repr(page.text("output")))
    echoes = page.eval("[...document.querySelectorAll('#output-transcript .echo')].map((e) => e.textContent)")
    expect(echoes == ["2 3 + .\n", "\n", ": SQ DUP * ;\n", "4 SQ .\n"], f"echoes {echoes}")
    page.open(keep=True)
    expect(page.eval("document.getElementById('view-transcript').checked"), "the choice was forgotten")
    page.click("view-exact")
    page.open(keep=True)
    expect(page.eval("document.getElementById('view-exact').checked"), "the exact view was forgotten")


# ---- Restore session


def console_status(page):
    return page.text("console-status")


@test
def restore_after_an_error_brings_the_session_back_and_the_line_to_fix(ctx):
    page = Page(ctx)
    open_console(page)
    type_lines(page, [": SQ DUP * ;", "1 2", "5 0 DO "])
    log_before = console_log(page)
    type_line(page, "I SQ . 1 0 / LOOP")
    page.wait("/exit status 1/.test(document.getElementById('console-status').textContent)")
    expect(not page.eval("document.getElementById('console-restore').disabled"), "Restore is not offered")
    page.click("console-restore")
    page.wait("/Session restored/.test(document.getElementById('console-status').textContent)")
    expect(page.eval("document.getElementById('console-line').value") == "I SQ . 1 0 / LOOP", "the line is not back")
    log = console_log(page)
    expect(log.startswith(log_before) and log.endswith("Division by zero\n[Session restored: the 3 lines before ran "
                                                      "again; their output is not shown again.]\n"), repr(log))
    shown = page.panel("console-state")
    expect(shown["values"] == ["1", "2"] and "index 0" in shown["calls"][0], f"{shown}")
    # The definitions and the open loop are back: the fixed line runs in them.
    page.eval("document.getElementById('console-line').value = ''")
    type_lines(page, ["I SQ . LOOP . ."])
    expect(console_log(page).endswith("I SQ . LOOP . .\n0 1 4 9 16 2 1  ok\n"), repr(console_log(page)))


@test
def restore_after_stop_and_what_the_status_says(ctx):
    page = Page(ctx)
    open_console(page)
    type_lines(page, ["7 8", ": TWICE DUP + ;"])
    type_line(page, ENDLESS.strip())
    # A line that runs a while says so.
    page.wait("/running/.test(document.getElementById('console-status').textContent)", timeout=3)
    page.click("console-stop")
    status = console_status(page)
    expect("Stopped" in status and "Restore session" in status, status)
    page.click("console-restore")
    page.wait("/Session restored/.test(document.getElementById('console-status').textContent)")
    expect(page.eval("document.getElementById('console-line').value") == ENDLESS.strip(), "the stopped line is not back")
    page.eval("document.getElementById('console-line').value = ''")
    type_lines(page, ["TWICE . ."])
    expect(console_log(page).endswith("TWICE . .\n16 7  ok\n"), repr(console_log(page)))
    # New session starts afresh: nothing to restore.
    page.click("console-new")
    console_idle(page)
    expect(page.eval("document.getElementById('console-restore').disabled"), "Restore offered after New session")


# ---- What was found, fixed


@test
def choosing_an_example_keeps_the_program_typed(ctx):
    page = Page(ctx)
    page.open()
    page.set_program("1 2 + . \\ mine\n")
    page.eval("""(() => {
        const choice = document.getElementById('example');
        choice.value = 'hello';
        choice.dispatchEvent(new Event('change'));
    })()""")
    hello = (ctx.source_dir / "examples" / "hello.fs").read_text()
    expect(page.eval("document.getElementById('program').value") == hello, "the example did not open")
    expect("Your program" in page.text("run-status"), page.text("run-status"))
    page.eval("""(() => {
        const choice = document.getElementById('example');
        choice.value = '(typed)';
        choice.dispatchEvent(new Event('change'));
    })()""")
    expect(page.eval("document.getElementById('program').value") == "1 2 + . \\ mine\n", "the typed program is lost")
    # An example chosen over an example leaves nothing to keep.
    page.eval("""(() => {
        const choice = document.getElementById('example');
        for (const name of ['squares', 'hello']) {
            choice.value = name;
            choice.dispatchEvent(new Event('change'));
        }
        choice.value = '(typed)';
        choice.dispatchEvent(new Event('change'));
    })()""")
    expect(page.eval("document.getElementById('program').value") == "1 2 + . \\ mine\n", "the typed program was replaced")


def end_console_with_an_error(page, lines=("5 .", "1 0 /")):
    open_console(page)
    type_lines(page, lines[:-1])
    type_line(page, lines[-1])
    page.wait("/exit status 1/.test(document.getElementById('console-status').textContent)")


def banners(page):
    return console_log(page).count("FORTH-Interpreter")


@test
def escape_after_an_error_starts_no_session(ctx):
    page = Page(ctx)
    end_console_with_an_error(page)
    status = console_status(page)
    page.browser.press("Escape", key_code=27)
    time.sleep(0.3)
    expect(banners(page) == 1 and console_status(page) == status, f"{banners(page)} banners, status {console_status(page)!r}")


@test
def a_paste_after_an_error_starts_a_session_and_keeps_its_lines(ctx):
    page = Page(ctx)
    end_console_with_an_error(page)
    log = console_log(page)
    # Pasted with the mouse (no key at all): each line runs, the rest stays in the line.
    page.eval("""(() => {
        const data = new DataTransfer();
        data.setData('text/plain', '1 2 + .\\n3 .\\n4');
        document.getElementById('console-line').dispatchEvent(
            new ClipboardEvent('paste', {clipboardData: data, bubbles: true, cancelable: true}));
    })()""")
    page.wait("document.getElementById('console-log').textContent.endsWith('3 .\\n3  ok\\n')")
    expect(console_log(page) == log + BANNER.decode() + "1 2 + .\n3  ok\n3 .\n3  ok\n", repr(console_log(page)))
    expect(page.eval("document.getElementById('console-line').value") == "4", "the rest of the paste")


@test
def ctrl_v_after_an_error_is_a_paste_not_the_any_key(ctx):
    page = Page(ctx)
    end_console_with_an_error(page)
    prevented = page.eval("""(() => {
        const key = new KeyboardEvent('keydown', {key: 'v', ctrlKey: true, bubbles: true, cancelable: true});
        document.getElementById('console-line').dispatchEvent(key);
        return key.defaultPrevented;
    })()""")
    expect(not prevented and banners(page) == 1, "Ctrl+V was taken as the key that starts a session")
    page.eval("""(() => {
        const data = new DataTransfer();
        data.setData('text/plain', '7 8 + .');
        document.getElementById('console-line').dispatchEvent(
            new ClipboardEvent('paste', {clipboardData: data, bubbles: true, cancelable: true}));
    })()""")
    expect(page.eval("document.getElementById('console-line').value") == "7 8 + .", "the pasted text is lost")
    page.wait("(document.getElementById('console-log').textContent.match(/FORTH-Interpreter/g) || []).length === 2")
    page.browser.press("Enter", key_code=13, text="\r")
    page.wait("document.getElementById('console-log').textContent.endsWith('7 8 + .\\n15  ok\\n')")


@test
def up_after_an_error_recalls_the_line_as_it_starts_a_session(ctx):
    page = Page(ctx)
    end_console_with_an_error(page)
    page.browser.press("ArrowUp", key_code=38)
    expect(page.eval("document.getElementById('console-line').value") == "1 0 /", "Up recalled nothing")
    page.wait("(document.getElementById('console-log').textContent.match(/FORTH-Interpreter/g) || []).length === 2")
    page.browser.press("ArrowUp", key_code=38)
    expect(page.eval("document.getElementById('console-line').value") == "5 .", "the second Up")


@test
def the_copy_link_fallback_keeps_the_page_narrow(ctx):
    page = Page(ctx)
    page.open(width=360, height=740)
    page.set_program(" ".join(f"{n} ." for n in range(400)))
    page.eval("navigator.clipboard.writeText = () => Promise.reject(new Error('not allowed'))")
    page.click("copy-link")
    page.wait("!document.getElementById('link-box').hidden")
    expect(page.eval("document.getElementById('link-text').value === location.href"), "the box holds another address")
    expect(page.overflow() <= 0, f"the page is {page.overflow()} px wider than the phone")
    expect("#p=" not in page.text("run-status"), "the address is in the status line")


@test
def control_characters_in_output_show_and_are_not_obeyed(ctx):
    page = Page(ctx)
    # A carriage return, U+202E (right-to-left override) as three bytes, a bell.
    program = "65 EMIT 13 EMIT 66 EMIT 226 EMIT 128 EMIT 174 EMIT 67 EMIT 68 EMIT 7 EMIT CR\n"
    page.open("#p=" + b64url(program.encode()) + "&run")
    page.wait_run_end()
    # The bytes are all there, exactly: copied, the output is what the program wrote.
    expect(page.text("output") == BANNER.decode() + "A\rB\u202eCD\x07\n ok\n", repr(page.text("output")))
    # Each shows its name through ::before (its computed content is the name itself, or, as
    # Firefox gives it, the attr(data-name) that holds it), which takes room on the line.
    shown = page.eval("""[...document.querySelectorAll('#output .control')].map((c) => {
        const before = getComputedStyle(c, '::before');
        return [c.dataset.name, [`"${c.dataset.name}"`, 'attr(data-name)'].includes(before.content),
                c.getBoundingClientRect().width > 8, getComputedStyle(c).unicodeBidi];
    })""")
    expect(shown == [["^M", True, True, "isolate"], ["U+202E", True, True, "isolate"], ["^G", True, True, "isolate"]],
           f"shown {shown}")
    # The text after the override reads left to right: C stands left of D.
    left = page.eval("""(() => {
        const node = [...document.getElementById('output').childNodes].find((n) => n.nodeType === 3 && n.textContent.startsWith('CD'));
        const range = document.createRange();
        range.setStart(node, 0); range.setEnd(node, 1);
        const c = range.getBoundingClientRect().left;
        range.setStart(node, 1); range.setEnd(node, 2);
        return [c, range.getBoundingClientRect().left];
    })()""")
    expect(left[0] < left[1], f"C at {left[0]}, D at {left[1]}: the override turned the text")


@test
def the_address_is_updated_lazily_for_a_large_program(ctx):
    page = Page(ctx)
    page.open()
    page.set_program("1 . " * 25000)  # 100 KB
    page.wait("location.hash.length > 100000", timeout=5)
    page.show("program")
    page.eval("""(() => {
        window.replaced = 0;
        const replace = history.replaceState.bind(history);
        history.replaceState = (...args) => { window.replaced += 1; replace(...args); };
        const editor = document.getElementById('program');
        editor.focus();
        editor.setSelectionRange(editor.value.length, editor.value.length);
    })()""")
    started = time.monotonic()
    for _ in range(20):
        page.browser.type_text("2")
    typing = time.monotonic() - started
    during = page.eval("window.replaced")
    page.wait("window.replaced > 0", timeout=3)
    expected = "#p=" + b64url(("1 . " * 25000 + "2" * 20).encode())
    expect(page.eval("location.hash") == expected, "the address does not hold the program")
    expect(during <= 1 and page.eval("window.replaced") <= 2,
           f"{during} updates while typing 20 characters in {typing:.2f} s, {page.eval('window.replaced')} in all")


@test
def a_link_in_standard_base64_opens(ctx):
    page = Page(ctx)
    # A program whose bytes give +, / and = in standard base64.
    program = '1 . ." ~~>?? "'
    encoded = base64.b64encode(program.encode()).decode()
    expect("+" in encoded and "/" in encoded and "=" in encoded, encoded)
    for fragment in (encoded, encoded.replace("+", "%2B").replace("/", "%2F").replace("=", "%3D")):
        page.open(f"#p={fragment}&run")
        page.wait_run_end()
        expect(page.eval("document.getElementById('program').value") == program, f"#p={fragment}")
        expect(page.text("output") == BANNER.decode() + "1 ~~>?? ok\n", repr(page.text("output")))


# ---- How it looks


@test
def screenshots_at_1200_and_360_px_in_light_and_dark_without_sideways_scroll(ctx):
    taken = []
    for width, height in ((1200, 900), (360, 740)):
        for dark in (False, True):
            name = f"{width}-{'dark' if dark else 'light'}"
            page = Page(ctx)
            open_console(page, width=width, height=height, dark=dark)
            # Stepping: inside SQ, called from a loop; the console after a few lines.
            type_lines(page, [": SQ DUP * ;", "1 3 / 49 49 / 2", "5 0 DO "])
            page.set_program(": SQ DUP * ;\n3 0 DO I SQ . LOOP\n1 2 + .\n")
            for _ in range(7):
                page.click("step")
                page.wait_program_idle()
            expect(page.panel("program-state")["marked"] == "DUP", "not stepping in SQ")
            page.show("program")
            page.eval("window.scrollTo(0, 0)")
            page.shot(f"stepping-{name}")
            taken.append(f"stepping-{name}")
            expect(page.overflow() <= 0, f"{name}, stepping: {page.overflow()} px wider than the window")
            # Errors: a run that fails in a sub inside a loop, and a console line that fails.
            page.set_program(": BAD + + ;\n1 0 DO I BAD LOOP\n")
            page.click("run")
            page.wait_run_end()
            page.show("console")
            page.eval("document.getElementById('console-line').focus()")
            type_line(page, "I SQ . 1 0 / LOOP")
            page.wait("/exit status 1/.test(document.getElementById('console-status').textContent)")
            page.shot(f"error-{name}")
            taken.append(f"error-{name}")
            expect(page.overflow() <= 0, f"{name}, errors: {page.overflow()} px wider than the window")
            colours = page.eval("""[getComputedStyle(document.body).backgroundColor,
                getComputedStyle(document.querySelector('#program-state .buffer .failing')).backgroundColor]""")
            expect(colours[0] == ("rgb(18, 18, 18)" if dark else "rgb(250, 250, 250)"), f"{name}: page {colours[0]}")
            expect(colours[1] != colours[0], f"{name}: the failing token is not marked")
    return f"{len(taken)} screenshots in {ctx.shot_dir}"


def main():
    chromium, page_dir, source_dir, shot_dir = sys.argv[1:5]
    with tempfile.TemporaryDirectory(prefix="forth-page-test-") as scratch:
        ctx = base.Context(chromium, page_dir, source_dir, scratch)
        ctx.shot_dir = pathlib.Path(shot_dir)
        return base.run_tests(TESTS, ctx, "page tests", sys.argv[5:])


if __name__ == "__main__":
    sys.exit(main())
