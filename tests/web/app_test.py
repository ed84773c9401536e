#!/usr/bin/env python3
"""The page as one place to learn, in headless Chromium: one screen at 1280x800 with the
lesson beside the console and its stacks, one view at a time on a phone with the focus moved
into it, stepping on a phone with Step and the stack fixed on screen, examples run and
stepped where they stand, no work lost (an example sent to the console, Try it, a reload,
storage that fails), the fixes to stopping, long lines, bad links, checks and hints, and
axe-core's verdict in light, dark and at 360 px. Screenshots of each state go to SHOT_DIR.

    app_test.py CHROMIUM PAGE_DIR SOURCE_DIR SHOT_DIR AXE_JS [PART_OF_A_TEST_NAME...]

AXE_JS is axe-core's axe.min.js, from npm (package.json and its lock file; the build puts
it in the build tree). Shares its helpers with page_test.py and browser_test.py.
"""
import base64
import json
import pathlib
import sys
import tempfile

sys.path.insert(0, str(pathlib.Path(__file__).parent))
import browser_test as base  # noqa: E402
from browser_test import BANNER, Failure, expect  # noqa: E402
from chromium import BrowserError  # noqa: E402
from page_test import Page, console_idle, js, type_line, type_lines  # noqa: E402

TESTS = []
LESSON_ONE = "stack"


def test(fn):
    TESTS.append(fn)
    return fn


def fresh(ctx, fragment="", **size):
    """The page with nothing kept from before, as on a first visit."""
    page = Page(ctx)
    page.open(fragment, **size)
    return page


def box(page, selector):
    return page.eval(f"""(() => {{
        const r = document.querySelector({js(selector)}).getBoundingClientRect();
        return {{top: r.top, bottom: r.bottom, left: r.left, right: r.right, height: r.height}};
    }})()""")


def on_screen(page, selector):
    """Whether the element is shown, whole, inside the window and inside every pane that
    scrolls around it."""
    return page.eval(f"""(() => {{
        const element = document.querySelector({js(selector)});
        if (!element || element.getClientRects().length === 0) return false;
        const r = element.getBoundingClientRect();
        if (r.top < 0 || r.bottom > innerHeight || r.left < 0 || r.right > innerWidth) return false;
        // Up to the first box fixed on the screen: the panes around it do not clip it.
        for (let up = element.parentElement; up && getComputedStyle(element).position !== 'fixed'; up = up.parentElement) {{
            if (getComputedStyle(up).position === 'fixed') break;
            const style = getComputedStyle(up);
            if (!/auto|scroll|hidden/.test(style.overflowY)) continue;
            const u = up.getBoundingClientRect();
            if (up !== document.body && up !== document.documentElement && (r.top < u.top - 1 || r.bottom > u.bottom + 1)) {{
                return false;
            }}
        }}
        return true;
    }})()""")


def shown_views(page):
    return page.eval("""['shared', 'tutorial', 'reference', 'console-part', 'program-part']
        .filter((id) => document.getElementById(id).getClientRects().length > 0)""")


def shot(page, name):
    """A picture of the whole page, scrolled to its top (so that the top bar, which stays
    at the top of a phone's screen, is at the top of the picture too)."""
    page.eval("window.scrollTo(0, 0)")
    page.shot(name)
    return name


# ---- One screen, three panes; a phone


@test
def at_1280_the_lesson_the_console_line_and_the_data_stack_are_on_screen_at_once(ctx):
    page = fresh(ctx, width=1280, height=800)
    # A first visit: lesson 1 beside the console.
    expect(shown_views(page) == ["tutorial", "console-part"], f"views shown {shown_views(page)}")
    heading = f"#lesson-{LESSON_ONE}-heading"
    for selector in (heading, "#console-line", "#console-state .data-part"):
        expect(on_screen(page, selector), f"{selector} is not on screen")
    # The page itself does not scroll; the panes do, each on its own.
    expect(page.eval("document.documentElement.scrollHeight <= innerHeight"), "the page scrolls")
    page.eval("document.querySelector('.side-pane').scrollTop = 400")
    expect(page.eval("document.querySelector('.side-pane').scrollTop") > 0, "the lesson pane does not scroll")
    expect(page.eval("document.scrollingElement.scrollTop") == 0, "the page scrolled with the lesson")
    expect(on_screen(page, "#console-line"), "the console's line left the screen")
    # Every region's name once on the page, as a screen reader lists them.
    page.browser.send("Accessibility.enable")
    nodes = page.browser.send("Accessibility.getFullAXTree")["nodes"]
    names = [n.get("name", {}).get("value") for n in nodes
             if n.get("role", {}).get("value") == "region" and not n.get("ignored")]
    expect(len(names) == len(set(names)) and None not in names, f"regions {names}")
    taken = [shot(page, "first-view-1280-light")]
    # The program is a click away, in the console's place, with its own state panel there.
    page.show("program")
    expect(shown_views(page) == ["tutorial", "program-part"], f"views shown {shown_views(page)}")
    expect(page.eval("document.activeElement.id") == "program", "the focus is not in the program")
    # Later visits open where the learner left off.
    page.eval("location.hash = '#learn/loops'")
    page.wait("!document.getElementById('lesson-loops').hidden")
    page.open(width=1280, height=800, keep=True)
    expect(shown_views(page) == ["tutorial", "program-part"], f"after a reload: {shown_views(page)}")
    expect(page.eval("!document.getElementById('lesson-loops').hidden"), "the lesson left is not open")
    page.show("console")
    for dark in (False, True):
        page.open("#learn/loops", width=1280, height=800, dark=dark, keep=True)
        taken.append(shot(page, f"lesson-beside-console-1280-{'dark' if dark else 'light'}"))
    return f"screenshots {', '.join(taken)}"


