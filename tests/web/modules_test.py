#!/usr/bin/env python3
"""The page's code (and the npm package's elements, gathered beside it) as modules that share
no global, in headless Chromium and with acorn: every name a module uses without declaring
or importing it is one the browser itself defines (so no module reads what another put on
the global scope), the page loads one script, the bundle, and after it has run and been
used, the page's global object holds nothing a blank page's does not (so no module put
anything there).

    modules_test.py CHROMIUM NODE PAGE_DIR MODULE_DIR

MODULE_DIR holds the modules the bundle is made of (build/wasm/web-build/modules);
tests/web/free_names.js lists each one's free names (NODE_PATH must find acorn-globals).
"""
import json
import pathlib
import subprocess
import sys

sys.path.insert(0, str(pathlib.Path(__file__).parent))
from browser_test import expect, run_tests  # noqa: E402
from chromium import Browser  # noqa: E402

TESTS = []
HERE = pathlib.Path(__file__).parent


def test(fn):
    TESTS.append(fn)
    return fn


class Context:
    def __init__(self, chromium, node, page_dir, module_dir):
        self.browser = Browser(chromium)
        self.node = node
        self.page_dir = pathlib.Path(page_dir).resolve()
        self.module_dir = pathlib.Path(module_dir).resolve()

    def free_names(self, files):
        result = subprocess.run([self.node, str(HERE / "free_names.js"), *map(str, files)],
                                capture_output=True, text=True, check=True, timeout=60)
        return json.loads(result.stdout)

    def open_blank(self):
        """A blank page from file://, as the page is opened (a secure context, as it is)."""
        blank = self.module_dir.parent / "blank.html"
        blank.write_text("<!doctype html><title>blank</title>\n", encoding="utf-8")
        self.browser.open(blank.as_uri())

    def foreign(self, names):
        """The names of a module's list that a blank page does not define."""
        self.open_blank()
        return self.browser.evaluate(f"""{json.dumps(names)}.filter((name) => {{
            const parts = name.split('.');
            if (name.endsWith('[?]')) return true;
            return !(parts[parts.length - 1] in window);
        }})""")


@test
def the_check_finds_a_name_that_another_module_would_have_to_define(ctx):
    # The check itself, on small modules: what it must report, and what it must let pass.
    cases = [
        ("export function f() { return forthLessons.length; }", ["forthLessons"]),
        ("export function f() { window.forthConsole.put('1'); }", ["window.forthConsole"]),
        ("export const g = () => globalThis['consoleRunner'];", ["globalThis[?]"]),
        ("window.shared = 1;", ["window.shared"]),
        ("import {a} from './a.js';\nconst b = 2;\nexport function f(c) { return a + b + c + Math.PI; }", []),
        ("window.addEventListener('load', () => document.title);", []),
    ]
    scratch = ctx.module_dir.parent / "free-names-cases"
    scratch.mkdir(exist_ok=True)
    files = []
    for number, (source, _) in enumerate(cases):
        path = scratch / f"case{number}.js"
        path.write_text(source, encoding="utf-8")
        files.append(path)
    found = ctx.free_names(files)
    for path, (source, expected) in zip(files, cases):
        got = ctx.foreign(found[str(path)])
        expect(got == expected, f"{source!r}: reported {got}, expected {expected}")


@test
def every_module_uses_only_what_it_imports_and_the_browser_defines(ctx):
    modules = sorted(ctx.module_dir.glob("*.js"))
    expect(len(modules) > 5, f"no modules in {ctx.module_dir}")
    found = ctx.free_names(modules)
    for path in modules:
        foreign = ctx.foreign(found[str(path)])
        expect(not foreign, f"{path.name} uses names it neither declares nor imports: {foreign}")


@test
def the_page_loads_one_script_and_leaves_the_global_object_as_it_found_it(ctx):
    browser = ctx.browser
    ctx.open_blank()
    blank = set(browser.evaluate("Object.getOwnPropertyNames(window)"))
    browser.open((ctx.page_dir / "index.html").as_uri(), width=1280, height=800)
    browser.wait_for("document.getElementById('console-log').textContent.startsWith('FORTH')")
    scripts = browser.evaluate("[...document.scripts].map((s) => s.getAttribute('src'))")
    expect(scripts == ["page.js"], f"scripts {scripts}")
    # Used a little first: a part that put a name on the global object only when used.
    browser.evaluate("""(() => {
        const line = document.getElementById('console-line');
        line.value = '2 3 + .';
        line.dispatchEvent(new KeyboardEvent('keydown', {key: 'Enter', bubbles: true}));
    })()""")
    browser.wait_for("document.getElementById('console-log').textContent.includes('5  ok')")
    page = set(browser.evaluate("Object.getOwnPropertyNames(window)"))
    # Elements with an id show as names on window in every browser; they are not globals.
    ids = set(browser.evaluate("[...document.querySelectorAll('[id]')].map((e) => e.id)"))
    extra = sorted(page - blank - ids)
    expect(not extra, f"the page defines globals: {extra}")


def main():
    chromium, node, page_dir, module_dir, *only = sys.argv[1:]
    return run_tests(TESTS, Context(chromium, node, page_dir, module_dir), "module tests", only)


if __name__ == "__main__":
    sys.exit(main())
