#!/usr/bin/env python3
"""F3 at the console, on a real pseudo-terminal: a run that ended with an error or Ctrl-C is
kept, the next run says so, and F3 at the start of a run brings it back: its lines run again
without their output (the subs, the stacks and the open loops are back), and the line it ended
in stands in the line to be fixed. F3 in every form the terminals send it and as each terminfo
entry names it; F3 later in a run, or with nothing kept; a piped run that keeps nothing; the
file's mode; two runs that end at once. Every run gets TERM, HOME and XDG_STATE_HOME of its
own; the runs of one test share them, as one user's runs do.
"""
import os
import signal
import subprocess
import sys
import tempfile
import time
import unittest

from pty_support import BANNER, Pty, Run, wait_exit

BINARY = None

F3_FORMS = [b"\x1bOR", b"\x1b[13~", b"\x1b[[C"]  # xterm and most others, rxvt, the Linux console
TERMINALS = ["xterm", "xterm-256color", "screen", "tmux-256color", "linux", "vt100"]
CTRL_T = b"\x14"
# At 80 columns, wrapped between words under their text.
NOTE_ERROR = (b"note: the last run ended with an error; F3 brings it back, with the line that\r\n"
              b"      failed to fix\r\n")
NOTE_INTERRUPT = (b"note: the last run was ended with Ctrl-C; F3 brings it back, with the line it\r\n"
                  b"      ended in to fix\r\n")


def f3_of(term):
    """What the terminfo entry of term says F3 sends (kf3), or None. In a process of its own,
    since a process can take only one terminal's description."""
    script = ("import curses, sys\n"
              "curses.setupterm(sys.argv[1], 1)\n"
              "value = curses.tigetstr('kf3')\n"
              "print(value.hex() if value else '')\n")
    result = subprocess.run([sys.executable, "-c", script, term], capture_output=True, text=True, check=True,
                            env={"TERM": term})
    return bytes.fromhex(result.stdout.strip()) or None