@test
def a_phone_shows_one_view_at_a_time_and_moves_the_focus_into_it(ctx):
    page = fresh(ctx, width=360, height=740)
    expect(shown_views(page) == ["tutorial"], f"first view on a phone: {shown_views(page)}")
    cases = [  # the button, the view it shows, where the focus goes
        ("console", "console-part", "console-line"),
        ("program", "program-part", "program"),
        ("reference", "reference", "word-search"),
        ("learn", "tutorial", f"lesson-{LESSON_ONE}-heading"),
    ]
    for view, shown, focused in cases:
        page.eval(f"document.querySelector('.top-bar button[data-view={js(view)}]').click()")
        expect(shown_views(page) == [shown], f"{view}: shows {shown_views(page)}")
        expect(page.eval("document.activeElement.id") == focused, f"{view}: the focus is on {page.eval('document.activeElement.id')}")
        pressed = page.eval("[...document.querySelectorAll('.top-bar button[aria-pressed=true]')].map((b) => b.dataset.view)")
        expect(pressed == [view], f"{view}: pressed {pressed}")
        expect(page.overflow() <= 0, f"{view}: {page.overflow()} px wider than the window")
    # A lesson left for the console stands where it was when it is opened again.
    page.eval("location.hash = '#learn/loops'")
    page.wait("!document.getElementById('lesson-loops').hidden")
    page.eval("document.querySelectorAll('#lesson-loops .example')[2].scrollIntoView({block: 'start'})")
    left_at = page.eval("scrollY")
    page.eval("document.querySelectorAll('#lesson-loops .example')[2].querySelector('.bar button:nth-child(2)').click()")
    expect(shown_views(page) == ["console-part"], f"after Run in the console: {shown_views(page)}")
    page.eval("document.querySelector('.top-bar button[data-view=learn]').click()")
    expect(abs(page.eval("scrollY") - left_at) <= 2 and left_at > 500, f"the lesson was at {left_at}, now at {page.eval('scrollY')}")
    # The skip link leads to the console's line, from any view.
    page.eval("document.querySelector('.skip-link').focus()")
    page.browser.press("Enter", key_code=13, text="\r")
    page.wait("document.activeElement.id === 'console-line'")
    expect(shown_views(page) == ["console-part"], f"after the skip link: {shown_views(page)}")


@test
def stepping_on_a_phone_keeps_step_the_stack_and_the_token_on_screen(ctx):
    taken = []
    for dark in (False, True):
        page = fresh(ctx, width=360, height=740, dark=dark)
        page.show("console")
        type_lines(page, [": SQ DUP * ;"])
        page.browser.type_text("3 0 DO I SQ . LOOP")
        for _ in range(6):
            page.click("console-step")
            console_idle(page)
        dock = "#console-part .step-dock"
        for scroll in ("0", "document.documentElement.scrollHeight"):
            page.eval(f"window.scrollTo(0, {scroll})")
            for part in ("", " .dock-stack", " .dock-next .token", " .bar button"):
                expect(on_screen(page, dock + part), f"scrolled to {scroll}: {dock + part} is not on screen")
        panel = page.panel("console-state")
        shown = page.eval(f"""[[...document.querySelectorAll('{dock} .dock-stack .cell')].map((c) => c.textContent),
            document.querySelector('{dock} .dock-next .token').textContent]""")
        expect(shown == [panel["values"], panel["marked"]], f"the dock shows {shown}, the panel {panel}")
        expect(page.overflow() <= 0, f"{page.overflow()} px wider than the window")
        page.eval("window.scrollTo(0, 0)")
        taken.append(shot(page, f"stepping-360-{'dark' if dark else 'light'}"))
        # The dock's own Step takes a step; its Stop ends the line and hides the dock.
        before = page.panel("console-state")["marked"]
        page.eval(f"document.querySelector('{dock} .bar button').click()")
        console_idle(page)
        expect(page.panel("console-state")["marked"] != before, "the dock's Step took no step")
        page.eval(f"document.querySelectorAll('{dock} .bar button')[2].click()")
        page.wait(f"document.querySelector('{dock}').hidden")
        # An example stepped in its lesson shows its own.
        page.show("learn")
        step_an_example(page)
        expect(on_screen(page, "#lesson-loops .step-dock:not([hidden]) .dock-next .token"),
               "the example's dock is not on screen")
        page.eval(f"[...{example('loops', 0)}.querySelectorAll('.step-dock .bar button')][2].click()")
        page.wait(f"{example('loops', 0)}.querySelector('.step-dock').hidden")
        # A program stepped shows its own dock.
        page.show("program")
        page.set_program("1 2 +\n.\n")
        page.click("step")
        page.wait_program_idle()
        expect(on_screen(page, "#program-part .step-dock .dock-next .token"), "the program's dock is not on screen")
    return f"screenshots {', '.join(taken)}"


