"""The tutorial's lessons, doc/lessons/NN-NAME.md, read through cmark (CommonMark's reference
converter, Debian's package cmark): its XML tree, with each block's source lines, tells the
examples, the exercises and the predictions apart from the prose, and its HTML output is
what the page shows. doc/lessons/README.md describes the format for authors. Used by
web/page/content.py (lessons.json for the page) and tests/docs/docs_test.py (runs every example;
web/page/exercises.js, under node, checks every exercise and prediction).

A lesson, as load_lessons returns it (every text without the newline that ends it):
    name       NAME from the file name: the lesson's link is #learn/NAME
    title      the text of its "# " heading
    html       the lesson without its title, as HTML: each example's lines are a
               <pre><code class="language-forth"> element, followed by its output in one of
               class "language-output" (and its report, "language-report"); where an
               exercise or a prediction stands, an empty <div class="exercise-place"
               data-exercise="ID"></div> holds its place; last, the words the lesson teaches
               (<section class="words-known">)
    examples   [{input, output, report, report_start}] in the order they appear: input is
               the lines typed at a fresh interpreter, output all they write after the
               banner, report what they write on standard error (or report_start, its first
               lines), or None when the lesson shows none
    exercises  the exercises and predictions, in the order they stand (see EXERCISE below)
    words      the names of the built-in words this lesson teaches ("words you now know")

EXERCISE: {id, kind, title, task, hint, ...}: id, the title made into a link name (unique
within the lesson); kind "exercise" or "predict"; task the HTML between the heading and the
hidden blocks; hint the HTML of the hint block (None for a prediction without one). Every
text is as the lesson has it; the checks themselves are web/page/exercises.js's.
    kind "exercise": answer, the model answer; lines None or how many lines (blank ones
        not counted) an answer must have; prints None or exactly what the answer's own
        lines must write, the " ok" after each line left out; stack None or the data stack
        the answer must leave, bottom first, values as . writes them, blank-separated;
        checks [{line, output, stack}]: each line run after the answer, exactly what it
        writes (its " ok" included), None or the stack it must leave; inputs [{names:
        [{name, kind, low, high}], before, check}]: values drawn from ranges ("whole" or
        "fractional") and written into the before line (run before the answer) and the
        check line (run after it), {name} standing for a value; uses and avoids, None or
        {words, reason}: words that must (or must not) run while the answer and its checks
        run, and a sentence that says why; alone None or {words: [word], reason}, a word
        that must stand alone on a line of the answer and run there; formerly
        [{key, same}]: the keys under which a learner's progress on this exercise was kept
        before (see FORMER_KEY), and whether a pass kept there counts here.
    kind "predict": line, the lines shown to the learner (in the task too, as <pre><code
        class="language-predict">), and what they do, as one of prints (what they write,
        " ok" left out), stack (the stack they leave) or error (the message of the error
        that ends the run); answer, that same text, the prediction that is right.
    both: must_fail [{answer, caught_by, says}], plausible wrong answers, each with what
        must catch it (one of CATCHERS' forms) and the sentence that catch must say,
        exactly, with the tests' fixed seed; wrong, the same answers alone.
"""
import pathlib
import re
import subprocess
import xml.etree.ElementTree as ET

FILE_NAME = re.compile(r"(\d\d)-([a-z][a-z0-9-]*)\.md")
NAMESPACE = "{http://commonmark.org/xml/1.0}"
EXAMPLE_BLOCKS = {"forth", "output", "report", "report-start"}
# Blocks of an exercise or a prediction, kept out of the HTML (a predict block is shown, in
# the task); the words block ends a lesson.
EXERCISE_BLOCKS = {"answer", "hint", "lines", "prints", "stack", "check", "expect", "inputs", "uses",
                   "avoids", "alone", "formerly", "wrong", "says", "error"}
