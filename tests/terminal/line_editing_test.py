#!/usr/bin/env python3
"""Line editing at the console, on a real pseudo-terminal.

Drives the real binary (the path is the first argument) as a person at a terminal would:
the editing keys in every form that xterm, xterm-256color, screen, tmux-256color, the Linux
console and vt100 send them (and as their terminfo entries name them), unknown sequences,
recalling earlier lines, searching them, Tab completion and listings from the dictionary of
the run, the stack key, Ctrl-D, Ctrl-C, Ctrl-Z under a shell's job control, and changes of
window size, with a model of the screen (pty_support.Screen) to see what stays on it. A line
is typed only once the editor reads (it turns the terminal's echo off while it does), and
what was interpreted is seen in the answer to the line. Every run gets TERM and a HOME of
its own that holds an .editrc which would change the bindings: it must never be read, and
nothing may be written there. Where the editor must stay off (TERM dumb or unset, input or
output not a terminal) a cursor key's bytes reach the interpreter as they always did.
"""
import os
import re
import signal
import subprocess
import sys
import tempfile
import time
import unittest

from pty_support import BANNER, PASTE_END, PASTE_START, Pty, Screen, terminal_keys, wait_exit

BINARY = None

LEFT, RIGHT, UP, DOWN = b"\x1b[D", b"\x1b[C", b"\x1b[A", b"\x1b[B"
HOME_KEY, END_KEY, DELETE = b"\x1b[H", b"\x1b[F", b"\x1b[3~"
BACKSPACE = b"\x7f"
ESCAPE = b"\x1b"
CTRL_LEFT, CTRL_RIGHT = b"\x1b[1;5D", b"\x1b[1;5C"
ALT_B, ALT_F, ALT_D, ALT_BACKSPACE = b"\x1bb", b"\x1bf", b"\x1bd", b"\x1b\x7f"
F2, ALT_T = b"\x1bOQ", b"\x1bt"
TERMINALS = ["xterm", "xterm-256color", "screen", "tmux-256color", "linux", "vt100"]


def ctrl(letter):
    return bytes([ord(letter) & 0x1F])


# Were it read, Ctrl-A would jump to the end, Ctrl-E to the start, and Up would do nothing.
EDITRC = b"bind ^A ed-move-to-end\nbind ^E ed-move-to-beg\nbind ^[[A ed-insert\nforth:bind ^A ed-move-to-end\n"