@test
def f10_steps_the_part_in_view(ctx):
    # On a phone, with the focus nowhere in particular (a tab's button, the page).
    for view in ("console", "program"):
        page = fresh(ctx, width=360, height=740)
        page.show("console")
        page.browser.type_text("1 2 +")
        page.show(view)
        page.eval("document.activeElement.blur()")
        page.browser.press("F10", key_code=121)
        stepped = view
        state = "console-state" if stepped == "console" else "program-state"
        page.wait(f"document.querySelector('#{state} .buffer .token') !== null")
        other = "program-state" if stepped == "console" else "console-state"
        expect(page.panel(other)["marked"] is None, f"{view}: the {other} stepped too")


@test
def at_1024_and_wider_no_dock_covers_the_page(ctx):
    page = fresh(ctx, width=1280, height=800)
    page.show("console")
    page.browser.type_text("1 2 +")
    page.click("console-step")
    console_idle(page)
    expect(page.eval("getComputedStyle(document.querySelector('#console-part .step-dock')).display") == "none",
           "a dock shows on a wide screen")


# ---- Examples where they stand


def example(lesson, number):
    return f"document.querySelectorAll('#lesson-{lesson} .example')[{number}]"


def example_button(lesson, number, label):
    return f"[...{example(lesson, number)}.querySelectorAll('.bar button')].find((b) => b.textContent === {js(label)})"


@test
def an_example_runs_in_place_and_shows_the_stack_it_leaves(ctx):
    page = fresh(ctx, "#learn/stack", width=1280, height=800)
    cases = [  # lesson, example, the stack it leaves as shown
        ("stack", 0, "It leaves on the stack (bottom first): 1 2 3"),
        ("stack", 1, "It leaves the stack empty."),
        ("stack-words", 2, "The stack as the run ended: 5"),  # 5 dup: an error, with 5 on the stack
    ]
    for lesson, number, expected in cases:
        page.eval(f"location.hash = '#learn/{lesson}'")
        page.wait(f"!document.getElementById('lesson-{lesson}').hidden")
        page.eval(f"{example_button(lesson, number, 'Run here')}.click()")
        page.wait(f"{example(lesson, number)}.querySelector('.stack-left') !== null")
        shown = page.eval(f"{example(lesson, number)}.querySelector('.stack-left').textContent.trim()")
        expect(shown == expected, f"{lesson} example {number + 1}: {shown!r}")


@test
def an_example_steps_in_place_and_says_what_each_step_did(ctx):
    page = fresh(ctx, "#learn/subs", width=1280, height=800)
    stepper = f"{example('subs', 0)}.querySelector('.stepper')"

    def step():
        page.eval(f"{example_button('subs', 0, 'Step')}.click()")
        page.wait(f"!{stepper}.querySelector('.bar button').disabled || !/Stepping/.test({stepper}.querySelector('.status').textContent)")
        page.wait(f"!/^Stepping…$/.test({stepper}.querySelector('.status').textContent)")
        return page.eval(f"""(() => {{
            const box = {stepper};
            const marked = box.querySelector('.buffer .token, .buffer .failing');
            return {{status: box.querySelector('.status').textContent, marked: marked ? marked.textContent : null,
                     values: [...box.querySelectorAll('.cells .value')].map((v) => v.dataset.shown)}};
        }})()""")

    first = step()
    expect(first["marked"] == ":" and first["status"].startswith("Next: :"), f"the first step: {first}")
    defined = step()
    expect("defined the sub SQUARE" in defined["status"], f"stepping over : says {defined['status']!r}")
    seen = [step() for _ in range(3)]
    expect(any("SQUARE was called" in s["status"] for s in seen), f"no step into SQUARE: {seen}")
    expect(any(s["values"] == ["7"] for s in seen), f"the stack beside the example: {seen}")
    # The console's session is not touched.
    expect(page.eval("document.getElementById('console-log').textContent") == BANNER.decode(), "the console changed")
    # A lesson that says to step through a loop offers Step on its loop.
    page.eval("location.hash = '#learn/loops'")
    page.wait("!document.getElementById('lesson-loops').hidden")
    expect("Step" in page.eval("document.getElementById('lesson-loops').textContent"), "the lesson no longer says Step")
    loop_steps = page.eval("""[...document.querySelectorAll('#lesson-loops .example')]
        .filter((e) => /DO/.test(e.querySelector('.code').textContent))
        .map((e) => [...e.querySelectorAll('.bar button')].some((b) => b.textContent === 'Step'))""")
    expect(loop_steps and all(loop_steps), f"loop examples with Step: {loop_steps}")
    loop = f"{example('loops', 0)}.querySelector('.stepper')"
    statuses = []
    for _ in range(12):
        page.eval(f"{example_button('loops', 0, 'Step')}.click()")
        page.wait(f"!/^Stepping…$/.test({loop}.querySelector('.status').textContent) && !{loop}.querySelector('.bar button').disabled || /end|error/.test({loop}.querySelector('.status').textContent)")
        statuses.append(page.eval(f"{loop}.querySelector('.status').textContent"))
    expect(any("LOOP went back to the start of its loop" in s for s in statuses), f"statuses {statuses}")
    return shot(page, "example-stepped-1280-light")


