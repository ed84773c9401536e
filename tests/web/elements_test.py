#!/usr/bin/env python3
"""<forth-example> and <forth-console> on the sample teacher's page, in headless Chromium:
opened from file:// with the classic script forth-elements.js and from a local web server;
Run, Step into a sub and out, an error with its report and hint, expect passing and
failing, Stop of a loop that never ends while the other elements go on, the console, the
keyboard; the elements bundled by esbuild from the package installed with npm; how long
ten examples take to start; axe-core at 1280 and 360 px, light and dark; screenshots of
the same (look at them).

    elements_test.py CHROMIUM TEACHER_DIR SOURCE_DIR SHOT_DIR AXE_JS TARBALL NPM ESBUILD [PART_OF_A_TEST_NAME...]

TEACHER_DIR is build/wasm/teacher-page: examples/teacher-page/index.html beside
forth-elements.js. Shares its helpers with browser_test.py.
"""
import contextlib
import functools
import http.server
import json
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile
import threading

sys.path.insert(0, str(pathlib.Path(__file__).parent))
import browser_test as base  # noqa: E402
from browser_test import ENDLESS, expect  # noqa: E402

TESTS = []
# The sample page's elements, in the order they stand.
FIRST, TRIPLE, MISSPELT, CHECK, SLOW = range(5)


def test(fn):
    TESTS.append(fn)
    return fn


def js(value):
    return json.dumps(value)


def example(n):
    return f"document.querySelectorAll('forth-example')[{n}]"


def part(n, selector):
    return f"{example(n)}.shadowRoot.querySelector({js(selector)})"


CONSOLE = "document.querySelector('forth-console')"


class Sample:
    """The sample page (or another page of elements) in the browser, with what the tests ask of it."""

    def __init__(self, ctx, url=None, width=1280, height=800, dark=False):
        self.ctx = ctx
        self.browser = ctx.browser
        self.browser.open(url or ctx.sample_url(), width=width, height=height, dark=dark)
        # Defined, built, and the console (if there is one) with its session started.
        self.wait(f"customElements.get('forth-example') && [...document.querySelectorAll('forth-example')]"
                  f".every((e) => e.shadowRoot) && ({CONSOLE} === null || {CONSOLE}.hasAttribute('ready'))")

    def eval(self, expression):
        return self.browser.evaluate(expression)

    def wait(self, expression, timeout=15):
        return self.browser.wait_for(expression, timeout=timeout)

    def press(self, n, label):
        self.eval(f"[...{example(n)}.shadowRoot.querySelectorAll('button')].find((b) => b.textContent === {js(label)}).click()")

    def enabled(self, n, label):
        return self.eval(f"!([...{example(n)}.shadowRoot.querySelectorAll('button')].find((b) => b.textContent === {js(label)}).disabled)")

    def text(self, n, selector):
        return self.eval(f"{part(n, selector)}.textContent")

    def status(self, n):
        return self.text(n, ".status")

    def run(self, n):
        """Run, and the status once the run has ended."""
        self.press(n, "Run")
        self.wait(f"/ran to its end|ended with an error|failed/.test({part(n, '.status')}.textContent)")
        return self.status(n)

    def output(self, n):
        return self.eval(f"{part(n, '.output')}.textContent")

    def stack(self, n):
        return self.eval(f"{part(n, '.stack')}.hidden ? null : {part(n, '.stack')}.textContent")

    def marked(self, n):
        """The marked stretches of the code: [class, text, the line of the code it is on (from 1)]."""
        return self.eval(f"""[...{part(n, '.code')}.querySelectorAll('mark')].map((mark) => {{
            let before = '';
            for (let node = mark.previousSibling; node; node = node.previousSibling) before = node.textContent + before;
            return [mark.className, mark.textContent, before.split('\\n').length];
        }})""")

    def type_line(self, text):
        """A line typed into the console's field and Enter pressed."""
        self.eval(f"(() => {{ const input = {CONSOLE}.shadowRoot.querySelector('input'); input.focus(); input.value = {js(text)}; }})()")
        self.browser.press("Enter", key_code=13, text="\r")

    def console_idle(self):
        self.wait(f"{CONSOLE}.shadowRoot.querySelector('button').disabled")  # its Stop: nothing runs

    def console_leaves(self, line, stack):
        """A line typed into the console, run, and the data stack it must leave (bottom first)."""
        self.type_line(line)
        self.console_idle()
        expect(self.console_stack() == stack, f"{line}: the stack {self.console_stack()}")

    def asked_only(self, *places):
        """Nothing was asked for but what lies in places, Blobs (the workers) and data."""
        asked = [url for url in self.browser.requests if not url.startswith((*places, "blob:", "data:"))]
        expect(not asked, f"asked for {asked}")

    def console_log(self):
        return self.eval(f"{CONSOLE}.shadowRoot.querySelector('.log').textContent")

    def console_stack(self):
        return self.eval(f"[...{CONSOLE}.shadowRoot.querySelectorAll('.side li')].map((li) => li.textContent)")

    def overflow(self):
        return self.eval("document.documentElement.scrollWidth - window.innerWidth")

    def shot(self, name):
        self.ctx.shot_dir.mkdir(parents=True, exist_ok=True)
        self.eval("window.scrollTo(0, 0)")
        self.browser.screenshot(str(self.ctx.shot_dir / f"{name}.png"))
        return name

    def no_messages(self):
        self.eval("1")
        expect(not self.browser.console, f"console messages: {self.browser.console}")


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


