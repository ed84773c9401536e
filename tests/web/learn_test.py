#!/usr/bin/env python3
"""The tutorial and the word reference of the page, in headless Chromium, opened from file://:
the reference lists the 31 words of doc/words.json and each example, run in the page's
engine, writes its stated output; Try it and F1 join it to the console; every lesson opens by
its link #learn/NAME; every lesson example runs in place and writes what its lesson shows;
every exercise, where its lesson places it, passes with its model answer and fails with each
wrong one, saying which check failed and why and showing the learner's output beside the
expected one (and, for values drawn at random, the values and what each answer did there);
every prediction is right with its answer and says what it did to each wrong one; the last
exercise of a lesson offers the next, and the last lesson leads to the end of the course,
#learn/end; progress survives a reload (one during a check too), shows in a second tab, is
saved to a file, loaded from one and reset, and what the first tutorial kept under a
lesson's name is carried over; the regions, headings and labels a screen reader needs; no
sideways scroll at 360 px.

    learn_test.py CHROMIUM PAGE_DIR SOURCE_DIR SCREENSHOT_DIR MODULE_DIR [PART_OF_A_TEST_NAME...]

PAGE_DIR is build/wasm/web; SOURCE_DIR the project (doc/words.json, doc/lessons/);
pictures of a lesson, an exercise passed and failed, a prediction, a failed check on drawn
values, a lesson's end and the end of the course (light, dark, 1280 and 360 px) go to
SCREENSHOT_DIR. What a lesson claims is read from the page's own lessons.json in
MODULE_DIR (build/wasm/web-build/modules, bundled into the page), which tests/docs/ checks
against the lesson files and the native interpreter.
"""
import base64
import json
import pathlib
import re
import sys
import time

sys.path.insert(0, str(pathlib.Path(__file__).parent))
from browser_test import expect, run_tests  # noqa: E402
from chromium import Browser  # noqa: E402

BANNER = "FORTH-Interpreter Version 1.0\nType QUIT to leave. Any error ends the run.\n\n"
SEED = 2026  # the seed the lessons' sentences for drawn values were written for (tests/docs/exercises_test.mjs)
# Counts past 2^53 to the limit 2^53 + 2: the index plus 1 rounds back to 2^53, for ever.
ENDLESS = "9007199254740994 9007199254740992 DO LOOP"

TESTS = []


def test(fn):
    TESTS.append(fn)
    return fn


class Context:
    def __init__(self, chromium, page_dir, source_dir, screenshots, module_dir):
        self.browser = Browser(chromium)
        self.module_dir = pathlib.Path(module_dir).resolve()
        self.page_dir = pathlib.Path(page_dir).resolve()
        self.source_dir = pathlib.Path(source_dir).resolve()
        self.screenshots = pathlib.Path(screenshots)
        self.screenshots.mkdir(parents=True, exist_ok=True)

    def open(self, fragment="", width=1280, height=900, dark=False, fresh=False, stored=None, seed=False):
        """The page at index.html + fragment; fresh: with no progress kept from before, or
        with stored (a value) as the progress kept; seed: checks in this tab draw their
        values from the seed the lessons' sentences were written for."""
        if fresh or stored is not None:
            # From a blank page: the page itself would keep its state again as it is left.
            blank = self.screenshots.parent / "blank.html"
            blank.write_text("<!doctype html><title>blank</title>\n", encoding="utf-8")
            self.browser.open(blank.as_uri())
            self.js("localStorage.clear()")
            if stored is not None:
                self.js(f"localStorage.setItem('forth-tutorial', {json.dumps(json.dumps(stored))})")
        self.browser.open((self.page_dir / "index.html").as_uri() + fragment, width=width, height=height, dark=dark)
        self.wait_ready()
        if seed:
            self.js(f"sessionStorage.setItem('forth-check-seed', '{SEED}')")
            self.reload()

    def reload(self):
        """The page loaded again in the same tab, as its reload button does."""
        self.browser.reload()
        self.wait_ready()

    def beside(self, fragment=""):
        """The page in a second tab beside this one; returns this one, for switch_to."""
        left = self.browser.open((self.page_dir / "index.html").as_uri() + fragment, width=1280, height=900, beside=True)
        self.wait_ready()
        return left

    def wait_ready(self):
        self.browser.wait_for("document.querySelectorAll('#word-list .word').length > 0 && "
                              "document.querySelectorAll('#lessons .lesson').length > 0")

    def show(self, view):
        """Opens a view of the page (learn, console, program, reference) with the top bar's button."""
        self.js(f"document.querySelector('button[data-view={json.dumps(view)}]').click()")

    def js(self, expression, timeout=30):
        return self.browser.evaluate(expression, timeout=timeout)

    def wait(self, expression, timeout=20):
        return self.browser.wait_for(expression, timeout=timeout)

    def lessons(self):
        return json.loads((self.module_dir / "lessons.json").read_text(encoding="utf-8"))

    def shot(self, name, selector):
        """A picture of one element of the page (the whole of it, scrolled or not). The top
        bar, which sticks to the top of a phone's window, is put back in its place at the
        top of the page meanwhile, so that it is not drawn over the element."""
        box = self.js(f"""(() => {{
            document.querySelector('.top-bar').style.position = 'static';
            const r = document.querySelector({json.dumps(selector)}).getBoundingClientRect();
            return [r.left + scrollX, r.top + scrollY, r.width, r.height];
        }})()""")
        try:
            data = self.browser.send("Page.captureScreenshot", {
                "format": "png", "captureBeyondViewport": True,
                "clip": {"x": box[0], "y": box[1], "width": box[2], "height": min(box[3], 6000), "scale": 1}})["data"]
        finally:
            self.js("document.querySelector('.top-bar').style.position = ''")
        path = self.screenshots / f"{name}.png"
        path.write_bytes(base64.b64decode(data))
        return path

    def screen(self, name, selector):
        """A picture of the window as the learner sees it, with the element at its top: where
        the lesson scrolls in a pane of its own beside the console, a picture of the element
        alone would be cut at the pane's edges."""
        self.js(f"document.querySelector({json.dumps(selector)}).scrollIntoView({{block: 'start'}})")
        # The window alone: a capture beyond it would lay the page out anew, the pane scrolled elsewhere.
        data = self.browser.send("Page.captureScreenshot", {"format": "png"})["data"]
        path = self.screenshots / f"{name}.png"
        path.write_bytes(base64.b64decode(data))
        return path


def only_local_requests(ctx):
    ctx.js("1")  # collects the events seen so far
    remote = [url for url in ctx.browser.requests if not url.startswith(("file:", "data:", "blob:"))]
    expect(not remote, f"requests to other hosts: {remote}")
    expect(not ctx.browser.console, f"console messages: {ctx.browser.console}")


def no_sideways_scroll(ctx, what):
    overflow = ctx.js("document.documentElement.scrollWidth - window.innerWidth")
    expect(overflow <= 0, f"{what}: the page is {overflow} px wider than the window")


# ---- The word reference


def word_entry(name):
    """A JavaScript expression for the reference's entry of that word."""
    return (f"[...document.querySelectorAll('#word-list .word')]"
            f".find((e) => e.querySelector('h3').textContent === {json.dumps(name)})")


def visible_words(ctx):
    return ctx.js("[...document.querySelectorAll('#word-list .word')].filter((e) => !e.hidden)"
                  ".map((e) => e.querySelector('h3').textContent)")


@test
def the_reference_lists_the_31_words_and_each_example_writes_its_output(ctx):
    table = json.loads((ctx.source_dir / "doc" / "words.json").read_text(encoding="utf-8"))["words"]
    ctx.open()
    expect(len(table) == 31, f"{len(table)} words in doc/words.json")
    expect(visible_words(ctx) == [w["name"] for w in table], f"the reference lists {visible_words(ctx)}")
    shown = ctx.js("""[...document.querySelectorAll('#word-list .word')].map((e) => ({
        effect: e.querySelector('.effect code').textContent,
        example: e.querySelector('.pair > div:first-child code').textContent,
        output: e.querySelector('.pair > div:last-child code').textContent}))""")
    for word, entry in zip(table, shown):
        expect(entry == {"effect": f"( {word['effect']} )", "example": word["example"], "output": word["output"]},
               f"{word['name']}: shows {entry}")
    # Every example run in the page's engine, all asked for at once: they take their turns.
    ctx.js("document.querySelectorAll('#word-list .run-here').forEach((b) => b.click())")
    ctx.wait("[...document.querySelectorAll('#word-list .ran-result')].every((r) => r.querySelector('.ran'))", 60)
    ran = ctx.js("[...document.querySelectorAll('#word-list .ran-result')].map((r) => "
                 "[r.querySelector('.caption').textContent, r.querySelector('.ran').textContent])")
    wrong = [f"{word['name']}: {word['example']!r} wrote {got!r} ({note})"
             for word, (note, got) in zip(table, ran)
             if got != word["output"] + "\n" or note != "This run wrote the same:"]
    expect(not wrong, "\n".join(wrong))
    only_local_requests(ctx)
    return f"{len(ran)} examples"


