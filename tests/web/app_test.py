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
import time

sys.path.insert(0, str(pathlib.Path(__file__).parent))
import browser_test as base  # noqa: E402
from browser_test import BANNER, ENDLESS, Failure, expect  # noqa: E402
from chromium import BrowserError  # noqa: E402
from page_test import Page, console_idle, console_log, js, type_line, type_lines  # noqa: E402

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


def element_shot(page, element, name):
    """A picture of one element (a JavaScript expression for it), whole, as the page lays it out."""
    x, y, width, height = page.eval(f"""(() => {{
        const r = ({element}).getBoundingClientRect();
        return [r.left + scrollX, r.top + scrollY, r.width, r.height];
    }})()""")
    data = page.browser.send("Page.captureScreenshot", {"format": "png", "captureBeyondViewport": True,
                                                      "clip": {"x": x, "y": y, "width": width, "height": height, "scale": 1}})
    page.ctx.shot_dir.mkdir(parents=True, exist_ok=True)
    (page.ctx.shot_dir / f"{name}.png").write_bytes(base64.b64decode(data["data"]))


def four_views():
    """(width, height, dark, name): 1280x800 and 360x740, each light and dark."""
    for width, height in ((1280, 800), (360, 740)):
        for dark in (False, True):
            yield width, height, dark, f"{width}-{'dark' if dark else 'light'}"


def to_console(page):
    """The console shown, its line with the focus."""
    page.show("console")
    page.eval("document.getElementById('console-line').focus()")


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

    status = f"({stepper}?.querySelector('.status')?.textContent ?? null)"

    def step():
        # Each step says something new (what ran, and where the next token stands): the
        # answer to this click, not the state the click found, however slow the worker.
        before = page.eval(status)
        page.eval(f"{example_button('subs', 0, 'Step')}.click()")
        page.wait(f"{status} !== {js(before)} && !/^Stepping…$/.test({status})"
                  f" && !{stepper}.querySelector('.bar button').disabled")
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
    loop_status = f"({loop}?.querySelector('.status')?.textContent ?? null)"
    for _ in range(12):
        before = page.eval(loop_status)
        page.eval(f"{example_button('loops', 0, 'Step')}.click()")
        page.wait(f"{loop_status} !== {js(before)} && !/^Stepping…$/.test({loop_status})"
                  f" && !{loop}.querySelector('.bar button').disabled || /end|error/.test({loop_status})")
        statuses.append(page.eval(loop_status))
    expect(any("LOOP went back to the start of its loop" in s for s in statuses), f"statuses {statuses}")
    return shot(page, "example-stepped-1280-light")


@test
def stepping_says_what_the_engine_ran_not_what_the_token_reads(ctx):
    page = fresh(ctx, width=1280, height=800)
    to_console(page)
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
    to_console(page)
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


def console_line(page):
    return page.eval("document.getElementById('console-line').value")


def set_console_line(page, text):
    page.eval(f"document.getElementById('console-line').focus(); document.getElementById('console-line').value = {js(text)}")


def wait_console_status(page, pattern):
    page.wait(f"/{pattern}/.test(document.getElementById('console-status').textContent)")


