"""The tutorial's lessons, doc/lessons/NN-NAME.md, read through cmark (CommonMark's reference
converter, Debian's package cmark): its XML tree, with each block's source lines, tells the
examples and the exercise apart from the prose, and its HTML output is what the page shows.
doc/lessons/README.md describes the format for authors. Used by web/page/content.py (lessons.json
for the page) and tests/docs/docs_test.py (runs every example and exercise).

A lesson, as load_lessons returns it (every text without the newline that ends it):
    name      NAME from the file name: the lesson's link is #learn/NAME
    title     the text of its "# " heading
    html      the lesson up to its exercise, without the title, as HTML: each example's
              lines are a <pre><code class="language-forth"> element, followed by its output
              in one of class "language-output" (and its report, "language-report")
    examples  [{input, output, report}] in the order they appear: input is the lines typed
              at a fresh interpreter, output all they write after the banner, report what
              they write on standard error, or None when the lesson shows none
    exercise  None, or {task, answer, lines, prints, stack, checks, must_fail, wrong}:
              task the HTML after the "## Exercise" heading; answer the model answer's
              lines; lines None, or how many lines (blank ones not counted) an answer must
              have; prints None, or exactly what the answer's own lines must write, the
              " ok" after each line left out ("" for nothing); stack None, or the data stack
              an answer must leave, bottom first, values as . writes them, blank-separated
              ("" for an empty stack); checks [{line, output, stack}], each line run after
              the answer in a fresh interpreter, the output of that line alone, and None or
              the stack it must leave; must_fail [{answer, caught_by}], plausible wrong
              answers, each with the check that must catch it (one of CHECK_NAMES' forms:
              "error", "lines", "prints", "stack", "check N", "check N stack"); wrong, the
              same answers alone. None of the exercise's blocks is in the HTML.
"""
import pathlib
import re
import subprocess
import xml.etree.ElementTree as ET

FILE_NAME = re.compile(r"(\d\d)-([a-z][a-z0-9-]*)\.md")
NAMESPACE = "{http://commonmark.org/xml/1.0}"
EXAMPLE_BLOCKS = {"forth", "output", "report", "report-start"}
EXERCISE_BLOCKS = {"answer", "lines", "prints", "stack", "check", "expect", "wrong"}  # kept out of the HTML
# What catches a wrong answer, as a "wrong" block's info string names it after the word wrong.
CHECK_NAMES = re.compile(r"error|lines|prints|stack|check [1-9][0-9]*(?: stack)?")
STACK_VALUE = re.compile(r"-?[0-9][0-9.]*(?:e[+-][0-9]+)?")  # a value as . writes it
EXERCISE_HEADING = "Exercise"


def _cmark(cmark, arguments, text):
    result = subprocess.run([cmark, *arguments], input=text, capture_output=True, text=True,
                            encoding="utf-8", check=False)
    if result.returncode != 0:
        raise RuntimeError(f"{cmark} {' '.join(arguments)} failed: {result.stderr}")
    return result.stdout


def _kind(node):
    return node.tag.removeprefix(NAMESPACE)


def _lines(node):
    """The first and last source line of a block, from cmark's sourcepos "L:C-L:C"."""
    first, last = re.fullmatch(r"(\d+):\d+-(\d+):\d+", node.get("sourcepos")).groups()
    return int(first), int(last)


def _plain_text(node):
    """A heading's text, its code spans included (the XML between them is only layout)."""
    return "".join(part.text or "" for part in node.iter() if _kind(part) in ("text", "code")).strip()


def _literal(node):
    """A code block's text, without the newline that ends its last line."""
    return (node.text or "").removesuffix("\n")


class _Reader:
    """The top-level blocks of one lesson, taken in order; a fault is a ValueError naming
    the file and line."""

    def __init__(self, path, blocks):
        self.path, self.blocks, self.at = path, blocks, 0

    def fail(self, node, message):
        raise ValueError(f"{self.path}:{_lines(node)[0]}: {message}")

    def next_code(self, info):
        """The next block's text if it is a code block of that kind, else None."""
        if self.at < len(self.blocks):
            node = self.blocks[self.at]
            if _kind(node) == "code_block" and node.get("info") == info:
                self.at += 1
                return _literal(node)
        return None

    def need_code(self, info, after):
        text = self.next_code(info)
        if text is None:
            self.fail(after, f"the {after.get('info')} block must be followed directly by its {info} block")
        return text