@test
def search_finds_names_first_and_says_when_nothing_matches(ctx):
    ctx.open()
    ctx.show("reference")
    search = "document.getElementById('word-search')"
    status = "document.getElementById('word-status').textContent"

    def find(text):
        ctx.js(f"{search}.focus(); {search}.select()")
        if text:
            ctx.browser.type_text(text)
        else:
            ctx.browser.press("Backspace", key_code=8)
        return visible_words(ctx)

    cases = [  # what is typed, the words shown first, whether more may follow
        ("LOOP", ["LOOP", "+LOOP"], True),  # the name, a name holding it, then descriptions
        ("mod", ["MOD", "/MOD", "EMIT"], False),  # EMIT: "modulo 256"
        ("blank", ["."], True),  # from the descriptions: ". writes ... then a blank"
        ("zzz", [], False),
        # The name holding it first; not every word for the -- of its stack effect.
        ("-", ["-"], True),
    ]
    for typed, first, more in cases:
        shown = find(typed)
        expect(shown[:len(first)] == first and (more or len(shown) == len(first)),
               f"{typed!r}: shows {shown}")
    expect(len(find("-")) < 10, f"'-' shows {find('-')}")
    find("zzz")
    expect(ctx.js(status).startswith("No built-in word matches “zzz”"), ctx.js(status))
    find("dup")
    expect("Names are exact: dup is not a word, DUP is." in ctx.js(status), ctx.js(status))
    expect(len(find("")) == 31 and ctx.js(status) == "31 words.", ctx.js(status))


def open_console(ctx, fragment=""):
    """The page with a console of its own: nothing kept from before (a tab opened later
    goes on with the session of the one before)."""
    ctx.open(fragment, fresh=True)
    ctx.show("console")
    ctx.wait(f"document.getElementById('console-log').textContent === {json.dumps(BANNER)}")


def console_log(ctx):
    return ctx.js("document.getElementById('console-log').textContent")


@test
def try_it_puts_the_example_into_the_console_line(ctx):
    open_console(ctx)
    ctx.js(f"{word_entry('SWAP')}.querySelector('.try-it').click()")
    expect(ctx.js("document.activeElement.id") == "console-line", "the console's line has not the focus")
    expect(ctx.js("document.getElementById('console-line').value") == "1 2 SWAP . .", "the line")
    ctx.browser.press("Enter", key_code=13, text="\r")
    ctx.wait(f"document.getElementById('console-log').textContent === {json.dumps(BANNER + '1 2 SWAP . .' + chr(10) + '1 2  ok' + chr(10))}")
    # After an error has ended the session, Try it starts a new one for the example.
    ctx.browser.type_text("1 0 /")
    ctx.browser.press("Enter", key_code=13, text="\r")
    ctx.wait("/exit status 1/.test(document.getElementById('console-status').textContent)")
    ctx.js(f"{word_entry('DUP')}.querySelector('.try-it').click()")
    ctx.wait("(document.getElementById('console-log').textContent.match(/FORTH-Interpreter/g) || []).length === 2")
    ctx.browser.press("Enter", key_code=13, text="\r")
    ctx.wait("document.getElementById('console-log').textContent.endsWith('5 DUP * .\\n25  ok\\n')")


@test
def f1_in_the_console_looks_up_the_word_at_the_cursor(ctx):
    open_console(ctx)
    line = "document.getElementById('console-line')"
    ctx.js(f"{line}.focus()")

    def look_up():
        ctx.browser.press("F1", key_code=112)
        return ctx.js("document.getElementById('word-search').value"), visible_words(ctx)[:1], \
            ctx.js("document.activeElement.textContent"), ctx.js("document.querySelector('.looked-up h3')?.textContent")

    ctx.browser.type_text("1 2 SWAP")
    expect(look_up() == ("SWAP", ["SWAP"], "SWAP", "SWAP"), f"at the end of the line: {look_up()}")
    ctx.js(f"{line}.focus(); {line}.value = '10 0 DO I . 2 +LOOP'; {line}.setSelectionRange(15, 15)")
    expect(look_up()[:3] == ("+LOOP", ["+LOOP"], "+LOOP"), "inside a word")
    ctx.js(f"{line}.focus(); {line}.value = '3 0 DO I '; {line}.setSelectionRange(9, 9)")
    expect(look_up()[0] == "I", "after a blank: the word before it")
    # In an empty line, the last word of the line just run; an unknown name is searched for.
    ctx.js(f"{line}.focus(); {line}.value = ''")
    ctx.browser.type_text(": SQ DUP * ; 4 SQ .")
    ctx.browser.press("Enter", key_code=13, text="\r")
    ctx.wait("document.getElementById('console-log').textContent.endsWith('16  ok\\n')")
    expect(look_up()[:3] == (".", ["."], "."), "the last word typed")
    # After an error F1 is no key that starts a new session: it looks up the word that failed.
    ctx.js(f"{line}.focus()")
    ctx.browser.type_text("5 dup")
    ctx.browser.press("Enter", key_code=13, text="\r")
    ctx.wait("/exit status 1/.test(document.getElementById('console-status').textContent)")
    ctx.js(f"{line}.focus()")
    found = look_up()
    expect(found[:2] == ("dup", ["DUP"]), f"after the error: {found}")
    expect("Names are exact" in ctx.js("document.getElementById('word-status').textContent"), "no note on case")
    time.sleep(0.3)  # time enough for a new session's banner to come
    expect(console_log(ctx).count("FORTH-Interpreter") == 1, "F1 started a new session")
    expect("exit status 1" in ctx.js("document.getElementById('console-status').textContent"), "the status changed")
    ctx.js(f"{line}.focus(); {line}.value = 'SQ'")
    expect(look_up()[:2] == ("SQ", []), "a sub's name")
    expect("not listed here" in ctx.js("document.getElementById('word-status').textContent"), "no note on subs")


# ---- The tutorial


def shown_lesson(ctx):
    """The name of the one lesson shown (or a list of them when not exactly one)."""
    names = ctx.js("[...document.querySelectorAll('#lessons .lesson')].filter((s) => !s.hidden)"
                   ".map((s) => s.id.replace(/^lesson-/, ''))")
    return names[0] if len(names) == 1 else names


def lesson_names_on_disk(ctx):
    return [re.fullmatch(r"\d\d-(.+)\.md", p.name).group(1)
            for p in sorted((ctx.source_dir / "doc" / "lessons").glob("[0-9][0-9]-*.md"))]


@test
def every_lesson_opens_by_its_link(ctx):
    names = lesson_names_on_disk(ctx)
    ctx.open(fresh=True)
    lessons = ctx.lessons()
    expect([lesson["name"] for lesson in lessons] == names, f"the page has {[l['name'] for l in lessons]}")
    listed = ctx.js("[...document.querySelectorAll('#lesson-list a')].map((a) => [a.getAttribute('href'), a.textContent])")
    expect(listed == [[f"#learn/{l['name']}", l["title"]] for l in lessons], f"the list: {listed}")
    expect(shown_lesson(ctx) == names[0], f"with no link, shows {shown_lesson(ctx)}")
    program = ctx.js("document.getElementById('program').value")
    for lesson in lessons:
        name = lesson["name"]
        ctx.open(f"#learn/{name}")
        expect(shown_lesson(ctx) == name, f"#learn/{name} shows {shown_lesson(ctx)}")
        state = ctx.js(f"""(() => {{
            const section = document.getElementById('lesson-{name}');
            const label = document.getElementById(section.getAttribute('aria-labelledby'));
            const box = document.getElementById('lesson-{name}-heading').getBoundingClientRect();
            return {{label: label.textContent, focus: document.activeElement.id,
                     current: document.querySelector('#lesson-list a[aria-current]').getAttribute('href'),
                     inView: box.top >= -1 && box.top < innerHeight}};
        }})()""")
        expect(state == {"label": lesson["title"], "focus": f"lesson-{name}-heading",
                         "current": f"#learn/{name}", "inView": True}, f"#learn/{name}: {state}")
        expect(ctx.js("document.getElementById('program').value") == program, f"#learn/{name} changed the program")
    # Next and the links inside a lesson open a lesson in the same page.
    ctx.open(f"#learn/{names[0]}")
    ctx.js("document.querySelector('#lesson-stack .lesson-steps .next').click()")
    ctx.wait(f"!document.getElementById('lesson-{names[1]}').hidden")
    expect(ctx.js("location.hash") == f"#learn/{names[1]}" and shown_lesson(ctx) == names[1], "Next")
    ctx.js("document.querySelector('#lesson-arithmetic .lesson-steps .previous').click()")
    ctx.wait(f"!document.getElementById('lesson-{names[0]}').hidden")
    ctx.js("document.querySelector('#lesson-stack a[href=\"#learn/errors\"]').click()")
    ctx.wait("!document.getElementById('lesson-errors').hidden")
    expect(ctx.js("document.activeElement.id") == "lesson-errors-heading", "focus after a link in a lesson")
    # With no link, the lesson open last time; an unknown name says so and shows a lesson.
    ctx.open()
    expect(shown_lesson(ctx) == "errors", f"reopened at {shown_lesson(ctx)}")
    ctx.open("#learn/no-such-lesson")
    expect(ctx.js("document.getElementById('lesson-not-found').hidden") is False, "no note on an unknown lesson")
    expect("no-such-lesson" in ctx.js("document.getElementById('lesson-not-found').textContent"), "the note")
    expect(shown_lesson(ctx) == "errors", f"an unknown lesson shows {shown_lesson(ctx)}")
    # The program's links still work beside the lessons.
    ctx.open("#p=" + base64.urlsafe_b64encode(b"6 7 * .").decode().rstrip("=") + "&run")
    ctx.wait("document.getElementById('output').textContent.endsWith('42  ok\\n')")
    only_local_requests(ctx)
    return f"{len(lessons)} lessons"


