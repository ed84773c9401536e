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
import sys
import tempfile
import time
import unittest

from pty_support import BANNER, Pty, Screen, terminal_keys, wait_exit

BINARY = None

LEFT, RIGHT, UP, DOWN = b"\x1b[D", b"\x1b[C", b"\x1b[A", b"\x1b[B"
HOME_KEY, END_KEY, DELETE = b"\x1b[H", b"\x1b[F", b"\x1b[3~"
BACKSPACE = b"\x7f"
ESCAPE = b"\x1b"
TERMINALS = ["xterm", "xterm-256color", "screen", "tmux-256color", "linux", "vt100"]


def ctrl(letter):
    return bytes([ord(letter) & 0x1F])


# Were it read, Ctrl-A would jump to the end, Ctrl-E to the start, and Up would do nothing.
EDITRC = b"bind ^A ed-move-to-end\nbind ^E ed-move-to-beg\nbind ^[[A ed-insert\nforth:bind ^A ed-move-to-end\n"


class Session:
    """One run of the interpreter at the pty, typed at key by key."""

    def __init__(self, test, env=None, columns=80, **streams):
        self.test = test
        self.pty = Pty(columns=columns)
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
        session.reading()  # the key wait: no echo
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
    """Ctrl-T lists the data stack and the open loops below the line, then draws the line
    again; nothing of it enters the run."""

    def test_ctrl_t_lists_the_stack_and_keeps_the_line(self):
        session = Session(self)
        self.assertEqual(session.after(ctrl("T")), b"\r\ndata stack: empty\r\n\r")
        session.line(b"1 2 3", answer=b" ok")
        shown = session.after(b"5 +", ctrl("T"))
        self.assertTrue(shown.endswith(b"5 +\r\ndata stack: 1 2 3\r\n\r5 +"), shown)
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
                                b"open loop: index 0 (start 0, limit 2)\r\n\r")
        session.line(b"LOOP DROP LOOP 5 .", answer=b"5  ok")
        self.assertEqual(session.after(ctrl("T")), b"\r\ndata stack: empty\r\n\r")

    def test_a_long_stack_is_wrapped_at_the_window_width(self):
        session = Session(self, columns=40)
        values = [str(n) for n in range(100, 130)]
        session.line(" ".join(values).encode(), answer=b" ok")
        rows = session.after(ctrl("T")).split(b"\r\n")[1:-1]
        self.assertGreater(len(rows), 1)
        self.assertTrue(all(len(row) < 40 for row in rows), rows)
        self.assertTrue(rows[0].startswith(b"data stack: 100 101 "), rows)
        self.assertTrue(all(row.startswith(b" " * 12 + b"1") for row in rows[1:]), rows)
        self.assertEqual(b" ".join(row.split(b":")[-1].strip() for row in rows).split(), [v.encode() for v in values])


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