@contextlib.contextmanager
def served(folder):
    """A web server for folder on 127.0.0.1: its address."""
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(QuietHandler, directory=str(folder)))
    thread = threading.Thread(target=server.serve_forever, daemon=True)
    thread.start()
    try:
        yield f"http://127.0.0.1:{server.server_address[1]}"
    finally:
        server.shutdown()
        server.server_close()


# ---- The sample page, from the disk


def runs_steps_errs_and_checks(sample):
    """The sample page's examples as a reader works them: Run, Step, an error, the check."""
    expect(sample.run(FIRST) == "It ran to its end.", sample.status(FIRST))
    expect(sample.output(FIRST) == " ok\n30  ok\n", repr(sample.output(FIRST)))
    expect(sample.stack(FIRST) == "Data stack left: 10 20", sample.stack(FIRST))
    expect(sample.run(MISSPELT).startswith("It ended with an error at line 2, column 3: Word <triple> not found"),
           sample.status(MISSPELT))
    report = sample.text(MISSPELT, ".report")
    expect("help: names are case-sensitive; the sub is TRIPLE" in report, report)
    expect(sample.marked(MISSPELT) == [["failing", "triple", 2]], sample.marked(MISSPELT))
    expect(sample.stack(MISSPELT) == "Data stack, as the failing word found it: 5", sample.stack(MISSPELT))
    expect(sample.output(MISSPELT) == " ok\nERROR: Word <triple> not found in dictionary\n", repr(sample.output(MISSPELT)))
    sample.run(CHECK)
    expect(sample.text(CHECK, ".check") == "Passed: it wrote exactly what was expected.", sample.text(CHECK, ".check"))


@test
def the_sample_page_from_the_disk_runs_shows_errors_and_checks(ctx):
    sample = Sample(ctx)
    expect(sample.eval("location.protocol") == "file:", "not from the disk")
    runs_steps_errs_and_checks(sample)
    sample.asked_only(ctx.teacher_dir.as_uri() + "/")
    sample.no_messages()


