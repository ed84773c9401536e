#!/usr/bin/env python3
"""The page's browser tests run in headless Firefox instead of Chromium: the same test
modules, with firefox.Browser put where they import chromium.Browser from.

    firefox_tests.py MODULE FIREFOX ARGUMENTS...

MODULE is a test module of this folder (browser_test, page_test, learn_test, app_test,
elements_test); FIREFOX the
firefox-esr program, given where the module takes Chromium's; ARGUMENTS the module's own
that follow it (the page folder, the sources, a folder for screenshots, then parts of test
names to run only those).

A few tests lean on what only Chromium does (firefox.Browser.send stands in for the
DevTools commands it can). Those are left out, each with its reason,
printed as SKIP; where Firefox can do the same thing another way, a test of its own below
takes the place of the one left out, under its own name. The sweeps of every transcript and
example through forth.js run in Chromium only (IN_CHROMIUM_ONLY), printed as ONE BROWSER. A
name in the tables that the module no longer has is an error, so that a renamed test is not
left out unseen.
"""
import importlib
import json
import pathlib
import sys
import time

sys.path.insert(0, str(pathlib.Path(__file__).parent))
import firefox  # noqa: E402

# Firefox keeps no clipboardData given to a ClipboardEvent that a script makes (the event's
# clipboardData reads empty), so a paste can only come the user's way: the clipboard, then
# Ctrl+V. firefox.Browser.paste does that.
SCRIPTED_PASTE = "dispatches a ClipboardEvent made by a script, whose clipboardData Firefox leaves empty"


def lines_pasted_from_the_clipboard_run_one_after_the_other(ctx):
    base = sys.modules["browser_test"]
    banner = base.open_console(ctx)
    ctx.browser.type_text("1 ")
    ctx.browser.paste(". 2 .\r\n3 0 DO I \nLOOP . . .\n1 0 /\n5 .\n4")
    # Each line is echoed when its turn comes; the error drops the line after it, as the
    # console drops what was typed ahead of an error.
    transcript = banner + ("1 . 2 .\n1 2  ok\n3 0 DO I \n ok\nLOOP . . .\n2 1 0  ok\n"
                           "1 0 /\nERROR: Division by zero\n")
    ctx.browser.wait_for("/ended with exit status 1/.test(document.getElementById('console-status').textContent)")
    time.sleep(0.2)
    base.expect(base.console_log(ctx) == transcript, repr(base.console_log(ctx)))
    base.expect(ctx.browser.evaluate("document.getElementById('console-line').value") == "4", "the rest of the paste")


def ctrl_v_after_an_error_pastes_and_starts_a_session_with_its_lines(ctx):
    base = sys.modules["page_test"]
    page = base.Page(ctx)
    base.end_console_with_an_error(page)
    log = base.console_log(page)
    ctx.browser.paste("1 2 + .\n3 .\n4")
    page.wait("document.getElementById('console-log').textContent.endsWith('3 .\\n3  ok\\n')")
    expected = log + base.BANNER.decode() + "1 2 + .\n3  ok\n3 .\n3  ok\n"
    base.expect(base.console_log(page) == expected, repr(base.console_log(page)))
    base.expect(page.eval("document.getElementById('console-line').value") == "4", "the rest of the paste")
    base.expect(base.banners(page) == 2, f"{base.banners(page)} banners")
    base.type_line(page, " .")  # the session goes on with the line the paste left
    expected += "4 .\n4  ok\n"
    page.wait(f"document.getElementById('console-log').textContent === {json.dumps(expected)}")


# The engine's acceptance sweeps: every transcript and example through forth.js, whole, a line
# at a time and a token at a time. forth.js is WebAssembly, whose arithmetic and output are
# the same bytes in every browser, so they run in one, Chromium (Web.Browser, Web.Page); the
# engine's other tests (its API, its errors, output in pieces, a long line) run here as well.
ENGINE_SWEEP = "the engine gives the same bytes in any browser: run in Chromium"
IN_CHROMIUM_ONLY = {
    "browser_test": ["every_transcript_and_example_through_run", "line_at_a_time_gives_the_same_bytes_as_run"],
    "page_test": ["stepping_every_transcript_a_token_at_a_time_gives_the_bytes_of_a_run"],
}

# Test module -> {test name: (why it does not run in Firefox, the test run in its place or None)}.
LEFT_OUT = {
    "browser_test": {
        "lines_pasted_into_the_console_run_one_after_the_other":
            (SCRIPTED_PASTE, lines_pasted_from_the_clipboard_run_one_after_the_other),
    },
    "page_test": {
        "a_paste_after_an_error_starts_a_session_and_keeps_its_lines":
            (SCRIPTED_PASTE + "; a paste without a key (the mouse's) cannot be made",
             ctrl_v_after_an_error_pastes_and_starts_a_session_with_its_lines),
        "ctrl_v_after_an_error_is_a_paste_not_the_any_key":
            (SCRIPTED_PASTE + "; the test in place of the one above pastes with Ctrl+V", None),
    },
    "app_test": {
        "axe_finds_no_violation_in_any_state":
            ("axe-core's verdicts are Chromium's tests' to give; in Firefox its 26 states take a minute or more, "
             "which this stage, kept under two minutes, has not to spare", None),
    },
    "elements_test": {
        "axe_finds_no_violation_at_1280_and_360_light_and_dark":
            ("axe-core's verdicts are Chromium's tests' to give, as for the page", None),
    },
}


def main():
    if len(sys.argv) < 3:
        print("usage: firefox_tests.py MODULE FIREFOX ARGUMENTS...", file=sys.stderr)
        return 2
    name, browser, arguments = sys.argv[1], sys.argv[2], sys.argv[3:]
    # Every `from chromium import Browser` in the module and in those it imports finds
    # Firefox's Browser.
    sys.modules["chromium"] = firefox
    module = importlib.import_module(name)
    left_out = LEFT_OUT.get(name, {})
    one_browser = IN_CHROMIUM_ONLY.get(name, [])
    unknown = sorted((set(left_out) | set(one_browser)) - {fn.__name__ for fn in module.TESTS})
    if unknown:
        print(f"{name} has no tests named {', '.join(unknown)}: firefox_tests.py's tables are out of date")
        return 1
    tests = []
    for fn in module.TESTS:
        if fn.__name__ in one_browser:
            print(f"ONE BROWSER {fn.__name__}: {ENGINE_SWEEP}")
            continue
        if fn.__name__ not in left_out:
            tests.append(fn)
            continue
        reason, instead = left_out[fn.__name__]
        print(f"SKIP {fn.__name__}: {reason}" + (f"; in its place: {instead.__name__}" if instead else ""))
        if instead is not None:
            tests.append(instead)
    module.TESTS[:] = tests
    sys.argv = [module.__file__, browser, *arguments]
    return module.main()


if __name__ == "__main__":
    sys.exit(main())
