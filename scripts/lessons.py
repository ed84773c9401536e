"""The tutorial's lessons, doc/lessons/NN-NAME.md, read through cmark (CommonMark's reference
converter, Debian's package cmark): its XML tree, with each block's source lines, tells the
examples and the exercise apart from the prose, and its HTML output is what the page shows.
doc/lessons/README.md describes the format for authors. Used by web/embed.py (lessons.js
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
    exercise  None, or {task, answer, checks, wrong}: task the HTML after the
              "## Exercise" heading; answer the model answer's lines; checks [{line, output}],
              each line run after the answer in a fresh interpreter, and the output of that
              line alone; wrong, plausible wrong answers that must fail at least one check.
              The answer, checks and wrong answers are not in the HTML.
"""
import pathlib
import re
import subprocess
import xml.etree.ElementTree as ET

FILE_NAME = re.compile(r"(\d\d)-([a-z][a-z0-9-]*)\.md")
NAMESPACE = "{http://commonmark.org/xml/1.0}"
EXAMPLE_BLOCKS = {"forth", "output", "report"}
EXERCISE_BLOCKS = {"answer", "check", "expect", "wrong"}  # kept out of the HTML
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
            if node.get("info") not in EXAMPLE_BLOCKS | EXERCISE_BLOCKS:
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
        kind, info = _kind(node), node.get("info")
        if kind == "heading" and _plain_text(node) == EXERCISE_HEADING:
            if exercise is not None or node.get("level") != "2":
                reader.fail(node, f"one '## {EXERCISE_HEADING}' heading at most")
            exercise = {"task": "", "answer": None, "checks": [], "wrong": []}
            exercise_line = _lines(node)[0]
        elif kind == "heading":
            reader.fail(node, f"no heading but the title and '## {EXERCISE_HEADING}': the page makes its own")
        elif kind != "code_block":
            continue
        elif info == "forth":
            if exercise is not None:
                reader.fail(node, "examples go before the exercise")
            examples.append({"input": _literal(node), "output": reader.need_code("output", node),
                             "report": reader.next_code("report")})
        elif info in EXAMPLE_BLOCKS:
            reader.fail(node, f"the {info} block must directly follow its example")
        elif exercise is None:
            reader.fail(node, f"the {info} block belongs after the '## {EXERCISE_HEADING}' heading")
        elif info == "answer":
            if exercise["answer"] is not None:
                reader.fail(node, "one answer per exercise")
            exercise["answer"] = _literal(node)
        elif info == "check":
            if "\n" in _literal(node):
                reader.fail(node, "a check is one line")
            exercise["checks"].append({"line": _literal(node), "output": reader.need_code("expect", node)})
        elif info == "wrong":
            exercise["wrong"].append(_literal(node))
        else:
            reader.fail(node, "the expect block must directly follow its check")
        if kind == "code_block" and info in EXERCISE_BLOCKS:
            hidden.append((_lines(node)[0], _lines(blocks[reader.at - 1])[1]))
    if exercise is not None and (exercise["answer"] is None or not exercise["checks"] or not exercise["wrong"]):
        raise ValueError(f"{path}:{exercise_line}: an exercise needs an answer, "
                         "at least one check with its expect, and at least one wrong answer")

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
