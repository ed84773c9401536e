#!/usr/bin/env python3
"""The word table (doc/words.json) and the tutorial's lessons (doc/lessons/) against the real
interpreter, so that no documented output can drift from what it prints.

    docs_test.py CMARK WORD_NAMES FORTH RUN_LINES NODE [unittest arguments, e.g. WordTable]

WORD_NAMES prints the program's built-in words (tests/manpage/word_names.cpp), and with
--takes how many values each takes. Every run starts FORTH in a new session, so it has no
controlling terminal and never waits for a key. RUN_LINES (tests/docs/run_lines.cpp) runs
lines through the page's entry and gives what each line wrote, the words that ran and the
engine's state after them: the exercises and predictions are checked with it by
web/page/exercises.js, the page's own code, which NODE runs (exercises_test.mjs). Checking is
done there alone, never again here.

WordTable: the table lists exactly the built-in words, each taking as many values as its
stack effect shows; each example line writes exactly its output; the README's table and the
manual page's list are what scripts/update-word-docs makes of the table.
Lessons: every example writes exactly the output (and report on standard error, or its
first lines) that its lesson shows; every exercise's model answer passes all its checks,
and each wrong answer fails the very check its lesson names with the sentence it gives
(through exercises_test.mjs); every word is taught by one lesson; and the checks of the
examples themselves catch a lesson that claims a wrong output.
LessonFormat: what the format reads, and what it refuses.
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


class WordTable(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.words = wordtable.load_words(ROOT / "doc" / "words.json")

    def test_lists_exactly_the_built_in_words(self):
        names = subprocess.run([WORD_NAMES], capture_output=True, text=True, check=True).stdout.split()
        self.assertEqual(len(names), 31)
        self.assertEqual(sorted(w["name"] for w in self.words), sorted(names))

    def test_each_stack_effect_takes_what_the_word_takes(self):
        # The values before "--" are what the word takes from the stack, as the dictionary's
        # own table counts them ("a b -- a+b" takes 2, "-- index" none).
        printed = subprocess.run([WORD_NAMES, "--takes"], capture_output=True, text=True, check=True).stdout
        takes = {name: int(count) for name, count in (line.split("\t") for line in printed.splitlines())}
        for word in self.words:
            with self.subTest(word=word["name"], effect=word["effect"]):
                before, arrow, _ = word["effect"].partition("--")
                self.assertEqual(arrow, "--")
                self.assertEqual(len(before.split()), takes[word["name"]])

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


def words_table():
    return wordtable.load_words(ROOT / "doc" / "words.json")


def shown_html(lesson):
    """Everything of a lesson the page shows as HTML: its body, its tasks and its hints."""
    return "\n".join([lesson["html"]] + [exercise["task"] for exercise in lesson["exercises"]]
                     + [exercise["hint"] or "" for exercise in lesson["exercises"]])


class Lessons(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.lessons = lessons.load_lessons(ROOT / "doc" / "lessons", CMARK, words_table())

    def test_every_example_writes_what_its_lesson_shows(self):
        for lesson in self.lessons:
            for number, example in enumerate(lesson["examples"], 1):
                with self.subTest(lesson=lesson["name"], example=number, input=example["input"]):
                    self.assertEqual(example_faults(example), [])

    def test_the_pages_checks_pass_every_model_answer_and_catch_every_wrong_one(self):
        # web/page/exercises.js, under node, on every model and wrong answer, and on its own cases.
        with tempfile.TemporaryDirectory() as folder:
            data = pathlib.Path(folder) / "lessons.json"
            data.write_text(json.dumps(self.lessons), encoding="utf-8")
            result = subprocess.run([NODE, str(ROOT / "tests" / "docs" / "exercises_test.mjs"), RUN_LINES, str(data)],
                                    capture_output=True, text=True, timeout=900, check=False)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def test_every_word_is_taught_by_one_lesson(self):
        taught = [name for lesson in self.lessons for name in lesson["words"]]
        self.assertEqual(sorted(taught), sorted(word["name"] for word in words_table()))

    def test_every_lesson_practises_what_it_teaches(self):
        # Two exercises or more in every lesson, and a prediction in each but the last.
        for number, lesson in enumerate(self.lessons, 1):
            kinds = [exercise["kind"] for exercise in lesson["exercises"]]
            with self.subTest(lesson=lesson["name"]):
                self.assertGreaterEqual(kinds.count("exercise"), 2)
                if number < len(self.lessons):
                    self.assertIn("predict", kinds)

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
            with self.subTest(lesson=lesson["name"]):
                self.assertEqual(re.findall(r"\w</?(?:em|strong)>\w", shown_html(lesson)), [])

    def test_links_between_lessons_lead_to_a_lesson(self):
        names = {lesson["name"] for lesson in self.lessons}
        for lesson in self.lessons:
            for target in re.findall(r'href="#learn/([^"]*)"', shown_html(lesson)):
                with self.subTest(lesson=lesson["name"], link=target):
                    self.assertIn(target, names)

    def test_html_shows_each_example_and_no_part_of_an_exercise_hidden(self):
        for lesson in self.lessons:
            with self.subTest(lesson=lesson["name"]):
                html = shown_html(lesson)
                self.assertEqual(html.count('<code class="language-forth">'), len(lesson["examples"]))
                self.assertEqual(html.count('<code class="language-output">'), len(lesson["examples"]))
                self.assertEqual(html.count('<code class="language-report">'),
                                 sum(example["report"] is not None for example in lesson["examples"]))
                for kind in lessons.EXERCISE_BLOCKS | {lessons.WORDS_BLOCK}:
                    self.assertNotIn(f'class="language-{kind}"', html)
                self.assertEqual(html.count('<code class="language-predict">'),
                                 sum(exercise["kind"] == "predict" for exercise in lesson["exercises"]))
                places = re.findall(r'<div class="exercise-place" data-exercise="([^"]*)"></div>', lesson["html"])
                self.assertEqual(places, [exercise["id"] for exercise in lesson["exercises"]])
                self.assertNotIn("<h1>", html)
                self.assertEqual(lesson["html"].count('<section class="words-known">'), 1)

    def test_the_pages_lesson_data_holds_the_lessons(self):
        with tempfile.TemporaryDirectory() as folder:
            out = pathlib.Path(folder) / "lessons.json"
            content.lessons(out, CMARK, ROOT / "doc" / "lessons")
            self.assertEqual(json.loads(out.read_text(encoding="ascii")), self.lessons)


# Small lessons that show what the format reads and what it refuses.
FIXTURE_START = "# A *lesson* on `.`\n\nSome text.\n\n"
EXAMPLE = "```forth\n1 .\n```\n```output\n1  ok\n```\n"
WORDS = "```words\n.\n```\n"
EXERCISE = "## Exercise: The cube\n\nDefine `CUBE`.\n\n```answer\n: CUBE DUP DUP * * ;\n```\n"
CHECK = "```check\n3 CUBE .\n```\n```expect\n27  ok\n```\n"
HINT = "```hint\nMultiply *twice*.\n```\n"
WRONG = "```wrong check 1\n: CUBE DUP * ;\n```\n```says\nCheck 1 wrote 9.\n```\n"
PREDICTION = ("## Predict: Two dots\n\nWhat does it write?\n\n```predict\n1 2 . .\n```\n```prints\n2 1 \n```\n"
              "```wrong prediction\n1 2\n```\n```says\nIt wrote 2 1.\n```\n")


class LessonFormat(unittest.TestCase):
    def load(self, text, name="01-fixture.md", table=None):
        with tempfile.TemporaryDirectory() as folder:
            path = pathlib.Path(folder) / name
            path.write_text(text, encoding="utf-8")
            return lessons.load_lesson(path, CMARK, table)

    def test_reads_examples_exercises_and_predictions_in_place(self):
        lesson = self.load(FIXTURE_START + "```forth\n1 2 + .\n```\n```output\n3  ok\n```\n\n" + EXERCISE + CHECK
                           + HINT + WRONG + "\nMore text.\n\n" + EXAMPLE + "\n" + PREDICTION + "\nThe end.\n\n" + WORDS,
                           table=words_table())
        self.assertEqual(lesson["name"], "fixture")
        self.assertEqual(lesson["title"], "A lesson on .")
        self.assertEqual(lesson["examples"], [{"input": "1 2 + .", "output": "3  ok", "report": None, "report_start": None},
                                              {"input": "1 .", "output": "1  ok", "report": None, "report_start": None}])
        cube, dots = lesson["exercises"]
        self.assertEqual({key: cube[key] for key in ("id", "kind", "title", "task", "hint", "answer", "checks", "must_fail")}, {
            "id": "the-cube", "kind": "exercise", "title": "The cube", "task": "<p>Define <code>CUBE</code>.</p>",
            "hint": "<p>Multiply <em>twice</em>.</p>", "answer": ": CUBE DUP DUP * * ;",
            "checks": [{"line": "3 CUBE .", "output": "27  ok", "stack": None}],
            "must_fail": [{"answer": ": CUBE DUP * ;", "caught_by": "check 1", "says": "Check 1 wrote 9."}]})
        self.assertEqual([cube[key] for key in ("lines", "prints", "stack", "uses", "avoids", "alone")], [None] * 6)
        self.assertEqual({key: dots[key] for key in ("id", "kind", "line", "prints", "stack", "error", "answer", "wrong")}, {
            "id": "two-dots", "kind": "predict", "line": "1 2 . .", "prints": "2 1 ", "stack": None, "error": None,
            "answer": "2 1 ", "wrong": ["1 2"]})
        self.assertEqual(dots["task"], '<p>What does it write?</p>\n<pre><code class="language-predict">1 2 . .\n</code></pre>')
        html = lesson["html"]
        # The exercises stand where they are written, between the lesson's own parts.
        order = [html.index(part) for part in ("1 2 + .", 'data-exercise="the-cube"', "More text.", "1 .\n",
                                               'data-exercise="two-dots"', "The end.", "Words you now know")]
        self.assertEqual(order, sorted(order))
        for hidden in ("Define", "DUP DUP", "27  ok", "What does it write", "Multiply", "2 1 "):
            self.assertNotIn(hidden, html)
        self.assertIn("<code>.</code> <code>( x -- )</code>", html)
        self.assertEqual(lesson["words"], ["."])

    def test_reads_what_an_exercise_may_ask(self):
        exercise = self.load(FIXTURE_START + EXERCISE + "```lines\n1\n```\n```prints\n```\n```stack\n```\n"
                             "```check\n3 CUBE\n```\n```expect\n ok\n```\n```stack\n 27 \n```\n"
                             "```inputs\nn whole -5 5\nf fractional 0.5 2.5\ncheck {n} {f} CUBE . .\n```\n"
                             "```inputs\nn whole 1 99\ncheck {n} {n} CUBE\n```\n"
                             "```uses\nDUP *\nIt multiplies.\n```\n```avoids\n.\"\n```\n```alone\nLOOP\n```\n"
                             "```formerly\nfixture same\nother/the-cube changed\n```\n"
                             + HINT + "```wrong check 1 stack\n: CUBE DUP * ;\n```\n```says\nS.\n```\n"
                             "```wrong inputs 2\n: CUBE ;\n```\n```says\nI.\n```\n" + WORDS)["exercises"][0]
        self.assertEqual([exercise[key] for key in ("lines", "prints", "stack")], [1, "", ""])
        self.assertEqual(exercise["checks"], [{"line": "3 CUBE", "output": " ok", "stack": "27"}])
        self.assertEqual(exercise["inputs"], [
            {"names": [{"name": "n", "kind": "whole", "low": -5.0, "high": 5.0},
                       {"name": "f", "kind": "fractional", "low": 0.5, "high": 2.5}], "before": None, "check": "{n} {f} CUBE . ."},
            {"names": [{"name": "n", "kind": "whole", "low": 1.0, "high": 99.0}], "before": None, "check": "{n} {n} CUBE"}])
        self.assertEqual(exercise["uses"], {"words": ["DUP", "*"], "reason": "It multiplies."})
        self.assertEqual(exercise["avoids"], {"words": ['."'], "reason": None})
        self.assertEqual(exercise["alone"], {"words": ["LOOP"], "reason": None})
        self.assertEqual(exercise["formerly"], [{"key": "fixture", "same": True}, {"key": "other/the-cube", "same": False}])
        self.assertEqual([wrong["caught_by"] for wrong in exercise["must_fail"]], ["check 1 stack", "inputs 2"])
        before = self.load(FIXTURE_START + EXERCISE.replace(": CUBE DUP DUP * * ;", "DUP DUP * *")
                           + "```inputs\nn whole -5 5\nbefore {n} 1\ncheck .\n```\n" + HINT
                           + "```wrong inputs 1\nDUP *\n```\n```says\nI.\n```\n" + WORDS)["exercises"][0]
        self.assertEqual(before["inputs"], [{"names": [{"name": "n", "kind": "whole", "low": -5.0, "high": 5.0}],
                                             "before": "{n} 1", "check": "."}])

    def test_refuses_what_it_cannot_check(self):
        exercise = EXERCISE + CHECK + HINT + WRONG
        cases = [  # (what, lesson text, part of the message that names the fault)
            ("output without its example", "```output\n1  ok\n```\n", "must directly follow its example"),
            ("example without its output", "```forth\n1 .\n```\n\ntext\n", "followed directly by its output"),
            ("a code block of no known kind", "```\n1 .\n```\n", "a code block must be one of"),
            ("an indented code block", "    1 .\n", "a code block must be one of"),
            ("an example inside a list", "- item\n\n  " + EXAMPLE.replace("\n", "\n  "), "inside a list"),
            ("raw HTML", "<div>hidden</div>\n", "raw HTML"),
            ("a heading of its own", "## More\n\n" + EXAMPLE, "no heading but"),
            ("an exercise without a title", exercise.replace(": The cube", ""), "no heading but"),
            ("an exercise at the wrong level", exercise.replace("## ", "### "), "no heading but"),
            ("two exercises of the same title", exercise + "\nText.\n\n" + exercise, "same title"),
            ("a check without its expect", EXERCISE + "```check\n3 CUBE .\n```\n" + HINT + WRONG,
             "followed directly by its expect"),
            ("a check of two lines", EXERCISE + CHECK.replace(".\n", ".\n4 CUBE .\n", 1) + HINT + WRONG,
             "a check is one line"),
            ("an exercise without a wrong answer", EXERCISE + CHECK + HINT, "at least one wrong answer"),
            ("a wrong answer without what it says", EXERCISE + CHECK + HINT + "```wrong check 1\nx\n```\n",
             "followed directly by its says"),
            ("an exercise without a hint", EXERCISE + CHECK + WRONG, "an answer and a hint"),
            ("an exercise with nothing to check", EXERCISE + HINT + WRONG, "something to check"),
            ("a hint before the checks", EXERCISE + HINT + CHECK + WRONG, "the hint comes after"),
            ("a check after a wrong answer", EXERCISE + HINT + WRONG + CHECK, "the wrong answers come last"),
            ("an answer before the exercise", "```answer\n1\n```\n", "belongs to an exercise"),
            ("an example in an exercise's task", EXERCISE.replace("```answer", EXAMPLE + "```answer"),
             "examples stand outside exercises"),
            ("a wrong answer that names no check", EXERCISE + CHECK + HINT + "```wrong\nx\n```\n```says\ns\n```\n",
             "names what catches it"),
            ("a wrong answer caught by a check not there", exercise.replace("wrong check 1", "wrong check 2"),
             "does not have"),
            ("a wrong answer caught by inputs not there", exercise.replace("wrong check 1", "wrong inputs 1"),
             "does not have"),
            ("a wrong answer caught by a rule not there", exercise.replace("wrong check 1", "wrong uses"),
             "does not have"),
            ("a stack of words", EXERCISE + "```stack\nDUP\n```\n" + CHECK + HINT + WRONG, "a stack block holds"),
            ("a lines block that is not a number", EXERCISE + "```lines\ntwo\n```\n" + CHECK + HINT + WRONG,
             "the number of lines"),
            ("an answer's kind with more words", exercise.replace("```answer", "```answer x"),
             "takes nothing after its kind"),
            ("inputs that are no range", EXERCISE + "```inputs\nn from 1 to 5\ncheck {n} CUBE .\n```\n" + HINT + WRONG,
             "is neither a range"),
            ("inputs without a line", EXERCISE + "```inputs\nn whole 1 5\n```\n" + HINT + WRONG,
             "a before line or a check line"),
            ("inputs a line does not use", EXERCISE + "```inputs\nn whole 1 5\ncheck 3 CUBE .\n```\n" + HINT + WRONG,
             "must use every name"),
            ("inputs a range is missing for", EXERCISE + "```inputs\ncheck {n} CUBE .\n```\n" + HINT + WRONG,
             "must use every name"),
            ("a range the wrong way round", EXERCISE + "```inputs\nn whole 5 1\ncheck {n} CUBE .\n```\n" + HINT + WRONG,
             "low end below"),
            ("inputs before the answer, and a check", EXERCISE + CHECK + "```inputs\nn whole 1 5\nbefore {n}\n```\n"
             + HINT + WRONG, "checked on them alone"),
            ("a uses block without words", EXERCISE + CHECK + "```uses\n\nWhy.\n```\n" + HINT + WRONG,
             "names its words"),
            ("alone with two words", EXERCISE + CHECK + "```alone\nDO LOOP\n```\n" + HINT + WRONG, "naming one word"),
            ("a prediction without what it predicts", PREDICTION.replace("```prints\n2 1 \n```\n", ""),
             "prints, stack or error block"),
            ("a prediction of two things", PREDICTION.replace("```wrong", "```stack\n\n```\n```wrong"),
             "one prints, stack or error block"),
            ("a prediction without its line", PREDICTION.replace("```predict\n1 2 . .\n```\n", ""),
             "start with its predict block"),
            ("a predict block in an exercise", EXERCISE.replace("```answer", "```predict\n1\n```\n```answer"),
             "belongs to a prediction"),
            ("a wrong prediction caught by a check", PREDICTION.replace("wrong prediction", "wrong check 1"),
             "a wrong prediction"),
            ("a former key of no known kind", EXERCISE + CHECK + "```formerly\nfixture moved\n```\n" + HINT + WRONG,
             "lines 'KEY same' or 'KEY changed'"),
            ("a former key that is no name", EXERCISE + CHECK + "```formerly\nFixture same\n```\n" + HINT + WRONG,
             "lines 'KEY same' or 'KEY changed'"),
            ("two formerly blocks", EXERCISE + CHECK + "```formerly\nfixture same\n```\n```formerly\nold same\n```\n"
             + HINT + WRONG, "one formerly block at most"),
            ("a report-start alone", "```report-start\nx\n```\n", "must directly follow its example"),
        ]
        for case, text, message in cases:
            with self.subTest(case=case), self.assertRaisesRegex(ValueError, re.escape(message)):
                self.load(FIXTURE_START + text + "\n" + WORDS)
        with self.assertRaisesRegex(ValueError, "starts with its title"):
            self.load("Some text.\n\n" + EXAMPLE + WORDS)
        with self.assertRaisesRegex(ValueError, "NN-NAME.md"):
            self.load(FIXTURE_START + EXAMPLE + WORDS, name="fixture.md")
        with self.assertRaisesRegex(ValueError, "the page after the last lesson"):
            self.load(FIXTURE_START + EXAMPLE + WORDS, name="15-end.md")
        with self.assertRaisesRegex(ValueError, "ends with a words block"):
            self.load(FIXTURE_START + EXAMPLE)
        with self.assertRaisesRegex(ValueError, "the words block ends the lesson"):
            self.load(FIXTURE_START + WORDS + EXAMPLE)
        with self.assertRaisesRegex(ValueError, "built-in words, each once"):
            self.load(FIXTURE_START + EXAMPLE + "```words\nDUP SQUARE\n```\n", table=words_table())

    def test_refuses_a_word_taught_twice(self):
        with tempfile.TemporaryDirectory() as folder:
            for name in ("01-one.md", "02-two.md"):
                (pathlib.Path(folder) / name).write_text(FIXTURE_START + EXAMPLE + WORDS, encoding="utf-8")
            with self.assertRaisesRegex(ValueError, "taught in a lesson before"):
                lessons.load_lessons(folder, CMARK, words_table())

    def test_refuses_a_former_key_that_leads_to_two_exercises_or_is_in_use(self):
        formerly = EXERCISE + CHECK + "```formerly\n{}\n```\n" + HINT + WRONG
        cases = [  # (what, the formerly line of lesson one, of lesson two)
            ("one key for two exercises", "old same", "old changed"),
            ("an exercise's key now", "two/the-cube same", "old same"),
        ]
        for case, first, second in cases:
            with self.subTest(case=case), tempfile.TemporaryDirectory() as folder:
                for name, line, words in (("01-one.md", first, "."), ("02-two.md", second, "EMIT")):
                    (pathlib.Path(folder) / name).write_text(FIXTURE_START + formerly.format(line)
                                                             + f"\n```words\n{words}\n```\n", encoding="utf-8")
                with self.assertRaisesRegex(ValueError, "the former key"):
                    lessons.load_lessons(folder, CMARK)

    def test_a_wrong_claim_is_caught(self):
        report = ("<stdin>:1:5: error: Division by zero\n    1 | 1 0 /\n      |     ^\n"
                  "note: data stack (bottom to top): 1 0\n")
        lesson = self.load(FIXTURE_START + "```forth\n1 0 /\n```\n```output\nERROR: Division by zero\n```\n"
                           "```report\n" + report + "```\n\n"
                           "```forth\n2 3 + .\n```\n```output\n6  ok\n```\n\n"
                           "```forth\n1 0 /\n```\n```output\n ok\n```\n\n"
                           "```forth\n1 0 /\n```\n```output\nERROR: Division by zero\n```\n"
                           "```report\n" + report.replace(":1:5:", ":1:3:") + "```\n" + WORDS)
        self.assertEqual(example_faults(lesson["examples"][0]), [])
        for example in lesson["examples"][1:]:
            with self.subTest(example=example):
                self.assertNotEqual(example_faults(example), [])


if __name__ == "__main__":
    CMARK, WORD_NAMES, FORTH, RUN_LINES, NODE = sys.argv[1:6]
    del sys.argv[1:6]
    unittest.main(verbosity=2)