@test
def a_reload_goes_on_with_the_session_under_the_log_of_the_last_visit(ctx):
    page = fresh(ctx, "#learn/subs", width=1280, height=800)
    to_console(page)
    type_lines(page, [": SQ DUP * ;", "3 SQ 4"])
    page.browser.type_text("half typed")
    page.set_program(": TWICE 2 * ;\n5 TWICE .\n")
    page.eval("""(() => {
        const answer = document.getElementById('exercise-subs-cube-answer');
        answer.value = ': CUBE DUP DUP';
        answer.dispatchEvent(new Event('input'));
    })()""")
    log = console_log(page)
    page.reload()
    kept = page.eval("""({
        line: document.getElementById('console-line').value,
        program: document.getElementById('program').value,
        lesson: !document.getElementById('lesson-subs').hidden,
        answer: document.getElementById('exercise-subs-cube-answer').value,
        restore: !document.getElementById('console-restore').disabled,
        note: document.getElementById('console-kept').textContent,
    })""")
    expect(kept == {"line": "half typed", "program": ": TWICE 2 * ;\n5 TWICE .\n", "lesson": True,
                    "answer": ": CUBE DUP DUP", "restore": False, "note": ""}, f"after a reload: {kept}")
    # The log of the last visit, then the session goes on as it stood: no new banner.
    page.wait("/Page reloaded/.test(document.getElementById('console-log').textContent)")
    expect(console_log(page) == log + "[Page reloaded: the 2 lines of this session ran again; their output is not "
           "shown again.]\n", repr(console_log(page)))
    expect(page.panel("console-state")["values"] == ["9", "4"], f"the stack: {page.panel('console-state')['values']}")
    set_console_line(page, "")
    page.browser.press("ArrowUp", key_code=38)
    expect(console_line(page) == "3 SQ 4", f"Up after a reload: {console_line(page)!r}")
    set_console_line(page, "")
    type_lines(page, ["SQ ."])
    expect(console_log(page).endswith("SQ .\n16  ok\n"), repr(console_log(page)))
    # A later error is an ordinary one; Restore gives back every line before it, the last visit's too.
    type_line(page, "0 /")
    wait_console_status(page, "exit status 1")
    page.click("console-restore")
    wait_console_status(page, "Session restored")
    shown = page.panel("console-state")
    expect((shown["values"], shown["subLabels"], console_line(page)) == (["9"], ["body of SQ"], "0 /"),
           f"restored: {shown['values']}, {shown['subLabels']}, line {console_line(page)!r}")
    expect(console_log(page).endswith("[Session restored: the 3 lines before ran again; their output is not shown "
                                      "again.]\n"), repr(console_log(page)))


@test
def a_reload_after_an_error_brings_the_session_back_as_restore_would(ctx):
    taken = []
    for width, height, dark, name in four_views():
        page = fresh(ctx, width=width, height=height, dark=dark)
        to_console(page)
        type_lines(page, [": SQ DUP * ;", "7 SQ"])
        type_line(page, "2 SQ 0 /")
        wait_console_status(page, "exit status 1")
        log = console_log(page)
        page.reload()
        wait_console_status(page, "Session restored")
        # The last visit's log with its error, then the session before the failing line,
        # and that line in the line to be fixed.
        expect(console_log(page).startswith(log) and "Division by zero" in log, repr(console_log(page)))
        expect(console_line(page) == "2 SQ 0 /", f"the line to fix: {console_line(page)!r}")
        shown = page.panel("console-state")
        expect((shown["values"], shown["subLabels"]) == (["49"], ["body of SQ"]), f"{name}: {shown}")
        expect(page.overflow() <= 0, f"{name}: {page.overflow()} px wider than the window")
        newest_in_view(page, f"{name}, after the reload")
        taken.append(shot(page, f"reload-after-error-{name}"))
    return f"screenshots {', '.join(taken)}"


@test
def a_session_stopped_or_ended_with_quit_comes_back_after_a_reload(ctx):
    page = fresh(ctx, width=1280, height=800)
    to_console(page)
    type_lines(page, ["1 2"])
    type_line(page, ENDLESS.strip())
    page.wait("!document.getElementById('console-stop').disabled")
    page.click("console-stop")
    wait_console_status(page, "Stopped")
    page.reload()
    wait_console_status(page, "Session restored")
    expect((page.panel("console-state")["values"], console_line(page)) == (["1", "2"], ENDLESS.strip()),
           f"after Stop and a reload: {page.panel('console-state')['values']}, {console_line(page)!r}")
    # QUIT ends the session on purpose: after a reload a new one begins under the old log.
    set_console_line(page, "")
    type_line(page, "QUIT")
    wait_console_status(page, "exit status 0")
    page.reload()
    page.wait("(document.getElementById('console-log').textContent.match(/FORTH-Interpreter/g) || []).length === 2")
    expect(page.panel("console-state")["values"] == [] and console_line(page) == "",
           f"a new session: {page.panel('console-state')}, line {console_line(page)!r}")