@test
def step_walks_into_a_sub_and_out_and_ends_as_run_does(ctx):
    sample = Sample(ctx)
    sample.press(TRIPLE, "Step")
    sample.wait(f"/^Next: :/.test({part(TRIPLE, '.status')}.textContent)")
    expect(sample.marked(TRIPLE) == [["token", ":", 1]], sample.marked(TRIPLE))
    expect(sample.enabled(TRIPLE, "Stop") and sample.enabled(TRIPLE, "Continue"), "Stop and Continue while stepping")
    said = []
    for _ in range(12):
        before = sample.status(TRIPLE)
        sample.press(TRIPLE, "Step")
        sample.wait(f"{part(TRIPLE, '.status')}.textContent !== {js(before)}")
        said.append(sample.status(TRIPLE))
        if "was called" in said[-1]:
            break
    expect(said[-1] == "TRIPLE was called: its body runs now, read from where it was defined. "
                       "Next: 3 (line 1, column 10, in the body of TRIPLE).", said)
    expect(sample.marked(TRIPLE) == [["token", "3", 1]], sample.marked(TRIPLE))
    expect(sample.stack(TRIPLE) == "Data stack: 7", sample.stack(TRIPLE))
    for _ in range(3):  # 3, * and ; run: back where it was called
        before = sample.status(TRIPLE)
        sample.press(TRIPLE, "Step")
        sample.wait(f"{part(TRIPLE, '.status')}.textContent !== {js(before)}")
    expect(sample.status(TRIPLE).startswith("TRIPLE returned to where it was called. Next: . (line 2, column 10)"),
           sample.status(TRIPLE))
    expect(sample.marked(TRIPLE) == [["token", ".", 2]], sample.marked(TRIPLE))
    sample.press(TRIPLE, "Continue")
    sample.wait(f"/ran to its end/.test({part(TRIPLE, '.status')}.textContent)")
    stepped = sample.output(TRIPLE)
    expect(stepped == " ok\n21  ok\n18  ok\n", repr(stepped))
    expect(not sample.enabled(TRIPLE, "Stop"), "Stop after the end")
    sample.run(TRIPLE)
    expect(sample.output(TRIPLE) == stepped, repr(sample.output(TRIPLE)))
    sample.no_messages()


@test
def expect_says_what_differs_when_the_output_is_not_the_one_expected(ctx):
    sample = Sample(ctx)
    cases = [  # expect, what the check says
        (" ok\n12.5  ok", "Passed: it wrote exactly what was expected."),
        (" ok\r\n12.5  ok\n", "Passed: it wrote exactly what was expected."),
        (" ok\n12.5 ok", 'Not passed. Line 2 differs from character 6: it wrote "12.5  ok", but "12.5 ok" was expected.'),
        ("12.5  ok", 'Not passed. Line 1 differs from character 1: it wrote " ok", but "12.5  ok" was expected.'),
        (" ok\n12.5  ok\n ok", 'Not passed. It wrote 2 lines, but 3 were expected: line 3 should be " ok".'),
        (" ok", 'Not passed. It wrote more lines than expected: line 2 is "12.5  ok".'),
    ]
    for wanted, said in cases:
        sample.eval(f"{example(CHECK)}.setAttribute('expect', {js(wanted)})")
        sample.run(CHECK)
        got = sample.text(CHECK, ".check")
        expect(got == said, f"expect={wanted!r}: {got!r}")
        failed = sample.eval(f"{part(CHECK, '.check')}.classList.contains('failed')")
        expect(failed == said.startswith("Not"), f"expect={wanted!r}: shown as failed {failed}")
    # An example without expect says nothing of a check.
    sample.run(FIRST)
    expect(sample.eval(f"{part(FIRST, '.check')}.hidden"), "a check shown without expect")


