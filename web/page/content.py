#!/usr/bin/env python3
"""Writes the data the page's modules import, and its help page, at build time:

    content.py examples OUT README.md NAME.fs...
        OUT (examples.json) is a list of {name, about, text}: each program, and what it
        shows from the table in the examples' README (empty when it has no row there).
    content.py words OUT doc/words.json
        OUT (words.json) is the table of the 31 built-in words as that file has it:
        [{name, effect, description, example, output}], for the word reference.
    content.py lessons OUT CMARK doc/lessons
        OUT (lessons.json) is the tutorial: [{name, title, html, examples, exercises, words}],
        the lessons in order, as scripts/lessons.py describes them (their HTML made by cmark,
        the words they teach described from doc/words.json beside doc/lessons).

    content.py help OUT CMARK README.md
        OUT (help.html) is the README as a page of its own, made by cmark, that the page's
        top bar links to: the help goes with the page wherever the page is copied.

The JSON files are imported by the page's modules and bundled with them by esbuild.
In words.json and lessons.json an output is exactly what the interpreter writes after the
banner, without the newline that ends it: a check passes when its line, run in a fresh
engine after the learner's answer, writes that output and a newline.
"""
import html
import json
import pathlib
import re
import subprocess
import sys

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent.parent / "scripts"))
import lessons as lesson_files  # noqa: E402  (scripts/lessons.py)
import wordtable  # noqa: E402  (scripts/wordtable.py)


def write_json(path, value):
    pathlib.Path(path).write_text(json.dumps(value, ensure_ascii=True, indent=1) + "\n", encoding="ascii")


def examples(out, readme, *programs):
    about = {}
    for line in pathlib.Path(readme).read_text(encoding="utf-8").splitlines():
        row = re.match(r"\|\s*`([^`]+\.fs)`\s*\|(.*)\|\s*$", line)
        if row:
            about[row.group(1)] = row.group(2).strip()
    order = list(about)  # the README's order, then any program it does not list, by name

    def rank(path):
        return (order.index(path.name) if path.name in about else len(order), path.name)

    listed = []
    for path in sorted(map(pathlib.Path, programs), key=rank):
        listed.append({"name": path.stem, "about": about.get(path.name, ""),
                       "text": path.read_bytes().decode("utf-8")})
    write_json(out, listed)


def words(out, table):
    write_json(out, wordtable.load_words(table))


def lessons(out, cmark, directory):
    table = wordtable.load_words(pathlib.Path(directory).parent / "words.json")
    write_json(out, lesson_files.load_lessons(directory, cmark, table))


# The help page's look: the page's colours, light or dark, links readable in both; code
# blocks and tables wrap within a phone's width rather than scroll in a box that the
# keyboard could not reach.
HELP_STYLE = (
    "body { max-width: 48rem; margin: 0 auto; padding: 1rem; font-family: system-ui, sans-serif;"
    " line-height: 1.45; color: #1b1b1b; background: #fafafa; }"
    " a { color: #0b57d0; }"
    " pre, code { font-family: ui-monospace, 'DejaVu Sans Mono', 'Liberation Mono', monospace; }"
    " pre { padding: 0.4rem 0.6rem; white-space: pre-wrap; overflow-wrap: anywhere; background: #f0f0f0; }"
    " code { overflow-wrap: anywhere; }"
    " table { border-collapse: collapse; } th, td { padding: 0.2rem 0.4rem; vertical-align: top;"
    " border-bottom: 1px solid #8a8a8a; overflow-wrap: anywhere; }"
    " @media (prefers-color-scheme: dark) { body { color: #e8e8e8; background: #121212; }"
    " a { color: #8ab4f8; } pre { background: #000000; } }")


def help_page(out, cmark, readme):
    body = subprocess.run([cmark, readme], capture_output=True, text=True, check=True).stdout
    title = html.escape(pathlib.Path(readme).read_text(encoding="utf-8").splitlines()[0].lstrip("# "))
    pathlib.Path(out).write_text(
        '<!doctype html>\n<html lang="en">\n<head>\n<meta charset="utf-8">\n'
        '<meta name="viewport" content="width=device-width, initial-scale=1">\n'
        '<meta name="color-scheme" content="light dark">\n'
        f'<title>{title}: help</title>\n<link rel="icon" href="data:,">\n'
        f'<style>{HELP_STYLE}</style>\n'
        f'</head>\n<body>\n<main>\n<p><a href="index.html">Back to the page</a></p>\n{body}</main>\n</body>\n</html>\n',
        encoding="utf-8")


if __name__ == "__main__":
    commands = {"examples": examples, "words": words, "lessons": lessons, "help": help_page}
    commands[sys.argv[1]](*sys.argv[2:])
