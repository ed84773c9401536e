#!/usr/bin/env python3
"""What the console says of the run between two lines, on a real pseudo-terminal: the note
on a last token that a loop left open will read again (and only then), the note once less
than a tenth of the source text is left, Ctrl-T's count of it, and F2's mark on a sub that a
later one replaced. Each run gets TERM, HOME and XDG_STATE_HOME of its own.
"""
import os
import sys
import unittest

from pty_support import Run, own_env, wait_exit

BINARY = None

# At 80 columns, wrapped between words under its text.
GLUE_NOTE = (b"note: an open loop reads this line's last token again, glued to the next line's\r\n"
             b"      first: start the next line with a blank\r\n")


def start(test, columns=80):
    run = Run(test, BINARY, own_env(test), columns=columns)
    run.banner()
    return run


class GlueNote(unittest.TestCase):
    def test_only_when_the_loop_reads_the_last_token_again(self):
        cases = [
            # lines typed, each with its answer; whether the note follows the last
            ([(b"3 0 DO", b" ok")], False),  # the loop goes back to just after DO
            ([(b"3 0 DO I", b" ok")], True),
            ([(b"3 0 DO I ", b" ok")], False),
            ([(b"3 0 DO", b" ok"), (b"I", b" ok")], True),
            ([(b"3 0 DO", b" ok"), (b"I . ", b"0  ok")], False),
            ([(b"2 0 DO 3 0 DO", b" ok")], True),  # the outer loop reads the inner DO again
            ([(b"1 2 3", b" ok")], False),  # no loop open
            ([(b"3 0 DO I . LOOP 5", b"0 1 2  ok")], False),  # the loop has closed
            ([(b": SQ DUP * ;", b" ok")], False),
        ]
        for lines, note in cases:
            with self.subTest(lines=lines):
                run = start(self)
                shown = b""
                for text, answer in lines:
                    shown = run.line(text, answer)
                self.assertEqual(shown, GLUE_NOTE if note else b"", shown)
                run.end()

    def test_wrapped_between_words_at_the_window_width(self):
        run = start(self, columns=40)
        self.assertEqual(run.line(b"3 0 DO I", b" ok"),
                         b"note: an open loop reads this line's\r\n"
                         b"      last token again, glued to the\r\n"
                         b"      next line's first: start the next\r\n"
                         b"      line with a blank\r\n")

    def test_a_blank_at_the_start_of_the_next_line_keeps_them_apart(self):
        run = start(self)
        self.assertEqual(run.line(b"3 0 DO I", b" ok"), GLUE_NOTE)
        self.assertEqual(run.line(b" . LOOP", b"0 1 2  ok"), b"")


class SourceText(unittest.TestCase):
    def test_ctrl_t_counts_it_and_a_note_comes_once_a_tenth_is_left(self):
        run = start(self)
        line = b" " * 95 + b"1 DROP"  # 101 characters: blanks are kept as any other
        for n in range(1, 10):
            self.assertEqual(run.line(line, b" ok"), b"", n)
        self.assertIn(b"\r\nsource text: 909 of 1023 characters used\r\n", run.keys(b"\x14"))
        self.assertEqual(run.line(b"\x15" + line, b" ok"),  # Ctrl-U first: the line from the key is gone
                         b"note: this run's source text holds 1010 of its 1023 characters: a line of more\r\n"
                         b"      than 13 would end the run (Source buffer full)\r\n")
        self.assertEqual(run.line(b"\x15" b"2 .", b"2  ok"), b"", "the note twice")
        self.assertIn(b"\r\nsource text: 1013 of 1023 characters used\r\n", run.keys(b"\x14"))
        run.reading()
        os.write(run.pty.master, b"\x15" b"12345678901\r")
        run.pty.wait_for(lambda: run.pty.seen.endswith(b"press any key to end the run"), "the key wait")
        os.write(run.pty.master, b"k")
        self.assertEqual(wait_exit(run.process), 1)


class SubsKey(unittest.TestCase):
    def test_each_replaced_sub_is_marked(self):
        run = start(self)
        run.line(b": SQ 1 ; : sq 2 ; : SQ 3 ;", b"Name NOT UNIQUE")
        run.line(b"\x15: SQ 4 ;", b"Name NOT UNIQUE")
        shown = run.keys(b"\x1bOQ")
        self.assertIn(b"\r\n: SQ 1 ;   (replaced below)\r\n: sq 2 ;\r\n: SQ 3 ;   (replaced below)\r\n: SQ 4 ;\r\n", shown)


if __name__ == "__main__":
    BINARY = sys.argv.pop(1)
    unittest.main(verbosity=2)