@test
def stepping_says_what_the_engine_ran_not_what_the_token_reads(ctx):
    page = fresh(ctx, width=1280, height=800)
    page.show("console")
    page.eval("document.getElementById('console-line').focus()")
    # A sub named LOOP: its token reads LOOP, but it runs the sub, which lies before the DO.
    type_lines(page, [": LOOP 1 ;"])
    page.browser.type_text("2 0 DO I LOOP")
    statuses = []
    for _ in range(6):
        page.click("console-step")
        console_idle(page)
        statuses.append(page.text("console-status"))
    into = [s for s in statuses if "LOOP was called" in s]
    expect(into and not any("went back" in s for s in statuses), f"statuses {statuses}")


# ---- No work lost


@test
def try_it_keeps_a_half_typed_line_where_up_brings_it_back(ctx):
    page = fresh(ctx, width=1280, height=800)
    page.show("console")
    page.eval("document.getElementById('console-line').focus()")
    page.browser.type_text("1 2 +")
    page.show("reference")
    page.eval("""[...document.querySelectorAll('#word-list .word')].find((e) => e.querySelector('h3').textContent === 'SWAP')
        .querySelector('.try-it').click()""")
    expect(page.eval("document.getElementById('console-line').value") == "1 2 SWAP . .", "Try it's line")
    expect("kept" in page.text("console-status"), f"status {page.text('console-status')!r}")
    page.browser.press("ArrowUp", key_code=38)
    expect(page.eval("document.getElementById('console-line').value") == "1 2 +", "Up did not bring the line back")
    page.browser.press("ArrowDown", key_code=40)
    expect(page.eval("document.getElementById('console-line').value") == "1 2 SWAP . .", "Down")


@test
def an_example_sent_after_an_error_keeps_the_session_that_failed(ctx):
    page = fresh(ctx, "#learn/stack", width=1280, height=800)
    end_console_with_an_error(page)  # : SQ DUP * ; then 2 SQ 0 / fails
    page.eval(f"{example_button('stack', 0, 'Run in the console')}.click()")
    page.wait("document.getElementById('console-log').textContent.endsWith('1 2 3\\n ok\\n')")
    kept = page.text("console-kept")
    expect("before the example (1 line) is kept" in kept, f"kept note: {kept!r}")
    page.click("console-restore")
    page.wait("/Session restored/.test(document.getElementById('console-status').textContent)")
    expect(page.eval("document.getElementById('console-line').value") == "2 SQ 0 /", "the failing line is not back")
    subs = page.panel("console-state")["subLabels"]
    expect(subs == ["body of SQ"], f"the restored session's subs: {subs}")


@test
def a_reload_keeps_the_session_the_program_the_lesson_and_the_answer(ctx):
    page = fresh(ctx, "#learn/subs", width=1280, height=800)
    page.show("console")
    page.eval("document.getElementById('console-line').focus()")
    type_lines(page, [": SQ DUP * ;", "3 SQ 4"])
    page.browser.type_text("half typed")
    page.set_program(": TWICE 2 * ;\n5 TWICE .\n")
    page.eval("""(() => {
        const answer = document.getElementById('exercise-subs-cube-answer');
        answer.value = ': CUBE DUP DUP';
        answer.dispatchEvent(new Event('input'));
    })()""")
    page.eval("window.dispatchEvent(new Event('pagehide'))")
    page.open(width=1280, height=800, keep=True)
    kept = page.eval("""({
        line: document.getElementById('console-line').value,
        program: document.getElementById('program').value,
        lesson: !document.getElementById('lesson-subs').hidden,
        answer: document.getElementById('exercise-subs-cube-answer').value,
        restore: !document.getElementById('console-restore').disabled,
        note: document.getElementById('console-kept').textContent,
    })""")
    expect(kept == {"line": "half typed", "program": ": TWICE 2 * ;\n5 TWICE .\n", "lesson": True,
                    "answer": ": CUBE DUP DUP", "restore": True,
                    "note": "Your session from your last visit (2 lines) is kept: Restore session brings it back."},
           f"after a reload: {kept}")
    shot(page, "restore-after-reload-1280-light")
    page.click("console-restore")
    page.wait("/Session restored/.test(document.getElementById('console-status').textContent)")
    expect(page.panel("console-state")["values"] == ["9", "4"], f"restored stack {page.panel('console-state')['values']}")
    expect(page.eval("document.getElementById('console-line').value") == "half typed", "the typed line was lost")
    page.eval("document.getElementById('console-line').focus()")
    page.eval("document.getElementById('console-line').value = ''")
    page.browser.press("ArrowUp", key_code=38)
    expect(page.eval("document.getElementById('console-line').value") == "3 SQ 4", "Up after a reload")
    page.browser.press("ArrowUp", key_code=38)
    expect(page.eval("document.getElementById('console-line').value") == ": SQ DUP * ;", "Up again")
    for dark in (True,):
        page.open(width=1280, height=800, dark=dark, keep=True)
        shot(page, "restore-after-reload-1280-dark")
    return "screenshots restore-after-reload-1280-light, -dark"


