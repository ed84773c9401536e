#!/usr/bin/env python3
"""The word table (doc/words.json) and the tutorial's lessons (doc/lessons/) against the real
interpreter, so that no documented output can drift from what it prints.

    docs_test.py CMARK WORD_NAMES FORTH RUN_LINES NODE [unittest arguments, e.g. WordTable]

WORD_NAMES prints the program's built-in words (tests/manpage/word_names.cpp). Every run
starts FORTH in a new session, so it has no controlling terminal and never waits for a key.
RUN_LINES (tests/docs/run_lines.cpp) runs lines through the page's entry and gives what
each line wrote and the engine's state after them: the exercises are checked with it, by
the rules of web/page/exercises.js, which NODE runs over the same lessons (exercises_test.mjs).

WordTable: the table lists exactly the built-in words; each example line writes exactly its
output; the README's table and the manual page's list are what scripts/update-word-docs
makes of the table.
Lessons: every example writes exactly the output (and report on standard error, or its
first lines) that its lesson shows; every exercise's model answer passes all its checks,
and each wrong answer fails the very check its lesson names; and the checks themselves
catch a lesson that claims a wrong output.
"""
import json
import pathlib
import re
import subprocess
import sys
import tempfile
import unittest

ROOT = pathlib.Path(__file__).resolve().parents[2]
sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path[:0] = [str(ROOT / "scripts"), str(ROOT / "web" / "page")]
import content  # noqa: E402  (web/page/content.py, which makes the page's data)
import lessons  # noqa: E402  (scripts/lessons.py)
import wordtable  # noqa: E402  (scripts/wordtable.py)

CMARK = WORD_NAMES = FORTH = RUN_LINES = NODE = None
BANNER = "FORTH-Interpreter Version 1.0\nType QUIT to leave. Any error ends the run.\n\n"


class Run:
    """One run of the interpreter on the given lines (a newline is added after the last)."""

    def __init__(self, text):
        result = subprocess.run([FORTH], input=(text + "\n").encode("utf-8"), capture_output=True,
                                start_new_session=True, timeout=20, check=False)
        out = result.stdout.decode("utf-8", errors="replace")
        if not out.startswith(BANNER):
            raise AssertionError(f"no banner before the output of {text!r}: {out!r}")
        self.output = out[len(BANNER):]   # everything after the banner, exactly
        self.report = result.stderr.decode("utf-8", errors="replace")
        self.status = result.returncode


def example_faults(example):
    """What is wrong with an example's claim that its input writes its output (and, unless its
    report is None, that report on standard error): a list of messages, empty if it holds."""
    output, report = example["output"], example["report"]
    run = Run(example["input"])
    faults = []
    if run.output != output + "\n":
        faults.append(f"writes {run.output!r}, not {output + chr(10)!r}")
    expected_status = 0 if output.endswith(" ok") else 1
    if run.status != expected_status:
        faults.append(f"ends with status {run.status}, not {expected_status}")
    if report is not None and run.report != report + "\n":
        faults.append(f"reports {run.report!r}, not {report + chr(10)!r}")
    if report is None and expected_status == 0 and run.report:
        faults.append(f"writes {run.report!r} on standard error")
    start = example.get("report_start")
    if start is not None and not run.report.startswith(start + "\n"):
        faults.append(f"reports {run.report!r}, which does not start with {start + chr(10)!r}")
    return faults


class Lines:
    """One run of the given lines through RUN_LINES, the page's entry: lines, what each line
    that ran wrote; written, what its words wrote (the " ok" left out), as the entry tells
    it; ended, whether the lines ended the run; stack, the data stack after them as the
    engine holds it (bottom first, each value as . writes it)."""

    def __init__(self, text):
        result = subprocess.run([RUN_LINES], input=text.encode("utf-8"), capture_output=True,
                                timeout=20, check=True)
        run = json.loads(result.stdout.decode("utf-8", errors="replace"))
        self.lines = [line["output"] for line in run["lines"]]
        self.written = [line["written"] for line in run["lines"]]
        self.ended = run["ended"]
        self.stack = " ".join(shown for shown, _ in run["state"]["data"])