@test
def two_tabs_keep_each_others_work_and_each_its_own_session(ctx):
    exercises = {f"{lesson['name']}/{exercise['id']}": exercise
                 for lesson in json.loads((ctx.page_dir.parent / "web-build" / "modules" / "lessons.json").read_text(encoding="utf-8"))
                 for exercise in lesson["exercises"]}
    taken = []
    for width, height, dark, name in four_views():
        page = fresh(ctx, "#learn/subs", width=width, height=height, dark=dark)
        # Tab A: a session, a program, a wrong answer checked.
        to_console(page)
        type_lines(page, ["1 2 +"])
        page.set_program("1 . \\ A\n")
        check(page, "subs", "cube", ": CUBE DUP * ;")
        # Tab B, opened later: it goes on from the newest session and program, A's.
        tab_a = page.open_beside("#learn/stack", width=width, height=height, dark=dark)
        expect(page.panel("console-state")["values"] == ["3"], f"{name}: B's session {page.panel('console-state')}")
        program = page.eval("document.getElementById('program').value")
        expect(program == "1 . \\ A\n", f"{name}: B's program {program!r}")
        to_console(page)
        type_lines(page, ["10 20"])
        page.set_program("2 . \\ B\n")
        page.show("learn")
        passed = check(page, "stack", "three-in-a-row", exercises["stack/three-in-a-row"]["answer"])
        expect("All" in passed["summary"], f"{name}: B's check {passed}")
        page.eval("""(() => {
            const answer = document.getElementById('exercise-subs-cube-answer');
            answer.value = ': CUBE DUP DUP * * ;';
            answer.dispatchEvent(new Event('input'));
        })()""")
        page.eval("window.dispatchEvent(new Event('pagehide'))")
        tab_b = page.browser.tab()
        # Back in A: B's progress shows without a reload; A's session and program are its own.
        page.switch_to(tab_a)
        page.wait("document.getElementById('exercise-stack-three-in-a-row-answer').closest('.exercise').classList.contains('done')")
        page.wait("document.getElementById('exercise-subs-cube-answer').value === ': CUBE DUP DUP * * ;'")
        progress = page.text("lesson-progress")
        expect(progress.startswith("Exercises done: 1 of"), f"{name}: A's progress {progress!r}")
        to_console(page)
        type_lines(page, ["5"])
        expect(page.panel("console-state")["values"] == ["3", "5"], f"{name}: A's session {page.panel('console-state')}")
        page.show("learn")
        page.eval("document.getElementById('lesson-menu').open = true; document.querySelector('.side-pane').scrollTop = 0")
        taken.append(shot(page, f"two-tabs-{name}"))
        check(page, "arithmetic", "let-it-work-it-out", exercises["arithmetic/let-it-work-it-out"]["answer"])
        page.eval("window.dispatchEvent(new Event('pagehide'))")
        # What every tab shares keeps both tabs' work: both exercises passed, the newest answer, both tabs' lines.
        stored = page.eval("[JSON.parse(localStorage.getItem('forth-tutorial')), JSON.parse(localStorage.getItem('forth-history'))]")
        expect(sorted(k for k, v in stored[0]["passed"].items() if v) == ["arithmetic/let-it-work-it-out", "stack/three-in-a-row"],
               f"{name}: {stored[0]}")
        expect(stored[0]["answers"]["subs/cube"] == ": CUBE DUP DUP * * ;", f"{name}: answers {stored[0]['answers']}")
        expect(stored[1] == ["1 2 +", "10 20", "5"], f"{name}: the lines for Up {stored[1]}")
        # A reload of each tab goes on with that tab's own session and program.
        page.reload()
        kept_a = [page.panel("console-state")["values"], page.eval("document.getElementById('program').value")]
        expect(kept_a == [["3", "5"], "1 . \\ A\n"], f"{name}: A after a reload {kept_a}")
        page.switch_to(tab_b)
        page.wait("document.getElementById('exercise-arithmetic-let-it-work-it-out-answer').closest('.exercise').classList.contains('done')")
        page.reload()
        kept_b = [page.panel("console-state")["values"], page.eval("document.getElementById('program').value"),
                  page.text("lesson-progress")]
        expect(kept_b[:2] == [["3", "10", "20"], "2 . \\ B\n"] and kept_b[2].startswith("Exercises done: 2 of"),
               f"{name}: B after a reload {kept_b}")
        page.browser.close_tab(tab_a)
    return f"screenshots {', '.join(taken)}"