PREDICTION_BLOCK = "predict"
WORDS_BLOCK = "words"
HEADINGS = {"Exercise": "exercise", "Predict": "predict"}  # "## Exercise: TITLE", "## Predict: TITLE"
# What catches a wrong answer, as a "wrong" block's info string names it after the word wrong.
CATCHERS = re.compile(r"error|lines|prints|stack|uses|avoids|alone|prediction|"
                      r"check [1-9][0-9]*(?: stack)?|inputs [1-9][0-9]*")
# The key progress was kept under before: NAME (the one exercise a lesson of the first
# tutorial had, at its end) or NAME/ID (an exercise since renamed or moved).
FORMER_KEY = re.compile(r"[a-z][a-z0-9-]*(?:/[a-z0-9-]+)?")
# The name of the page that follows the last lesson, #learn/end: no lesson may take it.
END_NAME = "end"
STACK_VALUE = re.compile(r"-?[0-9][0-9.]*(?:e[+-][0-9]+)?")  # a value as . writes it
INPUT_RANGE = re.compile(r"([a-z][a-z0-9]*) (whole|fractional) (-?[0-9]+(?:\.[0-9]+)?) (-?[0-9]+(?:\.[0-9]+)?)")
INPUT_NAME = re.compile(r"\{([a-z][a-z0-9]*)\}")
PREDICTED = ("prints", "stack", "error")  # what a prediction may be about


def _cmark(cmark, arguments, text):
    result = subprocess.run([cmark, *arguments], input=text, capture_output=True, text=True,
                            encoding="utf-8", check=False)
    if result.returncode != 0:
        raise RuntimeError(f"{cmark} {' '.join(arguments)} failed: {result.stderr}")
    return result.stdout


def _html(cmark, text):
    return _cmark(cmark, ["--to", "html"], text).removesuffix("\n")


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


def _block_kind(node):
    """A code block's kind: the first word of its info string (a wrong answer's names what
    catches it after the kind)."""
    return (node.get("info") or "").split(" ")[0]


def _slug(title):
    return re.sub(r"[^a-z0-9]+", "-", title.lower()).strip("-")


class _Reader:
    """The top-level blocks of one lesson, taken in order; a fault is a ValueError naming
    the file and line."""

    def __init__(self, path, blocks):
        self.path, self.blocks, self.at = path, blocks, 0

    def fail(self, node, message):
        raise ValueError(f"{self.path}:{_lines(node)[0]}: {message}")

    def peek_kind(self):
        """The kind of the next block if it is a code block, else None."""
        if self.at < len(self.blocks) and _kind(self.blocks[self.at]) == "code_block":
            return _block_kind(self.blocks[self.at])
        return None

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
            self.fail(after, f"the {_block_kind(after)} block must be followed directly by its {info} block")
        return text


def _stack_text(reader, node, text):
    """A stack block's values, one line of them, as one blank-separated string."""
    values = text.split()
    if "\n" in text.strip() or not all(STACK_VALUE.fullmatch(value) for value in values):
        reader.fail(node, "a stack block holds one line of values as . writes them (none for an empty stack)")
    return " ".join(values)


def _word_rule(reader, node, text):
    """A uses or avoids block: {words, reason}, the words on its first line and the rest a
    sentence that says why (None without one)."""
    first, _, rest = text.partition("\n")
    words = first.split()
    if not words:
        reader.fail(node, f"a {_block_kind(node)} block names its words on its first line")
    reason = " ".join(rest.split()) or None
    return {"words": words, "reason": reason}


