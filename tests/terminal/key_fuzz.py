#!/usr/bin/env python3
"""The key fuzzer: random keys typed at the line editor of the real binary on a
pseudo-terminal, as the foreground job of a shell's job control (job_shell.py).

    key_fuzz.py BINARY [--seconds N] [--seed S] [--sessions N]

Each session starts the interpreter with one of the terminals the editor is tested on and a
random window size, then types a random stream of: text (words of the language, UTF-8, bytes
that are not UTF-8), every escape sequence the editor knows and malformed ones, control keys,
Tab, Ctrl-T, F2, F3 (which brings back the last run that failed: the sessions of one fuzz run
share their state directory, as one user's runs do), Ctrl-R searches, Enter (so lines run,
and some fail), Ctrl-C, Escape alone,
pastes between the terminal's marks (text, Tabs, escape sequences and control bytes, and
line ends, which run lines), changes of window size, and Ctrl-Z followed by fg (sometimes
after a change of size, sometimes after bg, which resumes it in the background until the
terminal is needed). It
checks, all along and at the end:
  - no crash, and no report of AddressSanitizer or UndefinedBehaviorSanitizer (they write to
    files of their own here, ASAN_OPTIONS and UBSAN_OPTIONS log_path);
  - no hang: after each line the editor reads again, or the run has ended, within a time;
  - the terminal's settings are as they were before the run, while stopped and at the end;
  - the exit status is the one the session calls for: 0 after Ctrl-D or QUIT, 1 after an
    error (the key wait gets its key); the run never ends otherwise (Ctrl-C is typed only
    while the editor reads, where it drops the line).
It runs sessions until the time is up and prints what it did. On a failure it prints the
seed, the session and the keys typed, and exits with status 1. Not typed: Ctrl-S and Ctrl-Q
(flow control would hold the output), Ctrl-\\ (SIGQUIT, a core dump by design).
"""
import argparse
import os
import random
import sys
import tempfile
import time

from pty_support import BANNER, Pty

# The key wait's hint, as much of it as the narrowest window (10 columns) shows.
HINT = b"press any"
TERMINALS = ["xterm", "xterm-256color", "screen", "tmux-256color", "linux", "vt100"]

WORDS = ["1", "2", "3", "42", "0", "7.5", "16rFF", "2r101", "+", "-", "*", "/", ".", "DUP", "DROP", "SWAP",
         "OVER", "ROT", "MOD", "/MOD", "ABS", "MINUS", "MIN", "MAX", "<", ">", "=", "CR", "SPACE", "EMIT",
         ": SQ DUP * ;", "SQ", '." hi "', '." caf\u00e9 "', '."', '"', ";", "I", "X", "dup", "1e5", "-5",
         "caf\u00e9", "\u20ac", "\U0001F600", "\u4e2d\u6587", "\u0301", " ", "  ", "QUIT"]
KNOWN_SEQUENCES = [
    b"\x1b[A", b"\x1b[B", b"\x1b[C", b"\x1b[D", b"\x1bOA", b"\x1bOB", b"\x1bOC", b"\x1bOD",
    b"\x1b[H", b"\x1b[F", b"\x1bOH", b"\x1bOF", b"\x1b[1~", b"\x1b[4~", b"\x1b[7~", b"\x1b[8~",
    b"\x1b[2~", b"\x1b[3~", b"\x1b[5~", b"\x1b[6~", b"\x1b[1;5D", b"\x1b[1;5C", b"\x1b[1;3D", b"\x1b[1;3C",
    b"\x1b[5D", b"\x1b[5C", b"\x1bO5D", b"\x1bOd", b"\x1bOc", b"\x1b\x1b[D", b"\x1b\x1b[C", b"\x1bb", b"\x1bf",
    b"\x1bB", b"\x1bF", b"\x1b\x7f", b"\x1b\x08", b"\x1bd", b"\x1b[3;5~", b"\x1bc", b"\x1bu", b"\x1bl",
    b"\x1bOP", b"\x1b[15~", b"\x1b[24;5~", b"\x1b[[A", b"\x1b[Z", b"\x1b[201~", b"\x1b[?1;2c", b"\x1bOQ",
    b"\x1b[12~", b"\x1b[[B", b"\x1bt", b"\x1b[3^", b"\x1b[3@", b"\x1b[3$", b"\x1bOR", b"\x1b[13~", b"\x1b[[C",
    b"\x1b[<0;3;4M", b"\x1bx", b"\x1b.", b"\x1b1", b"\x1b[I", b"\x1b[O",
]
# Bytes the terminal itself acts on (signals, flow control), or that end a line or the input:
# typed only as events of their own, never inside other keys.
SPECIAL = {0x03, 0x04, 0x0A, 0x0D, 0x11, 0x13, 0x1A, 0x1C}
# Control keys but those, Escape, and the two that take the next key (Ctrl-V, Ctrl-X), which
# are typed with a key after them.
CONTROLS = [bytes([c]) for c in range(0x20) if c not in SPECIAL | {0x16, 0x18, 0x1B}]
CONTROLS.append(b"\x7f")
PLAIN_KEYS = [bytes([c]) for c in range(0x20, 0x7F)] + CONTROLS