def run_examples_in_place(ctx, name):
    """Runs every example of the lesson in place; [(input, shown output, shown report)]."""
    ctx.js(f"location.hash = '#learn/{name}'")
    ctx.wait(f"!document.getElementById('lesson-{name}').hidden")
    ctx.js(f"document.querySelectorAll('#lesson-{name} .example .bar button:first-child').forEach((b) => b.click())")
    ctx.wait(f"[...document.querySelectorAll('#lesson-{name} .ran-result')].every((r) => r.querySelector('.ran'))", 60)
    return ctx.js(f"""[...document.querySelectorAll('#lesson-{name} .example')].map((e) => [
        e.querySelector('.caption').textContent,
        e.querySelector('.ran-result .caption').textContent,
        e.querySelector('.ran-result .ran').textContent,
        e.querySelector('.ran-result .report')?.textContent ?? null])""")


@test
def every_lesson_example_runs_in_place_and_writes_what_its_lesson_shows(ctx):
    ctx.open(fresh=True)
    wrong = []
    count = 0
    for lesson in ctx.lessons():
        ran = run_examples_in_place(ctx, lesson["name"])
        expect(len(ran) == len(lesson["examples"]), f"{lesson['name']}: {len(ran)} examples shown")
        for number, (example, (_, note, output, report)) in enumerate(zip(lesson["examples"], ran), 1):
            count += 1
            if output != example["output"] + "\n" or (example["report"] is not None and report != example["report"] + "\n") \
                    or not note.endswith("the same:"):
                wrong.append(f"{lesson['name']} example {number}: {example['input']!r} wrote {output!r}, "
                             f"reported {report!r} ({note})")
    expect(not wrong, "\n".join(wrong))
    only_local_requests(ctx)
    return f"{count} examples"


@test
def a_lesson_example_runs_in_a_new_console_session_and_the_old_one_is_kept(ctx):
    open_console(ctx, "#learn/lines")
    ctx.js("document.getElementById('console-line').focus()")
    ctx.browser.type_text("7 ")  # a session of the learner's own: the example starts afresh
    ctx.browser.press("Enter", key_code=13, text="\r")
    ctx.wait("document.getElementById('console-log').textContent.endsWith('7 \\n ok\\n')")
    ctx.js("document.querySelector('#lesson-lines .example button:nth-child(2)').click()")
    expect(ctx.js("document.activeElement.id") == "console-line", "the console's line has not the focus")
    expected = BANNER + "7 \n ok\n" + BANNER + "3 0 DO I . \n0  ok\nLOOP\n1 2  ok\n"
    ctx.wait(f"document.getElementById('console-log').textContent === {json.dumps(expected)}")
    ctx.browser.type_text(".")
    ctx.browser.press("Enter", key_code=13, text="\r")
    ctx.wait("document.getElementById('console-log').textContent.endsWith('.\\nERROR: Stack underflow\\n')")
    # The learner's session was kept, and the console says so; Restore brings it back (its 7),
    # even after the example's session has failed.
    kept = ctx.js("document.getElementById('console-kept').textContent")
    expect("before the example (1 line) is kept" in kept, f"kept note: {kept!r}")
    # A second example sent keeps the learner's session, not the first example's.
    ctx.js("document.querySelectorAll('#lesson-lines .example')[2].querySelector('.bar button:nth-child(2)').click()")
    ctx.wait("(document.getElementById('console-log').textContent.match(/FORTH-Interpreter/g) || []).length === 3")
    ctx.wait("document.getElementById('console-log').textContent.endsWith('LOOP\\n1 2  ok\\n')")
    kept = ctx.js("document.getElementById('console-kept').textContent")
    expect("before the example (1 line) is kept" in kept, f"kept note after a second example: {kept!r}")
    ctx.browser.type_text(".")
    ctx.browser.press("Enter", key_code=13, text="\r")
    ctx.wait("document.getElementById('console-log').textContent.endsWith('.\\nERROR: Stack underflow\\n')")
    expect("kept before it" in ctx.js("document.getElementById('console-status').textContent"), "the status")
    ctx.js("document.getElementById('console-restore').click()")
    ctx.wait("/Session restored/.test(document.getElementById('console-status').textContent)")
    values = ctx.js("[...document.querySelectorAll('#console-state .cells .value')].map((v) => v.dataset.shown)")
    expect(values == ["7"], f"the restored stack: {values}")
    expect(ctx.js("document.getElementById('console-kept').textContent") == "", "the note stayed")


def answer_box(name, exercise):
    return f"document.getElementById('exercise-{name}-{exercise}-answer')"


def check_answer(ctx, name, exercise, answer, keys=False):
    """Types an answer into the lesson's exercise (or prediction) and checks it (with
    Ctrl+Enter when keys); returns {summary, checks: [[verdict, line, expected, yours]],
    reasons, own}."""
    ctx.js(f"location.hash = '#learn/{name}'")
    ctx.wait(f"!document.getElementById('lesson-{name}').hidden")
    box = answer_box(name, exercise)
    ctx.js(f"{box}.focus(); {box}.select()")
    if answer:
        ctx.browser.type_text(answer)
    else:
        ctx.browser.press("Delete", key_code=46)
    expect(ctx.js(f"{box}.value") == answer, f"{name}: the answer box holds {ctx.js(f'{box}.value')!r}")
    section = f"{box}.closest('.exercise')"
    ctx.js(f"{section}.querySelector('.status').textContent = ''")
    if keys:
        ctx.browser.press("Enter", key_code=13, text="\r", modifiers=2)
    else:
        ctx.js(f"{section}.querySelector('.bar button').click()")
    status = f"{section}.querySelector('.status')"
    ctx.wait(f"!['Checking…', 'Running…', ''].includes({status}.textContent)", 60)
    return ctx.js(f"""(() => {{
        const exercise = {section};
        return {{
            summary: exercise.querySelector('.status').textContent,
            own: exercise.querySelector('.check-results .ran')?.textContent ?? null,
            reasons: [...exercise.querySelectorAll('.failures li')].map((li) => li.textContent),
            checks: [...exercise.querySelectorAll('.check')].map((c) => [
                c.classList.contains('passed') ? 'passed' : 'failed',
                c.querySelector('.check-head code').textContent,
                c.querySelector('.pair > div:first-child .code').textContent,
                c.querySelector('.pair > div:last-child .code')?.textContent ?? null])}};
    }})()""")


def passed(exercise):
    """What the summary says when every check passed: each check line counts, each set of
    inputs, and each thing asked of the answer's own lines."""
    total = len(exercise["checks"]) + len(exercise["inputs"]) + \
        sum(1 for key in ("lines", "prints", "stack", "alone", "uses", "avoids") if exercise.get(key) is not None)
    return ("The check passed." if total == 1 else f"All {total} checks passed.") + " Well done: this exercise is done."


@test
def every_exercise_passes_with_its_model_answer_and_fails_with_each_wrong_one(ctx):
    ctx.open(fresh=True, seed=True)
    answers = checks = 0
    problems = []
    for lesson in ctx.lessons():
        name = lesson["name"]
        for exercise in lesson["exercises"]:
            where = f"{name}/{exercise['id']}"
            placed = ctx.js(f"{answer_box(name, exercise['id'])}?.closest('.lesson')?.id ?? null")
            expect(placed == f"lesson-{name}", f"{where} stands in {placed}")
            if exercise["kind"] == "predict":
                result = check_answer(ctx, name, exercise["id"], exercise["answer"])
                answers += 1
                if result["summary"] != "Right: that is what it did.":
                    problems.append(f"{where}: the right prediction gave {result}")
                for wrong in exercise["must_fail"]:
                    result = check_answer(ctx, name, exercise["id"], wrong["answer"])
                    answers += 1
                    if result["summary"] != wrong["says"]:
                        problems.append(f"{where}: the wrong prediction {wrong['answer']!r} gave {result}")
                continue
            result = check_answer(ctx, name, exercise["id"], exercise["answer"])
            answers += 1
            checks += len(result["checks"])
            expected_rows = [["passed", c["line"], c["output"], c["output"]] for c in exercise["checks"]]
            if result["checks"] != expected_rows or result["summary"] != passed(exercise):
                problems.append(f"{where}: the model answer gave {result}")
            for wrong in exercise["must_fail"]:
                result = check_answer(ctx, name, exercise["id"], wrong["answer"])
                answers += 1
                checks += sum(1 for c in result["checks"] if c[3] is not None)
                caught_by = wrong["caught_by"]
                if caught_by == "error":
                    # The answer's own lines end the run: no check line runs, and the summary says why.
                    caught = result["summary"] == wrong["says"]
                else:
                    # The summary counts what passed of all that was checked, then lists what
                    # failed ("check 2", "inputs 1", "uses"); what the lesson says catches this
                    # answer is among them, with its sentence (the values drawn from the tests'
                    # seed are those the sentence names).
                    head, _, listed = result["summary"].rstrip(".").partition(" passed. Failed: ")
                    caught = re.fullmatch(r"\d+ of \d+ checks?", head) is not None and \
                        caught_by in listed.split(", ") and wrong["says"] in result["reasons"]
                named = set(result["summary"].rstrip(".").partition(" passed. Failed: ")[2].split(", "))
                # Each check shows the expected output beside the learner's; those whose output was
                # wrong differ there, those that failed on the stack alone may not.
                shown = all(c[2] == exercise["checks"][i]["output"] and (f"check {i + 1}" not in named or c[3] != c[2])
                            for i, c in enumerate(result["checks"]))
                if not caught or not shown:
                    problems.append(f"{where}: the wrong answer {wrong['answer']!r} ({caught_by}) gave {result}")
    expect(not problems, "\n".join(problems))
    # Every exercise is done now, and the list says so.
    marks = ctx.js("[...document.querySelectorAll('#lesson-list .lesson-done')].map((m) => !m.hidden)")
    expect(marks == [True] * len(ctx.lessons()), f"marks {marks}")
    return f"{answers} answers, {checks} check lines run"