@test
def stop_ends_a_loop_that_never_ends_while_the_other_elements_go_on(ctx):
    sample = Sample(ctx)
    sample.press(SLOW, "Run")
    sample.wait(f"{part(SLOW, '.status')}.textContent === 'Running…'")
    # Another example steps and runs, and the console takes lines, while the loop runs.
    sample.press(TRIPLE, "Step")
    sample.wait(f"/^Next: :/.test({part(TRIPLE, '.status')}.textContent)")
    expect(sample.run(FIRST) == "It ran to its end.", sample.status(FIRST))
    sample.console_leaves("1 2 +", ["3"])
    sample.press(TRIPLE, "Step")
    sample.wait(f"/Next: 7 /.test({part(TRIPLE, '.status')}.textContent)")
    expect(sample.status(SLOW) == "Running…" and sample.enabled(SLOW, "Stop"), sample.status(SLOW))
    sample.press(SLOW, "Stop")
    took = sample.wait(f"/^Stopped/.test({part(SLOW, '.status')}.textContent)", timeout=2)
    expect(not sample.enabled(SLOW, "Stop"), "Stop still enabled")
    # The stepping goes on where it was; the stopped example runs again in a fresh engine,
    # and Escape with the focus in it stops it too.
    sample.press(TRIPLE, "Step")
    sample.wait(f"/^Next: TRIPLE/.test({part(TRIPLE, '.status')}.textContent)")
    sample.press(SLOW, "Run")
    sample.wait(f"{part(SLOW, '.status')}.textContent === 'Running…'")
    sample.eval(f"[...{example(SLOW)}.shadowRoot.querySelectorAll('button')].find((b) => b.textContent === 'Stop').focus()")
    sample.browser.press("Escape", key_code=27)
    sample.wait(f"/^Stopped/.test({part(SLOW, '.status')}.textContent)", timeout=2)
    focused = sample.eval(f"{example(SLOW)}.shadowRoot.activeElement && {example(SLOW)}.shadowRoot.activeElement.textContent")
    expect(focused == "Run", f"the focus went from the disabled Stop to {focused!r}")
    # A loop that never ends, in an example put in the page afterwards.
    sample.eval(f"""(() => {{
        const added = document.createElement('forth-example');
        added.textContent = {js(ENDLESS)};
        document.querySelector('main').append(added);
    }})()""")
    added = sample.eval("document.querySelectorAll('forth-example').length") - 1
    sample.press(added, "Run")
    sample.wait(f"{part(added, '.status')}.textContent === 'Running…'")
    expect(sample.run(FIRST) == "It ran to its end.", "an example ran while the endless loop did")
    sample.press(added, "Stop")
    sample.wait(f"/^Stopped/.test({part(added, '.status')}.textContent)", timeout=2)
    # Taken out of the page while it runs, it stops; put back, it runs again.
    sample.press(added, "Run")
    sample.wait(f"{part(added, '.status')}.textContent === 'Running…'")
    sample.eval(f"window.taken = {example(added)}; window.taken.remove()")
    expect(sample.eval("/^Stopped/.test(window.taken.shadowRoot.querySelector('.status').textContent)"),
           "still running once taken out of the page")
    sample.eval("document.querySelector('main').append(window.taken)")
    sample.press(added, "Run")
    sample.wait(f"{part(added, '.status')}.textContent === 'Running…'")
    sample.press(added, "Stop")
    sample.wait(f"/^Stopped/.test({part(added, '.status')}.textContent)", timeout=2)
    sample.no_messages()
    return f"stopped in {took:.2f} s"


@test
def the_console_runs_lines_with_the_data_stack_beside_it(ctx):
    sample = Sample(ctx)
    banner = base.BANNER.decode()
    expect(sample.console_log() == banner, repr(sample.console_log()))
    for line in (": SQUARE DUP * ;", "4 SQUARE", "DUP ."):
        sample.type_line(line)
        sample.console_idle()
    expect(sample.console_stack() == ["16"], sample.console_stack())
    expect(sample.console_log() == banner + ": SQUARE DUP * ;\n ok\n4 SQUARE\n ok\nDUP .\n16  ok\n", repr(sample.console_log()))
    sample.type_line("5 square")
    sample.console_idle()
    status = sample.eval(f"{CONSOLE}.shadowRoot.querySelector('.status').textContent")
    expect(status.startswith("The session ended with an error: Word <square> not found in dictionary"), status)
    report = sample.eval(f"{CONSOLE}.shadowRoot.querySelector('.report').textContent")
    expect("help: names are case-sensitive; the sub is SQUARE" in report, report)
    # Up brings back the lines typed; the next line starts a new session.
    sample.eval(f"{CONSOLE}.shadowRoot.querySelector('input').focus()")
    sample.browser.press("ArrowUp", key_code=38)
    sample.browser.press("ArrowUp", key_code=38)
    recalled = sample.eval(f"{CONSOLE}.shadowRoot.querySelector('input').value")
    expect(recalled == "DUP .", recalled)
    sample.console_leaves("2 3", ["2", "3"])  # shown top first
    expect(sample.console_log().endswith(banner + "2 3\n ok\n"), repr(sample.console_log()))
    expect(sample.eval(f"{CONSOLE}.shadowRoot.querySelector('.report').hidden"), "the last session's report still shown")
    # Stop ends a line that never ends, and the session with it.
    sample.type_line(ENDLESS.strip())
    sample.wait(f"!{CONSOLE}.shadowRoot.querySelector('button').disabled")
    sample.browser.press("Escape", key_code=27)
    sample.console_idle()
    expect(sample.console_log().endswith("[stopped]\n"), repr(sample.console_log()))
    sample.console_leaves("7", ["7"])
    sample.no_messages()