def _block_kind(node):
    """A code block's kind: the first word of its info string (a wrong answer's names what
    catches it after the kind)."""
    return (node.get("info") or "").split(" ")[0]


def _stack_text(reader, node, text):
    """A stack block's values, one line of them, as one blank-separated string."""
    values = text.split()
    if "\n" in text.strip() or not all(STACK_VALUE.fullmatch(value) for value in values):
        reader.fail(node, "a stack block holds one line of values as . writes them (none for an empty stack)")
    return " ".join(values)


def _check_nodes(path, root):
    """Nothing cmark would drop or that a reader could miss: no raw HTML, and every code
    block at the top level with a kind this format knows."""
    top = set(root)
    for node in root.iter():
        kind = _kind(node)
        if kind in ("html_block", "html_inline"):
            raise ValueError(f"{path}:{_lines(node)[0]}: raw HTML is not shown: write Markdown")
        if kind == "code_block":
            if node not in top:
                raise ValueError(f"{path}:{_lines(node)[0]}: a code block inside a list or quote")
            if _block_kind(node) not in EXAMPLE_BLOCKS | EXERCISE_BLOCKS:
                raise ValueError(f"{path}:{_lines(node)[0]}: a code block must be one of "
                                 f"{sorted(EXAMPLE_BLOCKS | EXERCISE_BLOCKS)}, not "
                                 f"{node.get('info')!r} (inline code is not run)")