@test
def a_link_keeps_the_program_it_replaces(ctx):
    page = fresh(ctx, width=1280, height=800)
    page.set_program("1 2 + . \\ mine\n")
    page.eval(f"location.hash = {js('#p=' + base.b64url(b'6 7 * .'))}")
    page.wait("document.getElementById('program').value === '6 7 * .'")
    expect("Your program is kept" in page.text("run-status"), page.text("run-status"))

    def choose_typed():
        page.eval("""(() => {
            const choice = document.getElementById('example');
            choice.value = '(typed)';
            choice.dispatchEvent(new Event('change'));
        })()""")
        return page.eval("document.getElementById('program').value")

    # The way back stays after a reload, and in a tab opened later with a link of its own.
    page.reload()
    expect(page.eval("document.getElementById('program').value") == "6 7 * .", "the link's program after a reload")
    expect(choose_typed() == "1 2 + . \\ mine\n", "the program kept is not in the list after a reload")
    page.open("#p=" + base.b64url(b"8 ."), width=1280, height=800, keep=True)
    expect(page.eval("document.getElementById('program').value") == "8 .", "a new tab's link")
    expect(choose_typed() == "1 2 + . \\ mine\n", "a new tab's link replaced the program without a way back")


def newest_in_view(page, what):
    """The console's log shows its newest line: scrolled to its end, the last line inside the box.
    The page scrolls when the browser next lays it out (a box that shrank is followed from its
    resize observer, before the frame is drawn), so this waits for that, a second at most."""
    measure = """(() => {
        const log = document.getElementById('console-log');
        const range = document.createRange();
        range.selectNodeContents(log);
        const rects = range.getClientRects();
        const last = rects[rects.length - 1];
        const box = log.getBoundingClientRect();
        return [log.scrollHeight - log.clientHeight - log.scrollTop, last.bottom - box.bottom, last.top - box.top];
    })()"""
    try:
        page.wait(f"(([end, below, above]) => end <= 8 && below <= 2 && above >= 0)({measure})", timeout=1)
    except BrowserError:
        pass
    shown = page.eval(measure)
    expect(shown[0] <= 8 and shown[1] <= 2 and shown[2] >= 0, f"{what}: the newest line is out of view {shown}")


@test
def the_console_log_shows_its_newest_line_unless_the_learner_scrolled_up(ctx):
    for width, height in ((1280, 800), (360, 740)):
        page = fresh(ctx, "#learn/stack", width=width, height=height)
        to_console(page)
        type_lines(page, ["30 0 DO I . CR LOOP"])
        newest_in_view(page, f"{width}: a long output")
        # The report and the status under the log make it smaller: it stays at its end.
        for line in ["1 2 3", ": SQ DUP * ;", "3 SQ .", "3 sq ."]:
            type_line(page, line)
            console_idle(page)
            newest_in_view(page, f"{width}: after {line!r}")
        page.click("console-restore")
        wait_console_status(page, "Session restored")
        newest_in_view(page, f"{width}: after Restore")
        set_console_line(page, "1 2 + .")
        for step in range(3):
            page.click("console-step")
            console_idle(page)
            newest_in_view(page, f"{width}: after step {step + 1}")
        page.click("console-step-line")
        console_idle(page)
        newest_in_view(page, f"{width}: after the stepped line ran out")
        page.eval(f"{example_button('stack', 0, 'Run in the console')}.click()")
        page.wait("document.getElementById('console-log').textContent.endsWith('1 2 3\\n ok\\n')")
        newest_in_view(page, f"{width}: after an example sent")
        # Scrolled up to read: new lines do not take the learner away.
        page.show("console")
        page.eval("document.getElementById('console-log').scrollTop = 0")
        page.wait("document.getElementById('console-log').scrollTop === 0")
        time.sleep(0.1)  # the scroll event, which the page notes
        page.eval("document.getElementById('console-line').focus()")
        type_lines(page, ["7 ."])
        expect(page.eval("document.getElementById('console-log').scrollTop") == 0, f"{width}: scrolled away from where the learner read")
        # Back at the end, it follows again.
        page.eval("const log = document.getElementById('console-log'); log.scrollTop = log.scrollHeight")
        time.sleep(0.1)
        type_lines(page, ["8 ."])
        newest_in_view(page, f"{width}: after scrolling back down")