@test
def a_failed_check_says_which_and_shows_both_outputs(ctx):
    ctx.open("#learn/subs", fresh=True)
    cube = next(exercise for exercise in ctx.lessons()[4]["exercises"] if exercise["id"] == "cube")
    result = check_answer(ctx, "subs", "cube", ": CUBE DUP * ;")
    # Four things checked: the check line, two sets of inputs, and the stack the answer's own
    # lines leave, which passes; each but the check line has a row of its own, and the row
    # of the stack does not give away the values asked for.
    expect(result["summary"] == "1 of 4 checks passed. Failed: check 1 stack, inputs 1, inputs 2.", result["summary"])
    own = ctx.js(f"""[...{answer_box('subs', 'cube')}.closest('.exercise').querySelectorAll('.own-check')]
        .map((r) => [r.className, [...r.childNodes].filter((n) => !n.classList?.contains('drawn')).map((n) => n.textContent).join('')])""")
    expect(own == [["own-check passed", "✓ Passed Your lines leave the stack empty."],
                   ["own-check failed", "✗ Failed For values drawn at random (set 1), your lines do what the model answer does."],
                   ["own-check failed", "✗ Failed For values drawn at random (set 2), your lines do what the model answer does."]],
           f"the answer's own checks: {own}")
    three = ctx.js("(() => { location.hash = '#learn/stack'; const box = document.getElementById('exercise-stack-three-in-a-row-answer');"
                   " box.value = '1 2 3'; box.closest('.exercise').querySelector('.bar button').click(); return true; })()")
    ctx.wait("/checks passed/.test(document.getElementById('exercise-stack-three-in-a-row-answer').closest('.exercise')"
             ".querySelector('.status').textContent)")
    # What is said of the stack (its row, its failure) names what was left, never what must be.
    shown = ctx.js("[...document.getElementById('exercise-stack-three-in-a-row-answer').closest('.exercise')"
                   ".querySelectorAll('.own-check, .failures li')].map((row) => row.textContent).filter((text) => /stack/.test(text))")
    expect(three and len(shown) == 2 and not any("3 2 1" in row for row in shown), f"the values asked for shown: {shown!r}")
    ctx.js("location.hash = '#learn/subs'")
    expect(result["checks"] == [["failed", "1 2 CUBE", " ok", " ok"]], f"checks {result['checks']}")
    # Each failure says in words what differed: the stack's names the values left, the
    # inputs' the values drawn and what the model answer writes for them.
    reasons = result["reasons"]
    expect(len(reasons) == 3 and "1 4" in reasons[0] and re.match(r"For -?[0-9]+ \(the line ", reasons[1])
           and "the model answer writes" in reasons[2], f"reasons {reasons}")
    expect(result["own"] == "", f"own output {result['own']!r}")  # a definition writes nothing
    # Only some checks fail: those are named, and the others pass.
    result = check_answer(ctx, "subs", "cube", ": CUBE DUP DUP * * 100000 MOD ;")  # fractions are cut
    expect(result["summary"] == "3 of 4 checks passed. Failed: inputs 2.", result["summary"])
    ctx.shot("learn-cube-failed-light", "#lesson-subs .exercise:has(#exercise-subs-cube-answer)")
    # Lines that end the run leave no check to run, and the report says why.
    result = check_answer(ctx, "subs", "cube", ": CUBE DUP DUP * * ;\n1 0 /")
    expect(result["summary"] == "Your lines ended the run: Division by zero, at line 2, column 5, so nothing after them "
           "could run.", result["summary"])
    expect(result["own"] in (None, " ok\nERROR: Division by zero\n"), repr(result["own"]))
    expect([c[3] for c in result["checks"]] == [None], f"checks {result['checks']}")
    report = ctx.js(f"{answer_box('subs', 'cube')}.closest('.exercise').querySelector('.check-results .report')?.textContent")
    expect(report is not None and report.startswith("<stdin>:2:5: error: Division by zero"), repr(report))
    result = check_answer(ctx, "subs", "cube", ": CUBE DUP DUP * * ; QUIT")
    expect(result["summary"].startswith("Your lines ended the run (QUIT)"), result["summary"])
    # An empty answer: the check lines run alone.
    result = check_answer(ctx, "subs", "cube", "")
    expect(result["checks"][0][3] == "ERROR: Word <CUBE> not found in dictionary", f"checks {result['checks']}")
    # A right answer with a line that tries it passes: the line counts for nothing.
    result = check_answer(ctx, "subs", "cube", ": CUBE DUP DUP * * ;\n3 CUBE .")
    expect(result["summary"] == passed(cube), result["summary"])
    # Lines that never end are stopped, and the page says so.
    started = time.monotonic()
    result = check_answer(ctx, "subs", "cube", ENDLESS)
    took = time.monotonic() - started
    expect(result["summary"].startswith("Your lines ran for too long without ending"), result["summary"])
    expect(took < 10, f"stopped after {took:.1f} s")
    # The sandbox works again after it was stopped.
    result = check_answer(ctx, "subs", "cube", ": CUBE DUP DUP * * ;", keys=True)
    expect(result["summary"] == passed(cube), result["summary"])
    ctx.shot("learn-cube-passed-light", "#lesson-subs .exercise:has(#exercise-subs-cube-answer)")
    # A prediction: what the learner typed, and what the line did.
    result = check_answer(ctx, "subs", "twice-twice", "10")
    expect(result["summary"] == 'It wrote "20 ", not "10".', result["summary"])
    ctx.shot("learn-prediction-light", "#lesson-subs .exercise:has(#exercise-subs-twice-twice-answer)")
    return f"stopped after {took:.1f} s"


@test
def progress_survives_a_reload(ctx):
    ctx.open("#learn/loops", fresh=True)
    total = sum(exercise["kind"] == "exercise" for lesson in ctx.lessons() for exercise in lesson["exercises"])
    expect(ctx.js("document.getElementById('lesson-progress').textContent") == f"Exercises done: 0 of {total}.",
           ctx.js("document.getElementById('lesson-progress').textContent"))
    lessons = {lesson["name"]: {exercise["id"]: exercise for exercise in lesson["exercises"]} for lesson in ctx.lessons()}
    for exercise in lessons["loops"].values():
        if exercise["kind"] == "exercise":
            result = check_answer(ctx, "loops", exercise["id"], exercise["answer"], keys=True)
            expect(result["summary"] == passed(exercise), result["summary"])
    check_answer(ctx, "subs", "cube", ": CUBE DUP * ;")  # checked, failed: kept, not done
    ctx.js("location.hash = '#learn/output'")
    ctx.js(f"{answer_box('output', 'say-what-it-is')}.focus()")
    ctx.browser.type_text('." half "')  # typed, never checked
    ctx.open("#learn/loops")
    done_in_loops = sum(exercise["kind"] == "exercise" for exercise in lessons["loops"].values())
    state = ctx.js(f"""(() => ({{
        progress: document.getElementById('lesson-progress').textContent,
        marks: [...document.querySelectorAll('#lesson-list li')].filter((li) => !li.querySelector('.lesson-done').hidden)
            .map((li) => li.querySelector('a').getAttribute('href')),
        done: [...document.querySelectorAll('.exercise.done')].map((e) => e.closest('.lesson').id),
        sum: {answer_box('loops', 'add-them-up')}.closest('.exercise').querySelector('.status').textContent,
        answers: [{answer_box('loops', 'add-them-up')}, {answer_box('subs', 'cube')}, {answer_box('output', 'say-what-it-is')}]
            .map((box) => box.value),
    }}))()""")
    expect(state == {"progress": f"Exercises done: {done_in_loops} of {total}.", "marks": ["#learn/loops"],
                     "done": ["lesson-loops"] * done_in_loops, "sum": "You have done this exercise before.",
                     "answers": [lessons["loops"]["add-them-up"]["answer"], ": CUBE DUP * ;", '." half "']},
           f"after a reload: {state}")
    # Without a link the page opens at the lesson left last; the stored progress is all that is kept.
    ctx.js("location.hash = '#learn/output'")
    ctx.open()
    expect(shown_lesson(ctx) == "output", f"reopened at {shown_lesson(ctx)}")
    stored = ctx.js("Object.keys(localStorage)")
    expect("forth-tutorial" in stored and all(key.startswith("forth-") for key in stored),
           f"localStorage holds {stored}")
    only_local_requests(ctx)


@test
def a_reload_while_a_check_runs_keeps_the_lines_and_passes_nothing(ctx):
    ctx.open("#learn/subs", fresh=True)
    cube = exercise_of(ctx, "subs", "cube")
    lines = f"{cube['answer']}\n{ENDLESS}"  # right, and then a line that never ends
    ctx.js(f"{answer_box('subs', 'cube')}.focus()")
    ctx.browser.type_text(lines)
    ctx.js(f"[...{section_of('subs', 'cube')}.querySelectorAll('.bar button')].find((b) => b.textContent === 'Check').click()")
    ctx.wait(f"{section_of('subs', 'cube')}.querySelector('.status').textContent === 'Checking…'")
    ctx.reload()
    state = ctx.js(f"""[{answer_box('subs', 'cube')}.value, {section_of('subs', 'cube')}.classList.contains('done'),
        {section_of('subs', 'cube')}.querySelector('.status').textContent]""")
    expect(state == [lines, False, ""], f"after a reload mid-check: {state}")
    expect(ctx.js("document.getElementById('lesson-progress').textContent").startswith("Exercises done: 0 of"), "the count")