class Failure(Exception):
    pass


def random_bytes_key(rng):
    kind = rng.random()
    if kind < 0.4:
        return bytes([rng.randrange(0x80, 0x100)])  # not UTF-8 on its own
    if kind < 0.7:
        return rng.choice([b"\xc3", b"\xe2\x82", b"\xf0\x9f\x98", b"\xed\xa0\x80", b"\xc0\xaf", b"\xc2\x85"])
    return "".join(chr(rng.randrange(0xA0, 0x3000)) for _ in range(rng.randrange(1, 4))).encode("utf-8", "replace")


def malformed_sequence(rng):
    kind = rng.random()
    body = bytes(rng.choice(b"0123456789;:<=>?") for _ in range(rng.randrange(0, 40)))
    # Not Ctrl-V or Ctrl-X either, nor Escape, which the pause after the sequence leaves on its
    # own: the editor takes the key after them (Escape: with Alt), which may be Enter.
    end = bytes([rng.choice([c for c in range(256) if c not in SPECIAL | {0x16, 0x18, 0x1B}])])
    if kind < 0.5:
        return b"\x1b[" + body + end
    if kind < 0.7:
        return b"\x1bO" + end
    if kind < 0.85:
        return b"\x1b" + end
    return b"\x1b[" + body  # cut short: the pause ends it


# F3 in the forms the terminals send it.
RESTORE_RUN = [b"\x1bOR", b"\x1b[13~", b"\x1b[[C"]