@test
def run_in_the_console_keeps_a_half_typed_line_for_up_with_a_note(ctx):
    page = fresh(ctx, "#learn/stack", width=1280, height=800)
    to_console(page)
    page.browser.type_text("1 2 +")
    page.eval(f"{example_button('stack', 0, 'Run in the console')}.click()")
    page.wait("document.getElementById('console-log').textContent.endsWith('1 2 3\\n ok\\n')")
    expect(console_line(page) == "", f"the line holds {console_line(page)!r}")
    expect("The line you had typed is kept: Up brings it back." in page.text("console-status"),
           f"status {page.text('console-status')!r}")
    page.browser.press("ArrowUp", key_code=38)
    page.browser.press("ArrowUp", key_code=38)
    expect(console_line(page) == "1 2 +", f"Up brings back {console_line(page)!r}")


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
        to_console(page)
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
    to_console(page)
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
    to_console(page)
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
    to_console(page)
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
                 reports: [...section.querySelectorAll('.check .report')].map((r) => r.textContent),
                 summary: section.querySelector('.status').textContent}};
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
        # Three checks: the two check lines, and the stack the answer leaves (the form's default).
        (": SQ DUP * ;", "All 3 checks passed", 0),
        (": SQ DUP + ;", "1 of 3 checks passed. Failed: check 1, check 2.", 2),
        (": SQ 1 0 / ;", "1 of 3 checks passed. Failed: check 1, check 2.", 2),
    ]
    for answer, status, failures in cases:
        check_shared(page, answer)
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


# ---- Smaller things found


@test
def stop_of_a_stepped_line_shows_the_stack_its_note_speaks_of(ctx):
    page = fresh(ctx, width=1280, height=800)
    to_console(page)
    type_lines(page, ["1 2"])
    page.browser.type_text("3 4 + 5")
    for _ in range(3):  # the line begun, then 3 and 4 run: + waits
        page.click("console-step")
        console_idle(page)
    stepped = page.panel("console-state")
    expect((stepped["values"], stepped["marked"]) == (["1", "2", "3", "4"], "+"), f"stepping: {stepped}")
    page.click("console-stop")
    wait_console_status(page, "Stopped")
    stopped = page.panel("console-state")
    expect((stopped["values"], stopped["marked"]) == (stepped["values"], stepped["marked"])
           and "last step" in stopped["note"], f"after Stop: {stopped}")
    # A line stopped while it ran without steps: the state after the line before, as its note says.
    page.click("console-restore")
    wait_console_status(page, "Session restored")
    set_console_line(page, "")
    type_line(page, ENDLESS.strip())
    page.wait("!document.getElementById('console-stop').disabled")
    page.click("console-stop")
    wait_console_status(page, "Stopped")
    stopped = page.panel("console-state")
    expect(stopped["values"] == ["1", "2"] and "before the line that was stopped" in stopped["note"], f"{stopped}")


@test
def at_1280_a_stepped_program_keeps_its_narration_and_a_failed_run_its_report_in_view(ctx):
    page = fresh(ctx, width=1280, height=800)
    page.show("program")
    page.set_program("30 0 DO I . CR LOOP\n: SQ DUP * ;\n2 SQ .\n")
    page.click("step")
    page.wait_program_idle()
    page.click("step-line")
    page.wait_program_idle()
    for step in range(4):
        page.click("step")
        page.wait_program_idle()
        expect(page.text("run-status").startswith("Stepping."), page.text("run-status"))
        expect(on_screen(page, "#run-status"), f"step {step + 1}: the narration is out of view")
    page.set_program("40 0 DO I . CR LOOP\n1 0 /\n")
    page.click("run")
    page.wait_run_end()
    expect(on_screen(page, "#run-report"), "the report of the failed run is out of view")


@test
def at_360_a_code_line_that_wraps_shows_as_one_line(ctx):
    for dark in (False, True):
        page = fresh(ctx, "#learn/arithmetic", width=360, height=740, dark=dark)
        shown = page.eval("""(() => {
            const line = [...document.querySelectorAll('#lesson-arithmetic .example .code .code-line')]
                .find((l) => l.textContent.startsWith('3 8 - . 5 MINUS'));
            line.scrollIntoView({block: 'center'});
            const range = document.createRange();
            range.selectNodeContents(line);
            const rows = new Map();  // the top of each row -> where its text starts
            for (const r of range.getClientRects()) {
                const top = Math.round(r.top);
                rows.set(top, Math.min(rows.get(top) ?? Infinity, r.left));
            }
            const starts = [...rows.entries()].sort((a, b) => a[0] - b[0]).map(([, left]) => left);
            return {rows: starts.length, indent: starts[1] - starts[0], mark: getComputedStyle(line).backgroundImage};
        })()""")
        expect(shown["rows"] >= 2 and shown["indent"] >= 8 and "gradient" in shown["mark"],
               f"a wrapped line: {shown}")
        element_shot(page, "[...document.querySelectorAll('#lesson-arithmetic .example')][3]",
                     f"wrapped-code-line-360-{'dark' if dark else 'light'}")
    return "screenshots wrapped-code-line-360-light, -dark"