def _inputs(reader, node, text):
    """An inputs block: a range per name ("NAME whole LOW HIGH" or "NAME fractional LOW
    HIGH"), then "before LINE" and or "check LINE", lines that use the names as {NAME}."""
    names, lines = [], {"before": None, "check": None}
    for line in text.split("\n"):
        key, _, rest = line.partition(" ")
        if key in lines:
            if lines[key] is not None or not rest.strip():
                reader.fail(node, f"an inputs block has one {key} line at most, with a line to run")
            lines[key] = rest
            continue
        match = INPUT_RANGE.fullmatch(line)
        if not match:
            reader.fail(node, f"{line!r} is neither a range (NAME whole|fractional LOW HIGH) "
                        "nor a before or check line")
        name, kind, low, high = match.groups()
        if float(low) >= float(high) or any(name == other["name"] for other in names):
            reader.fail(node, f"the range of {name} must be given once, its low end below its high end")
        names.append({"name": name, "kind": kind, "low": float(low), "high": float(high)})
    used = set(INPUT_NAME.findall((lines["before"] or "") + " " + (lines["check"] or "")))
    if lines["before"] is None and lines["check"] is None:
        reader.fail(node, "an inputs block needs a before line or a check line")
    if used != {entry["name"] for entry in names}:
        reader.fail(node, "an inputs block's lines must use every name it gives a range, and no other")
    return {"names": names, **lines}


def _check_nodes(path, root):
    """Nothing cmark would drop or that a reader could miss: no raw HTML, and every code
    block at the top level with a kind this format knows."""
    top = set(root)
    known = EXAMPLE_BLOCKS | EXERCISE_BLOCKS | {PREDICTION_BLOCK, WORDS_BLOCK}
    for node in root.iter():
        kind = _kind(node)
        if kind in ("html_block", "html_inline"):
            raise ValueError(f"{path}:{_lines(node)[0]}: raw HTML is not shown: write Markdown")
        if kind == "code_block":
            if node not in top:
                raise ValueError(f"{path}:{_lines(node)[0]}: a code block inside a list or quote")
            if _block_kind(node) not in known:
                raise ValueError(f"{path}:{_lines(node)[0]}: a code block must be one of "
                                 f"{sorted(known)}, not {node.get('info')!r} (inline code is not run)")


def _new_exercise(reader, node):
    """The exercise or prediction a "## Exercise: TITLE" or "## Predict: TITLE" heading opens."""
    heading, _, title = _plain_text(node).partition(":")
    if node.get("level") != "2" or heading not in HEADINGS or not title.strip():
        reader.fail(node, "no heading but the title, '## Exercise: TITLE' and '## Predict: TITLE': "
                    "the page makes its own")
    kind = HEADINGS[heading]
    if not _slug(title):
        reader.fail(node, "an exercise's title needs a letter or a digit")
    exercise = {"id": _slug(title), "kind": kind, "title": title.strip(), "task": "", "hint": None,
                "must_fail": [], "wrong": []}
    if kind == "exercise":
        exercise.update({"answer": None, "lines": None, "prints": None, "stack": None, "checks": [],
                         "inputs": [], "uses": None, "avoids": None, "alone": None, "formerly": []})
    else:
        exercise.update({"line": None, "answer": None, "prints": None, "stack": None, "error": None})
    return exercise


