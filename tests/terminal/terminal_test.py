#!/usr/bin/env python3
"""The key wait after an error, on a real pseudo-terminal.

Drives the real binary (the path is the first argument) with a pty as its controlling
terminal and checks: the report appears, the process waits (it is still alive) until one key
is typed, a hint says so on the terminal meanwhile and is rubbed out after the key, the key
is not echoed, keys typed before the wait and right after the key are dropped, the exit
status is 1, and the terminal's settings are exactly as they were before the run. Standard
input redirected from a file does not matter: the key still comes from the terminal, and
the hint goes to the terminal when standard output does not. Without a controlling terminal
there is no wait.
"""
import os
import signal
import subprocess
import sys
import tempfile
import termios
import time
import unittest

import pty_support
from pty_support import BANNER, Pty, Screen, editor_reads, wait_exit

BINARY = None

HINT = b"press any key to end the run"
HINT_ERASED = b"\r" + b" " * len(HINT) + b"\r"  # blanks over it, the cursor back at its start


class KeyWait:
    """The key wait's tests, run once with each way of reading lines at a terminal (see the
    subclasses below): it must behave the same with the line editor active."""
    TERM = None

    def setUp(self):
        self.pty = Pty()
        self.addCleanup(self.pty.close)
        self.before = self.pty.settings()
        self.home = tempfile.TemporaryDirectory()
        self.addCleanup(self.home.cleanup)

    def env(self):
        return {"TERM": self.TERM, "HOME": self.home.name, "XDG_STATE_HOME": os.path.join(self.home.name, "state")}

    def wait_until_reading(self):
        # The line editor turns the terminal's echo off while it reads a line, and draws what
        # is typed itself; typed any earlier, the terminal would echo it as well.
        if self.TERM != "dumb":
            self.pty.wait_for(lambda: editor_reads(self.pty), "the line editor to read")

    def start(self, stdin):
        return self.pty.start(BINARY, self.env(), stdin=stdin)

    def expect_wait_then_key(self, process, key, then=b""):
        """Waits for the hint, types the key and then (at typing speed) the bytes `then`."""
        # Raw mode without echo is the sign that the key read has begun; only then is the key
        # typed, so that the check of the echo cannot race with the switch.
        self.pty.wait_for(lambda: b"ERROR: Stack underflow\r\n" in self.pty.seen, "the report")
        self.pty.wait_for(lambda: not self.pty.echo_is_on(), "echo off")
        self.pty.wait_for(lambda: self.pty.seen.endswith(HINT), "the hint")
        self.pty.idle()  # asleep until a key comes
        self.assertIsNone(process.poll(), "exited before a key was typed")
        shown = len(self.pty.drain())
        os.write(self.pty.master, key)
        for byte in then:
            time.sleep(0.08)  # typing speed: well within the quiet the key wait waits for
            os.write(self.pty.master, bytes([byte]))
        self.assertEqual(wait_exit(process), 1)
        self.assertEqual(self.pty.fence()[shown:], HINT_ERASED, "the key was echoed, or the hint stayed")
        self.assertEqual(self.pty.settings(), self.before, "terminal settings changed")

    def test_waits_for_one_key_on_the_terminal(self):
        process = self.start(self.pty.slave)
        # Each line typed once the previous answer is out: the terminal echoes what is typed
        # at once, and would mix it into the output otherwise.
        self.pty.wait_for(lambda: self.pty.seen == BANNER, "the banner")
        self.wait_until_reading()
        os.write(self.pty.master, b"1 2 + .\n")
        self.pty.wait_for(lambda: self.pty.seen.endswith(b"3  ok\r\n"), "the first answer")
        self.wait_until_reading()
        os.write(self.pty.master, b"5 +\n")
        self.expect_wait_then_key(process, b"x")
        # The error report follows on standard error, the same terminal here; then the hint.
        self.assertEqual(self.pty.seen, BANNER + b"1 2 + .\r\n3  ok\r\n5 +\r\nERROR: Stack underflow\r\n"
                         b"<stdin>:2:3: error: Stack underflow\r\n    2 | 5 +\r\n      |   ^\r\n"
                         b"note: '+' takes 2 values, and the data stack held 1\r\n"
                         b"note: data stack (bottom to top): 5\r\n" + HINT + HINT_ERASED)

    def test_the_hint_is_erased_in_a_narrow_window(self):
        # Cut to what fits in a row short of its last column, so that all of it is erased.
        for columns in (29, 20, 10, 2):
            with self.subTest(columns=columns):
                pty = Pty(columns=columns)
                self.addCleanup(pty.close)
                process = pty.start(BINARY, self.env())
                pty.wait_for(lambda: pty.seen.startswith(BANNER), "the banner")
                if self.TERM != "dumb":
                    pty.wait_for(lambda: editor_reads(pty), "the line editor to read")
                os.write(pty.master, b"5 +\n")
                shown = HINT[:columns - 1]
                pty.wait_for(lambda: pty.seen.endswith(b"\r\n" + shown), "the hint")
                pty.idle()
                os.write(pty.master, b"k")
                self.assertEqual(wait_exit(process), 1)
                self.assertTrue(pty.fence().endswith(shown + b"\r" + b" " * len(shown) + b"\r"), pty.seen[-80:])
                screen = Screen(columns)
                screen.feed(pty.seen)
                self.assertEqual(screen.lines()[-1], "")
                self.assertEqual((screen.column, screen.pending_wrap), (0, False))

    def test_ctrl_c_is_just_the_key(self):
        # Signals are off while the key is read: Ctrl-C cannot kill the process with echo off.
        process = self.start(self.pty.slave)
        os.write(self.pty.master, b"5 +\n")
        self.expect_wait_then_key(process, b"\x03")

    def test_key_comes_from_the_terminal_when_input_is_a_file(self):
        # The file holds more lines after the failing one, and then ends: neither may stand
        # in for the key.
        with tempfile.TemporaryFile() as program:
            program.write(b"5 +\nmore text\n")
            program.seek(0)
            process = self.start(program)
            self.expect_wait_then_key(process, b"k")

    def test_typed_ahead_lines_are_not_the_key(self):
        # A terminal hands a program one line per read, so lines pasted after the failing one
        # are still queued at the error. They must neither count as the key nor be left for
        # the shell to run once the interpreter has gone.
        process = self.start(self.pty.slave)
        os.write(self.pty.master, b"5 +\n1 .\n2 .\n")
        self.expect_wait_then_key(process, b"x")
        self.assertEqual(self.pty.queued_input(), 0)

    def test_keys_typed_right_after_the_key_are_dropped(self):
        # "5 . CR" typed fast at the error: "5" ends the wait, and ". CR" must not reach the
        # shell, where it would run the command "." (source).
        process = self.start(self.pty.slave)
        os.write(self.pty.master, b"5 +\n")
        self.expect_wait_then_key(process, b"5", then=b" . CR\n")
        self.assertEqual(self.pty.queued_input(), 0)

    def test_hint_goes_to_the_terminal_when_output_is_a_file(self):
        # forth < prog.fs > out.txt: without the hint the terminal would show nothing at all.
        with tempfile.TemporaryFile() as program, tempfile.TemporaryFile() as output:
            program.write(b"1 .\n5 +\n")
            program.seek(0)
            process = self.pty.start(BINARY, self.env(), stdin=program,
                                     stdout=output)
            self.pty.wait_for(lambda: self.pty.seen.endswith(HINT), "the hint")
            # Before it only the error report, on standard error (the terminal here).
            self.assertTrue(self.pty.seen.startswith(b"<stdin>:2:3: error: Stack underflow\r\n"), self.pty.seen)
            shown = len(self.pty.seen)
            os.write(self.pty.master, b"k")
            self.assertEqual(wait_exit(process), 1)
            self.assertEqual(self.pty.fence()[shown:], HINT_ERASED)
            output.seek(0)
            self.assertEqual(output.read(), BANNER.replace(b"\r\n", b"\n") + b"1  ok\nERROR: Stack underflow\n")

    def test_rest_of_a_multibyte_key_is_discarded(self):
        process = self.start(self.pty.slave)
        os.write(self.pty.master, b"5 +\n")
        self.expect_wait_then_key(process, b"\x1b[A")  # what the Up arrow sends
        self.assertEqual(self.pty.queued_input(), 0)

    def test_settings_restored_when_killed_while_waiting(self):
        for signal_number in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT, signal.SIGQUIT):
            with self.subTest(signal=signal_number.name):
                process = self.start(self.pty.slave)
                os.write(self.pty.master, b"5 +\n")
                self.pty.wait_for(lambda: not self.pty.echo_is_on(), "echo off")
                self.pty.wait_for(lambda: self.pty.seen.endswith(HINT), "the hint")
                process.send_signal(signal_number)
                self.assertEqual(wait_exit(process), -signal_number)
                self.assertEqual(self.pty.settings(), self.before, "terminal settings changed")
                self.assertTrue(self.pty.fence().endswith(HINT + HINT_ERASED), "the hint stayed")

    def test_no_wait_and_settings_kept_after_quit(self):
        process = self.start(self.pty.slave)
        os.write(self.pty.master, b"1 . QUIT\n")
        self.assertEqual(wait_exit(process), 0)
        self.pty.fence()
        self.assertIn(b"1  ok\r\n", self.pty.seen)
        self.assertEqual(self.pty.settings(), self.before)