def exercise_link(exercise):
    return "#exercise=" + base64.urlsafe_b64encode(json.dumps(exercise).encode()).decode().rstrip("=")


# What a shared exercise's learner sees when a check fails: its blanks, its report, its hint.
BLANKS = {"title": "Two numbers", "task": "Define SHOW, which writes 1 and 2.\nLeave the stack as you found it.",
          "checks": [{"line": "SHOW", "expect": "1 2  ok"}, {"line": "3 SQUARE .", "expect": "9  ok"}],
          "stack": "", "hint": "The dot writes a number and then one blank."}


def check_shared(page, answer):
    page.eval(f"""(() => {{
        const box = document.getElementById('shared-answer');
        box.value = {js(answer)};
        box.dispatchEvent(new Event('input'));
        [...document.querySelectorAll('#shared .bar button')].find((b) => b.textContent === 'Check').click();
    }})()""")
    page.wait("!/Checking/.test(document.querySelector('#shared-body .status').textContent)", 20)


@test
def a_failed_shared_exercise_shows_both_outputs_its_report_and_its_hint(ctx):
    taken = []
    for width, height, dark, name in four_views():
        page = fresh(ctx, exercise_link(BLANKS), width=width, height=height, dark=dark)
        # The task as written, line break kept.
        task = page.eval("document.querySelector('#shared .task').innerText")
        expect(task == BLANKS["task"], f"{name}: the task shows as {task!r}")
        check_shared(page, ': SHOW ." 1  2 " ;\n: SQUARE * ;')
        found = page.eval("""(() => {
            const body = document.getElementById('shared-body');
            return {
                summary: body.querySelector('.status').textContent,
                failures: [...body.querySelectorAll('.failures li')].map((li) => li.innerText),
                pairs: [...body.querySelectorAll('.check')].map((c) => [...c.querySelectorAll('.code')].map((p) => p.textContent)),
                reports: [...body.querySelectorAll('.check .report')].map((r) => r.textContent),
                own: [...body.querySelectorAll('.own-check')].map((r) => r.className),
                hint: !body.querySelector('.exercise-hint').hidden,
            };
        })()""")
        expect(found["summary"] == "1 of 3 checks passed. Failed: check 1, check 2.", f"{name}: {found['summary']!r}")
        # Two blanks where one belongs: shown as written, not collapsed.
        expect('wrote "1  2 ok", but it must write "1 2  ok"' in found["failures"][0], f"{name}: {found['failures']}")
        expect(found["pairs"][0] == ["1 2  ok", "1  2 ok"], f"{name}: check 1 side by side {found['pairs'][0]}")
        expect(len(found["reports"]) == 1 and "Stack underflow" in found["reports"][0], f"{name}: {found['reports']}")
        expect(found["own"] == ["own-check passed"] and found["hint"], f"{name}: {found}")
        page.eval("document.querySelector('#shared .exercise-hint').open = true")
        if width > 1000:
            page.eval("document.querySelector('.side-pane').scrollTop = document.querySelector('#shared .check-results').offsetTop - 100")
            page.shot(f"shared-exercise-failed-{name}")
            taken.append(f"shared-exercise-failed-{name}")
        else:
            taken.append(shot(page, f"shared-exercise-failed-{name}"))
        expect(page.overflow() <= 0, f"{name}: {page.overflow()} px wider than the window")
    return f"screenshots {', '.join(taken)}"


