#!/usr/bin/env python3
"""What the console leaves on the screen, on a real pseudo-terminal with a model of the screen:
the cursor after text inserted before wide characters (every terminal type the tests play),
a wrapped line redrawn in place when the window gets wider or narrower in a terminal that
wraps its lines again (tmux) and in one that does not (xterm), keys typed while a line runs
drawn once, the key wait's hint on a row of its own when the output reaches the terminal
through a pipe, and a long data stack in the error report wrapped between values. Each run
gets TERM, HOME and XDG_STATE_HOME of its own.
"""
import os
import re
import subprocess
import sys
import tempfile
import time
import unicodedata
import unittest

from pty_support import BANNER, Run, Screen, own_env, wait_exit

BINARY = None

TERMINALS = ["xterm", "xterm-256color", "screen", "tmux-256color", "linux", "vt100"]
HINT = b"press any key to end the run"


def cells(character):
    return 2 if unicodedata.east_asian_width(character) in "WF" else 1


class OneRow:
    """One row of a terminal, for lines that never wrap: text with wide characters (two cells),
    CR, BS, and the sequences libedit moves and edits the row with on the six terminals: ESC [ n
    C, D, G (to a column), K, @ (insert blanks), and ESC [ 4 h / l (insert mode); the switch of
    bracketed paste shows nothing."""

    SEQUENCE = re.compile(r"\x1b\[([?0-9;]*)([A-Za-z@])|([\x00-\x1f])|([^\x00-\x1f\x1b])", re.DOTALL)

    def __init__(self):
        self.cells = []  # a wide character's second cell holds ""
        self.column = 0
        self.inserting = False

    def _put(self, character):
        width = cells(character)
        if self.inserting:
            self.cells[self.column:self.column] = [" "] * width
        while len(self.cells) < self.column + width:
            self.cells.append(" ")
        self.cells[self.column:self.column + width] = [character] + [""] * (width - 1)
        self.column += width

    def feed(self, data):
        for match in self.SEQUENCE.finditer(data.decode("utf-8", "replace")):
            parameters, final, control, text = match.groups()
            if text:
                self._put(text)
            elif control == "\r":
                self.column = 0
            elif control == "\x08":
                self.column = max(0, self.column - 1)
            elif final:
                count = int(parameters) if parameters.isdigit() else 1
                if final == "C":
                    self.column += count
                elif final == "D":
                    self.column = max(0, self.column - count)
                elif final == "G":
                    self.column = count - 1
                elif final == "K":
                    del self.cells[self.column:]
                elif final == "@":
                    self.cells[self.column:self.column] = [" "] * count
                elif final in "hl" and parameters == "4":
                    self.inserting = final == "h"
                elif parameters != "?2004":
                    raise AssertionError(f"the row model does not know ESC [ {parameters} {final}")

    def text(self):
        return "".join(self.cells).rstrip()


def start(test, term="xterm", columns=80, **streams_and_env):
    """A run with an environment of its own, and the streams and more variables given."""
    streams = {name: streams_and_env.pop(name) for name in ("stdin", "stdout", "stderr") if name in streams_and_env}
    return Run(test, BINARY, own_env(test, term, **streams_and_env), columns=columns, **streams)


class WideCharacters(unittest.TestCase):
    """libedit moved the cursor back by one column for the character after an insertion, which
    a wide character takes two of: the cursor stood a column too far right."""

    def test_the_cursor_after_text_inserted_before_them(self):
        left, home, right = b"\x1b[D", b"\x01", b"\x1b[C"
        for term in TERMINALS:
            for first, second in (("\u8a9e", "\u8a9e"), ("\U0001F600", "\u6587")):
                with self.subTest(term=term, wide=first + second):
                    run = start(self, term)
                    run.banner()
                    row = OneRow()
                    steps = [
                        # keys; the row, and what stands before the cursor
                        ([f'." {first}{second} "'.encode()], f'." {first}{second} "', f'." {first}{second} "'),
                        ([left, left, left], f'." {first}{second} "', f'." {first}'),
                        ([b"a"], f'." {first}a{second} "', f'." {first}a'),
                        ([b"b"], f'." {first}ab{second} "', f'." {first}ab'),
                        ([home, right, right, right, b"c"], f'." c{first}ab{second} "', '." c'),
                    ]
                    for keys, text, before_cursor in steps:
                        row.feed(run.keys(*keys).removeprefix(BANNER))
                        shown = (row.text(), "".join(row.cells[:row.column]))
                        self.assertEqual(shown, (text, before_cursor), keys)
                        self.assertEqual(row.column, sum(cells(c) for c in before_cursor), keys)
                    os.write(run.pty.master, b"\r")
                    run.pty.wait_for(lambda: run.pty.seen.endswith(f"c{first}ab{second} ok\r\n".encode()), "the answer")
                    run.end()