class Session:
    def __init__(self, binary, rng, log_dir, number, state_dir):
        self.rng = rng
        self.number = number
        self.term = rng.choice(TERMINALS)
        self.columns = rng.randrange(10, 200)
        self.rows = rng.randrange(5, 60)
        self.pty = Pty(self.rows, self.columns)
        self.before = self.pty.settings()
        self.log_dir = log_dir
        self.home = tempfile.TemporaryDirectory()
        env = {"TERM": self.term, "HOME": self.home.name, "XDG_STATE_HOME": state_dir,
               "ASAN_OPTIONS": f"log_path={log_dir}/asan:detect_leaks=1",
               "UBSAN_OPTIONS": f"log_path={log_dir}/ubsan:print_stacktrace=1"}
        self.typed = []  # what was done, for the report of a failure
        self.job = self.pty.start_job(binary, env)
        self.wait(lambda: self.pty.seen.startswith(BANNER), "the banner")
        self.events = 0

    def close(self):
        self.job.end()
        self.pty.close()
        self.home.cleanup()

    def fail(self, what):
        self.pty.drain()
        raise Failure(f"session {self.number} (TERM={self.term}, {self.columns}x{self.rows}): {what}\n"
                      f"typed: {self.typed!r}\nlast output: {self.pty.seen[-600:]!r}")

    def wait(self, condition, what, seconds=20.0):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            self.pty.drain()
            if condition():
                return
            if self.job.shell.poll() is not None:
                self.fail(f"the job shell ended while waiting for {what}")
            time.sleep(0.005)
        self.fail(f"hang: no {what} within {seconds} s")

    def send(self, data, note=None):
        self.typed.append(note or data)
        try:
            os.write(self.pty.master, data)
        except OSError as error:
            self.fail(f"cannot type: {error}")

    def check_sanitizers(self):
        reports = [name for name in os.listdir(self.log_dir)]
        if reports:
            texts = []
            for name in reports:
                with open(os.path.join(self.log_dir, name), errors="replace") as report:
                    texts.append(report.read()[:4000])
            self.fail("sanitizer report:\n" + "\n".join(texts))

    def enter(self, keys=b"\r", lines=1):
        """Enter (or a paste that ends lines lines): the lines run. Returns True when the run
        has ended with them (and checks how)."""
        mark = len(self.pty.drain())
        self.send(keys)
        self.wait(lambda: self.pty.seen[mark:].count(b" ok\r\n") >= lines or HINT in self.pty.seen[mark:]
                  or self.exited(), "the answer to the line")
        if HINT in self.pty.seen[mark:]:
            self.wait(lambda: not self.pty.echo_is_on(), "the key wait")
            self.send(b"k", "a key for the key wait")
            self.finish(1)
            return True
        # Echo is on while the line runs; the editor turns it off when it reads the next.
        self.wait(lambda: not self.pty.echo_is_on() or self.exited(), "the editor reading again")
        if self.exited():
            self.finish(0)  # QUIT
            return True
        return False

    def paste(self):
        """Text pasted between the terminal's marks; its line ends run lines. Returns True
        when the run has ended with one of them."""
        rng = self.rng
        pieces = []
        for _ in range(rng.randrange(1, 12)):
            kind = rng.random()
            if kind < 0.5:
                pieces.append((rng.choice(WORDS) + rng.choice([" ", "", "\t"])).encode())
            elif kind < 0.6:
                pieces.append(rng.choice(KNOWN_SEQUENCES))
            elif kind < 0.7:
                pieces.append(rng.choice(CONTROLS + [b"\x1b", b"\x16", b"\x18"]))
            elif kind < 0.8:
                pieces.append(random_bytes_key(rng))
            else:
                pieces.append(rng.choice([b"\r", b"\n", b"\r\n"]))
        text = b"".join(pieces)
        # Each CR, and each LF not right after a CR, ends a line.
        lines = text.count(b"\r") + text.count(b"\n") - text.count(b"\r\n")
        keys = b"\x1b[200~" + text + b"\x1b[201~"
        if lines == 0:
            self.send(keys)
            return False
        return self.enter(keys, lines)

    def reading(self):
        """The editor reads again; the run must not have ended on its own."""
        self.wait(lambda: not self.pty.echo_is_on() or self.exited(), "the editor reading again")
        if self.exited():
            self.finish(None)
        return False

    def exited(self):
        return self.job.events_waiting()

    def finish(self, expected):
        event = self.next_event()
        if not event.startswith("exited"):
            self.fail(f"expected the end of the run, got {event!r}")
        status = int(event.split()[1])
        if status != expected:
            self.fail(f"exit status {status}, expected {expected}")
        if self.pty.settings() != self.before:
            self.fail("terminal settings not restored")
        self.check_sanitizers()

    def next_event(self):
        try:
            return self.job.next_event(20.0)
        except AssertionError:
            self.fail("hang: no word from the job shell within 20 s")

    def suspend_and_resume(self):
        self.send(b"\x1a", "Ctrl-Z")
        event = self.next_event()
        if event.startswith("exited"):
            self.fail(f"the run ended at Ctrl-Z: {event}")
        if event != "stopped":
            self.fail(f"unexpected event {event!r}")
        if self.pty.settings() != self.before:
            self.fail("terminal settings not as the user had them while stopped")
        if self.rng.random() < 0.5:
            self.resize()
        if self.rng.random() < 0.3:
            # In the background it may run until it needs the terminal, and then stops again.
            self.typed.append("bg")
            self.job.bg()
            event = self.next_event()
            if event != "stopped":
                self.fail(f"in the background: {event!r}, not stopped at the terminal")
            if self.pty.settings() != self.before:
                self.fail("terminal settings changed from the background")
        self.typed.append("fg")
        self.job.fg()
        # Until the job has the terminal again, a key would go to the shell, as it does in a
        # real one: wait until the editor has set the terminal up again.
        self.reading()

    def resize(self):
        self.columns = self.rng.randrange(10, 200)
        self.rows = self.rng.randrange(5, 60)
        self.typed.append(f"resize {self.columns}x{self.rows}")
        self.pty.resize(self.rows, self.columns)

    def one_event(self):
        """Types one random thing. Returns False once the run is over."""
        rng = self.rng
        choice = rng.random()
        if choice < 0.35:
            word = rng.choice(WORDS) if rng.random() < 0.8 else "".join(
                chr(rng.randrange(0x21, 0x7F)) for _ in range(rng.randrange(1, 6)))
            self.send((word + rng.choice([" ", "", " "])).encode())
        elif choice < 0.40:
            self.send(random_bytes_key(rng))
        elif choice < 0.58:
            self.send(rng.choice(KNOWN_SEQUENCES))
        elif choice < 0.63:
            self.send(malformed_sequence(rng))
            time.sleep(0.12)  # a sequence cut short ends at the pause
        elif choice < 0.71:
            self.send(rng.choice(CONTROLS))
        elif choice < 0.72:
            self.send(rng.choice([b"\x16", b"\x18"]) + rng.choice(PLAIN_KEYS + [b"\x18"]))  # Ctrl-V, Ctrl-X
        elif choice < 0.74:
            # Escape, a pause, then a key, which comes with Alt (or ends a search).
            self.send(b"\x1b", "Escape alone")
            time.sleep(0.15)
            self.send(rng.choice(PLAIN_KEYS))
        elif choice < 0.79:
            self.send(b"\t")
        elif choice < 0.81:
            self.send(rng.choice([b"\x14", b"\x1bOQ"]))  # Ctrl-T, F2
        elif choice < 0.812 or (choice < 0.83 and self.events < 3):
            # F3, most often at the start of a run, where it brings the last failed run back
            self.send(rng.choice(RESTORE_RUN), "F3")
        elif choice < 0.815:
            if self.paste():
                return False
        elif choice < 0.85:
            self.send(b"\x12")  # Ctrl-R
        elif choice < 0.90:
            if self.enter():
                return False
        elif choice < 0.92:
            self.send(b"\x03", "Ctrl-C")
        elif choice < 0.94:
            self.suspend_and_resume()
        elif choice < 0.97:
            self.resize()
        else:
            self.send(b"\x07")  # Ctrl-G
        time.sleep(rng.random() * 0.02)
        self.events += 1
        if self.events % 25 == 0:
            self.reading()
        return True

    def run(self, events):
        for _ in range(events):
            if not self.one_event():
                return
        # The end: a fresh line, then Ctrl-D on it, or QUIT.
        self.reading()
        self.send(b"\x03", "Ctrl-C")
        time.sleep(0.05)
        self.reading()
        if self.rng.random() < 0.5:
            self.send(b"\x04", "Ctrl-D")
            self.finish(0)
        else:
            self.send(b"QUIT")
            if not self.enter():
                self.fail("QUIT did not end the run")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("binary")
    parser.add_argument("--seconds", type=float, default=5.0)
    parser.add_argument("--seed", type=int, default=None)
    parser.add_argument("--sessions", type=int, default=None, help="stop after this many sessions")
    options = parser.parse_args()
    seed = options.seed if options.seed is not None else random.randrange(1 << 32)
    rng = random.Random(seed)
    print(f"key fuzz: seed {seed}, {options.seconds:g} s", flush=True)
    started = time.monotonic()
    sessions = events = restored = 0
    terminals = {}
    with tempfile.TemporaryDirectory() as log_dir, tempfile.TemporaryDirectory() as state_dir:
        while time.monotonic() - started < options.seconds and (options.sessions is None or sessions < options.sessions):
            session = Session(options.binary, rng, log_dir, sessions, state_dir)
            try:
                session.run(rng.randrange(20, 300))
            except Failure as failure:
                print(f"FAILED with seed {seed}: {failure}", flush=True)
                return 1
            finally:
                session.close()
            sessions += 1
            events += session.events
            restored += session.pty.seen.count(b"note: F3: ")
            terminals[session.term] = terminals.get(session.term, 0) + 1
    elapsed = time.monotonic() - started
    print(f"key fuzz: {sessions} sessions, {events} random keys and events in {elapsed:.0f} s, {restored} runs "
          f"brought back with F3, no failure; terminals: {', '.join(f'{t} {n}' for t, n in sorted(terminals.items()))}", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