@test
def the_exercise_maker_puts_each_label_by_its_own_field(ctx):
    for width, height in ((1280, 800), (360, 740)):
        page = fresh(ctx, "#make", width=width, height=height)
        fields = page.eval("""[...document.querySelectorAll('#shared .maker-field')].map((field) => {
            const label = field.querySelector('label').getBoundingClientRect();
            const control = field.querySelector('input, textarea').getBoundingClientRect();
            return [field.querySelector('label').textContent, label.bottom <= control.top + 1 && Math.abs(label.left - control.left) <= 2];
        })""")
        expect(fields and all(above for _, above in fields), f"{width}: labels and fields {fields}")
        boxes = page.eval("""[...document.querySelectorAll('#shared .exercise-maker input[type=checkbox]')].map((box) => {
            const b = box.getBoundingClientRect();
            const label = box.labels.length === 1 ? box.labels[0] : null;
            const l = label && label.getBoundingClientRect();
            return [box.labels.length, label && label.textContent, Math.round(b.top), Boolean(l) && l.left >= b.right && l.top < b.bottom];
        })""")
        expect(len(boxes) == 3 and all(count == 1 and beside for count, _, _, beside in boxes)
               and len({text for _, text, _, _ in boxes}) == 3 and len({top for _, _, top, _ in boxes}) == 3,
               f"{width}: check boxes {boxes}")


@test
def step_on_an_empty_line_says_to_type_one_first(ctx):
    page = fresh(ctx, width=1280, height=800)
    page.show("console")
    expect(page.eval("document.getElementById('console-line').placeholder") != "", "the empty line says nothing")
    log = console_log(page)
    page.click("console-step")
    expect(page.text("console-status").startswith("Type a line first"), page.text("console-status"))
    set_console_line(page, "   ")
    page.browser.press("F10", key_code=121)
    expect(page.text("console-status").startswith("Type a line first") and console_log(page) == log,
           f"{page.text('console-status')!r}, log {console_log(page)!r}")


@test
def lessons_keep_blanks_in_inline_code_name_the_page_and_lead_an_unknown_name_to_the_list(ctx):
    page = fresh(ctx, "#learn/stack", width=1280, height=800)
    blank = page.eval("""(() => {
        const code = [...document.querySelectorAll('#lesson-stack .lesson-body p code')].find((c) => c.textContent === ' ok');
        return code ? [code.querySelectorAll('.end-blank').length, getComputedStyle(code).fontFamily] : null;
    })()""")
    expect(blank is not None and blank[0] == 1 and "mono" in blank[1], f"` ok` in the text: {blank}")
    expect(page.eval("document.title").startswith("Numbers and the stack"), page.eval("document.title"))
    page.eval("location.hash = '#learn/loops'")
    page.wait("document.title.startsWith('Counted loops')")
    page.eval("location.hash = '#learn/nope'")
    page.wait("!document.getElementById('lesson-not-found').hidden")
    expect(page.eval("document.getElementById('lesson-menu').open"), "the list of lessons is closed")
    expect(on_screen(page, "#lesson-list a[href='#learn/stack']"), "the list is not in view")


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
    to_console(page)
    type_lines(page, [": SQ DUP * ;"])
    type_line(page, "2 SQ 0 /")
    page.wait("/exit status 1/.test(document.getElementById('console-status').textContent)")


def reload_after_an_error(page):
    end_console_with_an_error(page)
    page.reload()
    wait_console_status(page, "Session restored")


def fail_the_shared_exercise(page):
    check_shared(page, ': SHOW ." 1  2 " ;\n: SQUARE * ;')
    page.eval("document.querySelector('#shared .exercise-hint').open = true")


def show_reference(page):
    page.show("reference")


def try_in_a_lesson(page, lesson, exercise, answer, button):
    """An answer typed into a lesson's exercise or prediction, and its button pressed, to the end of the run."""
    page.eval(f"""(() => {{
        location.hash = '#learn/{lesson}';
        const box = document.getElementById('exercise-{lesson}-{exercise}-answer');
        box.value = {js(answer)};
        box.dispatchEvent(new Event('input'));
        [...box.closest('.exercise').querySelectorAll('.bar button')].find((b) => b.textContent === {js(button)}).click();
    }})()""")
    page.wait(f"""(() => {{
        const status = document.getElementById('exercise-{lesson}-{exercise}-answer').closest('.exercise').querySelector('.status');
        return status.textContent !== '' && !/Checking|Running/.test(status.textContent);
    }})()""", 20)


def predict_wrongly(page):
    try_in_a_lesson(page, "subs", "twice-twice", "10", "Run")