# ---- Predictions, drawn values, the way on, the end of the course


def exercise_of(ctx, name, exercise_id):
    lesson = next(lesson for lesson in ctx.lessons() if lesson["name"] == name)
    return next(exercise for exercise in lesson["exercises"] if exercise["id"] == exercise_id)


def section_of(name, exercise):
    return f"{answer_box(name, exercise)}.closest('.exercise')"


def prediction_shown(ctx, name, prediction):
    """What a prediction shows: its label, the status, the verdict, the two sides, done."""
    return ctx.js(f"""(() => {{
        const section = {section_of(name, prediction)};
        const side = (n) => section.querySelector(`.prediction-outcome .pair > div:nth-child(${{n}})`);
        const shown = (n) => side(n) && (side(n).querySelector('.code') || side(n).querySelector('.empty-note')).textContent;
        return {{label: section.querySelector('label').textContent, status: section.querySelector('.status').textContent,
                 verdict: section.querySelector('.prediction-outcome .verdict')?.textContent ?? null,
                 captions: [1, 2].map((n) => side(n)?.querySelector('.caption').textContent ?? null),
                 mine: shown(1), did: shown(2), done: section.classList.contains('done'),
                 box: {answer_box(name, prediction)}.value}};
    }})()""")


@test
def a_prediction_shows_what_the_line_did_beside_the_guess_and_is_kept(ctx):
    ctx.open("#learn/subs", fresh=True)
    # Wrong, then right, each run with Ctrl+Enter from the box, as the keyboard does it.
    check_answer(ctx, "subs", "twice-twice", "10", keys=True)
    shown = prediction_shown(ctx, "subs", "twice-twice")
    expect(shown == {"label": "Predict what it writes", "status": 'It wrote "20 ", not "10".', "verdict": "✗ Not quite",
                     "captions": ["Your prediction", "What it wrote"], "mine": "10", "did": "20 ", "done": False,
                     "box": "10"}, f"a wrong prediction: {shown}")
    described = ctx.js(f"""(() => {{
        const box = {answer_box('subs', 'twice-twice')};
        return [document.activeElement === box, document.getElementById(box.getAttribute('aria-describedby')).textContent,
                box.closest('.exercise').querySelector('.status').getAttribute('role')];
    }})()""")
    expect(described[0] and "Ctrl+Enter" in described[1] and described[2] == "status", f"keyboard and reader: {described}")
    check_answer(ctx, "subs", "twice-twice", "20", keys=True)
    shown = prediction_shown(ctx, "subs", "twice-twice")
    expect(shown["status"] == "Right: that is what it did." and shown["verdict"] == "✓ Right" and shown["done"]
           and shown["mine"] == "20" and shown["did"] == "20 ", f"a right prediction: {shown}")
    # A stack, an empty box, an error: each shown in its own terms.
    check_answer(ctx, "lines", "after-the-first-line", "")
    shown = prediction_shown(ctx, "lines", "after-the-first-line")
    expect([shown[key] for key in ("label", "status", "mine", "did")] ==
           ["Predict the stack it leaves (bottom first)", "It left 0 on the stack (bottom first), not an empty stack.",
            "(an empty stack)", "0"], f"an empty prediction of a stack: {shown}")
    check_answer(ctx, "errors", "which-message", "ERROR: Stack underflow")
    shown = prediction_shown(ctx, "errors", "which-message")
    expect([shown[key] for key in ("label", "status", "did")] ==
           ["Predict the message of the error that ends the run", "Right: that is what it did.", "Stack underflow"],
           f"an error predicted: {shown}")
    # Typed, never run, then another lesson opened: the prediction stays, over a reload too.
    ctx.js("location.hash = '#learn/loops'")
    ctx.js(f"{answer_box('loops', 'where-it-stops')}.focus()")
    ctx.browser.type_text("1 2 3 4")
    ctx.js("location.hash = '#learn/stack'")
    ctx.wait("!document.getElementById('lesson-stack').hidden")
    ctx.reload()
    kept = [prediction_shown(ctx, "loops", "where-it-stops")["box"], prediction_shown(ctx, "subs", "twice-twice"),
            prediction_shown(ctx, "lines", "after-the-first-line")]
    expect(kept[0] == "1 2 3 4", f"a prediction typed, then a reload: {kept[0]!r}")
    expect(kept[1]["done"] and kept[1]["box"] == "20" and kept[1]["status"] == "You have made this prediction before, and it was right.",
           f"a right prediction after a reload: {kept[1]}")
    expect(not kept[2]["done"] and kept[2]["status"] == "", f"a wrong prediction after a reload: {kept[2]}")
    # Predictions are not exercises: the count of exercises done is unchanged.
    expect(ctx.js("document.getElementById('lesson-progress').textContent").startswith("Exercises done: 0 of"), "the count")


@test
def a_failed_check_on_drawn_values_names_them_and_what_each_answer_did(ctx):
    ctx.open("#learn/errors", fresh=True, seed=True)
    area = exercise_of(ctx, "errors", "not-a-comment")
    # Right for the values of the task and its check line only: the drawn values show it.
    wrong = next(one for one in area["must_fail"] if one["answer"] == ": AREA DROP DROP 12 ;")
    for attempt in range(2):  # the same values at each check under the tests' seed
        result = check_answer(ctx, "errors", "not-a-comment", wrong["answer"])
        expect(wrong["says"] in result["reasons"] and result["summary"] == "2 of 3 checks passed. Failed: inputs 1.",
               f"check {attempt + 1}: {result}")
    drawn = ctx.js(f"""(() => {{
        const row = [...{section_of('errors', 'not-a-comment')}.querySelectorAll('.own-check')].find((r) => r.querySelector('.drawn'));
        return {{row: row.className, values: row.querySelector('.drawn-values').textContent,
                 sides: [...row.querySelectorAll('.pair > div')].map((side) =>
                     [...side.children].map((part) => part.textContent))}};
    }})()""")
    model, yours = drawn["sides"]
    values = re.match(r"For (\S+ \S+) \(the line (.*)\), yours wrote (\".*?\"), the model answer writes (\".*?\")\.", wrong["says"])
    expect(values is not None, f"the lesson's sentence {wrong['says']!r}")
    expect(drawn["row"] == "own-check failed" and drawn["values"] == f"Values drawn: {values[1]}, in the line {values[2]}"
           and model[:2] == ["The model answer wrote", json.loads(values[4])]
           and yours[:2] == ["Yours wrote", json.loads(values[3])]
           and model[2] == yours[2] == "and left the stack empty.", f"the values drawn: {drawn}")
    # Values put on the stack before the answer, and an answer that ends the run on them.
    result = check_answer(ctx, "stack-words", "square-it", "DUP * DROP DROP")
    drawn = ctx.js(f"""[...{section_of('stack-words', 'square-it')}.querySelectorAll('.drawn')].map((d) => d.textContent)""")
    expect(len(drawn) == 1 and "put before your lines as" in drawn[0] and "and ended the run: Stack underflow." in drawn[0],
           f"an answer that ends the run on drawn values: {drawn}, {result['reasons']}")
    # A right answer in a style of its own, with a line that tries it, passes.
    result = check_answer(ctx, "errors", "not-a-comment", ": AREA SWAP * ;\n3 4 AREA .")
    expect(result["summary"] == passed(area), result["summary"])


def section_of_selector(name, exercise):
    return f"#lesson-{name} .exercise:has(#exercise-{name}-{exercise}-answer)"


def next_step(ctx, name, exercise):
    return ctx.js(f"""(() => {{
        const step = {section_of(name, exercise)}.querySelector('.next-step');
        return step && !step.hidden ? [step.textContent, step.querySelector('a').getAttribute('href')] : null;
    }})()""")


@test
def passing_a_lessons_last_exercise_offers_the_next_and_the_last_leads_to_the_end(ctx):
    ctx.open("#learn/subs", fresh=True)
    lessons = {lesson["name"]: lesson for lesson in ctx.lessons()}
    subs = [one for one in lessons["subs"]["exercises"] if one["kind"] == "exercise"]
    last, first = subs[-1], subs[0]
    expect(next_step(ctx, "subs", first["id"]) is None, "an exercise that is not the last offers the next lesson")
    result = check_answer(ctx, "subs", first["id"], first["answer"])
    expect(next_step(ctx, "subs", first["id"]) is None and result["summary"] == passed(first), "the first exercise")
    expect(next_step(ctx, "subs", last["id"]) is None, "the last, not passed, offers the next lesson")
    check_answer(ctx, "subs", last["id"], last["answer"])
    step = next_step(ctx, "subs", last["id"])
    left = [one["title"] for one in subs[1:-1]]
    expect(step == [f"That was the last exercise of this lesson. {'One is' if len(left) == 1 else f'{len(left)} are'} not done yet: "
                    f"{', '.join(left)}. Next: lesson 6, {lessons['subs-are-text']['title']}", "#learn/subs-are-text"],
           f"after the last exercise: {step}")
    ctx.js(f"{section_of('subs', last['id'])}.querySelector('.next-step a').click()")
    ctx.wait("!document.getElementById('lesson-subs-are-text').hidden")
    expect(ctx.js("document.activeElement.id") == "lesson-subs-are-text-heading", "the focus on the next lesson")
    # The last lesson: Next leads to the end of the course, and so does its last exercise.
    steps = ctx.js("[...document.querySelectorAll('#lesson-project .lesson-steps a')].map((a) => [a.textContent, a.getAttribute('href')])")
    expect(steps[-1] == ["Next: The end of the course", "#learn/end"], f"the last lesson's links {steps}")
    project = [one for one in lessons["project"]["exercises"] if one["kind"] == "exercise"]
    check_answer(ctx, "project", project[-1]["id"], project[-1]["answer"])
    step = next_step(ctx, "project", project[-1]["id"])
    expect(step is not None and step[0].endswith("Next: the end of the course") and step[1] == "#learn/end", f"{step}")
    ctx.js(f"{section_of('project', project[-1]['id'])}.querySelector('.next-step a').click()")
    ctx.wait("!document.getElementById('lesson-end').hidden")
    expect(shown_lesson(ctx) == [] and ctx.js("document.activeElement.id") == "lesson-end-heading", "the end of the course")