class RestoreRun(unittest.TestCase):
    def setUp(self):
        home = tempfile.TemporaryDirectory()
        self.addCleanup(home.cleanup)
        self.home = home.name
        self.kept = os.path.join(self.home, "state", "forth", "history.run")

    def env(self, term="xterm", **more):
        return {"TERM": term, "HOME": self.home, "XDG_STATE_HOME": os.path.join(self.home, "state"), **more}

    def start(self, term="xterm"):
        """A run of this test's user: the runs of a test share HOME and XDG_STATE_HOME."""
        run = Run(self, BINARY, self.env(term))
        run.banner()
        return run

    def failed_run(self, term="xterm"):
        """A run that defines a sub, leaves 5 on the stack and a loop open, and fails."""
        run = self.start(term)
        run.line(b": SQ DUP * ;", b" ok")
        run.line(b"5 DUP SQ .", b"25  ok")
        run.line(b"2 0 DO I . ", b"0  ok")
        run.fail(b"7 SQ . +", b"49 ERROR: Stack underflow\r\n")
        return run

    def test_an_error_then_f3_brings_the_run_back(self):
        self.failed_run()
        with open(self.kept, "rb") as kept:
            self.assertEqual(kept.read(), b"forth run: error\n: SQ DUP * ;\n5 DUP SQ .\n2 0 DO I . \n7 SQ . +\n")
        self.assertEqual(os.stat(self.kept).st_mode & 0o777, 0o600)
        run = self.start()
        run.reading()
        self.assertEqual(run.pty.seen, BANNER + NOTE_ERROR)
        shown = run.keys(b"\x1bOR")
        # The lines ran without their output; a note says so; the failing line is back.
        self.assertNotIn(b"25", shown)
        self.assertNotIn(b"ok", shown)
        self.assertIn(b"note: F3: 3 lines of the last run ran again, their output not shown; here is\r\n"
                      b"      the line it ended in, to fix\r\n", shown)
        self.assertTrue(shown.endswith(b"7 SQ . +"), shown)
        listing = run.keys(CTRL_T)
        self.assertIn(b"data stack: 5\r\nopen loop: index 0 (start 0, limit 2)\r\n", listing)
        # Fixed (the "+" rubbed out) and run: the sub is there, and the loop goes round once more.
        run.line(b"\x7f ", b"49  ok")
        run.line(b"LOOP .", b"1 49 5  ok")

    def test_f3_in_every_form_and_as_terminfo_names_it(self):
        for term in TERMINALS:
            failed = self.start(term)
            failed.line(b"1 2", b" ok")
            failed.fail(b"0 /", b"ERROR: Division by zero\r\n")
            for form in dict.fromkeys(F3_FORMS + [key for key in [f3_of(term)] if key]):
                with self.subTest(term=term, form=form):
                    run = self.start(term)
                    shown = run.keys(form)
                    self.assertTrue(shown.endswith(b"0 /"), shown)
                    self.assertIn(b"data stack: 1 2\r\n", run.keys(CTRL_T))
                    run.line(b"\x7f\x7f\x7f+ .", b"3  ok")
                    run.end()

    def test_ctrl_c_while_a_line_runs_keeps_the_run(self):
        run = self.start()
        run.line(b": SQ DUP * ;", b" ok")
        endless = b"9007199254740994 9007199254740992 DO LOOP"  # 2^53 + 1 is 2^53: it never ends
        run.reading()
        os.write(run.pty.master, endless + b"\r")
        run.pty.wait_for(lambda: run.pty.raw.endswith(b"\x1b[?2004l"), "the line to run")
        time.sleep(0.2)
        os.write(run.pty.master, b"\x03")
        self.assertEqual(wait_exit(run.process), -signal.SIGINT)
        self.assertEqual(run.pty.settings(), run.before, "terminal settings changed")
        self.assertTrue(run.pty.drain().endswith(b"^C"), run.pty.seen[-40:])
        with open(self.kept, "rb") as kept:
            self.assertEqual(kept.read(), b"forth run: interrupted\n: SQ DUP * ;\n" + endless + b"\n")
        run = self.start()
        run.reading()
        self.assertEqual(run.pty.seen, BANNER + NOTE_INTERRUPT)
        self.assertTrue(run.keys(b"\x1bOR").endswith(endless))
        run.line(b"\x15" b"3 SQ .", b"9  ok")  # Ctrl-U: the endless line goes

    def test_the_note_only_in_the_run_after(self):
        self.failed_run()
        second = self.start()
        second.line(b"1 .", b"1  ok")
        second.reading()
        os.write(second.pty.master, b"\x04")
        self.assertEqual(wait_exit(second.process), 0)
        third = self.start()
        third.reading()
        self.assertEqual(third.pty.seen, BANNER, "the note again")
        # F3 still brings back the last run that failed: the one before.
        self.assertTrue(third.keys(b"\x1bOR").endswith(b"7 SQ . +"))

    def test_f3_once_a_line_has_run_or_with_nothing_kept(self):
        run = self.start()
        shown = run.keys(b"1 ", b"\x1bOR")
        self.assertIn(b"\r\nF3: no run that ended with an error or Ctrl-C is kept to bring back\r\n\r1 ", shown)
        run.line(b".", b"1  ok")
        self.failed_run()
        run = self.start()
        run.line(b"2", b" ok")
        shown = run.keys(b"\x1bOR")
        self.assertIn(b"\r\nF3 brings back the last run that ended with an error only at the start of a run, "
                      b"before its first line: start forth again to have it\r\n", shown)
        run.line(b".", b"2  ok")  # the line and the run as they were

    def test_a_run_brought_back_fails_again(self):
        self.failed_run()
        run = self.start()
        run.keys(b"\x1bOR")
        run.fail(b"", b"49 ERROR: Stack underflow\r\n")
        with open(self.kept, "rb") as kept:
            self.assertEqual(kept.read(), b"forth run: error\n: SQ DUP * ;\n5 DUP SQ .\n2 0 DO I . \n7 SQ . +\n")

    def test_a_piped_run_keeps_nothing(self):
        env = self.env()
        run = subprocess.run([BINARY], input=b": SQ DUP * ;\n7 SQQ .\n", capture_output=True, env=env, timeout=10,
                             start_new_session=True)
        self.assertEqual(run.returncode, 1)
        # The terminal for input and output to a file: no editor, nothing kept either.
        with tempfile.TemporaryFile() as output:
            pty = Pty()
            self.addCleanup(pty.close)
            process = pty.start(BINARY, env, stdout=output)
            os.write(pty.master, b"1 +\n")
            pty.wait_for(lambda: pty.seen.endswith(b"press any key to end the run"), "the key wait")
            os.write(pty.master, b"k")
            self.assertEqual(wait_exit(process), 1)
        self.assertFalse(os.path.exists(os.path.join(self.home, "state")))

    def test_two_runs_that_end_at_once_keep_one_whole(self):
        first, second = self.start(), self.start()
        lines = {first: [b": A 1 ;", b"2 3 4"], second: [b": B 5 ;", b"6 7"]}
        for run, its_lines in lines.items():
            for line in its_lines:
                run.line(line, b" ok")
            run.reading()
        for run, failing in ((first, b"+ + +"), (second, b"+ +")):
            os.write(run.pty.master, failing + b"\r")
        for run in (first, second):
            run.pty.wait_for(lambda r=run: r.pty.seen.endswith(b"press any key to end the run"), "the key wait")
            os.write(run.pty.master, b"k")
            self.assertEqual(wait_exit(run.process), 1)
        with open(self.kept, "rb") as kept:
            self.assertIn(kept.read(), (b"forth run: error\n: A 1 ;\n2 3 4\n+ + +\n",
                                        b"forth run: error\n: B 5 ;\n6 7\n+ +\n"))
        self.assertEqual(sorted(os.listdir(os.path.dirname(self.kept))), ["history", "history.lock", "history.run"])


if __name__ == "__main__":
    BINARY = sys.argv.pop(1)
    unittest.main(verbosity=2)