# Run in the page before its own script: storage that is off, or that throws when written.
STORAGE_OFF = """
Object.defineProperty(window, 'localStorage', {get() { throw new DOMException('denied', 'SecurityError'); }});
"""
STORAGE_FULL = """
Storage.prototype.setItem = function () { throw new DOMException('full', 'QuotaExceededError'); };
"""


@test
def storage_that_is_off_full_or_unreadable_gives_a_quiet_note_and_the_page_works(ctx):
    cases = [  # what the page finds, a script run before the page, what is stored beforehand
        ("off", STORAGE_OFF, {}),
        ("full", STORAGE_FULL, {}),
        ("unreadable", "", {"forth-console": "{not json", "forth-place": "[1, 2]", "forth-program": "7",
                            "forth-tutorial": "null"}),
    ]
    for name, script, stored in cases:
        page = fresh(ctx, width=1280, height=800)
        for key, value in stored.items():
            page.eval(f"localStorage.setItem({js(key)}, {js(value)})")
        # Added to this tab, then the page loaded again in it (a new tab would not have it).
        if script:
            page.browser.send("Page.addScriptToEvaluateOnNewDocument", {"source": script})
        # A query of its own, so that it is a new document, not a move within the one open.
        page.browser.send("Page.navigate", {"url": ctx.page_url() + f"?{name}#learn/stack"})
        page.wait("document.readyState === 'complete' && location.hash === '#learn/stack'")
        page.wait("document.getElementById('console-log').textContent.startsWith('FORTH')")
        page.show("console")
        page.eval("document.getElementById('console-line').focus()")
        type_line(page, "2 3 + .")
        page.wait("document.getElementById('console-log').textContent.endsWith('2 3 + .\\n5  ok\\n')")
        page.set_program("1 .\n")  # a write, for the storage that is full
        try:
            page.wait("document.getElementById('storage-note').textContent !== ''", timeout=3)
        except BrowserError:
            raise Failure(f"{name}: no note") from None
        note = page.text("storage-note")
        expect(("storage" in note) if name != "unreadable" else ("could not be read" in note), f"{name}: note {note!r}")
        expect(page.eval("document.getElementById('lessons').children.length") > 0, f"{name}: no lessons")
        page.eval("1")
        expect(not page.browser.console, f"{name}: console messages {page.browser.console}")


# ---- The fixes


@test
def a_stopped_program_shows_the_state_of_its_last_step(ctx):
    page = fresh(ctx, width=1280, height=800)
    page.show("program")
    page.set_program(": SQ DUP * ;\n3 SQ\n9007199254740994 9007199254740992 DO LOOP\n")
    for _ in range(4):
        page.click("step")
        page.wait_program_idle()
    last = page.panel("program-state")
    expect(last["marked"] == "DUP", f"stepping: {last}")
    page.click("continue")
    page.wait("!document.getElementById('stop').disabled && document.getElementById('step').disabled")
    page.click("stop")
    page.wait("/Stopped/.test(document.getElementById('run-status').textContent)")
    stopped = page.panel("program-state")
    expect((stopped["values"], stopped["marked"]) == (last["values"], last["marked"]), f"after Stop: {stopped}")
    expect(stopped["note"].startswith("As the run was at its last step"), stopped["note"])
    # A run without steps, stopped: no state of an earlier run passes for its own.
    page.click("run")
    page.wait("/Running/.test(document.getElementById('run-status').textContent)")
    page.click("stop")
    page.wait("/Stopped/.test(document.getElementById('run-status').textContent)")
    stopped = page.panel("program-state")
    expect(stopped["values"] == [] and stopped["marked"] is None and "no state" in stopped["note"], f"{stopped}")