class Session:
    """One run of the interpreter at the pty, typed at key by key."""

    def __init__(self, test, env=None, columns=80, rows=24, **streams):
        self.test = test
        self.pty = Pty(rows=rows, columns=columns)
        test.addCleanup(self.pty.close)
        self.before = self.pty.settings()
        self.process = self.pty.start(BINARY, env or test.env(), **streams)
        test.addCleanup(self.end)
        if not streams:
            self.pty.wait_for(lambda: self.pty.seen.startswith(BANNER), "the banner")

    def end(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()

    def reading(self):
        self.pty.wait_for(lambda: not self.pty.echo_is_on(), "the line editor to read")

    def type(self, *keys):
        """Each key once the editor reads; then a moment for the editor to draw."""
        for key in keys:
            self.reading()
            os.write(self.pty.master, key)
            time.sleep(0.05)
        self.pty.drain()

    def type_quickly(self, *keys):
        """The keys one after the other, as fast as a person types, once the editor reads:
        within a line the terminal's echo stays off."""
        self.reading()
        for key in keys:
            os.write(self.pty.master, key)
            time.sleep(0.005)

    def line(self, *keys, answer):
        """Types the keys and Enter; the answer to the line must follow on its own line."""
        self.type(*keys, b"\r")
        self.pty.wait_for_output(b"\r\n" + answer + b"\r\n", f"the answer {answer!r}")

    def quick_line(self, *keys, answer):
        shown = len(self.pty.drain())
        self.type_quickly(*keys, b"\r")
        self.pty.wait_for(lambda: self.pty.seen[shown:].endswith(b"\r\n" + answer + b"\r\n"), f"the answer {answer!r}")

    def after(self, *keys, settle=0.3):
        """Types the keys; returns what the terminal showed in answer, once it is quiet."""
        shown = len(self.pty.drain())
        self.type(*keys)
        time.sleep(settle)
        return self.pty.drain()[shown:]

    def exit_status(self):
        return wait_exit(self.process)


class WithHome(unittest.TestCase):
    """A HOME of its own with an .editrc that must never be read."""

    @classmethod
    def setUpClass(cls):
        cls.home = tempfile.TemporaryDirectory()
        with open(os.path.join(cls.home.name, ".editrc"), "wb") as editrc:
            editrc.write(EDITRC)
        cls.state = tempfile.TemporaryDirectory()

    @classmethod
    def tearDownClass(cls):
        cls.home.cleanup()
        cls.state.cleanup()

    def env(self, term="xterm"):
        """A history of its own for each run: no test sees another's lines."""
        return {"TERM": term, "HOME": self.home.name, "XDG_STATE_HOME": tempfile.mkdtemp(dir=self.state.name)}


class LineEditing(WithHome):
    def test_editing_keys(self):
        cases = [
            # what is typed, then Enter; the answer shows the line that was interpreted
            ("left and right", [b"5 + .", LEFT * 4, RIGHT, b"4 "], b"9  ok"),
            ("home and end", [b"3 +", HOME_KEY, b"2 ", END_KEY, b" ."], b"5  ok"),
            ("ctrl-a and ctrl-e", [b"3 +", ctrl("A"), b"2 ", ctrl("E"), b" ."], b"5  ok"),
            ("backspace", [b"7 88", BACKSPACE, b" + ."], b"15  ok"),
            ("delete", [b"17 .", HOME_KEY, DELETE], b"7  ok"),
            ("ctrl-d inside the line deletes", [b"17 .", ctrl("A"), ctrl("D")], b"7  ok"),
            ("ctrl-k kills to the end", [b"6 . 9 9 9", LEFT * 6, ctrl("K")], b"6  ok"),
            ("ctrl-u kills to the start", [b"9 9 6 .", LEFT * 3, ctrl("U")], b"6  ok"),
            ("ctrl-w kills the word before", [b"6 . 99", ctrl("W")], b"6  ok"),
            # A word is what lies between blanks, as Forth's tokens are: "1+2" goes whole.
            ("ctrl-w kills back to a blank", [b"6 . 1+2", ctrl("W")], b"6  ok"),
            ("ctrl-w skips blanks first", [b"6 . DUP   ", ctrl("W")], b"6  ok"),
            ("ctrl-y yanks what ctrl-w killed", [b"9 DUP", ctrl("W"), ctrl("Y"), b" * ."], b"81  ok"),
            ("ctrl-v inserts a tab, a separator", [b"1", ctrl("V"), b"\t", b"2 + ."], b"3  ok"),
            ("ctrl-x ctrl-x goes to the mark", [b"3 .", ctrl("A"), b"\x00", ctrl("E"), b" .",
                                                ctrl("X"), ctrl("X"), b"4 "], b"3 4  ok"),
            # Every key that moves or deletes by words goes by tokens, as Ctrl-W does: "/",
            # "+", ":" and ";" are words like "." and "*".
            ("ctrl-left by tokens", [b"10 2 / .", CTRL_LEFT, CTRL_LEFT, b"DROP 5 "], b"2  ok"),
            ("alt-b by tokens", [b"10 2 / .", ALT_B, ALT_B, b"DROP 5 "], b"2  ok"),
            ("ctrl-right by tokens", [b"10 2 / .", ctrl("A"), CTRL_RIGHT, CTRL_RIGHT, b" 5 *"], b"1  ok"),
            ("alt-f by tokens", [b"10 2 / .", ctrl("A"), ALT_F, ALT_F, b" 5 *"], b"1  ok"),
            ("alt-d kills a token", [b"7 .+. 8 .", ctrl("A"), ALT_F, ALT_D], b"8  ok"),
            ("ctrl-y yanks what alt-d killed", [b"1 . 2 .", ctrl("A"), ALT_F, ALT_D, ctrl("E"), ctrl("Y")],
             b"2 1  ok"),
            ("alt-backspace kills a token", [b"5 . 1+2;", ALT_BACKSPACE], b"5  ok"),
            # rxvt's Ctrl-Delete and Ctrl-Shift-Delete kill a token; its Shift-Delete deletes
            # a character, as the xterm forms do.
            ("rxvt ctrl-delete", [b"ZZ+Z 5 .", ctrl("A"), b"\x1b[3^"], b"5  ok"),
            ("rxvt ctrl-shift-delete", [b"ZZ+Z 5 .", ctrl("A"), b"\x1b[3@"], b"5  ok"),
            ("rxvt shift-delete", [b"Z5 .", ctrl("A"), b"\x1b[3$"], b"5  ok"),
        ]
        for name, keys, answer in cases:
            with self.subTest(name):
                session = Session(self)
                session.line(*keys, answer=answer)

    def test_up_and_down_recall_the_lines_of_the_run(self):
        session = Session(self)
        session.line(b"1 .", answer=b"1  ok")
        session.line(b"2 .", answer=b"2  ok")
        session.line(UP, UP, answer=b"1  ok")
        session.line(UP, UP, DOWN, answer=b"1  ok")  # the newest line is "1 ." again now
        session.line(UP, UP, UP, DOWN, DOWN, answer=b"1  ok")

    def test_up_and_down_go_on_from_a_search_match(self):
        cases = [
            ([ctrl("R"), b"22", UP], b"11  ok"),
            ([ctrl("R"), b"22", DOWN], b"33  ok"),
            ([ctrl("R"), b"22", ctrl("P")], b"11  ok"),
            ([ctrl("R"), b"22", DOWN, DOWN, b"4 ."], b"4  ok"),  # past the newest: the line as typed
            ([b"5 . ", ctrl("R"), b"33", DOWN], b"5  ok"),
            ([ctrl("R"), b"22", ctrl("G"), UP], b"33  ok"),  # the search given up: from the newest
        ]
        for keys, answer in cases:
            with self.subTest(keys=keys):
                session = Session(self)
                for n in (b"11", b"22", b"33"):
                    session.line(n + b" . ", answer=n + b"  ok")
                session.line(*keys, answer=answer)

    def test_ctrl_r_searches_back(self):
        session = Session(self)
        session.line(b"11 . ", answer=b"11  ok")
        session.line(b"22 . ", answer=b"22  ok")
        session.line(b"33 . ", answer=b"33  ok")
        session.line(ctrl("R"), b"2", answer=b"22  ok")

    def searched_session(self):
        session = Session(self)
        session.line(b"12 . ", answer=b"12  ok")
        session.line(b"65 EMIT", answer=b"A ok")
        session.line(b"2 3 * . ", answer=b"6  ok")
        session.line(b"14 . ", answer=b"14  ok")
        return session

    def test_search_takes_the_text_as_it_is(self):
        # "." and "*" are characters like any other, not a pattern: "." is not "any character",
        # and "*" repeats nothing. Lines: "12 . ", "65 EMIT", "2 3 * . ", "14 . ", newest last.
        cases = [
            ([ctrl("R"), b"."], b"14  ok"),
            ([ctrl("R"), b"*"], b"6  ok"),
            ([ctrl("R"), b"3 *"], b"6  ok"),
            ([ctrl("R"), b" .", ctrl("R"), ctrl("R")], b"12  ok"),  # older and older
            ([ctrl("R"), b"[", b"\\"], b" ok"),  # no match: the line stays as it was, empty
        ]
        for keys, answer in cases:
            with self.subTest(keys=keys):
                session = self.searched_session()
                session.line(*keys, answer=answer)

    def test_search_shows_what_it_found(self):
        session = Session(self, env=self.env("vt100"))
        session.line(b"65 EMIT", answer=b"A ok")
        session.line(b"1 . ", answer=b"1  ok")
        session.after(ctrl("R"), b"E")
        screen = Screen(80)
        screen.feed(session.pty.fresh())
        self.assertEqual(screen.lines()[-1], "(reverse-i-search)`E': 65 EMIT")
        self.assertEqual(screen.column, len("(reverse-i-search)`E': 65 "))  # on the text found
        session.after(b"X")
        screen.feed(session.pty.fresh())
        self.assertEqual(screen.lines()[-1], "(failed reverse-i-search)`EX': 65 EMIT")
        session.after(ctrl("G"))
        screen.feed(session.pty.fresh())
        self.assertEqual(screen.lines()[-1], "")
        self.assertEqual(screen.column, 0)
        session.line(b"2 .", answer=b"2  ok")

    def test_search_again_and_back(self):
        session = self.searched_session()
        session.line(ctrl("R"), b"1", answer=b"14  ok")
        session.line(ctrl("R"), b"1", ctrl("R"), answer=b"12  ok")  # one older than "14 . "
        # Now "12 . " is the newest line. Ctrl-R Ctrl-R: the last text, "1", again.
        session.line(ctrl("R"), ctrl("R"), answer=b"12  ok")
        session.line(ctrl("R"), b"14", BACKSPACE, answer=b"12  ok")  # "1" again, from the newest
        # The newest "12 . ", then "14 . ", then the oldest "12 . ", then nothing: a beep.
        self.assertNotIn(b"\x07", session.after(ctrl("R"), b"1", ctrl("R"), ctrl("R")))
        self.assertIn(b"\x07", session.after(ctrl("R")))
        session.line(answer=b"12  ok")

    def test_search_again_passes_over_the_line_shown(self):
        session = Session(self)
        for line, answer in ((b"12 . ", b"12  ok"), (b"13 . ", b"13  ok"), (b"12 . ", b"12  ok"),
                             (b"3 . ", b"3  ok"), (b"12 . ", b"12  ok")):
            session.line(line, answer=answer)
        # "12 . " three times in the history: Ctrl-R again goes on to "13 . " at once.
        session.line(ctrl("R"), b"1", ctrl("R"), answer=b"13  ok")

    def test_enter_runs_the_match_and_moving_leaves_the_search(self):
        cases = [
            # the cursor stands at the text found; a move leaves it there, then moves
            ("right", [ctrl("R"), b"12", RIGHT, b"0"], b"102  ok"),
            ("left", [ctrl("R"), b" . ", LEFT, b"0"], b"102  ok"),
            ("end", [ctrl("R"), b"12", END_KEY, b"3 ."], b"12 3  ok"),
            ("home", [ctrl("R"), b". ", HOME_KEY, b"7 "], b"12  ok"),
            ("ctrl-e", [ctrl("R"), b"12", ctrl("E"), b"3 ."], b"12 3  ok"),
            ("home as tmux sends it", [ctrl("R"), b". ", b"\x1b[1~", b"7 "], b"12  ok"),
            ("ctrl-d deletes there", [ctrl("R"), b"12", ctrl("D")], b"2  ok"),
        ]
        for name, keys, answer in cases:
            with self.subTest(name):
                session = Session(self)
                session.line(b"12 . ", answer=b"12  ok")
                session.line(*keys, answer=answer)

    def test_ctrl_g_and_escape_give_the_line_back(self):
        for name, leave in (("ctrl-g", [ctrl("G")]), ("escape", [ESCAPE])):
            with self.subTest(name):
                session = self.searched_session()
                session.type(b"5 .", LEFT)
                shown = session.after(ctrl("R"), b"65", *leave)
                self.assertNotIn(b"\x07", shown)
                session.line(b"4 ", answer=b"4  ok")  # the cursor back where it was, before "."

    def test_search_finds_text_beyond_ascii(self):
        session = Session(self)
        session.line('." caf\u00e9 "'.encode(), answer="caf\u00e9 ok".encode())
        session.line(b"1 . ", answer=b"1  ok")
        session.line(ctrl("R"), "\u00e9".encode(), answer="caf\u00e9 ok".encode())

    def test_tab_completes_a_sub_defined_in_the_run(self):
        session = Session(self)
        session.line(b": SQUARE DUP * ;", answer=b" ok")
        # Without the blank after the completed name, "SQUARE." would not be found.
        session.line(b"7 SQU", b"\t", b".", answer=b"49  ok")

    def test_tab_on_an_ambiguous_prefix_completes_the_common_part_then_lists(self):
        session = Session(self)
        session.line(b": SQUARE DUP * ; : SQUID 1 ;", answer=b" ok")
        session.type(b"7 SQ", b"\t")
        self.assertTrue(session.pty.seen.endswith(b"U"), session.pty.seen)  # SQ + U: what both share
        session.type(b"\t")
        # Sorted, below the line; then the line is drawn again.
        session.pty.wait_for_output(b"\r\nSQUARE  SQUID\r\n\r7 SQU", "the list and the line again")
        session.line(b"A\t.", answer=b"49  ok")

    def test_tab_lists_builtin_names_and_hidden_ones_once(self):
        session = Session(self)
        # The new SPACE is the newest entry; the built-in one it hides is not listed again.
        session.line(b": SPACE 42 EMIT ;", answer=b"Name NOT UNIQUE\r\n ok")
        session.type(b"SP", b"\t", b"\t")
        session.pty.wait_for(lambda: b"\r\nSPACE   SPACES\r\n" in session.pty.seen, "the list")

    def test_tab_on_an_empty_line_lists_every_word_in_columns(self):
        session = Session(self)
        shown = session.after(b"\t")
        self.assertEqual(shown, b"\r\n"
                         b"*       .       :       >       DROP    LOOP    MOD     SPACE\r\n"
                         b"+       .\"      ;       ABS     DUP     MAX     OVER    SPACES\r\n"
                         b"+LOOP   /       <       CR      EMIT    MIN     QUIT    SWAP\r\n"
                         b"-       /MOD    =       DO      I       MINUS   ROT\r\n\r")
        session.pty.resize(24, 30)
        time.sleep(0.2)
        session.line(b": SUBTRACT - ;", answer=b" ok")
        shown = session.after(b"1 2 ", b"\t")
        # 32 names, the longest of 8: three columns of 10 fit in 30, so 11 rows.
        rows = shown.split(b"\r\n")
        self.assertEqual(len(rows), 1 + 11 + 1, shown)
        self.assertEqual(rows[1], b"*         =         MIN")
        self.assertEqual(rows[11], b"<         MAX")
        self.assertEqual(rows[12], b"\r1 2 ")
        session.line(b"SUBTRACT .", answer=b"-1  ok")

    def test_tab_without_a_match_or_on_a_number_only_beeps(self):
        for typed in (b"ZZ", b"DUPX", b"12", b"1r"):
            with self.subTest(typed=typed):
                session = Session(self)
                session.type(b"5 . ", typed)
                shown = len(session.pty.seen)
                session.type(b"\t")
                session.pty.wait_for(lambda: b"\x07" in session.pty.seen[shown:], "a beep")
                # Nothing was added: with the typed characters rubbed out, "5 . " is left.
                session.line(BACKSPACE * len(typed), answer=b"5  ok")

    def test_ctrl_d_on_an_empty_line_ends_the_run_and_leaves_the_screen_line_empty(self):
        session = Session(self)
        session.line(b"1 .", answer=b"1  ok")
        shown = len(session.pty.seen)
        session.type(ctrl("D"))
        self.assertEqual(session.exit_status(), 0)
        time.sleep(0.05)
        self.assertEqual(session.pty.drain()[shown:], b"", "something was left on the shell's line")
        self.assertEqual(session.pty.settings(), session.before, "terminal settings changed")

    def test_ctrl_c_drops_the_line_being_typed(self):
        session = Session(self)
        session.line(b"7 .", answer=b"7  ok")
        session.type(b"1 2", LEFT)
        shown = session.after(ctrl("C"))
        self.assertTrue(shown.endswith(b"2^C\r\n\r"), shown)  # to the line's end, ^C, a fresh line
        # Nothing ran, and nothing was stored: Up finds the line before.
        self.assertIn(b"data stack: empty\r\n", session.after(ctrl("T")))
        session.line(UP, answer=b"7  ok")
        session.line(b"3 .", answer=b"3  ok")
        self.assertIsNone(session.process.poll())

    def test_ctrl_c_while_searching_drops_the_line(self):
        session = Session(self)
        session.line(b"7 .", answer=b"7  ok")
        session.type(ctrl("R"), b"7")
        session.after(ctrl("C"))
        session.line(b"3 .", answer=b"3  ok")

    def test_ctrl_c_while_a_line_runs_ends_the_process_and_restores_the_terminal(self):
        session = Session(self)
        # 2^53 + 1 is 2^53 again: the loop never ends.
        session.type(b"9007199254740994 9007199254740992 DO LOOP\r")
        time.sleep(0.3)
        self.assertIsNone(session.process.poll())
        os.write(session.pty.master, ctrl("C"))
        self.assertEqual(session.exit_status(), -signal.SIGINT)
        self.assertEqual(session.pty.settings(), session.before, "terminal settings changed")

    def test_a_change_of_window_size_redraws_the_line(self):
        session = Session(self)
        session.type(b"1 2 3")
        shown = len(session.pty.seen)
        session.pty.resize(30, 40)
        session.pty.wait_for(lambda: session.pty.seen[shown:] == b"\r\x1b[J1 2 3", "the line drawn again")
        session.pty.resize(20, 40)  # the height alone: nothing to draw
        time.sleep(0.2)
        self.assertEqual(session.pty.drain()[shown:], b"\r\x1b[J1 2 3")
        session.line(b" + + .", answer=b"6  ok")

    def test_a_line_that_does_not_fit_ends_the_run(self):
        session = Session(self)
        session.line(b"1 . ", answer=b"1  ok")
        session.type(b"2 " * 520 + b"\r")
        session.pty.wait_for_error(b"ERROR: Source buffer full\r\n")
        # The key wait: its hint (echo is off already while a line runs)
        session.pty.wait_for(lambda: session.pty.seen.endswith(b"press any key to end the run"), "the key wait")
        os.write(session.pty.master, b"k")
        self.assertEqual(session.exit_status(), 1)

    def test_bytes_that_are_not_utf8_still_separate_tokens(self):
        session = Session(self)
        session.line(b"1\xe92 + .", answer=b"3  ok")          # a Latin-1 terminal's e-acute
        session.line("1\u00e92 + .".encode(), answer=b"3  ok")  # the same in UTF-8
        session.line('." x\u00e9y "'.encode(), answer="x\u00e9y ok".encode())

    def test_home_is_neither_read_nor_written(self):
        editrc = os.path.join(self.home.name, ".editrc")
        # With the access time before the modification time, any read would update it.
        os.utime(editrc, (1_000_000_000, 1_500_000_000))
        session = Session(self)
        session.line(b"3 +", ctrl("A"), b"2 ", ctrl("E"), b" .", answer=b"5  ok")
        session.line(UP, answer=b"5  ok")
        session.type(ctrl("D"))
        self.assertEqual(session.exit_status(), 0)
        self.assertEqual(os.listdir(self.home.name), [".editrc"])
        self.assertEqual(os.stat(editrc).st_atime, 1_000_000_000, ".editrc was read")


class TerminalKeys(WithHome):
    """Every editing key in every form the usual terminals send it, and as the terminfo entry
    of each TERM names it, typed in a line whose answer shows what the key did: the table of
    terminal x key x line."""

    @staticmethod
    def rows(keys):
        """(what, the key's bytes, what is typed, the answer) for one terminal, whose terminfo
        keys are given."""
        def forms(*usual, names=()):
            return list(dict.fromkeys([*usual, *(keys[name] for name in names if name in keys)]))

        rows = []
        for key in forms(b"\x1b[H", b"\x1bOH", b"\x1b[1~", b"\x1b[7~", b"\x1b[1;5H", names=("khome",)):
            rows.append(("Home", key, [b"3 +", key, b"2 ", ctrl("E"), b" ."], b"5  ok"))
        for key in forms(b"\x1b[F", b"\x1bOF", b"\x1b[4~", b"\x1b[8~", b"\x1b[1;5F", names=("kend",)):
            rows.append(("End", key, [b"2 3", ctrl("A"), key, b" + ."], b"5  ok"))
        for key in forms(b"\x1b[3~", b"\x1b[3;2~", names=("kdch1",)):
            rows.append(("Delete", key, [b"17 .", ctrl("A"), key], b"7  ok"))
        for key in forms(b"\x1b[2~", b"\x1b[5~", b"\x1b[6~", names=("kich1", "kpp", "knp")):
            rows.append(("Insert, Page Up, Page Down: nothing", key, [b"1 . ", key, b"2 ."], b"1 2  ok"))
        for key in forms(b"\x1b[D", b"\x1bOD", b"\x1b[1;2D", names=("kcub1",)):
            rows.append(("Left", key, [b"5 + .", key, key, key, key, b" 4"], b"9  ok"))
        for key in forms(b"\x1b[C", b"\x1bOC", b"\x1b[1;2C", names=("kcuf1",)):
            rows.append(("Right", key, [b"4 5 + .", ctrl("A"), key, key, b"1"], b"19  ok"))
        for key in forms(b"\x1b[A", b"\x1bOA", names=("kcuu1",)):
            rows.append(("a line to recall", b"", [b"7 . "], b"7  ok"))
            rows.append(("Up", key, [key], b"7  ok"))
        for key in forms(b"\x1b[B", b"\x1bOB", names=("kcud1",)):
            rows.append(("Down", key, [UP, key, b"3 ."], b"3  ok"))
        # Ctrl-Left (xterm, older xterm, rxvt), Alt-Left (xterm, rxvt), Alt-B.
        for key in forms(b"\x1b[1;5D", b"\x1b[5D", b"\x1bO5D", b"\x1bOd", b"\x1b[1;3D", b"\x1b\x1b[D", b"\x1bb",
                         b"\x1bB", names=("kLFT5", "kLFT3")):
            rows.append(("a word left", key, [b"11 22", key, b". "], b"11  ok"))
        for key in forms(b"\x1b[1;5C", b"\x1b[5C", b"\x1bO5C", b"\x1bOc", b"\x1b[1;3C", b"\x1b\x1b[C", b"\x1bf",
                         b"\x1bF", names=("kRIT5", "kRIT3")):
            rows.append(("a word right", key, [b"11 22", ctrl("A"), key, b" ."], b"11  ok"))
        for key in forms(b"\x1b\x7f", b"\x1b\x08"):
            rows.append(("Alt-Backspace: the word before", key, [b"5 . ZZZ", key], b"5  ok"))
        for key in forms(b"\x1bd", b"\x1bD", b"\x1b[3;5~", names=("kDC5",)):
            rows.append(("Alt-D, Ctrl-Delete: the word after", key, [b"ZZZ 5 .", ctrl("A"), key], b"5  ok"))
        # Function keys, Shift-Tab, the end mark of a paste outside one, reports, unknown Alt
        # keys: dropped whole.
        for key in forms(b"\x1bOP", b"\x1b[15~", b"\x1b[24;5~", b"\x1b[[A", b"\x1b[Z", b"\x1b[1;5P", b"\x1b[201~",
                         b"\x1b[?1;2c", b"\x1bx", b"\x1b.", b"\x1b[99~", b"\x1b[1;5X"):
            rows.append(("a key the editor does not know", key, [b"1 .", key, b" 2 ."], b"1 2  ok"))
        return rows

    def test_keys_on_every_terminal(self):
        for term in TERMINALS:
            with self.subTest(term=term):
                session, lines = None, 0
                for what, key, typed, answer in self.rows(terminal_keys(term)):
                    if session is None or (lines >= 30 and what != "Up"):  # within the 1023 characters
                        session, lines = Session(self, env=self.env(term)), 0
                    try:
                        session.quick_line(*typed, answer=answer)
                    except AssertionError as failure:
                        raise AssertionError(f"{term}: {what}, sent as {key!r}: {failure}") from None
                    lines += 1


class StackKey(WithHome):
    """Ctrl-T lists the data stack, the open loops and how much of the source text is used
    below the line, then draws the line again; nothing of it enters the run."""

    def test_ctrl_t_lists_the_stack_and_keeps_the_line(self):
        session = Session(self)
        self.assertEqual(session.after(ctrl("T")),
                         b"\r\ndata stack: empty\r\nsource text: 0 of 1023 characters used\r\n\r")
        session.line(b"1 2 3", answer=b" ok")
        shown = session.after(b"5 +", ctrl("T"))
        self.assertTrue(shown.endswith(b"5 +\r\ndata stack: 1 2 3\r\nsource text: 5 of 1023 characters used\r\n\r5 +"),
                        shown)
        session.line(b" . . .", answer=b"8 2 1  ok")

    def test_the_cursor_stays_where_it_was(self):
        session = Session(self)
        session.type(b"1 . 2 .", LEFT, LEFT, LEFT, LEFT)
        session.after(ctrl("T"))
        session.line(b" 9 .", answer=b"1 9 2  ok")

    def test_open_loops_innermost_first(self):
        session = Session(self)
        session.line(b"2 0 DO 7 3 0 DO ", answer=b" ok")
        shown = session.after(ctrl("T"))
        self.assertEqual(shown, b"\r\ndata stack: 7\r\n"
                                b"open loop: index 0 (start 0, limit 3)\r\n"
                                b"open loop: index 0 (start 0, limit 2)\r\n"
                                b"source text: 16 of 1023 characters used\r\n\r")
        session.line(b"LOOP DROP LOOP 5 .", answer=b"5  ok")
        self.assertEqual(session.after(ctrl("T")),
                         b"\r\ndata stack: empty\r\nsource text: 34 of 1023 characters used\r\n\r")

    def test_a_long_stack_is_wrapped_at_the_window_width(self):
        session = Session(self, columns=40)
        values = [str(n) for n in range(100, 130)]
        session.line(" ".join(values).encode(), answer=b" ok")
        rows = session.after(ctrl("T")).split(b"\r\n")[1:-2]  # without the source text's row
        self.assertGreater(len(rows), 1)
        self.assertTrue(all(len(row) < 40 for row in rows), rows)
        self.assertTrue(rows[0].startswith(b"data stack: 100 101 "), rows)
        self.assertTrue(all(row.startswith(b" " * 12 + b"1") for row in rows[1:]), rows)
        self.assertEqual(b" ".join(row.split(b":")[-1].strip() for row in rows).split(), [v.encode() for v in values])


class SubsKey(WithHome):
    """F2 (and Alt-T) lists the subs with their text below the line, as Ctrl-T does the stack;
    a sub that a later definition of its name replaced is marked."""

    def test_the_subs_and_their_text(self):
        for key in (F2, ALT_T, b"\x1b[12~", b"\x1b[[B"):
            with self.subTest(key=key):
                session = Session(self)
                self.assertEqual(session.after(key), b"\r\nno subs defined yet\r\n\r")
                session.line(b": SQ DUP * ;", answer=b" ok")
                session.line(b": CUBE  DUP SQ * ;   : SQ 0 ;", answer=b" ok")
                shown = session.after(b"3 CUBE", LEFT, key)  # the cursor stays before the last letter
                self.assertTrue(shown.endswith(b"\r\n: SQ DUP * ;   (replaced below)\r\n: CUBE DUP SQ * ;\r\n: SQ 0 ;\r\n"
                                               b"\r3 CUBE\x08"), shown)
                session.line(END_KEY, b" .", answer=b"0  ok")


class Paste(WithHome):
    """Bracketed paste: the editor asks the terminal to mark pasted text while it reads a
    line, and takes what is pasted as text, never as keys."""

    def paste(self, session, text):
        session.reading()
        os.write(session.pty.master, PASTE_START + text + PASTE_END)

    def test_pasted_text_is_never_a_key(self):
        cases = [
            ("a tab is a blank", b"1\t2 + .", b"3  ok"),
            ("an escape is a blank", b"1\x1b2 + .", b"3  ok"),
            ("ctrl-a is a blank", b"1\x012 + .", b"3  ok"),
            ("ctrl-d is a blank", b"1\x04 2 + .", b"3  ok"),
        ]
        for name, text, answer in cases:
            with self.subTest(name):
                session = Session(self)
                self.paste(session, text)
                session.line(b"", answer=answer)
        session = Session(self)
        self.paste(session, b"1 2 + . \x1b[D")  # an arrow's bytes: a blank, then text
        session.type(b"\r")
        session.pty.wait_for_error(b"3 ERROR: Word <[D> not found in dictionary\r\n")

    def test_each_line_end_runs_its_line_as_enter_does(self):
        for end in (b"\r", b"\n", b"\r\n"):
            with self.subTest(end=end):
                session = Session(self)
                self.paste(session, end.join([b": SQ DUP * ;", b"3 SQ .", b"4 SQ . "]) + end)
                session.pty.wait_for(lambda: session.pty.seen.endswith(b"9  ok\r\n4 SQ . \r\n16  ok\r\n"),
                                     "three lines run one by one")
                self.assertIn(b": SQ DUP * ;\r\n ok\r\n3 SQ .\r\n9  ok", session.pty.seen)
                session.line(UP, answer=b"16  ok")  # each is a line of the history

    def test_a_paste_ends_at_its_mark_and_keys_work_again(self):
        session = Session(self)
        self.paste(session, b"2 3")
        session.line(HOME_KEY, b"4 ", END_KEY, b" + + .", answer=b"9  ok")

    def test_marks_are_asked_for_only_while_a_line_is_read(self):
        session = Session(self)
        session.line(b"1 .", answer=b"1  ok")
        raw = session.pty.raw
        answer_at = raw.rindex(b"1  ok")
        self.assertEqual(raw.rfind(b"\x1b[?2004", 0, answer_at), raw.rfind(b"\x1b[?2004l", 0, answer_at),
                         "the line ran with the marks on")
        session.reading()
        time.sleep(0.1)
        self.assertTrue(session.pty.drain() and session.pty.raw.endswith(b"\x1b[?2004h"), session.pty.raw[-40:])
        session.type(ctrl("D"))
        self.assertEqual(session.exit_status(), 0)
        session.pty.drain()
        self.assertTrue(session.pty.raw.endswith(b"\x1b[?2004l"), session.pty.raw[-40:])

    def test_marks_off_when_a_signal_ends_the_run(self):
        session = Session(self)
        session.type(b"1 2")
        os.kill(session.process.pid, signal.SIGTERM)
        self.assertEqual(session.exit_status(), -signal.SIGTERM)
        session.pty.drain()
        self.assertTrue(session.pty.raw.endswith(b"\x1b[?2004l"), session.pty.raw[-40:])
        self.assertEqual(session.pty.settings(), session.before)

    def test_marks_off_while_stopped(self):
        pty = Pty()
        self.addCleanup(pty.close)
        job = pty.start_job(BINARY, self.env())
        self.addCleanup(job.end)
        pty.wait_for(lambda: not pty.echo_is_on(), "the line editor to read")
        os.write(pty.master, ctrl("Z"))
        self.assertEqual(job.next_event(), "stopped")
        pty.drain()
        self.assertEqual(pty.raw.rsplit(b"\x1b[?2004", 1)[1][:1], b"l")
        job.fg()
        pty.wait_for(lambda: pty.raw.rsplit(b"\x1b[?2004", 1)[1][:1] == b"h", "the marks asked for again")


class GlueNote(WithHome):
    """Lines are kept back to back: while a loop is open, a line that ends in a token the loop
    reads again runs it into the next line's first. The console says so before it happens."""
    NOTE = (b"note: an open loop reads this line's last token again, glued to the next line's\r\n"
            b"      first: start the next line with a blank\r\n")

    def test_the_note_comes_when_the_trap_is_set(self):
        session = Session(self)
        session.line(b"2 0 DO ", answer=b" ok")
        session.line(b"I . ", answer=b"0  ok")
        self.assertNotIn(b"note:", session.pty.seen)
        session.type(b"I .\r")
        session.pty.wait_for_output(b"\r\n0  ok\r\n" + self.NOTE, "the note")
        session.type(b"LOOP\r")
        session.pty.wait_for_error(b"ERROR: Word <.LOOP> not found in dictionary\r\n")

    def test_no_note_without_an_open_loop(self):
        session = Session(self)
        session.line(b"1 .", answer=b"1  ok")
        session.line(b"3 0 DO I . LOOP", answer=b"0 1 2  ok")
        session.line(b"2 .", answer=b"2  ok")
        self.assertNotIn(b"note:", session.pty.seen)


class HistoryFile(WithHome):
    """The lines typed at a terminal are kept in a file for the next run: Up brings back the
    definitions and the line that failed."""

    def state_env(self, **more):
        env = self.env()
        env.update(more)
        return env

    def run_lines(self, env, *lines, then_fail=None):
        session = Session(self, env=env)
        for keys, answer in lines:
            session.line(*keys, answer=answer)
        if then_fail is None:
            session.type(ctrl("D"))
            self.assertEqual(session.exit_status(), 0)
        else:
            session.type(then_fail, b"\r")
            session.pty.wait_for(lambda: b"press any key" in session.pty.seen, "the key wait")
            session.type(b"k")
            self.assertEqual(session.exit_status(), 1)
        return session

    def test_up_in_the_next_run_brings_back_the_failed_line(self):
        env = self.env()
        self.run_lines(env, ([b"2 3 + ."], b"5  ok"), then_fail=b"7 SQ .")
        path = os.path.join(env["XDG_STATE_HOME"], "forth", "history")
        with open(path, "rb") as history:
            self.assertEqual(history.read(), b"2 3 + .\n7 SQ .\n")
        self.assertEqual(os.stat(path).st_mode & 0o777, 0o600)
        self.assertEqual(os.stat(os.path.dirname(path)).st_mode & 0o777, 0o700)
        second = Session(self, env=env)
        second.line(UP, ctrl("A"), b": SQ DUP * ; ", answer=b"49  ok")
        second.line(UP, UP, UP, answer=b"5  ok")

    def test_forth_history_names_the_file_or_turns_it_off(self):
        env = self.env()
        mine = os.path.join(env["XDG_STATE_HOME"], "elsewhere", "mine")
        self.run_lines(dict(env, FORTH_HISTORY=mine), ([b"4 ."], b"4  ok"))
        with open(mine, "rb") as history:
            self.assertEqual(history.read(), b"4 .\n")
        self.assertEqual(os.listdir(env["XDG_STATE_HOME"]), ["elsewhere"])
        self.run_lines(dict(env, FORTH_HISTORY=""), ([b"5 ."], b"5  ok"))
        self.assertEqual(os.listdir(env["XDG_STATE_HOME"]), ["elsewhere"])
        session = Session(self, env=dict(env, FORTH_HISTORY=""))
        session.line(UP, b"6 .", answer=b"6  ok")  # nothing to recall

    def test_two_runs_at_once_keep_both_runs_lines(self):
        env = self.env()
        one, two = Session(self, env=env), Session(self, env=env)
        one.line(b"1 .", answer=b"1  ok")
        two.line(b"2 .", answer=b"2  ok")
        one.line(b"3 .", answer=b"3  ok")
        two.line(b"4 .", answer=b"4  ok")
        for session in (one, two):
            session.type(ctrl("D"))
            self.assertEqual(session.exit_status(), 0)
        with open(os.path.join(env["XDG_STATE_HOME"], "forth", "history"), "rb") as history:
            self.assertEqual(history.read(), b"1 .\n2 .\n3 .\n4 .\n")
        third = Session(self, env=env)
        third.line(UP, UP, UP, answer=b"2  ok")

    def bad_file_run(self, env, path):
        """A run with a history file that cannot be used: one note, and a run as any other."""
        session = Session(self, env=env)
        session.line(b"1 .", answer=b"1  ok")
        session.line(UP, UP, b" 2 .", answer=b"1 2  ok")  # Up finds only this run's line
        session.type(ctrl("D"))
        self.assertEqual(session.exit_status(), 0)
        self.assertEqual(session.pty.seen.count(b"forth: the history file " + path.encode()), 1, session.pty.seen)
        return session

    def test_a_file_that_cannot_be_used(self):
        for name, content in [("garbled", b"1 .\n\xff\xfe\n"), ("a NUL", b"9 .\x00\n"), ("cut off", b"9 .")]:
            with self.subTest(name):
                env = self.env()
                path = os.path.join(env["XDG_STATE_HOME"], "forth", "history")
                os.makedirs(os.path.dirname(path))
                with open(path, "wb") as history:
                    history.write(content)
                self.bad_file_run(env, path)
                with open(path, "rb") as history:
                    self.assertEqual(history.read(), content)
        env = self.env()
        path = os.path.join(env["XDG_STATE_HOME"], "forth", "history")
        os.makedirs(path)
        self.bad_file_run(env, path)  # a directory

    def test_a_place_that_cannot_be_written(self):
        env = self.env()
        with open(os.path.join(env["XDG_STATE_HOME"], "forth"), "wb"):
            pass  # a file where the directory must be
        session = self.bad_file_run(env, os.path.join(env["XDG_STATE_HOME"], "forth", "history"))
        self.assertIn(b"cannot be written", session.pty.seen)

    def test_a_full_disk(self):
        env = self.env()
        path = os.path.join(env["XDG_STATE_HOME"], "forth", "history")
        os.makedirs(os.path.dirname(path))
        with open(path, "wb") as history:
            history.write(b"1 .\n" * 20)
        pty = Pty()
        self.addCleanup(pty.close)
        process = pty.start(BINARY, env, file_size_limit=8)
        pty.wait_for(lambda: not pty.echo_is_on(), "the line editor to read")
        os.write(pty.master, b"5 .\r")
        pty.wait_for_output(b"5  ok\r\n")
        os.write(pty.master, b"6 .\r")
        pty.wait_for_output(b"6  ok\r\n")
        pty.wait_for(lambda: not pty.echo_is_on(), "the line editor to read")
        os.write(pty.master, ctrl("D"))
        self.assertEqual(wait_exit(process), 0)
        self.assertEqual(pty.seen.count(b"cannot be written"), 1, pty.seen)
        with open(path, "rb") as history:
            self.assertEqual(history.read(), b"1 .\n" * 20)
        self.assertEqual(sorted(os.listdir(os.path.dirname(path))), ["history", "history.lock"])

    def test_nothing_read_or_written_without_a_terminal(self):
        env = self.env()
        path = os.path.join(env["XDG_STATE_HOME"], "forth", "history")
        for content in (b"1 .\n", b"\xff\n"):
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as history:
                history.write(content)
            os.utime(path, (1_000_000_000, 1_000_000_000))
            with self.subTest(content=content):
                run = subprocess.run([BINARY], input=b"2 .\n", capture_output=True, env=env, timeout=10,
                                     start_new_session=True)
                self.assertEqual((run.returncode, run.stderr), (0, b""))
                with tempfile.TemporaryFile() as output:  # the terminal for input only
                    session = Session(self, env=env, stdout=output)
                    os.write(session.pty.master, b"3 .\n")
                    os.write(session.pty.master, ctrl("D"))
                    self.assertEqual(session.exit_status(), 0)
                self.assertEqual(os.stat(path).st_atime, 1_000_000_000, "the file was read")
                with open(path, "rb") as history:
                    self.assertEqual(history.read(), content)


class Suspend(WithHome):
    """Ctrl-Z under a shell's job control (job_shell.py): the process stops with the terminal
    as the user had it, and at fg the line is drawn again as it was, cursor included."""

    def start_job(self, columns=80):
        pty = Pty(columns=columns)
        self.addCleanup(pty.close)
        before = pty.settings()
        job = pty.start_job(BINARY, self.env("vt100"))
        self.addCleanup(job.end)
        pty.wait_for(lambda: pty.seen.startswith(BANNER), "the banner")
        return pty, job, before

    @staticmethod
    def type(pty, *keys):
        pty.wait_for(lambda: not pty.echo_is_on(), "the line editor to read")
        for key in keys:
            os.write(pty.master, key)
            time.sleep(0.05)

    def test_ctrl_z_then_fg(self):
        pty, job, before = self.start_job()
        self.type(pty, b". .", ctrl("A"), ctrl("Z"))
        self.assertEqual(job.next_event(), "stopped")
        self.assertEqual(pty.settings(), before, "the terminal is not as the user had it")
        job.fg()
        pty.wait_for(lambda: not pty.echo_is_on(), "the line editor to read again")
        time.sleep(0.2)
        screen = Screen(80)
        screen.feed(pty.drain())
        self.assertEqual(screen.lines()[-3:], ["[stopped]", "forth", ". ."])
        self.assertEqual(screen.column, 0)  # the cursor where it was, at the start
        # What is on the screen is what runs: typed at the start, before ". .".
        self.type(pty, b"4 5 \r")
        pty.wait_for_output(b"\r\n5 4  ok\r\n")
        self.type(pty, ctrl("D"))
        self.assertEqual(job.next_event(), "exited 0")
        self.assertEqual(pty.settings(), before)

    def test_stopped_and_continued_from_outside(self):
        pty, job, before = self.start_job()
        self.type(pty, b"2 3 *")
        pid = job.pid
        os.kill(pid, signal.SIGSTOP)
        self.assertEqual(job.next_event(), "stopped")
        job.fg()
        time.sleep(0.3)
        screen = Screen(80)
        screen.feed(pty.drain())
        self.assertEqual(screen.lines()[-3:], ["[stopped]", "forth", "2 3 *"])
        self.type(pty, b" .\r")
        pty.wait_for_output(b"\r\n6  ok\r\n")

    def test_a_new_window_size_while_stopped(self):
        pty, job, _ = self.start_job(columns=80)
        line = b"7 " * 45
        self.type(pty, line, ctrl("Z"))
        self.assertEqual(job.next_event(), "stopped")
        screen = Screen(80)
        screen.feed(pty.fresh())
        screen.resize(40, reflow=False)
        pty.resize(24, 40)
        job.fg()
        pty.wait_for(lambda: not pty.echo_is_on(), "the line editor to read again")
        time.sleep(0.3)
        screen.feed(pty.fresh())
        self.assertEqual(screen.lines()[-3:], [line[i:i + 40].decode().rstrip() for i in (0, 40, 80)])
        self.type(pty, b"\r")
        pty.wait_for_output(b"\r\n ok\r\n")

    def test_ctrl_z_where_no_shell_can_resume_changes_nothing(self):
        # Started in a session of its own, as the other tests do: the kernel does not stop a
        # process no shell could resume, and the line goes on as it was.
        session = Session(self, env=self.env())
        session.type(b"1 2", ctrl("Z"))
        session.line(b" + .", answer=b"3  ok")
        self.assertNotEqual(session.pty.settings(), session.before)  # still editing
        session.type(ctrl("D"))
        self.assertEqual(session.exit_status(), 0)
        self.assertEqual(session.pty.settings(), session.before)


class WindowSize(WithHome):
    """A change of window size while a long line wraps: on the screen, the line must stand
    once, wrapped at the new width, with no row of its old drawing left, in a terminal that
    reflows its text (tmux, VTE, ...) and in one that does not (xterm, the Linux console)."""

    def check(self, old, new, reflow, back):
        session = Session(self, env=self.env("vt100"), columns=old)
        screen = Screen(old)
        session.line(b"1 .", answer=b"1  ok")
        line = "".join(f"{n % 10} " for n in range(50))  # 100 characters
        session.type_quickly(line.encode(), *[LEFT] * back)
        time.sleep(0.3)
        screen.feed(session.pty.fresh())
        screen.resize(new, reflow)
        session.pty.resize(24, new)
        time.sleep(0.3)
        screen.feed(session.pty.fresh())
        shown = screen.lines()
        while shown and not shown[-1]:
            shown.pop()
        expected = [line[i:i + new].rstrip() for i in range(0, len(line), new)]
        while not expected[-1]:
            expected.pop()
        # Every row that holds a piece of the line (digits and blanks only): the new ones, once.
        self.assertEqual([row for row in shown if re.fullmatch(r"[0-9 ]+", row)], expected, shown)
        self.assertEqual(shown[-len(expected):], expected, shown)
        self.assertEqual(shown[0], "FORTH-Interpreter Version 1.0")
        self.assertEqual((screen.row, screen.column),
                         (len(shown) - len(expected) + (len(line) - back) // new, (len(line) - back) % new))
        session.quick_line(ctrl("E"), b"+ + .", answer=b"24  ok")  # 7 8 9 at the end

    def test_resized_while_a_long_line_wraps(self):
        for old, new in ((80, 40), (40, 80), (80, 33), (60, 59)):
            for reflow in (True, False):
                for back in (0, 30):
                    with self.subTest(old=old, new=new, reflow=reflow, cursor_back=back):
                        self.check(old, new, reflow, back)


class TallLine(WithHome):
    """A line taller than the window: the editor shows its last rows, and the cursor must
    stand on the character it is before, and a character typed appear where the cursor was
    shown (a row higher for each row the line then grows by, as the window shows the line's
    last rows); on every row of the window the line must read as it is."""

    def check(self, columns, rows, length, back):
        session = Session(self, env=self.env("vt100"), columns=columns, rows=rows)
        screen = Screen(columns, height=rows)
        session.reading()
        line = "".join(f"{n % 10} " for n in range(length))[:length]
        session.type_quickly(line.encode(), *[LEFT] * back)
        time.sleep(0.3)
        screen.feed(session.pty.fresh())
        offset = length - back

        def cell(row, column):
            return (screen.lines()[row] + " " * columns)[column]

        place = (screen.row - screen.top, screen.column)  # in the window
        self.assertEqual(place, (rows - 1 - (length // columns - offset // columns), offset % columns))
        if offset < length:
            self.assertEqual(cell(screen.top + place[0], place[1]), line[offset], screen.lines())
        for row in range(screen.top, screen.top + rows):  # the window: the line's last rows
            start = (length // columns - (screen.top + rows - 1 - row)) * columns
            self.assertEqual(screen.lines()[row], line[start:start + columns].rstrip(), (row, screen.lines()))
        session.type(b"X")
        time.sleep(0.3)
        screen.feed(session.pty.fresh())
        typed = (place[0] - ((length + 1) // columns - length // columns), place[1])
        self.assertEqual(cell(screen.top + typed[0], typed[1]), "X", (place, screen.lines()))
        self.assertEqual((screen.row - screen.top, screen.column),
                         (typed[0] + (typed[1] + 1) // columns, (typed[1] + 1) % columns))

    def test_the_cursor_shown_is_where_the_next_character_goes(self):
        # columns, rows, characters typed, Left pressed: the cursor on a row of the window
        for columns, rows, length, back in ((40, 6, 279, 45), (40, 6, 279, 0), (40, 6, 279, 1), (40, 6, 279, 100),
                                            (40, 6, 279, 199), (40, 6, 280, 10), (40, 6, 280, 40), (20, 5, 150, 60),
                                            (30, 3, 200, 5), (80, 4, 400, 150), (25, 8, 260, 61)):
            with self.subTest(columns=columns, rows=rows, length=length, back=back):
                self.check(columns, rows, length, back)


class PlainReader(unittest.TestCase):
    """Where the editor must stay off, a left-arrow key's bytes go into the line: ESC is a
    separator, and "[D" is looked up as a word."""
    REPORT = b"ERROR: Word <[D> not found in dictionary\r\n"

    def env(self):
        return {"TERM": "dumb"}

    def expect_plain(self, env, **streams):
        session = Session(self, env, **streams)
        os.write(session.pty.master, b"1 2" + LEFT + b"\n")
        return session

    def test_terminals_that_cannot_edit(self):
        for env in ({"TERM": "dumb"}, {}, {"TERM": ""}):
            with self.subTest(env=env):
                session = self.expect_plain(env)
                session.pty.wait_for_error(self.REPORT)

    def test_output_not_a_terminal(self):
        with tempfile.TemporaryFile() as output:
            session = self.expect_plain({"TERM": "xterm"}, stdout=output)
            session.pty.wait_for(lambda: session.pty.echo_is_on() is False, "the key wait")
            os.write(session.pty.master, b"k")
            self.assertEqual(session.exit_status(), 1)
            output.seek(0)
            self.assertTrue(output.read().endswith(self.REPORT.replace(b"\r\n", b"\n")))


if __name__ == "__main__":
    BINARY = sys.argv.pop(1)
    unittest.main(verbosity=2)