class KeyWaitWithTheLineEditor(KeyWait, unittest.TestCase):
    TERM = "xterm"


class KeyWaitWithThePlainReader(KeyWait, unittest.TestCase):
    TERM = "dumb"


class Background(unittest.TestCase):
    """A run started in the background ("forth < prog > out 2> err &" at a shell with job
    control) ends at its error at once, with status 1: no key wait, no change to the
    terminal's settings, and nothing that would stop it (TOSTOP is set, as some users have it)."""

    def test_ends_at_its_error_without_stopping(self):
        pty = Pty()
        self.addCleanup(pty.close)
        settings = pty.settings()
        settings[3] |= termios.TOSTOP
        termios.tcsetattr(pty.slave, termios.TCSANOW, settings)
        before = pty.settings()
        files = tempfile.TemporaryDirectory()
        self.addCleanup(files.cleanup)
        names = [os.path.join(files.name, name) for name in ("prog.fs", "out", "err")]
        for name, content in zip(names, (b"1 2 .\n5 0 /\n3 .\n", b"", b"")):
            with open(name, "wb") as file:
                file.write(content)
        home = os.path.join(files.name, "home")
        started = time.monotonic()
        job = pty.start_job(BINARY, {"TERM": "xterm", "HOME": home, "XDG_STATE_HOME": os.path.join(home, "state")},
                            background=names)
        self.addCleanup(job.end)
        self.assertEqual(job.next_event(), "exited 1")
        self.assertLess(time.monotonic() - started, 5)
        with open(names[1], "rb") as out:
            self.assertEqual(out.read().split(b"\n")[-2:], [b"ERROR: Division by zero", b""])
        with open(names[2], "rb") as err:
            self.assertIn(b"error: Division by zero", err.read())
        self.assertEqual(pty.settings(), before)
        self.assertEqual(pty.fence(), b"", "the background run wrote to the terminal")
        self.assertFalse(os.path.exists(home), "a background run with its input from a file wrote a history")


class NoTerminal(unittest.TestCase):
    def test_no_controlling_terminal_no_wait(self):
        started = time.monotonic()
        run = subprocess.run([BINARY], input=b"5 +\n", capture_output=True, start_new_session=True, timeout=10,
                             env={"TERM": "xterm"})
        self.assertEqual(run.returncode, 1)
        self.assertTrue(run.stdout.endswith(b"ERROR: Stack underflow\n"), run.stdout)
        self.assertLess(time.monotonic() - started, 5)


if __name__ == "__main__":
    BINARY = sys.argv.pop(1)
    pty_support.main()