def exercise_failures(exercise, answer):
    """What an answer fails, named as web/page/exercises.js and the lessons' wrong blocks name it:
    "lines", "error" (its lines ended the run, so nothing after them ran), "prints", "stack",
    "check N" (what check N's line wrote), "check N stack". Empty when the answer passes."""
    answer = answer.replace("\r\n", "\n").removesuffix("\n")
    count = answer.count("\n") + 1
    failures = []
    if exercise["lines"] is not None and \
            sum(1 for line in answer.split("\n") if line.strip()) != exercise["lines"]:
        failures.append("lines")
    alone = Lines(answer + "\n")
    if alone.ended:
        return failures + ["error"]
    if exercise["prints"] is not None and "".join(alone.written) != exercise["prints"]:
        failures.append("prints")
    if exercise["stack"] is not None and alone.stack != exercise["stack"]:
        failures.append("stack")
    for number, check in enumerate(exercise["checks"], 1):
        run = Lines(answer + "\n" + check["line"] + "\n")
        if run.lines[count:count + 1] != [check["output"] + "\n"]:
            failures.append(f"check {number}")
        if check["stack"] is not None and (run.ended or run.stack != check["stack"]):
            failures.append(f"check {number} stack")
    return failures


def check_outputs(answer, checks):
    """[(check, what its line wrote)]: each check's line is run after the answer in a fresh
    interpreter, and what it wrote is the output after the answer's own; None for a check
    whose run did not begin as the answer's run alone does."""
    before = Run(answer).output
    written = []
    for check in checks:
        after = Run(answer + "\n" + check["line"]).output
        written.append((check, after[len(before):] if after.startswith(before) else None))
    return written


def failed_checks(answer, checks):
    return [(check["line"], got) for check, got in check_outputs(answer, checks)
            if got != check["output"] + "\n"]