@test
def the_end_of_the_course_has_its_own_link_and_says_what_was_learnt_and_where_to_go(ctx):
    ctx.open("#learn/end", fresh=True)
    lessons = ctx.lessons()
    state = ctx.js("""(() => ({
        title: document.title, focus: document.activeElement.id,
        listed: document.querySelector('#lesson-menu a[href="#learn/end"]').getAttribute('aria-current'),
        region: document.getElementById(document.getElementById('lesson-end').getAttribute('aria-labelledby')).textContent,
        done: document.getElementById('course-end-done').textContent,
        lessons: [...document.querySelectorAll('#course-end-lessons li')].map((li) => li.textContent),
        links: [...document.querySelectorAll('#course-end-lessons a')].map((a) => a.getAttribute('href')),
        onward: [...document.querySelectorAll('.course-end-next li > :first-child')].map((e) => e.textContent),
        steps: [...document.querySelectorAll('#lesson-end .lesson-steps a')].map((a) => a.getAttribute('href')),
    }))()""")
    total = sum(exercise["kind"] == "exercise" for lesson in lessons for exercise in lesson["exercises"])
    expect(state["title"].startswith("The end of the course ·") and state["focus"] == "lesson-end-heading"
           and state["listed"] == "page" and state["region"] == "The end of the course", f"the end: {state}")
    expect(state["done"].startswith(f"You have done 0 of the {total} exercises."), state["done"])
    expect(state["links"] == [f"#learn/{lesson['name']}" for lesson in lessons], f"the lessons {state['links']}")
    for lesson, item in zip(lessons, state["lessons"]):
        words = " ".join(lesson["words"])
        expect(item.startswith(lesson["title"] + (f": {words}" if words else "")) and item.endswith("left)"), f"{item!r}")
    expect(state["onward"] == ["The word reference", "The console", "The program", "Make an exercise", "The help"],
           f"where to go on: {state['onward']}")
    expect(state["steps"] == [f"#learn/{lessons[-1]['name']}"], f"the end's links {state['steps']}")
    # Each way on opens where it says, with the focus there.
    for view, focus in (("reference", "word-search"), ("console", "console-line"), ("program", "program")):
        ctx.js(f"document.querySelector('#lesson-end button[data-go={json.dumps(view)}]').click()")
        expect(ctx.js("document.activeElement.id") == focus, f"{view}: the focus on {ctx.js('document.activeElement.id')}")
        ctx.show("learn")
    ctx.js("document.querySelector('#lesson-end a[href=\"#make\"]').click()")
    ctx.wait("!document.getElementById('shared').hidden && document.getElementById('shared-heading').textContent === 'Make an exercise'")
    # Every exercise done: the end says so and lists none left; without a link the page opens there again.
    for lesson in lessons:
        for exercise in lesson["exercises"]:
            if exercise["kind"] == "exercise":
                check_answer(ctx, lesson["name"], exercise["id"], exercise["answer"])
    ctx.js("location.hash = '#learn/end'")
    ctx.wait("!document.getElementById('lesson-end').hidden")
    done = ctx.js("[document.getElementById('course-end-done').textContent, document.querySelectorAll('#course-end-lessons .left').length]")
    expect(done == [f"You have done all {total} exercises of the course. Well done!", 0], f"all done: {done}")
    # Saved from there: every exercise passed is in the file, and the end says where it went.
    saved = saved_progress(ctx, "course-end-save")
    passed_keys = sorted(f"{lesson['name']}/{exercise['id']}" for lesson in lessons for exercise in lesson["exercises"]
                         if exercise["kind"] == "exercise")
    expect(json.loads(saved["text"])["passed"] == passed_keys, f"the file saved at the end: {saved['text'][:200]}")
    said = ctx.js("document.getElementById('course-end-status').textContent")
    expect(said.startswith(f"Your progress was saved as {saved['name']}"), said)
    ctx.open()
    expect(ctx.js("!document.getElementById('lesson-end').hidden") and shown_lesson(ctx) == [], "reopened elsewhere")


def saved_progress(ctx, button="progress-save"):
    """Clicks a button that saves the progress; {name, text, status} of the file it made,
    caught before the browser downloads it."""
    return ctx.js(f"""(async () => {{
        let blob = null, name = null;
        const create = URL.createObjectURL, click = HTMLAnchorElement.prototype.click;
        URL.createObjectURL = (made) => {{ blob = made; return create.call(URL, made); }};
        HTMLAnchorElement.prototype.click = function () {{ name = this.download; }};
        try {{
            document.getElementById({json.dumps(button)}).click();
        }} finally {{
            URL.createObjectURL = create;
            HTMLAnchorElement.prototype.click = click;
        }}
        return {{name, text: await blob.text()}};
    }})()""")


def load_progress(ctx, text, name="progress.json"):
    """Chooses a file in the tools' file input, as its dialog would; what the status says."""
    ctx.js(f"""(() => {{
        document.getElementById('progress-status').textContent = '';
        const input = document.getElementById('progress-file');
        const files = new DataTransfer();
        files.items.add(new File([{json.dumps(text)}], {json.dumps(name)}, {{type: 'application/json'}}));
        input.files = files.files;
        input.dispatchEvent(new Event('change'));
    }})()""")
    ctx.wait("document.getElementById('progress-status').textContent !== ''")
    return ctx.js("document.getElementById('progress-status').textContent")


def progress_state(ctx, keys):
    """For each NAME/ID: [done, the lines in its box, the lines set aside beside it or None]."""
    return ctx.js(f"""{json.dumps(keys)}.map((key) => {{
        const [name, id] = key.split('/');
        const box = document.getElementById(`exercise-${{name}}-${{id}}-answer`);
        const note = box.closest('.exercise').querySelector('.aside-note');
        return [box.closest('.exercise').classList.contains('done'), box.value,
                note && !note.hidden ? note.querySelector('.code')?.textContent ?? '' : null];
    }})""")