@test
def a_line_that_does_not_fit_is_marked_as_its_message_says(ctx):
    program = ": A " + "1 " * 250 + ";\n" + "2 " * 300 + "\n"
    page = fresh(ctx, width=1280, height=800)
    page.show("program")
    page.set_program(program)
    page.click("run")
    page.wait_run_end()
    expect("Source buffer full" in page.text("run-report"), page.text("run-report"))
    marks = page.editor_marks()
    expect(marks == [["failing", "2 " * 299 + "2 "]], f"marks {marks}")
    expect("line 2" in page.panel("program-state")["note"], page.panel("program-state")["note"])
    # In the console: the line that did not fit, marked where the log shows it.
    page.show("console")
    page.eval("document.getElementById('console-line').focus()")
    type_lines(page, [": A " + "1 " * 250 + ";"])
    type_line(page, "2 " * 300)
    page.wait("/exit status 1/.test(document.getElementById('console-status').textContent)")
    failing = page.eval("[...document.querySelectorAll('#console-log .failing-line')].map((e) => e.textContent)")
    expect(failing == ["2 " * 300 + "\n"], f"marked in the log: {failing}")


@test
def a_bad_link_says_so_where_it_is_seen_and_leaves_no_example_in_the_editor(ctx):
    for width, height in ((1280, 800), (360, 740)):
        page = fresh(ctx, "#p=%%%", width=width, height=height)
        expect(page.eval("document.getElementById('program').value") == "", "the editor holds a program")
        expect("no program" in page.text("run-status"), page.text("run-status"))
        expect(on_screen(page, "#run-status"), f"{width} px: the note is not on screen")


@test
def long_rows_wrap_in_the_console_log_and_the_output(ctx):
    page = fresh(ctx, width=1280, height=800)
    page.show("console")
    page.eval("document.getElementById('console-line').focus()")
    type_line(page, "20000 0 DO I . LOOP")
    page.wait("document.getElementById('console-log').textContent.endsWith(' ok\\n')", timeout=20)
    page.show("program")
    page.set_program("3000 0 DO I . LOOP\n")
    page.click("run")
    page.wait_run_end()
    for screen in ("console-log", "output", "output-transcript"):
        page.eval(f"document.getElementById('output-transcript').hidden = false")
        page.show("console" if screen == "console-log" else "program")
        widths = page.eval(f"[document.getElementById({js(screen)}).scrollWidth, document.getElementById({js(screen)}).clientWidth]")
        expect(widths[0] <= widths[1] + 1, f"{screen}: {widths[0]} px of text in {widths[1]} px")


@test
def a_new_session_is_set_apart_in_the_log(ctx):
    page = fresh(ctx, width=1280, height=800)
    page.show("console")
    page.eval("document.getElementById('console-line').focus()")
    type_lines(page, ["1 ."])
    page.click("console-new")
    page.wait("(document.getElementById('console-log').textContent.match(/FORTH-Interpreter/g) || []).length === 2")
    order = page.eval("""[...document.getElementById('console-log').childNodes]
        .map((n) => n.classList && n.classList.contains('rule') ? 'rule' : /FORTH/.test(n.textContent) ? 'banner' : null)
        .filter(Boolean)""")
    expect(order == ["banner", "rule", "banner"], f"the log: {order}")
    rule = page.eval("getComputedStyle(document.querySelector('#console-log .rule')).borderTopStyle")
    expect(rule == "solid", f"the rule is {rule}")


def check(page, lesson, exercise, answer):
    box = f"document.getElementById('exercise-{lesson}-{exercise}-answer')"
    page.eval(f"""(() => {{
        const box = {box};
        box.value = {js(answer)};
        box.dispatchEvent(new Event('input'));
        box.closest('.exercise').querySelector('.bar button').click();
    }})()""")
    page.wait(f"!/Checking/.test({box}.closest('.exercise').querySelector('.status').textContent)", 20)
    return page.eval(f"""(() => {{
        const section = {box}.closest('.exercise');
        return {{hint: !section.querySelector('.exercise-hint').hidden, model: !section.querySelector('.model').hidden,
                 reports: [...section.querySelectorAll('.check .report')].map((r) => r.textContent)}};
    }})()""")


@test
def a_failing_check_shows_its_report_and_the_answer_comes_after_a_hint(ctx):
    page = fresh(ctx, "#learn/subs", width=1280, height=800)
    first = check(page, "subs", "cube", "1")  # defines no CUBE: the check line fails with a report
    expect(first["reports"] and all("error: Word <CUBE> not found" in r for r in first["reports"]),
           f"reports {first['reports']}")
    expect(first["hint"] and not first["model"], f"after one failure: {first}")
    second = check(page, "subs", "cube", ": CUBE DUP ;")
    expect(second["hint"] and not second["model"], f"a second failure without the hint read: {second}")
    section = "document.getElementById('exercise-subs-cube-answer').closest('.exercise')"
    page.eval(f"{section}.querySelector('.exercise-hint').open = true")
    hint = page.eval(f"{section}.querySelector('.exercise-hint p').textContent")
    expect("copies" in hint and "*" in hint, f"the hint: {hint!r}")
    third = check(page, "subs", "cube", ": CUBE DUP * ;")
    expect(third["model"], f"after the hint and another failure: {third}")


# ---- Exercises shared as links