def load_lesson(path, cmark):
    """One lesson, as described above; ValueError naming the file and line of a fault."""
    path = pathlib.Path(path)
    match = FILE_NAME.fullmatch(path.name)
    if not match:
        raise ValueError(f"{path}: a lesson's file is named NN-NAME.md (NAME in a-z, 0-9, -)")
    source = path.read_text(encoding="utf-8")
    root = ET.fromstring(_cmark(cmark, ["--to", "xml", "--sourcepos"], source))
    _check_nodes(path, root)
    blocks = list(root)
    if not blocks or _kind(blocks[0]) != "heading" or blocks[0].get("level") != "1":
        raise ValueError(f"{path}:1: a lesson starts with its title, a '# ' heading")
    examples = []
    exercise = None       # once its heading has been met: the exercise as returned
    exercise_line = None  # the source line of that heading
    hidden = [_lines(blocks[0])]  # source lines (first, last) left out of the HTML
    reader = _Reader(path, blocks)
    reader.at = 1
    while reader.at < len(blocks):
        node = blocks[reader.at]
        reader.at += 1
        kind, info = _kind(node), _block_kind(node)
        previous = _block_kind(blocks[reader.at - 2]) if _kind(blocks[reader.at - 2]) == "code_block" else None
        if kind == "code_block" and info != "wrong" and node.get("info") != info:
            reader.fail(node, f"a {info} block takes nothing after its kind")
        if kind == "heading" and _plain_text(node) == EXERCISE_HEADING:
            if exercise is not None or node.get("level") != "2":
                reader.fail(node, f"one '## {EXERCISE_HEADING}' heading at most")
            exercise = {"task": "", "answer": None, "lines": None, "prints": None, "stack": None,
                        "checks": [], "must_fail": [], "wrong": []}
            exercise_line = _lines(node)[0]
        elif kind == "heading":
            reader.fail(node, f"no heading but the title and '## {EXERCISE_HEADING}': the page makes its own")
        elif kind != "code_block":
            continue
        elif info == "forth":
            if exercise is not None:
                reader.fail(node, "examples go before the exercise")
            example = {"input": _literal(node), "output": reader.need_code("output", node),
                       "report": reader.next_code("report"), "report_start": None}
            if example["report"] is None:
                example["report_start"] = reader.next_code("report-start")
            examples.append(example)
        elif info in EXAMPLE_BLOCKS:
            reader.fail(node, f"the {info} block must directly follow its example")
        elif exercise is None:
            reader.fail(node, f"the {info} block belongs after the '## {EXERCISE_HEADING}' heading")
        elif info == "answer":
            if exercise["answer"] is not None:
                reader.fail(node, "one answer per exercise")
            exercise["answer"] = _literal(node)
        elif info == "stack" and previous == "expect":
            exercise["checks"][-1]["stack"] = _stack_text(reader, node, _literal(node))
        elif info in ("lines", "prints", "stack"):
            if exercise["answer"] is None or exercise["checks"] or exercise[info] is not None:
                reader.fail(node, f"one {info} block at most, after the answer and before the checks "
                            "(a stack block right after a check's expect is that check's)")
            text = _literal(node)
            if info == "lines" and not re.fullmatch(r"[1-9][0-9]*", text):
                reader.fail(node, "a lines block holds the number of lines the answer must have")
            exercise[info] = (int(text) if info == "lines" else
                              _stack_text(reader, node, text) if info == "stack" else text)
        elif info == "check":
            if "\n" in _literal(node):
                reader.fail(node, "a check is one line")
            exercise["checks"].append({"line": _literal(node), "output": reader.need_code("expect", node),
                                       "stack": None})
        elif info == "wrong":
            caught_by = node.get("info")[len("wrong"):].strip()
            if not CHECK_NAMES.fullmatch(caught_by):
                reader.fail(node, "a wrong answer names what catches it: ```wrong check 2, ```wrong stack, "
                            "```wrong prints, ```wrong lines or ```wrong error")
            exercise["must_fail"].append({"answer": _literal(node), "caught_by": caught_by})
            exercise["wrong"].append(_literal(node))
        else:
            reader.fail(node, "the expect block must directly follow its check")
        if kind == "code_block" and info in EXERCISE_BLOCKS:
            hidden.append((_lines(node)[0], _lines(blocks[reader.at - 1])[1]))
    if exercise is not None and (exercise["answer"] is None or not exercise["checks"] or not exercise["wrong"]):
        raise ValueError(f"{path}:{exercise_line}: an exercise needs an answer, "
                         "at least one check with its expect, and at least one wrong answer")
    if exercise is not None:
        for wrong in exercise["must_fail"]:
            name = wrong["caught_by"]
            number = re.match(r"check (\d+)", name)
            if (number and int(number.group(1)) > len(exercise["checks"])) or \
                    (name in ("lines", "prints", "stack") and exercise[name] is None) or \
                    (number and name.endswith(" stack") and exercise["checks"][int(number.group(1)) - 1]["stack"] is None):
                raise ValueError(f"{path}:{exercise_line}: a wrong answer is caught by {name}, "
                                 "which this exercise does not have")

    lines = source.split("\n")
    kept = ["" if any(first <= number <= last for first, last in hidden) else line
            for number, line in enumerate(lines, 1)]
    body = kept[:exercise_line - 1] if exercise is not None else kept
    html = _cmark(cmark, ["--to", "html"], "\n".join(body)).removesuffix("\n")
    if exercise is not None:
        exercise["task"] = _cmark(cmark, ["--to", "html"], "\n".join(kept[exercise_line:])).removesuffix("\n")
    return {"name": match.group(2), "title": _plain_text(blocks[0]), "html": html,
            "examples": examples, "exercise": exercise}


def load_lessons(directory, cmark):
    """Every lesson in the directory, in the order of their numbers; ValueError if two share
    a number or a name."""
    paths = sorted(path for path in pathlib.Path(directory).glob("*.md") if path.name != "README.md")
    lessons = [load_lesson(path, cmark) for path in paths]
    numbers = [path.name[:2] for path in paths]
    names = [lesson["name"] for lesson in lessons]
    for key, values in (("number", numbers), ("name", names)):
        if len(set(values)) != len(values):
            raise ValueError(f"{directory}: two lessons with the same {key}")
    return lessons