def _exercise_block(reader, node, exercise, cmark):
    """Takes one hidden block (and the blocks bound to it) into the exercise."""
    kind, info, text = _block_kind(node), node.get("info"), _literal(node)
    predicting = exercise["kind"] == "predict"
    if kind != "wrong" and info != kind:
        reader.fail(node, f"a {kind} block takes nothing after its kind")
    if exercise["must_fail"] and kind != "wrong":
        reader.fail(node, "the wrong answers come last")
    if kind != "hint" and exercise["hint"] is not None and kind != "wrong":
        reader.fail(node, "the hint comes after the exercise's other blocks, before its wrong answers")
    if kind == "answer" and not predicting:
        if exercise["answer"] is not None:
            reader.fail(node, "one answer per exercise")
        exercise["answer"] = text
        return
    if not predicting and exercise["answer"] is None:
        reader.fail(node, "an exercise's blocks start with its answer")
    if kind == "hint":
        if exercise["hint"] is not None or not text.strip():
            reader.fail(node, "one hint per exercise, not empty")
        exercise["hint"] = _html(cmark, text)
    elif kind == "wrong":
        caught_by = info[len("wrong"):].strip()
        if not CATCHERS.fullmatch(caught_by) or (caught_by == "prediction") != predicting:
            reader.fail(node, "a wrong answer names what catches it: ```wrong check 2, ```wrong inputs 1, "
                        "```wrong stack, ```wrong prints, ```wrong lines, ```wrong uses, ```wrong avoids, "
                        "```wrong alone or ```wrong error; a wrong prediction, ```wrong prediction")
        says = reader.need_code("says", node)
        if "\n" in says or not says.strip():
            reader.fail(node, "a says block holds the one sentence that catches the wrong answer")
        exercise["must_fail"].append({"answer": text, "caught_by": caught_by, "says": says})
        exercise["wrong"].append(text)
    elif predicting:
        if kind not in PREDICTED or any(exercise[key] is not None for key in PREDICTED):
            reader.fail(node, "a predict block is followed by one prints, stack or error block, "
                        "an optional hint, and the wrong predictions")
        exercise[kind] = _stack_text(reader, node, text) if kind == "stack" else text
        exercise["answer"] = exercise[kind]
    elif kind == "check":
        if "\n" in text:
            reader.fail(node, "a check is one line")
        check = {"line": text, "output": reader.need_code("expect", node), "stack": None}
        if reader.peek_kind() == "stack":
            check["stack"] = _stack_text(reader, reader.blocks[reader.at], reader.next_code("stack"))
        exercise["checks"].append(check)
    elif kind in ("lines", "prints", "stack"):
        if exercise[kind] is not None:
            reader.fail(node, f"one {kind} block at most (a stack block right after a check's expect is that check's)")
        if kind == "lines" and not re.fullmatch(r"[1-9][0-9]*", text):
            reader.fail(node, "a lines block holds the number of lines the answer must have")
        exercise[kind] = (int(text) if kind == "lines" else
                          _stack_text(reader, node, text) if kind == "stack" else text)
    elif kind == "inputs":
        exercise["inputs"].append(_inputs(reader, node, text))
    elif kind in ("uses", "avoids"):
        if exercise[kind] is not None:
            reader.fail(node, f"one {kind} block at most")
        exercise[kind] = _word_rule(reader, node, text)
    elif kind == "formerly":
        if exercise["formerly"]:
            reader.fail(node, "one formerly block at most")
        for line in text.split("\n"):
            key, _, how = line.partition(" ")
            if not FORMER_KEY.fullmatch(key) or how not in ("same", "changed"):
                reader.fail(node, f"{line!r}: a formerly block holds lines 'KEY same' or 'KEY changed', "
                            "KEY a lesson's name or NAME/ID")
            exercise["formerly"].append({"key": key, "same": how == "same"})
    elif kind == "alone":
        if exercise["alone"] is not None or len(text.partition("\n")[0].split()) != 1:
            reader.fail(node, "one alone block at most, naming one word")
        exercise["alone"] = _word_rule(reader, node, text)
    else:
        reader.fail(node, f"the {kind} block must directly follow its "
                    f"{'check' if kind == 'expect' else 'wrong answer' if kind == 'says' else 'predict block'}")


def _finish_exercise(path, line, exercise):
    """The faults that only the whole exercise shows."""
    def fail(message):
        raise ValueError(f"{path}:{line}: {message}")

    if not exercise["wrong"]:
        fail("an exercise or a prediction needs at least one wrong answer, with its says block")
    if exercise["kind"] == "predict":
        if exercise["line"] is None or exercise["answer"] is None:
            fail("a prediction needs its predict block and then a prints, stack or error block")
        return
    if exercise["answer"] is None or exercise["hint"] is None:
        fail("an exercise needs an answer and a hint")
    if not exercise["checks"] and not exercise["inputs"] and exercise["stack"] is None and exercise["prints"] is None:
        fail("an exercise needs something to check: a check, inputs, a stack or a prints block")
    if any(block["before"] is not None for block in exercise["inputs"]) and (
            exercise["checks"] or any(exercise[key] is not None for key in ("prints", "stack", "alone"))):
        fail("an exercise whose inputs go before the answer is checked on them alone: "
             "no check, prints, stack or alone block")
    for wrong in exercise["must_fail"]:
        name = wrong["caught_by"]
        number = re.match(r"(check|inputs) (\d+)", name)
        missing = (
            (number and number.group(1) == "check" and int(number.group(2)) > len(exercise["checks"])) or
            (number and number.group(1) == "inputs" and int(number.group(2)) > len(exercise["inputs"])) or
            (name in ("lines", "prints", "stack", "uses", "avoids", "alone") and exercise[name] is None) or
            (number and name.endswith(" stack") and exercise["checks"][int(number.group(2)) - 1]["stack"] is None))
        if missing:
            fail(f"a wrong answer is caught by {name}, which this exercise does not have")