@test
def an_exercise_made_at_make_opens_from_its_link_and_checks_answers(ctx):
    page = fresh(ctx, "#make", width=1280, height=800)
    expect(shown_views(page) == ["shared", "console-part"], f"#make shows {shown_views(page)}")
    expect(page.eval("document.activeElement.id") == "shared-heading", "the focus is not on the form's heading")
    page.eval("""(() => {
        const boxes = [...document.querySelectorAll('#shared .exercise-maker input[type=text], #shared .exercise-maker textarea')];
        const [title, task, answer, checks] = boxes;
        title.value = 'Square it';
        task.value = 'Define SQ, which squares the number on top of the stack.';
        answer.value = ': SQ DUP * ;';
        checks.value = '3 SQ .\\n0.5 SQ .';
        document.querySelector('#shared .exercise-maker button').click();
    })()""")
    page.wait("document.querySelector('#shared .maker-link') !== null", timeout=20)
    link = page.eval("document.querySelector('#shared .maker-link').value")
    expect("#exercise=" in link, f"the link {link!r}")
    page.eval(f"location.hash = {js(link[link.index('#'):])}")
    page.wait("document.getElementById('shared-heading').textContent === 'Square it'")
    cases = [  # an answer, what the status starts with, failures listed
        (": SQ DUP * ;", "Every check passed", 0),
        (": SQ DUP + ;", "2 checks failed", 2),
        (": SQ 1 0 / ;", "2 checks failed", 2),
    ]
    for answer, status, failures in cases:
        page.eval(f"""(() => {{
            const box = document.getElementById('shared-answer');
            box.value = {js(answer)};
            box.dispatchEvent(new Event('input'));
            [...document.querySelectorAll('#shared .bar button')].find((b) => b.textContent === 'Check').click();
        }})()""")
        page.wait("!/Checking/.test(document.querySelector('#shared-body .status').textContent)", 20)
        shown = page.eval("[document.querySelector('#shared-body .status').textContent, "
                          "document.querySelectorAll('#shared-body .failures li').length]")
        expect(shown[0].startswith(status) and shown[1] == failures, f"{answer!r}: {shown}")
    shot(page, "shared-exercise-1280-light")
    # The answer is kept with the link; a damaged link says so where the exercise would be.
    page.open(link[link.index('#'):], width=1280, height=800, keep=True)
    expect(page.eval("document.getElementById('shared-answer').value") == ": SQ 1 0 / ;", "the answer was lost")
    page.open("#exercise=not*a*link", width=1280, height=800, keep=True)
    note = page.eval("document.querySelector('#shared-body [role=alert]')?.textContent")
    expect(note and "damaged" in note, f"a damaged link: {note!r}")
    expect(on_screen(page, "#shared-body [role=alert]"), "the note on a damaged link is not on screen")
    # A link too large, and one whose task holds markup: the first is refused on screen and
    # runs nothing; the markup of the second never becomes the page's (shown as text, or refused).
    def link_of(exercise):
        data = base64.urlsafe_b64encode(json.dumps(exercise).encode()).decode().rstrip("=")
        return f"#exercise={data}"
    checks = [{"line": "3 SQ .", "expect": "9  ok"}]
    huge = {"title": "Too much", "task": "x" * 20000, "checks": checks}
    page.open(link_of(huge), width=1280, height=800, keep=True)
    note = page.eval("document.querySelector('#shared-body [role=alert]')?.textContent")
    expect(note and "too large" in note, f"a huge link: {note!r}")
    expect(page.eval("document.getElementById('shared-answer') === null"), "a huge link offered an answer box")
    markup = '<script>window.linkRan = 1</script><img src="x" onerror="window.linkRan = 2"><b>bold</b>'
    page.open(link_of({"title": "Markup", "task": markup, "checks": checks}), width=1280, height=800, keep=True)
    page.wait("document.querySelector('#shared-body [role=alert]') !== null || "
              "document.getElementById('shared-heading').textContent === 'Markup'")
    found = page.eval("[document.querySelectorAll('#shared-body script, #shared-body img, #shared-body b').length, "
                      "window.linkRan ?? null, document.getElementById('shared-body').textContent.includes('<b>bold</b>') "
                      "|| document.querySelector('#shared-body [role=alert]') !== null]")
    expect(found == [0, None, True], f"a task with markup: {found}")
    # Back to the lessons; a later visit without a link opens them, not the exercise.
    page.eval("[...document.querySelectorAll('#shared .bar button')].find((b) => b.textContent === 'Back to the lessons').click()")
    expect(shown_views(page)[0] == "tutorial", f"back: {shown_views(page)}")


# ---- axe-core


def axe_violations(page, ctx):
    """axe-core's violations on the page as it stands: [(rule, impact, [targets])]."""
    if not page.eval("typeof axe !== 'undefined'"):
        page.eval(ctx.axe.read_text(encoding="utf-8") + "\n;0")
    # preload: false: axe would fetch the style sheets again, which a file:// page may not.
    found = page.eval("axe.run(document, {resultTypes: ['violations'], preload: false}).then((r) => r.violations"
                      ".map((v) => [v.id, v.impact, v.nodes.map((n) => n.target.join(' ')).slice(0, 5)]))", timeout=60)
    return [tuple(v) for v in found]


