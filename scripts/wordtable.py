"""The table of built-in words, doc/words.json, and the two texts made from it: the README's
word table and the manual page's word list. Each stands between two marker lines in its
file, and only the lines between them are ever rewritten, so the rest of both files stays
hand-written. Used by scripts/update-word-docs (rewrites them), web/page/content.py (words.json for
the page) and tests/docs/docs_test.py (runs every example, and fails when a file is not
what the table makes).
"""
import json
import pathlib
import textwrap

FIELDS = ("name", "effect", "description", "example", "output")

README_MARKERS = ("<!-- word table: made by scripts/update-word-docs from doc/words.json -->",
                  "<!-- end of word table -->")
MANUAL_MARKERS = ('.\\" word list: made by scripts/update-word-docs from doc/words.json',
                  '.\\" end of word list')


def load_words(path):
    """The list of words in the file, each a dict of FIELDS; ValueError naming the word at fault."""
    path = pathlib.Path(path)
    words = json.loads(path.read_text(encoding="utf-8"))["words"]
    seen = set()
    for number, word in enumerate(words, 1):
        where = f"{path}: word {number} ({word.get('name', '?')})"
        if sorted(word) != sorted(FIELDS):
            raise ValueError(f"{where}: has the fields {sorted(word)}, not {sorted(FIELDS)}")
        for field in FIELDS:
            value = word[field]
            if not isinstance(value, str) or not value.strip():
                raise ValueError(f"{where}: {field} must be a text that is not blank")
            if field != "output" and "\n" in value:
                raise ValueError(f"{where}: {field} must be one line")
        if word["name"] in seen:
            raise ValueError(f"{where}: listed twice")
        seen.add(word["name"])
    return words


# The README: a GitHub-flavoured Markdown table. A cell may hold no bare "|"; plain text is
# backslash-escaped where Markdown would read a character as markup.
MARKDOWN_SPECIAL = set("\\`*_[]<>|")


def _markdown_text(text):
    return "".join("\\" + c if c in MARKDOWN_SPECIAL else c for c in text)


def _markdown_code(text):
    if "`" in text:
        raise ValueError(f"a backtick in {text!r} would end its code span")
    return "`" + text.replace("|", "\\|") + "`"


def readme_table(words):
    """The lines of the README's table: word, stack effect, what it does, example, output."""
    lines = ["| word | stack effect | what it does | example | output |",
             "|---|---|---|---|---|"]
    for word in words:
        output = ", a new line, then ".join(_markdown_code(part) for part in word["output"].split("\n"))
        lines.append(f"| {_markdown_code(word['name'])} | {_markdown_code(word['effect'])} | "
                     f"{_markdown_text(word['description'])} | {_markdown_code(word['example'])} | {output} |")
    return lines + [""]  # else the end marker would be read as one more row of the table


# The manual page: an mdoc tag list, as mandoc and groff read it. In a macro's argument "-"
# is a hyphen unless written \-, a quote ends a quoted argument, and a lone punctuation
# mark at the start is taken for a delimiter unless \& comes first.
MDOC_DELIMITERS = set(".,:;()[]?!|")


def _roff_escape(text):
    return text.replace("\\", "\\e")


def _mdoc_quoted(text):
    return _roff_escape(text).replace("-", "\\-").replace('"', "\\(dq")


def _mdoc_argument(text):
    return "\\&" + _mdoc_quoted(text) if text[0] in MDOC_DELIMITERS else _mdoc_quoted(text)


def _mdoc_text_lines(text):
    # mandoc's lint asks for text lines of at most 80 bytes; the formatter fills them again.
    lines = textwrap.wrap(_roff_escape(text), 78, break_long_words=False, break_on_hyphens=False)
    return ["\\&" + line if line[0] in ".'" else line for line in lines]  # else a request


def manual_list(words):
    """The lines of the manual page's list: each word, its stack effect, what it does."""
    lines = ['.Bl -tag -width "SPACES"']
    for word in words:
        lines.append(f".It Ic {_mdoc_argument(word['name'])}")
        lines.append(f'.Li "( {_mdoc_quoted(word["effect"])} )"')
        lines += _mdoc_text_lines(word["description"])
    lines.append(".El")
    return lines


def replace_region(text, markers, lines):
    """text with the lines between the two marker lines replaced; ValueError when the markers
    are not there exactly once each, in that order."""
    old = text.split("\n")
    begin, end = markers
    if old.count(begin) != 1 or old.count(end) != 1 or old.index(begin) > old.index(end):
        raise ValueError(f"the marker lines {begin!r} and {end!r} must each be there once, in that order")
    return "\n".join(old[:old.index(begin) + 1] + lines + old[old.index(end):])


# The files made from the table, by their path in the source tree.
TARGETS = (("README.md", README_MARKERS, readme_table),
           ("doc/forth.1", MANUAL_MARKERS, manual_list))


def made_files(root):
    """{path: (the text on disk, the text the table makes)} for each of TARGETS."""
    root = pathlib.Path(root)
    words = load_words(root / "doc" / "words.json")
    made = {}
    for name, markers, render in TARGETS:
        path = root / name
        text = path.read_text(encoding="utf-8")
        made[path] = (text, replace_region(text, markers, render(words)))
    return made