@test
def progress_is_saved_to_a_file_loaded_from_one_and_reset(ctx):
    ctx.open("#learn/stack", fresh=True)
    three = exercise_of(ctx, "stack", "three-in-a-row")
    check_answer(ctx, "stack", "three-in-a-row", three["answer"])
    check_answer(ctx, "subs", "cube", ": CUBE DUP * ;")
    check_answer(ctx, "subs", "twice-twice", "20")
    keys = ["stack/three-in-a-row", "subs/cube", "subs/double"]
    saved = saved_progress(ctx)
    data = json.loads(saved["text"])
    expect(re.fullmatch(r"forth-progress-\d{4}-\d\d-\d\d\.json", saved["name"] or ""), f"the file's name {saved['name']}")
    expect({key: data[key] for key in ("format", "version", "passed", "answers")} == {
        "format": "forth-tutorial-progress", "version": 1, "passed": ["stack/three-in-a-row", "subs/twice-twice"],
        "answers": {"stack/three-in-a-row": three["answer"], "subs/cube": ": CUBE DUP * ;", "subs/twice-twice": "20"}},
        f"the file: {data}")
    expect("saved as forth-progress-" in ctx.js("document.getElementById('progress-status').textContent"), "no word of it")
    # Reset asks first; Keep it keeps it.
    ctx.js("document.getElementById('lesson-menu').open = true; document.getElementById('progress-reset').click()")
    expect(ctx.js("!document.getElementById('progress-confirm').hidden && document.activeElement.id") == "progress-reset-no",
           "no question before a reset")
    ctx.js("document.getElementById('progress-reset-no').click()")
    expect(progress_state(ctx, keys)[0] == [True, three["answer"], None], "Keep it reset the progress")
    ctx.js("document.getElementById('progress-reset').click(); document.getElementById('progress-reset-yes').click()")
    expect(progress_state(ctx, keys) == [[False, "", None]] * 3, f"after a reset: {progress_state(ctx, keys)}")
    expect(ctx.js("document.getElementById('lesson-progress').textContent").startswith("Exercises done: 0 of"), "the count")
    expect(ctx.js("document.activeElement.id") == "progress-undo", "the focus after a reset")
    # Undo brings it back, with what was typed since.
    ctx.js(f"{answer_box('subs', 'double')}.value = ': DOUBLE 2 * ;'; {answer_box('subs', 'double')}.dispatchEvent(new Event('input'))")
    ctx.js("document.getElementById('progress-undo').click()")
    expect(progress_state(ctx, keys) == [[True, three["answer"], None], [False, ": CUBE DUP * ;", None],
                                         [False, ": DOUBLE 2 * ;", None]], f"after Undo: {progress_state(ctx, keys)}")
    expect(ctx.js("document.getElementById('progress-undo-bar').hidden"), "Undo offered twice")
    # The file loaded into a browser that kept nothing (another browser): all of it back.
    ctx.open("#learn/subs", fresh=True)
    said = load_progress(ctx, saved["text"], saved["name"])
    expect(said.startswith(f"Progress loaded from {saved['name']}, saved on ") and "2 exercises passed (2 new here)" in said
           and "added to the progress already in this browser, not put in its place" in said, said)
    expect(progress_state(ctx, keys) == [[True, three["answer"], None], [False, ": CUBE DUP * ;", None], [False, "", None]],
           f"after a load: {progress_state(ctx, keys)}")
    expect(prediction_shown(ctx, "subs", "twice-twice")["done"], "the prediction made is not done")
    # Loaded where the boxes hold other lines: those stay, the file's are shown beside them.
    ctx.open("#learn/subs", fresh=True)
    check_answer(ctx, "subs", "cube", ": CUBE DUP DUP * * ;")
    said = load_progress(ctx, saved["text"])
    expect("Where a box held other lines (1 exercise), they stay, and the file's are shown under the box." in said, said)
    expect(progress_state(ctx, keys)[1] == [True, ": CUBE DUP DUP * * ;", ": CUBE DUP * ;"], f"{progress_state(ctx, keys)}")
    # Put these lines in the box: the box's own lines are set aside in their place, not lost.
    ctx.js(f"{section_of('subs', 'cube')}.querySelector('.aside-note button').click()")
    expect(progress_state(ctx, keys)[1] == [True, ": CUBE DUP * ;", ": CUBE DUP DUP * * ;"], f"{progress_state(ctx, keys)}")
    note = ctx.js(f"{section_of('subs', 'cube')}.querySelector('.aside-note p').textContent")
    expect(note == "The lines the box held before you put the others in it: here they are.", note)
    ctx.js(f"{section_of('subs', 'cube')}.querySelector('.aside-note button:last-child').click()")  # Forget these lines
    ctx.reload()
    expect(progress_state(ctx, keys)[1] == [True, ": CUBE DUP * ;", None], f"after a reload: {progress_state(ctx, keys)}")
    # Undo of a load takes out what the file brought, and nothing else.
    ctx.open("#learn/subs", fresh=True)
    check_answer(ctx, "subs", "cube", ": CUBE DUP DUP * * ;")
    load_progress(ctx, saved["text"])
    ctx.js("document.getElementById('progress-undo').click()")
    expect(progress_state(ctx, keys) == [[False, "", None], [True, ": CUBE DUP DUP * * ;", None], [False, "", None]],
           f"after Undo of a load: {progress_state(ctx, keys)}")
    # A damaged or foreign file is refused, saying why, and nothing changes.
    refused = [  # the file's text, what the status says after its name
        ("", "This file is not a progress file saved by this page: it does not even read as JSON"),
        (saved["text"][:40], "This file is not a progress file saved by this page: it does not even read as JSON"),
        ('{"passed": {"stack/three-in-a-row": true}}', "This file is not a progress file saved by this page: it holds JSON of another kind."),
        ("[1, 2]", "This file is not a progress file saved by this page: it holds JSON of another kind."),
        (json.dumps({**data, "passed": "stack/three-in-a-row"}), "This progress file is damaged: its list of exercises passed is not a list of names."),
        (json.dumps({**data, "answers": {"subs/cube": 7}}), "This progress file is damaged: its answers are not lines of text."),
        (json.dumps({**data, "version": 2}), "This progress file was saved by a newer version of this page, which this one cannot read."),
    ]
    for text, says in refused:
        status = load_progress(ctx, text, "bad.json")
        expect(status.startswith(f"bad.json: {says}") and status.endswith("Nothing was changed."), f"{text[:30]!r}: {status}")
        expect(ctx.js("document.getElementById('progress-undo-bar').hidden"), "Undo after a refused file")
    expect(progress_state(ctx, keys) == [[False, "", None], [True, ": CUBE DUP DUP * * ;", None], [False, "", None]],
           f"after refused files: {progress_state(ctx, keys)}")
    # An entry for an exercise these lessons do not have is left out, and said to be.
    said = load_progress(ctx, json.dumps({**data, "passed": ["stack/three-in-a-row", "gone/away"]}))
    expect("What it holds for 1 exercise these lessons do not have was left out." in said, said)
    stored = ctx.js("JSON.parse(localStorage.getItem('forth-tutorial')).passed")
    expect(sorted(stored) == ["stack/three-in-a-row", "subs/cube"], f"kept {stored}")


OLD_PROGRESS = {  # as the first tutorial kept it: one exercise per lesson, under the lesson's name
    "passed": {"stack": True, "loops": True, "subs-are-text": True},
    "answers": {"stack": "3 2 1", "loops": ": SUM 0 SWAP 1 + 1 DO I + LOOP ;", "subs": ": CUBE DUP * ;",
                "subs-are-text": ": FRAME EDGE MIDDLE EDGE ;", "output": "75 79"},
    "lesson": "loops",
}


@test
def progress_kept_before_the_lessons_changed_is_carried_over(ctx):
    ctx.open(stored=OLD_PROGRESS)
    expect(shown_lesson(ctx) == "loops", f"opened at {shown_lesson(ctx)}")
    keys = ["stack/three-in-a-row", "loops/add-them-up", "subs/cube", "subs-are-text/a-frame", "output/two-letters"]
    carried = progress_state(ctx, keys)
    # The same exercise: the pass and the lines. One that changed: the lines in its box and
    # beside it, with what happened to the pass.
    expect(carried == [[True, "3 2 1", None], [False, OLD_PROGRESS["answers"]["loops"], OLD_PROGRESS["answers"]["loops"]],
                       [False, ": CUBE DUP * ;", ": CUBE DUP * ;"], [True, ": FRAME EDGE MIDDLE EDGE ;", None],
                       [False, "75 79", None]], f"carried over: {carried}")
    notes = ctx.js(f"""[{section_of('loops', 'add-them-up')}, {section_of('subs', 'cube')}]
        .map((s) => s.querySelector('.aside-note p').textContent)""")
    expect("you passed it with the lines below" in notes[0] and "your pass there does not count here" in notes[0]
           and "you worked on it with the lines below" in notes[1], f"the notes: {notes}")
    expect(ctx.js("document.getElementById('lesson-progress').textContent").startswith("Exercises done: 2 of"), "the count")
    stored = ctx.js("JSON.parse(localStorage.getItem('forth-tutorial'))")
    expect(not any("/" not in key for key in [*stored["passed"], *stored["answers"]]), f"old keys kept: {stored}")
    # Once only: a reload changes nothing more, and the learner can let the old lines go.
    ctx.reload()
    expect(progress_state(ctx, keys) == carried, f"after a reload: {progress_state(ctx, keys)}")
    ctx.js(f"{section_of('subs', 'cube')}.querySelector('.aside-note button:last-child').click()")
    expect(progress_state(ctx, keys)[2] == [False, ": CUBE DUP * ;", None], "Forget these lines")
    # Where the new exercise's box already held lines, the old ones are set aside, not lost.
    ctx.open(stored={**OLD_PROGRESS, "answers": {**OLD_PROGRESS["answers"], "stack/three-in-a-row": "1 2 3 ROT SWAP"}})
    expect(progress_state(ctx, keys[:1]) == [[True, "1 2 3 ROT SWAP", "3 2 1"]], f"{progress_state(ctx, keys[:1])}")
    # Lines typed in the box and never checked, then the old ones put in: the typed ones are kept.
    ctx.js("location.hash = '#learn/stack'")
    ctx.wait("!document.getElementById('lesson-stack').hidden")
    ctx.js(f"{answer_box('stack', 'three-in-a-row')}.focus(); {answer_box('stack', 'three-in-a-row')}.select()")
    ctx.browser.type_text("3 2 1 SWAP")
    ctx.js(f"{section_of('stack', 'three-in-a-row')}.querySelector('.aside-note button').click()")
    expect(progress_state(ctx, keys[:1]) == [[True, "3 2 1", "3 2 1 SWAP"]], f"Put these lines in the box: {progress_state(ctx, keys[:1])}")
    ctx.reload()
    expect(progress_state(ctx, keys[:1]) == [[True, "3 2 1", "3 2 1 SWAP"]], f"after a reload: {progress_state(ctx, keys[:1])}")