def end_console_with_an_error(page):
    page.show("console")
    page.eval("document.getElementById('console-line').focus()")
    type_lines(page, [": SQ DUP * ;"])
    type_line(page, "2 SQ 0 /")
    page.wait("/exit status 1/.test(document.getElementById('console-status').textContent)")


def show_reference(page):
    page.show("reference")


def step_an_example(page):
    page.eval(f"location.hash = '#learn/loops'")
    page.wait("!document.getElementById('lesson-loops').hidden")
    page.eval(f"{example_button('loops', 0, 'Step')}.click()")
    page.wait(f"{example('loops', 0)}.querySelector('.stepper .buffer .token') !== null")


def step_a_console_line(page):
    page.show("console")
    page.eval("document.getElementById('console-line').focus()")
    page.browser.type_text("3 0 DO I . LOOP")
    page.click("console-step")
    console_idle(page)


@test
def screenshots_of_an_error_and_a_stepped_example_light_dark_and_on_a_phone(ctx):
    taken = []
    for width, height in ((1280, 800), (360, 740)):
        for dark in (False, True):
            name = f"{width}-{'dark' if dark else 'light'}"
            page = fresh(ctx, "#learn/loops", width=width, height=height, dark=dark)
            end_console_with_an_error(page)
            expect(page.overflow() <= 0, f"{name}, an error: {page.overflow()} px wider than the window")
            taken.append(shot(page, f"error-{name}"))
            step_an_example(page)
            page.show("learn")
            page.eval(f"{example('loops', 0)}.querySelector('.stepper').scrollIntoView({{block: 'center'}})")
            expect(page.overflow() <= 0, f"{name}, an example stepped: {page.overflow()} px wider than the window")
            if width > 1000:  # the pane scrolled to the example; a phone's picture shows the whole page
                page.shot(f"example-stepped-{name}")
                taken.append(f"example-stepped-{name}")
            else:
                taken.append(shot(page, f"example-stepped-{name}"))
    return f"screenshots {', '.join(taken)}"


@test
def screenshots_of_the_first_view_a_lesson_and_restore_after_a_reload(ctx):
    taken = []
    for width, height in ((1280, 800), (360, 740)):
        for dark in (False, True):
            name = f"{width}-{'dark' if dark else 'light'}"
            page = fresh(ctx, width=width, height=height, dark=dark)
            taken.append(shot(page, f"first-view-{name}"))
            page.eval("location.hash = '#learn/loops'")
            page.wait("!document.getElementById('lesson-loops').hidden")
            taken.append(shot(page, f"lesson-{name}"))
            page.show("console")
            page.eval("document.getElementById('console-line').focus()")
            type_lines(page, [": SQ DUP * ;", "3 SQ 4"])
            page.eval("window.dispatchEvent(new Event('pagehide'))")
            page.open(width=width, height=height, dark=dark, keep=True)
            page.click("console-restore")
            page.wait("/Session restored/.test(document.getElementById('console-status').textContent)")
            expect(page.overflow() <= 0, f"{name}: {page.overflow()} px wider than the window")
            taken.append(shot(page, f"restored-after-reload-{name}"))
    return f"screenshots {', '.join(taken)}"


@test
def axe_finds_no_violation_in_any_state(ctx):
    states = [  # name, fragment, what is done first, width, height
        ("first view", "", None, 1280, 800),
        ("after an error", "", end_console_with_an_error, 1280, 800),
        ("a lesson open", "#learn/loops", None, 1280, 800),
        ("an example stepped", "", step_an_example, 1280, 800),
        ("the reference", "", show_reference, 1280, 800),
        ("the program", "", lambda page: page.show("program"), 1280, 800),
        ("the form to make an exercise", "#make", None, 1280, 800),
        ("first view at 360 px", "", None, 360, 740),
        ("a console line stepped at 360 px", "", step_a_console_line, 360, 740),
        ("an example stepped at 360 px", "", step_an_example, 360, 740),
        ("the reference at 360 px", "", show_reference, 360, 740),
    ]
    found = []
    for dark in (False, True):
        for name, fragment, action, width, height in states:
            page = fresh(ctx, fragment, width=width, height=height, dark=dark)
            if action:
                action(page)
            violations = axe_violations(page, ctx)
            if violations:
                found.append(f"{name}{' (dark)' if dark else ''}: {violations}")
    expect(not found, "\n".join(found))
    return f"{2 * len(states)} states"


def main():
    chromium, page_dir, source_dir, shot_dir, axe = sys.argv[1:6]
    with tempfile.TemporaryDirectory(prefix="forth-app-test-") as scratch:
        ctx = base.Context(chromium, page_dir, source_dir, scratch)
        ctx.shot_dir = pathlib.Path(shot_dir)
        ctx.axe = pathlib.Path(axe)
        return base.run_tests(TESTS, ctx, "app tests", sys.argv[6:])


if __name__ == "__main__":
    sys.exit(main())