@test
def the_keyboard_reaches_every_button_and_runs_an_example(ctx):
    sample = Sample(ctx)
    # Tab from the top of the page goes through the first example: its code, then its buttons.
    sample.eval("document.activeElement.blur()")
    reached = []
    for _ in range(4):
        sample.browser.press("Tab", key_code=9)
        reached.append(sample.eval(f"""(() => {{
            const inside = {example(FIRST)}.shadowRoot.activeElement;
            return inside ? (inside.tagName === 'BUTTON' ? inside.textContent : inside.className) : null;
        }})()"""))
    # Stop is disabled while nothing runs, and Continue hidden: the next Tab leaves the example.
    expect(reached == ["code", "Run", "Step", None], reached)
    sample.eval(f"[...{example(FIRST)}.shadowRoot.querySelectorAll('button')][0].focus()")
    sample.browser.press("Enter", key_code=13, text="\r")
    sample.wait(f"/ran to its end/.test({part(FIRST, '.status')}.textContent)")
    names = sample.eval("""[...document.querySelectorAll('forth-example, forth-console')]
        .map((e) => e.shadowRoot.querySelector('.box').getAttribute('aria-label'))""")
    expect(names == ["Example 1: numbers on the stack", "Example 2: TRIPLE", "Example 3: a name spelled another way",
                     "Check: the midpoint of 10 and 15", "Example 4: a billion turns", "Console: your turn"], names)
    label = sample.eval(f"(() => {{ const input = {CONSOLE}.shadowRoot.querySelector('input'); return input.labels[0].textContent; }})()")
    expect(label == "Type a line and press Enter:", label)


@test
def the_sample_page_from_a_web_server_asks_no_other_host(ctx):
    with served(ctx.teacher_dir) as address:
        sample = Sample(ctx, f"{address}/index.html")
        runs_steps_errs_and_checks(sample)
        sample.console_leaves("6 7 *", ["42"])
        sample.asked_only(address)
        sample.no_messages()


# ---- The package, installed and bundled


def installed_package(ctx):
    """The tarball installed with npm into a folder of its own, offline (once)."""
    folder = ctx.scratch / "course"
    if not (folder / "node_modules" / "forth-engine").is_dir():
        folder.mkdir(exist_ok=True)
        (folder / "package.json").write_text('{"name": "a-course", "private": true}\n', encoding="utf-8")
        env = {**os.environ, "npm_config_registry": "http://127.0.0.1:9/", "npm_config_cache": str(ctx.scratch / "npm-cache")}
        subprocess.run([ctx.npm, "install", "--offline", "--no-audit", "--no-fund", "--ignore-scripts", str(ctx.tarball)],
                       cwd=folder, env=env, check=True, capture_output=True, timeout=120)
    return folder