def fail_on_drawn_values(page):
    try_in_a_lesson(page, "errors", "not-a-comment", ": AREA DROP DROP 12 ;", "Check")
    page.eval("document.querySelector('#lesson-errors .exercise-hint').open = true")


def ask_for_a_reset(page):
    page.eval("document.getElementById('lesson-menu').open = true; document.getElementById('progress-reset').click()")


def step_an_example(page):
    page.eval(f"location.hash = '#learn/loops'")
    page.wait("!document.getElementById('lesson-loops').hidden")
    page.eval(f"{example_button('loops', 0, 'Step')}.click()")
    page.wait(f"{example('loops', 0)}.querySelector('.stepper .buffer .token') !== null")


def step_a_console_line(page):
    to_console(page)
    page.browser.type_text("3 0 DO I . LOOP")
    page.click("console-step")
    console_idle(page)


@test
def screenshots_of_an_error_and_a_stepped_example_light_dark_and_on_a_phone(ctx):
    taken = []
    for width, height, dark, name in four_views():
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
def screenshots_of_the_first_view_a_lesson_and_the_session_after_a_reload(ctx):
    taken = []
    for width, height, dark, name in four_views():
        page = fresh(ctx, width=width, height=height, dark=dark)
        taken.append(shot(page, f"first-view-{name}"))
        page.eval("location.hash = '#learn/loops'")
        page.wait("!document.getElementById('lesson-loops').hidden")
        taken.append(shot(page, f"lesson-{name}"))
        to_console(page)
        type_lines(page, [": SQ DUP * ;", "3 SQ 4"])
        page.reload()
        page.wait("/Page reloaded/.test(document.getElementById('console-log').textContent)")
        page.show("console")  # the address still opens the lesson, which a phone shows alone
        expect(page.overflow() <= 0, f"{name}: {page.overflow()} px wider than the window")
        taken.append(shot(page, f"session-after-reload-{name}"))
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
        ("a reload after an error", "", reload_after_an_error, 1280, 800),
        ("a reload after an error at 360 px", "", reload_after_an_error, 360, 740),
        ("a shared exercise failed", exercise_link(BLANKS), fail_the_shared_exercise, 1280, 800),
        ("a shared exercise failed at 360 px", exercise_link(BLANKS), fail_the_shared_exercise, 360, 740),
        ("the form to make an exercise at 360 px", "#make", None, 360, 740),
    ] + [(name + at, fragment, action, width, height)
         for name, fragment, action in (("a wrong prediction", "", predict_wrongly),
                                        ("a failed check on drawn values", "", fail_on_drawn_values),
                                        ("the end of the course", "#learn/end", None),
                                        ("a reset of the progress asked for", "#learn/stack", ask_for_a_reset))
         for at, width, height in (("", 1280, 800), (" at 360 px", 360, 740))]
    found = []

    def in_light_and_dark(page, name):
        # The same state in either colour scheme, switched where it stands (Chromium's own command).
        for dark in (False, True):
            page.browser.send("Emulation.setEmulatedMedia", {"features": [
                {"name": "prefers-color-scheme", "value": "dark" if dark else "light"}]})
            page.wait(f"matchMedia('(prefers-color-scheme: dark)').matches === {js(dark)}")
            violations = axe_violations(page, ctx)
            if violations:
                found.append(f"{name}{' (dark)' if dark else ''}: {violations}")

    for name, fragment, action, width, height in states:
        page = fresh(ctx, fragment, width=width, height=height)
        if action:
            action(page)
        in_light_and_dark(page, name)
    # The help page, the README as a page of its own.
    for width, height in ((1280, 800), (360, 740)):
        page.browser.open(ctx.page_url().replace("index.html", "help.html"), width=width, height=height)
        in_light_and_dark(page, f"help.html at {width} px")
    expect(not found, "\n".join(found))
    return f"{2 * (len(states) + 2)} states"


def main():
    chromium, page_dir, source_dir, shot_dir, axe = sys.argv[1:6]
    with tempfile.TemporaryDirectory(prefix="forth-app-test-") as scratch:
        ctx = base.Context(chromium, page_dir, source_dir, scratch)
        ctx.shot_dir = pathlib.Path(shot_dir)
        ctx.axe = pathlib.Path(axe)
        return base.run_tests(TESTS, ctx, "app tests", sys.argv[6:])


if __name__ == "__main__":
    sys.exit(main())