class WordTable(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.words = wordtable.load_words(ROOT / "doc" / "words.json")

    def test_lists_exactly_the_built_in_words(self):
        names = subprocess.run([WORD_NAMES], capture_output=True, text=True, check=True).stdout.split()
        self.assertEqual(len(names), 31)
        self.assertEqual(sorted(w["name"] for w in self.words), sorted(names))

    def test_every_example_writes_its_output(self):
        for word in self.words:
            with self.subTest(word=word["name"], example=word["example"]):
                example = {"input": word["example"], "output": word["output"], "report": None}
                self.assertEqual(example_faults(example), [])

    def test_readme_and_manual_page_are_made_from_the_table(self):
        for path, (now, made) in wordtable.made_files(ROOT).items():
            self.assertTrue(now == made, f"{path.relative_to(ROOT)} differs from doc/words.json: "
                            "run scripts/update-word-docs")

    def test_a_faulty_table_is_refused(self):
        good = {"name": "X", "effect": "--", "description": "d", "example": "1 .", "output": "1  ok"}
        cases = {
            "missing field": [{k: v for k, v in good.items() if k != "output"}],
            "extra field": [dict(good, note="n")],
            "blank description": [dict(good, description=" ")],
            "example of two lines": [dict(good, example="1 .\n2 .")],
            "a word twice": [good, dict(good)],
        }
        with tempfile.TemporaryDirectory() as folder:
            path = pathlib.Path(folder) / "words.json"
            for case, words in cases.items():
                path.write_text(json.dumps({"words": words}), encoding="utf-8")
                with self.subTest(case=case), self.assertRaises(ValueError):
                    wordtable.load_words(path)

    def test_a_region_without_its_markers_is_refused(self):
        markers = ("<!-- a -->", "<!-- b -->")
        self.assertEqual(wordtable.replace_region("x\n<!-- a -->\nold\n<!-- b -->\ny", markers, ["new"]),
                         "x\n<!-- a -->\nnew\n<!-- b -->\ny")
        for text in ("no markers", "<!-- b -->\n<!-- a -->", "<!-- a -->\n<!-- a -->\n<!-- b -->"):
            with self.subTest(text=text), self.assertRaises(ValueError):
                wordtable.replace_region(text, markers, ["new"])

    def test_the_pages_word_data_holds_the_table(self):
        with tempfile.TemporaryDirectory() as folder:
            out = pathlib.Path(folder) / "words.json"
            content.words(out, ROOT / "doc" / "words.json")
            self.assertEqual(json.loads(out.read_text(encoding="ascii")), self.words)


class Lessons(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.lessons = lessons.load_lessons(ROOT / "doc" / "lessons", CMARK)

    def test_every_example_writes_what_its_lesson_shows(self):
        for lesson in self.lessons:
            for number, example in enumerate(lesson["examples"], 1):
                with self.subTest(lesson=lesson["name"], example=number, input=example["input"]):
                    self.assertEqual(example_faults(example), [])

    def test_model_answers_pass_every_check(self):
        for lesson in self.lessons:
            exercise = lesson["exercise"]
            if exercise is None:
                continue
            with self.subTest(lesson=lesson["name"]):
                answer_run = Run(exercise["answer"])
                self.assertEqual((answer_run.status, answer_run.report), (0, ""),
                                 "the model answer must run without an error")
                self.assertEqual(failed_checks(exercise["answer"], exercise["checks"]), [])
                self.assertEqual(exercise_failures(exercise, exercise["answer"]), [])

    def test_wrong_answers_fail_a_check(self):
        for lesson in self.lessons:
            exercise = lesson["exercise"]
            for wrong in exercise["wrong"] if exercise else []:
                with self.subTest(lesson=lesson["name"], wrong=wrong):
                    self.assertNotEqual(exercise_failures(exercise, wrong), [])

    def test_each_wrong_answer_fails_the_check_its_lesson_names(self):
        for lesson in self.lessons:
            exercise = lesson["exercise"]
            for wrong in exercise["must_fail"] if exercise else []:
                with self.subTest(lesson=lesson["name"], wrong=wrong["answer"]):
                    self.assertIn(wrong["caught_by"], exercise_failures(exercise, wrong["answer"]))

    def test_the_page_checks_exercises_by_the_same_rules(self):
        # web/page/exercises.js, under node, on every model and wrong answer, and on its own cases.
        with tempfile.TemporaryDirectory() as folder:
            data = pathlib.Path(folder) / "lessons.json"
            data.write_text(json.dumps(self.lessons), encoding="utf-8")
            result = subprocess.run([NODE, str(ROOT / "tests" / "docs" / "exercises_test.mjs"), RUN_LINES, str(data)],
                                    capture_output=True, text=True, timeout=600, check=False)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def test_lessons_have_titles_and_examples(self):
        self.assertTrue(self.lessons, "no lesson found")
        for lesson in self.lessons:
            with self.subTest(lesson=lesson["name"]):
                self.assertTrue(lesson["title"])
                self.assertTrue(lesson["examples"])

    def test_no_emphasis_made_of_a_stack_effect(self):
        # A bare "n*n" in prose is read as the start of emphasis: "( n -- n*n*n )" shows as
        # "( n -- nnn )" with the middle n in italics. Emphasis never starts or ends inside
        # a word in these lessons, so that is the sign of it.
        for lesson in self.lessons:
            html = lesson["html"] + (lesson["exercise"]["task"] if lesson["exercise"] else "")
            with self.subTest(lesson=lesson["name"]):
                self.assertEqual(re.findall(r"\w</?(?:em|strong)>\w", html), [])

    def test_links_between_lessons_lead_to_a_lesson(self):
        names = {lesson["name"] for lesson in self.lessons}
        for lesson in self.lessons:
            html = lesson["html"] + (lesson["exercise"]["task"] if lesson["exercise"] else "")
            for target in re.findall(r'href="#learn/([^"]*)"', html):
                with self.subTest(lesson=lesson["name"], link=target):
                    self.assertIn(target, names)

    def test_html_shows_each_example_and_no_part_of_the_exercise_hidden(self):
        for lesson in self.lessons:
            with self.subTest(lesson=lesson["name"]):
                html = lesson["html"] + (lesson["exercise"]["task"] if lesson["exercise"] else "")
                self.assertEqual(html.count('<code class="language-forth">'), len(lesson["examples"]))
                self.assertEqual(html.count('<code class="language-output">'), len(lesson["examples"]))
                self.assertEqual(html.count('<code class="language-report">'),
                                 sum(example["report"] is not None for example in lesson["examples"]))
                for kind in lessons.EXERCISE_BLOCKS:
                    self.assertNotIn(f'class="language-{kind}"', html)
                self.assertNotIn("<h1>", html)

    def test_the_pages_lesson_data_holds_the_lessons(self):
        with tempfile.TemporaryDirectory() as folder:
            out = pathlib.Path(folder) / "lessons.json"
            content.lessons(out, CMARK, ROOT / "doc" / "lessons")
            self.assertEqual(json.loads(out.read_text(encoding="ascii")), self.lessons)


# Small lessons that show what the format refuses and what the checks catch.
FIXTURE_START = "# A *lesson* on `.`\n\nSome text.\n\n"
EXERCISE = "## Exercise\n\nDefine `CUBE`.\n\n```answer\n: CUBE DUP DUP * * ;\n```\n"


class LessonFormat(unittest.TestCase):
    def load(self, text, name="01-fixture.md"):
        with tempfile.TemporaryDirectory() as folder:
            path = pathlib.Path(folder) / name
            path.write_text(text, encoding="utf-8")
            return lessons.load_lesson(path, CMARK)

    def test_reads_examples_and_exercise(self):
        lesson = self.load(FIXTURE_START + "```forth\n1 2 + .\n```\n```output\n3  ok\n```\n\n" + EXERCISE +
                           "```check\n3 CUBE .\n```\n```expect\n27  ok\n```\n```wrong check 1\n: CUBE DUP * ;\n```\n")
        self.assertEqual(lesson["name"], "fixture")
        self.assertEqual(lesson["title"], "A lesson on .")
        self.assertEqual(lesson["examples"], [{"input": "1 2 + .", "output": "3  ok", "report": None,
                                                "report_start": None}])
        self.assertEqual(lesson["exercise"]["answer"], ": CUBE DUP DUP * * ;")
        self.assertEqual(lesson["exercise"]["checks"], [{"line": "3 CUBE .", "output": "27  ok", "stack": None}])
        self.assertEqual(lesson["exercise"]["wrong"], [": CUBE DUP * ;"])
        self.assertEqual(lesson["exercise"]["must_fail"], [{"answer": ": CUBE DUP * ;", "caught_by": "check 1"}])
        self.assertEqual([lesson["exercise"][key] for key in ("lines", "prints", "stack")], [None, None, None])

    def test_reads_the_checks_on_the_whole_state(self):
        lesson = self.load(FIXTURE_START + "```forth\n1 .\n```\n```output\n1  ok\n```\n"
                           "```report-start\n<stdin>:1:1: error\n```\n\n" + EXERCISE +
                           "```lines\n1\n```\n```prints\n```\n```stack\n```\n"
                           "```check\n3 CUBE\n```\n```expect\n ok\n```\n```stack\n 27 \n```\n"
                           "```check\n2 1 CUBE\n```\n```expect\n ok\n```\n```stack\n2 1\n```\n"
                           "```wrong check 2 stack\n: CUBE DUP * ;\n```\n```wrong prints\n1 . : CUBE ;\n```\n")
        self.assertEqual(lesson["examples"][0]["report_start"], "<stdin>:1:1: error")
        exercise = lesson["exercise"]
        self.assertEqual([exercise[key] for key in ("lines", "prints", "stack")], [1, "", ""])
        self.assertEqual([check["stack"] for check in exercise["checks"]], ["27", "2 1"])
        self.assertEqual(exercise["must_fail"], [{"answer": ": CUBE DUP * ;", "caught_by": "check 2 stack"},
                                                 {"answer": "1 . : CUBE ;", "caught_by": "prints"}])
        self.assertNotIn("language-stack", lesson["html"] + exercise["task"])
        self.assertEqual(lesson["exercise"]["task"], "<p>Define <code>CUBE</code>.</p>")
        self.assertNotIn("Exercise", lesson["html"])

    def test_refuses_what_it_cannot_check(self):
        example = "```forth\n1 .\n```\n```output\n1  ok\n```\n"
        check = "```check\n3 CUBE .\n```\n```expect\n27  ok\n```\n"
        wrong = "```wrong check 1\nx\n```\n"
        cases = [  # (what, lesson text, part of the message that names the fault)
            ("output without its example", "```output\n1  ok\n```\n", "must directly follow its example"),
            ("example without its output", "```forth\n1 .\n```\n\ntext\n", "followed directly by its output"),
            ("a code block of no known kind", "```\n1 .\n```\n", "a code block must be one of"),
            ("an indented code block", "    1 .\n", "a code block must be one of"),
            ("an example inside a list", "- item\n\n  " + example.replace("\n", "\n  "), "inside a list"),
            ("raw HTML", "<div>hidden</div>\n", "raw HTML"),
            ("a heading of its own", "## More\n\n" + example, "no heading but"),
            ("a check without its expect", EXERCISE + "```check\n3 CUBE .\n```\n" + wrong,
             "followed directly by its expect"),
            ("a check of two lines", EXERCISE + check.replace(".\n", ".\n4 CUBE .\n", 1) + wrong,
             "a check is one line"),
            ("an exercise without a wrong answer", EXERCISE + check, "an exercise needs"),
            ("an exercise without a check", EXERCISE + wrong, "an exercise needs"),
            ("an answer before the exercise", "```answer\n1\n```\n", "belongs after"),
            ("an example in the exercise", EXERCISE + check + wrong + example, "examples go before"),
            ("a wrong answer that names no check", EXERCISE + check + "```wrong\nx\n```\n", "names what catches it"),
            ("a wrong answer caught by a check not there", EXERCISE + check + "```wrong check 2\nx\n```\n",
             "does not have"),
            ("a wrong answer caught by a stack not asked for", EXERCISE + check + "```wrong stack\nx\n```\n",
             "does not have"),
            ("a stack of words", EXERCISE + "```stack\nDUP\n```\n" + check + wrong, "a stack block holds"),
            ("a stack after the checks", EXERCISE + check + "```check\n1\n```\n```expect\n ok\n```\n"
             "```prints\n```\n" + wrong, "before the checks"),
            ("a lines block that is not a number", EXERCISE + "```lines\ntwo\n```\n" + check + wrong,
             "the number of lines"),
            ("an answer's kind with more words", EXERCISE.replace("```answer", "```answer x") + check + wrong,
             "takes nothing after its kind"),
            ("a report-start alone", "```report-start\nx\n```\n", "must directly follow its example"),
        ]
        for case, text, message in cases:
            with self.subTest(case=case), self.assertRaisesRegex(ValueError, re.escape(message)):
                self.load(FIXTURE_START + text)
        with self.assertRaisesRegex(ValueError, "starts with its title"):
            self.load("Some text.\n\n" + example)
        with self.assertRaisesRegex(ValueError, "NN-NAME.md"):
            self.load(FIXTURE_START + example, name="fixture.md")

    def test_a_wrong_claim_is_caught(self):
        report = ("<stdin>:1:5: error: Division by zero\n    1 | 1 0 /\n      |     ^\n"
                  "note: data stack (bottom to top): 1 0\n")
        lesson = self.load(FIXTURE_START + "```forth\n1 0 /\n```\n```output\nERROR: Division by zero\n```\n"
                           "```report\n" + report + "```\n\n"
                           "```forth\n2 3 + .\n```\n```output\n6  ok\n```\n\n"
                           "```forth\n1 0 /\n```\n```output\n ok\n```\n\n"
                           "```forth\n1 0 /\n```\n```output\nERROR: Division by zero\n```\n"
                           "```report\n" + report.replace(":1:5:", ":1:3:") + "```\n")
        self.assertEqual(example_faults(lesson["examples"][0]), [])
        for example in lesson["examples"][1:]:
            with self.subTest(example=example):
                self.assertNotEqual(example_faults(example), [])

    def test_each_check_kind_names_what_it_catches(self):
        exercise = {"lines": 1, "prints": "", "stack": "",
                    "checks": [{"line": "3 CUBE .", "output": "27  ok", "stack": None},
                               {"line": "1 2 CUBE", "output": " ok", "stack": "1 8"}]}
        cases = [  # (answer, what fails)
            (": CUBE DUP DUP * * ;", []),
            (": CUBE DUP DUP * * ;\r\n", []),
            (": CUBE DUP DUP * * ;\n", []),
            (": CUBE DUP DUP * * ;\n\n", []),
            (": CUBE DUP DUP * * ;\n7", ["lines", "stack", "check 2 stack"]),
            (": CUBE DUP DUP * * ; 1 .", ["prints"]),
            (": CUBE DUP DUP * * ; QUIT", ["error"]),
            (": CUBE DUP * ;\n1 0 /", ["lines", "error"]),
            (": CUBE DUP DUP * ;", ["check 1", "check 2 stack"]),
            (": CUBE 27 ;", ["check 2 stack"]),
            (": CUBE DUP DUP * * . ;", ["check 1", "check 2", "check 2 stack"]),
        ]
        for answer, failures in cases:
            with self.subTest(answer=answer):
                self.assertEqual(exercise_failures(exercise, answer), failures)

    def test_a_check_catches_an_answer_that_only_prints_the_right_thing(self):
        checks = [{"line": "3 CUBE .", "output": "27  ok"}]
        self.assertEqual(failed_checks(": CUBE DUP DUP * * ;", checks), [])
        self.assertEqual(failed_checks(": CUBE DUP * ;", checks), [("3 CUBE .", "9  ok\n")])
        # Printing 27 while defining nothing: the check line itself then ends the run.
        self.assertNotEqual(failed_checks("27 .", checks), [])
        # An answer that ends the run with an error leaves its checks nothing to run.
        self.assertEqual(failed_checks(": CUBE DUP DUP * * ; 1 0 /", checks), [("3 CUBE .", "")])


if __name__ == "__main__":
    CMARK, WORD_NAMES, FORTH, RUN_LINES, NODE = sys.argv[1:6]
    del sys.argv[1:6]
    unittest.main(verbosity=2)