@test
def two_tabs_show_each_others_passes_resets_and_loads(ctx):
    ctx.open("#learn/subs", fresh=True)
    cube = exercise_of(ctx, "subs", "cube")
    tab_a = ctx.beside("#learn/subs")
    # B passes an exercise and makes a prediction that A has open.
    check_answer(ctx, "subs", "cube", cube["answer"])
    check_answer(ctx, "subs", "twice-twice", "20")
    tab_b = ctx.browser.tab()
    ctx.browser.switch_to(tab_a)
    ctx.wait(f"{section_of('subs', 'cube')}.classList.contains('done') && {answer_box('subs', 'cube')}.value === {json.dumps(cube['answer'])}")
    ctx.wait(f"{section_of('subs', 'twice-twice')}.classList.contains('done')")
    summary = ctx.js(f"{section_of('subs', 'cube')}.querySelector('.status').textContent")
    expect(summary == "You have done this exercise (in another tab).", summary)
    expect(ctx.js("document.getElementById('lesson-progress').textContent").startswith("Exercises done: 1 of"), "A's count")
    # A passes another; B resets; A shows the reset; A's undo brings both passes back to B.
    check_answer(ctx, "subs", "double", ": DOUBLE 2 * ;")
    ctx.browser.switch_to(tab_b)
    ctx.wait(f"{section_of('subs', 'double')}.classList.contains('done')")
    ctx.js("document.getElementById('lesson-menu').open = true; document.getElementById('progress-reset').click();"
           "document.getElementById('progress-reset-yes').click()")
    ctx.browser.switch_to(tab_a)
    ctx.wait(f"!{section_of('subs', 'cube')}.classList.contains('done') && {answer_box('subs', 'cube')}.value === ''")
    expect(ctx.js(f"{section_of('subs', 'cube')}.querySelector('.status').textContent") == "", "the pass still said in A")
    ctx.browser.switch_to(tab_b)
    ctx.js("document.getElementById('progress-undo').click()")
    ctx.browser.switch_to(tab_a)
    ctx.wait(f"{section_of('subs', 'cube')}.classList.contains('done') && {section_of('subs', 'double')}.classList.contains('done')")
    # A progress file loaded in A shows in B.
    ctx.js("document.getElementById('lesson-menu').open = true")
    load_progress(ctx, json.dumps({"format": "forth-tutorial-progress", "version": 1, "passed": ["stack/three-in-a-row"],
                                   "answers": {"stack/three-in-a-row": "3 2 1"}}))
    ctx.browser.switch_to(tab_b)
    ctx.wait(f"{section_of('stack', 'three-in-a-row')}.classList.contains('done') && "
             f"{answer_box('stack', 'three-in-a-row')}.value === '3 2 1'")
    ctx.browser.close_tab(tab_a)
    expect(ctx.js("document.getElementById('lesson-progress').textContent").startswith("Exercises done: 3 of"), "B's count")


# ---- Reading it: regions, headings, labels; light, dark and a phone's width


def accessibility_names(ctx, role):
    ctx.browser.send("Accessibility.enable")
    nodes = ctx.browser.send("Accessibility.getFullAXTree")["nodes"]
    return [n.get("name", {}).get("value") for n in nodes
            if n.get("role", {}).get("value") == role and not n.get("ignored")]


@test
def regions_headings_and_labels_for_a_screen_reader(ctx):
    ctx.open("#learn/loops", fresh=True)
    regions = accessibility_names(ctx, "region")
    for name in ("Tutorial", "Counted loops", "Exercise: Add them up", "Predict: Where it stops"):
        expect(name in regions, f"no region named {name!r}: {regions}")
    ctx.show("reference")
    expect("Word reference" in accessibility_names(ctx, "region"), "no region named 'Word reference'")
    ctx.show("learn")
    expect("Numbers and the stack" not in regions, "a hidden lesson is a region")
    groups = accessibility_names(ctx, "group")
    expect("Example 1" in groups, f"groups {groups}")
    # Headings in order: none deeper than one below the one before it.
    levels = ctx.js("[...document.querySelectorAll('h1, h2, h3, h4, h5, h6')].filter((h) => h.offsetParent !== null || "
                    "h.closest('.visually-hidden')).map((h) => [Number(h.tagName[1]), h.textContent])")
    for (before, _), (level, text) in zip(levels, levels[1:]):
        expect(level <= before + 1, f"heading {text!r} (h{level}) after an h{before}")
    unlabelled = ctx.js("""[...document.querySelectorAll('#tutorial input, #tutorial textarea, #tutorial button, '
        + '#reference input, #reference button')]
        .filter((e) => !(e.labels && e.labels.length) && !e.textContent.trim() && !e.getAttribute('aria-label')
            && !document.getElementById(e.getAttribute('aria-labelledby'))?.textContent.trim())
        .map((e) => e.id || e.className)""")
    expect(not unlabelled, f"controls without a label: {unlabelled}")
    # The keyboard: Enter on a lesson's link in the list opens it, with the focus on its heading.
    ctx.js("document.getElementById('lesson-menu').open = true")
    ctx.js("document.querySelector('#lesson-list a[href=\"#learn/limits\"]').focus()")
    ctx.browser.press("Enter", key_code=13, text="\r")
    ctx.wait("!document.getElementById('lesson-limits').hidden")
    expect(ctx.js("document.activeElement.id") == "lesson-limits-heading", "focus after Enter on a link")


@test
def light_dark_and_a_phone_show_it_whole(ctx):
    pictures = []
    for width, dark, suffix in ((1000, False, "light"), (1000, True, "dark"), (360, False, "phone-light"),
                                (360, True, "phone-dark")):
        ctx.open("#learn/lines", width=width, height=800, dark=dark, fresh=True)
        lessons = {lesson["name"]: lesson for lesson in ctx.lessons()}
        run_examples_in_place(ctx, "lines")
        no_sideways_scroll(ctx, f"{suffix}: the lesson with its examples run")
        colours = ctx.js("""(() => {
            const code = getComputedStyle(document.querySelector('#lesson-lines .code'));
            const blank = getComputedStyle(document.querySelector('#lesson-lines .end-blank'));
            return [code.color, code.backgroundColor, blank.backgroundImage !== 'none',
                    getComputedStyle(document.body).backgroundColor];
        })()""")
        expect(colours[0] != colours[1] and colours[2], f"{suffix}: code colours {colours}")
        expect((colours[3] == "rgb(18, 18, 18)") == dark, f"{suffix}: page background {colours[3]}")
        pictures.append(ctx.shot(f"learn-lesson-{suffix}", "#tutorial"))
        exercise = next(one for one in lessons["lines"]["exercises"] if one["id"] == "over-two-lines")
        section = "#lesson-lines .exercise:has(#exercise-lines-over-two-lines-answer)"
        check_answer(ctx, "lines", exercise["id"], exercise["wrong"][0])
        no_sideways_scroll(ctx, f"{suffix}: an exercise failed")
        pictures.append(ctx.shot(f"learn-exercise-failed-{suffix}", section))
        check_answer(ctx, "lines", exercise["id"], exercise["answer"])
        no_sideways_scroll(ctx, f"{suffix}: an exercise passed")
        pictures.append(ctx.shot(f"learn-exercise-passed-{suffix}", section))
        ctx.js(f"{word_entry('.')}.querySelector('.run-here').click()")
        ctx.wait(f"{word_entry('.')}.querySelector('.ran') !== null")
        ctx.show("reference")
        no_sideways_scroll(ctx, f"{suffix}: the word reference")
        pictures.append(ctx.shot(f"learn-reference-{suffix}", "#reference"))
    return f"{len(pictures)} screenshots in {ctx.screenshots}"


@test
def a_prediction_a_failed_check_on_drawn_values_and_the_end_at_two_widths_light_and_dark(ctx):
    pictures = []
    for width, height, dark, suffix in ((1280, 800, False, "wide-light"), (1280, 800, True, "wide-dark"),
                                        (360, 740, False, "phone-light"), (360, 740, True, "phone-dark")):
        ctx.open("#learn/subs", width=width, height=height, dark=dark, fresh=True, seed=True)
        def shot(name, selector, top=None):
            # At 1280 px the lesson scrolls in its pane: the window, with the element (or a part
            # of it, top) at the pane's top.
            return ctx.screen(name, top or selector) if width > 1000 else ctx.shot(name, selector)
        check_answer(ctx, "subs", "twice-twice", "10")
        no_sideways_scroll(ctx, f"{suffix}: a wrong prediction")
        pictures.append(shot(f"learn-prediction-wrong-{suffix}", section_of_selector("subs", "twice-twice")))
        check_answer(ctx, "subs", "twice-twice", "20")
        pictures.append(shot(f"learn-prediction-right-{suffix}", section_of_selector("subs", "twice-twice")))
        # The way on once a lesson's last exercise is passed, and what the lesson taught.
        last = [one for one in exercise_of_lesson(ctx, "subs") if one["kind"] == "exercise"][-1]
        check_answer(ctx, "subs", last["id"], last["answer"])
        ctx.wait(f"!{section_of('subs', last['id'])}.querySelector('.next-step').hidden")
        no_sideways_scroll(ctx, f"{suffix}: a lesson's end")
        pictures.append(shot(f"learn-next-lesson-{suffix}", section_of_selector("subs", last["id"])))
        pictures.append(shot(f"learn-words-known-{suffix}", "#lesson-subs .words-known"))
        check_answer(ctx, "errors", "not-a-comment", ": AREA DROP DROP 12 ;")
        no_sideways_scroll(ctx, f"{suffix}: a failed check on drawn values")
        pictures.append(shot(f"learn-drawn-values-failed-{suffix}", section_of_selector("errors", "not-a-comment"),
                             f"{section_of_selector('errors', 'not-a-comment')} .status"))
        ctx.js("location.hash = '#learn/end'")
        ctx.wait("!document.getElementById('lesson-end').hidden")
        no_sideways_scroll(ctx, f"{suffix}: the end of the course")
        pictures.append(shot(f"learn-end-{suffix}", "#lesson-end"))
        ctx.js("document.getElementById('lesson-menu').open = true; document.getElementById('progress-reset').click()")
        no_sideways_scroll(ctx, f"{suffix}: a reset asked for")
        pictures.append(shot(f"learn-progress-reset-{suffix}", "#progress-tools"))
    return f"{len(pictures)} screenshots in {ctx.screenshots}"


def exercise_of_lesson(ctx, name):
    return next(lesson for lesson in ctx.lessons() if lesson["name"] == name)["exercises"]


def main():
    chromium, page_dir, source_dir, screenshots, module_dir, *only = sys.argv[1:]
    return run_tests(TESTS, Context(chromium, page_dir, source_dir, screenshots, module_dir), "learn tests", only)


if __name__ == "__main__":
    sys.exit(main())