class WiderOrNarrower(unittest.TestCase):
    """A change of window width while a long line wraps, in a terminal that wraps its lines
    again (tmux: TMUX in the environment) and in one that keeps its rows (xterm: XTERM_VERSION):
    the line drawn again in place, and nothing above it touched."""

    def check(self, widths, reflow, back):
        terminal = {"TMUX": "/tmp/tmux-0/default,1,0"} if reflow else {"XTERM_VERSION": "XTerm(379)"}
        run = start(self, "vt100", columns=widths[0], **terminal)
        run.banner()
        run.keys(b"1 .\r")
        run.pty.wait_for(lambda: b"1  ok\r\n" in run.pty.seen, "1 ok")
        line = "".join(f"{n % 10} " for n in range(50))  # 100 characters
        run.keys(line.encode() + b"\x1b[D" * back)
        screen = Screen(widths[0])
        screen.feed(run.pty.fresh())
        for new in widths[1:]:  # one after the other, as a window's edge is dragged
            screen.resize(new, reflow)
            run.pty.resize(24, new)
            run.quiet(0.3)
            screen.feed(run.pty.fresh())
        new = widths[-1]
        shown = screen.lines()
        while shown and not shown[-1]:
            shown.pop()
        rows = [line[i:i + new].rstrip() for i in range(0, len(line), new)]
        while not rows[-1]:
            rows.pop()
        above = shown.index("1 .")
        self.assertEqual(shown[above:], ["1 .", "1  ok", *rows], shown)
        self.assertEqual(shown[0], "FORTH-Interpreter Version 1.0", shown)
        offset = len(line) - back
        self.assertEqual((screen.row, screen.column), (above + 2 + offset // new, offset % new))

    def test_the_line_in_place_and_the_rows_above_untouched(self):
        for widths in ((40, 80), (80, 40), (30, 70), (70, 33), (80, 60, 120), (90, 50, 45, 100), (45, 60, 30)):
            for reflow in (True, False):
                for back in (0, 30):
                    with self.subTest(widths=widths, reflow=reflow, cursor_back=back):
                        self.check(widths, reflow, back)


class TypedAhead(unittest.TestCase):
    """Keys typed while a line runs are drawn once, by the editor, when it reads them: the
    terminal does not echo them meanwhile."""

    def test_a_line_typed_while_one_runs_shows_once(self):
        run = start(self)
        run.banner()
        run.reading()
        os.write(run.pty.master, b"100000000 0 DO LOOP 7 .\r")
        run.pty.wait_for(lambda: run.pty.raw.endswith(b"\x1b[?2004l"), "the line to run")
        self.assertFalse(run.pty.echo_is_on())
        self.assertNotIn(b"7  ok", run.pty.drain(), "the long line ended before the keys were typed")
        os.write(run.pty.master, b"1 2 + .\r")
        run.pty.wait_for(lambda: run.pty.seen.endswith(b"3  ok\r\n"), "the line typed ahead to run", seconds=120)
        self.assertEqual(run.pty.seen.count(b"1 2 + ."), 1, run.pty.seen)
        self.assertTrue(run.pty.seen.endswith(b"7  ok\r\n1 2 + .\r\n3  ok\r\n"), run.pty.seen)
        run.reading()
        os.write(run.pty.master, b"\x04")
        self.assertEqual(wait_exit(run.process), 0)
        self.assertEqual(run.pty.settings(), run.before)


class KeyWaitHint(unittest.TestCase):
    """"forth < prog.fs 2>&1 | tee log": the output reaches the terminal through a pipe, later
    than the hint, which the program writes to the terminal itself. The hint must come after
    that output, on a row of its own, and be rubbed out there."""

    def test_after_output_that_a_pipe_brings(self):
        with tempfile.TemporaryFile() as program:
            program.write(b"1 .\n2 3 4 5 +X\n")
            program.seek(0)
            read_end, write_end = os.pipe()
            run = start(self, stdin=program, stdout=write_end, stderr=write_end)
            pty = run.pty
            # A tee that is slow to start: it reads once the program has ended its output.
            tee = subprocess.Popen([sys.executable, "-c",
                                    "import os, time\n"
                                    "time.sleep(0.5)\n"
                                    "while True:\n"
                                    "    chunk = os.read(0, 4096)\n"
                                    "    if not chunk: break\n"
                                    "    os.write(1, chunk)\n"],
                                   stdin=read_end, stdout=pty.slave, stderr=subprocess.DEVNULL)
            self.addCleanup(tee.wait)
            os.close(read_end)
            os.close(write_end)
            pty.wait_for(lambda: pty.seen.endswith(HINT), "the hint")
            screen = Screen(80)
            screen.feed(pty.seen)
            rows = [row for row in screen.lines() if row]
            self.assertEqual(rows[-1], HINT.decode(), rows)
            self.assertEqual(rows[0], "FORTH-Interpreter Version 1.0", rows)
            self.assertIn("note: data stack (bottom to top): 2 3 4 5", rows)
            self.assertEqual(sum(HINT.decode() in row for row in rows), 1, rows)
            os.write(pty.master, b"k")
            self.assertEqual(wait_exit(run.process), 1)
            pty.wait_for(lambda: pty.seen.endswith(b"\r" + b" " * len(HINT) + b"\r"), "the hint rubbed out")


class LongDataStack(unittest.TestCase):
    """The error report's data-stack note at a terminal 40 columns wide: wrapped between values."""

    def test_no_value_broken_across_rows(self):
        values = [str(n) for n in range(1600, 1640)]
        run = start(self, columns=40)
        run.banner()
        run.reading()
        os.write(run.pty.master, " ".join(values).encode() + b" +X\r")
        run.pty.wait_for(lambda: run.pty.seen.endswith(HINT[:39]), "the hint")
        screen = Screen(40)
        screen.feed(run.pty.seen)
        rows = screen.lines()
        first = next(i for i, row in enumerate(rows) if row.startswith("note: data stack"))
        note = [rows[first]] + [row for row in rows[first + 1:] if row.startswith("  ")]
        self.assertEqual(" ".join(row.replace("note: data stack (bottom to top):", "") for row in note).split(),
                         values, note)
        self.assertTrue(all(len(row) < 40 for row in note), note)


if __name__ == "__main__":
    BINARY = sys.argv.pop(1)
    unittest.main(verbosity=2)
