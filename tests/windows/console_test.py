#!/usr/bin/env python3
"""forth.exe at a console, as far as Wine shows one: run under Wine on a pseudo-terminal,
the program has a console (Wine's, drawn on the terminal), so the console reader, Tab
completion through the read's control wake-up, the key wait and UTF-8 at the console are
the real code paths. Arguments: forth.exe, then the command that runs a Windows program
(the Wine wrapper and its prefix).

What Wine's console draws is not what Windows' draws (cursor moves, not blanks), so the
checks look for what must appear, and for the exit status. Ctrl-C and Ctrl-Z are not
checked here: Wine's console on a terminal does not pass them on as a Windows console does
(the reader's handling of Ctrl-Z is tested in console_text_test.cpp).
"""
import os
import pty
import re
import select
import sys
import time
import unittest

FORTH = None
RUNNER = []


class CONSOLE_RUN:
    """The program on a new pseudo-terminal; everything it draws is kept in `seen`."""

    def __init__(self):
        env = dict(os.environ, TERM="xterm", LANG="C.UTF-8", LC_ALL="C.UTF-8")
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.execvpe(RUNNER[0], RUNNER + [FORTH], env)
        self.seen = b""
        self.status = None

    def text(self):
        """What was drawn, without the cursor's hiding and showing."""
        return re.sub(rb"\x1b\[\?25[lh]", b"", self.seen)

    def pump(self, seconds):
        end = time.time() + seconds
        while time.time() < end:
            ready, _, _ = select.select([self.fd], [], [], 0.05)
            if ready:
                try:
                    chunk = os.read(self.fd, 65536)
                except OSError:
                    return
                if not chunk:
                    return
                self.seen += chunk

    def wait_for(self, pattern, seconds=20):
        end = time.time() + seconds
        while time.time() < end:
            if re.search(pattern, self.text()):
                return True
            self.pump(0.1)
        return False

    def type(self, keys, then=None):
        os.write(self.fd, keys)
        if then is not None:
            assert self.wait_for(then), f"{then!r} never appeared; drawn: {self.text()!r}"

    def ended(self, seconds=20):
        end = time.time() + seconds
        while time.time() < end:
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid != 0:
                self.status = os.waitstatus_to_exitcode(status)
                return True
            self.pump(0.1)
        return False

    def close(self):
        if self.status is None:
            try:
                os.kill(self.pid, 9)
                os.waitpid(self.pid, 0)
            except OSError:
                pass
        os.close(self.fd)


class Console(unittest.TestCase):
    def setUp(self):
        self.run = CONSOLE_RUN()
        self.addCleanup(self.run.close)
        self.assertTrue(self.run.wait_for(rb"Any error ends the run"), self.run.text())

    def finish(self, status):
        self.assertTrue(self.run.ended(), f"still running; drawn: {self.run.text()!r}")
        self.assertEqual(self.run.status, status, self.run.text())

    def test_lines_typed_run_and_quit_ends_with_0(self):
        self.run.type(b"1 2 + .\r", then=rb"3.*ok")
        self.run.type(b": SQ DUP * ; 7 SQ .\r", then=rb"49.*ok")
        self.run.type(b"QUIT\r")
        self.finish(0)

    def test_tab_completes_a_single_match(self):
        self.run.type(b"5 DU\t", then=rb"5 DUP")
        self.run.type(b"* .\r", then=rb"25.*ok")
        self.run.type(b": CUBE DUP DUP * * ;\r", then=rb"ok")
        self.run.type(b"3 CU\t", then=rb"3 CUBE")  # a sub defined in the run
        self.run.type(b".\r", then=rb"27.*ok")
        self.run.type(b"QUIT\r")
        self.finish(0)

    def test_second_tab_lists_the_names_that_fit(self):
        self.run.type(b"D\t")
        self.run.type(b"\t", then=rb"DO +DROP +DUP")
        self.run.type(b"UP\r", then=rb"ERROR")  # the line is DUP: an empty stack
        self.run.type(b"x")
        self.finish(1)

    def test_error_waits_for_one_key_then_ends_with_1(self):
        self.run.type(b"NOPE\r", then=rb"press any key to end the run")
        self.assertFalse(self.run.ended(1), "did not wait for the key")
        self.run.type(b"x")
        self.finish(1)
        self.assertIn(b"Word <NOPE> not found in dictionary", self.run.text())

    def test_text_is_utf8_both_ways(self):
        self.run.type(".\" café \"\r".encode(), then="café.*ok".encode())
        self.run.type(b"QUIT\r")
        self.finish(0)


if __name__ == "__main__":
    FORTH, RUNNER = sys.argv[1], sys.argv[2:]
    unittest.main(argv=sys.argv[:1], verbosity=2)