@test
def bundled_by_esbuild_from_the_installed_package(ctx):
    folder = installed_package(ctx)
    site = folder / "site"
    site.mkdir(exist_ok=True)
    (folder / "main.js").write_text("""import {ForthExample} from 'forth-engine/elements';
document.body.dataset.same = String(customElements.get('forth-example') === ForthExample);
""", encoding="utf-8")
    subprocess.run([ctx.esbuild, "main.js", "--bundle", "--format=esm", "--log-level=warning",
                    "--outfile=site/main.js"], cwd=folder, check=True, timeout=60)
    (site / "index.html").write_text("""<!doctype html><html lang="en"><meta charset="utf-8">
<title>Bundled</title><script type="module" src="main.js"></script>
<main><forth-example expect="5  ok">1 2 3 + * .</forth-example><forth-console></forth-console></main></html>
""", encoding="utf-8")
    with served(site) as address:
        sample = Sample(ctx, f"{address}/index.html")
        expect(sample.eval("document.body.dataset.same") == "true", "the element defined is not the module's export")
        sample.run(0)
        expect(sample.output(0) == "5  ok\n", repr(sample.output(0)))
        expect(sample.text(0, ".check") == "Passed: it wrote exactly what was expected.", sample.text(0, ".check"))
        sample.console_leaves("2 2 +", ["4"])
        sample.asked_only(address)
        sample.no_messages()
    size = (site / "main.js").stat().st_size
    return f"the bundle: {size} bytes"


def page_of_elements(ctx, name, body, style=""):
    """A page of elements in the scratch folder, forth-elements.js beside it: its address."""
    folder = ctx.scratch / "pages"
    folder.mkdir(exist_ok=True)
    shutil.copy(ctx.teacher_dir / "forth-elements.js", folder)
    (folder / name).write_text(f"""<!doctype html><html lang="en"><meta charset="utf-8"><title>{name}</title>
<style>{style}</style><script src="forth-elements.js"></script><main>{body}</main></html>
""", encoding="utf-8")
    return (folder / name).as_uri()


@test
def ten_examples_on_a_page_become_ready(ctx):
    # From the navigation's start to each example's engine answering: the WebAssembly is
    # compiled once for the page, and each worker is handed the module.
    times = {}
    for count in (1, 10):
        url = page_of_elements(ctx, f"{count}.html",
                               "\n".join(f"<forth-example>{n} DUP * .</forth-example>" for n in range(count)))
        best = None
        for _ in range(3):
            ctx.browser.open(url, width=1280, height=4000)
            took = ctx.browser.evaluate("""new Promise((resolve) => {
                const all = () => [...document.querySelectorAll('forth-example')].every((e) => e.hasAttribute('ready'));
                const look = () => (all() ? resolve(performance.now()) : setTimeout(look, 5));
                look();
            })""")
            best = took if best is None else min(best, took)
        times[count] = best
    expect(times[10] < 10000, f"ten examples took {times[10]:.0f} ms to become ready")
    return f"ready after {times[1]:.0f} ms for one example, {times[10]:.0f} ms for ten (the best of 3 loads, from file://)"


# ---- How it looks: colours, screenshots and axe-core


@test
def the_colours_follow_the_pages_colour_scheme_and_its_custom_properties(ctx):
    # The page's style, the reader's setting dark, the box's background (Canvas of the light or
    # the dark scheme, the browser's own) and the Run button's.
    cases = [
        ("", True, "light", "rgb(11, 87, 208)"),
        (":root { color-scheme: light dark; }", False, "light", "rgb(11, 87, 208)"),
        (":root { color-scheme: light dark; }", True, "dark", "rgb(138, 180, 248)"),
        (":root { color-scheme: dark; }", False, "dark", "rgb(138, 180, 248)"),
        ("forth-example { --forth-accent: rgb(1, 2, 3); --forth-background: rgb(4, 5, 6); }", False,
         "rgb(4, 5, 6)", "rgb(1, 2, 3)"),
    ]
    wrong = []
    for number, (style, dark, background, accent) in enumerate(cases):
        sample = Sample(ctx, page_of_elements(ctx, f"colours-{number}.html", "<forth-example>1 .</forth-example>", style),
                        dark=dark)
        seen = sample.eval(f"""[getComputedStyle({part(0, '.box')}).backgroundColor,
            getComputedStyle({example(0)}.shadowRoot.querySelector('button')).backgroundColor]""")
        if background in ("light", "dark"):
            background = sample.eval(f"""(() => {{
                const probe = document.body.appendChild(document.createElement('div'));
                probe.style.cssText = 'color-scheme: {background}; background: Canvas';
                return getComputedStyle(probe).backgroundColor;
            }})()""")
        if seen != [background, accent]:
            wrong.append(f"{style!r}, dark {dark}: {seen}, expected {[background, accent]}")
    expect(not wrong, "\n".join(wrong))