def _words_known(words, table, known_before):
    """The Markdown of the list that ends a lesson: the words it teaches, each with its stack
    effect and what it does, and the words taught before."""
    by_name = {word["name"]: word for word in table}
    text = ["#### Words you now know", ""]
    if words:
        text += [f"- `{name}` `( {by_name[name]['effect']} )`: {by_name[name]['description']}" for name in words]
    else:
        text.append("No new words in this lesson: it works with the ones you know.")
    if known_before:
        text += ["", "From the lessons before: " + " ".join(f"`{name}`" for name in known_before)]
    return "\n".join(text)


def load_lesson(path, cmark, table=None, known_before=()):
    """One lesson, as described above; ValueError naming the file and line of a fault.
    table: the built-in words (wordtable.load_words), which its words block must name;
    known_before: the words taught by the lessons before it."""
    path = pathlib.Path(path)
    match = FILE_NAME.fullmatch(path.name)
    if not match:
        raise ValueError(f"{path}: a lesson's file is named NN-NAME.md (NAME in a-z, 0-9, -)")
    if match.group(2) == END_NAME:
        raise ValueError(f"{path}: #learn/{END_NAME} is the page after the last lesson: give the lesson another name")
    source = path.read_text(encoding="utf-8")
    root = ET.fromstring(_cmark(cmark, ["--to", "xml", "--sourcepos"], source))
    _check_nodes(path, root)
    blocks = list(root)
    if not blocks or _kind(blocks[0]) != "heading" or blocks[0].get("level") != "1":
        raise ValueError(f"{path}:1: a lesson starts with its title, a '# ' heading")
    examples, exercises = [], []
    spans = []          # per exercise: [heading line, line its task ends, last line of its blocks]
    hidden = [_lines(blocks[0])]  # source lines (first, last) left out of the HTML
    words = None
    reader = _Reader(path, blocks)
    reader.at = 1
    exercise = None     # the exercise being read: from its heading to the end of its blocks
    while reader.at < len(blocks):
        node = blocks[reader.at]
        reader.at += 1
        kind, info = _kind(node), _block_kind(node)
        first, last = _lines(node)
        if words is not None:
            reader.fail(node, "the words block ends the lesson")
        in_blocks = exercise is not None and spans[-1][1] is not None
        hidden_block = kind == "code_block" and info in EXERCISE_BLOCKS
        if in_blocks and not hidden_block:
            _finish_exercise(path, spans[-1][0], exercise)
            exercise = None  # the lesson goes on
        if kind == "heading":
            if exercise is not None:
                _finish_exercise(path, spans[-1][0], exercise)
            exercise = _new_exercise(reader, node)
            if any(other["id"] == exercise["id"] for other in exercises):
                reader.fail(node, "two exercises of a lesson with the same title")
            exercises.append(exercise)
            spans.append([first, None, last])
            continue
        if kind != "code_block":
            if exercise is not None:
                spans[-1][2] = last
            continue
        if info == WORDS_BLOCK:
            if exercise is not None:
                _finish_exercise(path, spans[-1][0], exercise)
                exercise = None
            words = _literal(node).split()
            unknown = [name for name in words if table is not None and name not in {w["name"] for w in table}]
            if unknown or len(set(words)) != len(words):
                reader.fail(node, f"a words block names built-in words, each once: not {unknown or words}")
            hidden.append((first, last))
        elif info == "forth":
            if exercise is not None:
                reader.fail(node, "examples stand outside exercises: show code in a task as inline code")
            example = {"input": _literal(node), "output": reader.need_code("output", node),
                       "report": reader.next_code("report"), "report_start": None}
            if example["report"] is None:
                example["report_start"] = reader.next_code("report-start")
            examples.append(example)
        elif info in EXAMPLE_BLOCKS:
            reader.fail(node, f"the {info} block must directly follow its example")
        elif exercise is None:
            reader.fail(node, f"the {info} block belongs to an exercise, after its heading and task")
        elif info == PREDICTION_BLOCK:
            if exercise["kind"] != "predict" or exercise["line"] is not None or spans[-1][1] is not None:
                reader.fail(node, "a predict block belongs to a prediction, after its task, once")
            exercise["line"] = _literal(node)
            spans[-1][2] = last
        else:
            if exercise["kind"] == "predict" and exercise["line"] is None:
                reader.fail(node, "a prediction's blocks start with its predict block")
            if spans[-1][1] is None:
                spans[-1][1] = first - 1
            _exercise_block(reader, node, exercise, cmark)
            end = _lines(blocks[reader.at - 1])[1]
            hidden.append((first, end))
            spans[-1][2] = end
    if exercise is not None:
        _finish_exercise(path, spans[-1][0], exercise)
    for exercise, span in zip(exercises, spans):
        if span[1] is None:
            raise ValueError(f"{path}:{span[0]}: an exercise or a prediction needs its hidden blocks")
    if words is None:
        raise ValueError(f"{path}: a lesson ends with a words block: the built-in words it teaches (maybe none)")

    lines = source.split("\n")
    kept = ["" if any(first <= number <= last for first, last in hidden) else line
            for number, line in enumerate(lines, 1)]
    pieces, at = [], 1
    for exercise, (heading, task_end, end) in zip(exercises, spans):
        pieces.append(_html(cmark, "\n".join(kept[at - 1:heading - 1])))
        pieces.append(f'<div class="exercise-place" data-exercise="{exercise["id"]}"></div>')
        exercise["task"] = _html(cmark, "\n".join(kept[heading:task_end]))
        at = end + 1
    pieces.append(_html(cmark, "\n".join(kept[at - 1:])))
    if table is not None:
        pieces.append('<section class="words-known">\n'
                      + _html(cmark, _words_known(words, table, list(known_before))) + "\n</section>")
    html = "\n".join(piece for piece in pieces if piece)
    return {"name": match.group(2), "title": _plain_text(blocks[0]), "html": html,
            "examples": examples, "exercises": exercises, "words": words}


def load_lessons(directory, cmark, table=None):
    """Every lesson in the directory, in the order of their numbers; ValueError if two share
    a number or a name, or a word is taught twice. table: the built-in words
    (wordtable.load_words), which the lessons' words blocks must name."""
    paths = sorted(path for path in pathlib.Path(directory).glob("*.md") if path.name != "README.md")
    lessons, known = [], []
    for path in paths:
        lesson = load_lesson(path, cmark, table, known)
        again = [name for name in lesson["words"] if name in known]
        if again:
            raise ValueError(f"{path}: its words block names {again}, taught in a lesson before")
        known += lesson["words"]
        lessons.append(lesson)
    numbers = [path.name[:2] for path in paths]
    names = [lesson["name"] for lesson in lessons]
    for key, values in (("number", numbers), ("name", names)):
        if len(set(values)) != len(values):
            raise ValueError(f"{directory}: two lessons with the same {key}")
    # A key progress was kept under before leads to one exercise, and is no exercise's now.
    keys = {f"{lesson['name']}/{exercise['id']}" for lesson in lessons for exercise in lesson["exercises"]}
    former = [entry["key"] for lesson in lessons for exercise in lesson["exercises"]
              for entry in exercise.get("formerly", [])]
    for key in former:
        if former.count(key) > 1 or key in keys:
            raise ValueError(f"{directory}: the former key {key} is named by two exercises, or is an exercise's now")
    return lessons