def worked(sample):
    """The sample page with a run, an error, the check, a stepped example and console lines."""
    sample.run(FIRST)
    sample.run(MISSPELT)
    sample.run(CHECK)
    sample.press(TRIPLE, "Step")
    sample.wait(f"/^Next: :/.test({part(TRIPLE, '.status')}.textContent)")
    sample.press(TRIPLE, "Step")
    sample.wait(f"/Next: 7 /.test({part(TRIPLE, '.status')}.textContent)")
    for line in (": SQUARE DUP * ;", "4 SQUARE", "4 SQUARE SQUARE"):
        sample.type_line(line)
        sample.console_idle()


def views():
    for width, height in ((1280, 800), (360, 740)):
        for dark in (False, True):
            yield width, height, dark, f"{width}-{'dark' if dark else 'light'}"


@test
def screenshots_at_1280_and_360_light_and_dark(ctx):
    taken = []
    for width, height, dark, name in views():
        sample = Sample(ctx, width=width, height=height, dark=dark)
        expect(sample.overflow() <= 0, f"{name}: {sample.overflow()} px wider than the window")
        worked(sample)
        expect(sample.overflow() <= 0, f"{name}, worked: {sample.overflow()} px wider than the window")
        colours = sample.eval(f"""(() => {{
            const style = getComputedStyle({part(FIRST, '.box')});
            return [style.color, style.backgroundColor];
        }})()""")
        dark_box = colours[1] not in ("rgb(255, 255, 255)",)
        expect(dark_box == dark, f"{name}: the box's colours {colours}")
        taken.append(sample.shot(f"sample-{name}"))
        sample.no_messages()
    return f"screenshots {', '.join(taken)} in {ctx.shot_dir}"


def axe_violations(sample, ctx):
    """axe-core's violations on the page as it stands: [(rule, impact, [targets])]."""
    if not sample.eval("typeof axe !== 'undefined'"):
        sample.eval(ctx.axe.read_text(encoding="utf-8") + "\n;0")
    found = sample.browser.evaluate("axe.run(document, {resultTypes: ['violations'], preload: false}).then((r) => r.violations"
                                    ".map((v) => [v.id, v.impact, v.nodes.map((n) => n.target.join(' ')).slice(0, 5)]))", timeout=60)
    return [tuple(v) for v in found]


@test
def axe_finds_no_violation_at_1280_and_360_light_and_dark(ctx):
    found = []
    for width, height, dark, name in views():
        sample = Sample(ctx, width=width, height=height, dark=dark)
        for state in ("as opened", "worked"):
            if state == "worked":
                worked(sample)
            violations = axe_violations(sample, ctx)
            if violations:
                found.append(f"{name}, {state}: {violations}")
    expect(not found, "\n".join(found))
    return "8 states"


def main():
    chromium, teacher_dir, source_dir, shot_dir, axe, tarball, npm, esbuild = sys.argv[1:9]
    with tempfile.TemporaryDirectory(prefix="forth-elements-test-") as scratch:
        ctx = base.Context(chromium, teacher_dir, source_dir, scratch)
        ctx.teacher_dir = pathlib.Path(teacher_dir).resolve()
        ctx.sample_url = lambda: (ctx.teacher_dir / "index.html").as_uri()
        ctx.shot_dir = pathlib.Path(shot_dir)
        ctx.axe = pathlib.Path(axe)
        ctx.tarball = pathlib.Path(tarball).resolve()
        ctx.npm = npm
        ctx.esbuild = esbuild
        return base.run_tests(TESTS, ctx, "elements tests", sys.argv[9:])


if __name__ == "__main__":
    sys.exit(main())
