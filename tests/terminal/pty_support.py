"""What the terminal tests share: a pseudo-terminal pair that a test keeps both ends of, and
the interpreter started with it as its controlling terminal, alone or as the job of a
shell's job control (job_shell.py); the keys a terminal's description names; and Screen, a
model of what a terminal shows, to see what the line editor leaves on the screen.

A test never depends on the environment it was started from: the interpreter gets only the
variables the test names (TERM, HOME), and the terminal gets a fixed size.
"""
import fcntl
import os
import re
import resource
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import time

JOB_SHELL = os.path.join(os.path.dirname(os.path.abspath(__file__)), "job_shell.py")

PASTE_MODE = re.compile(rb"\x1b\[\?2004[hl]")
PASTE_START, PASTE_END = b"\x1b[200~", b"\x1b[201~"

BANNER = b"FORTH-Interpreter Version 1.0\r\nType QUIT to leave. Any error ends the run.\r\n\r\n"


class Pty:
    """A pty pair; the test keeps both ends so it can read the slave's settings."""

    def __init__(self, rows=24, columns=80):
        self.master, self.slave = os.openpty()
        os.set_blocking(self.master, False)
        self.resize(rows, columns)
        self.raw = b""   # every byte the terminal was sent
        self.seen = b""  # the same without the switches of bracketed paste, which show nothing

    def close(self):
        os.close(self.master)
        os.close(self.slave)

    def resize(self, rows, columns):
        # On the master side, as a terminal window does: the kernel sends SIGWINCH.
        fcntl.ioctl(self.master, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))

    def settings(self):
        return termios.tcgetattr(self.slave)

    def echo_is_on(self):
        return bool(self.settings()[3] & termios.ECHO)

    def queued_input(self):
        waiting = fcntl.ioctl(self.slave, termios.FIONREAD, b"\0\0\0\0")
        return int.from_bytes(waiting, "little")

    def drain(self):
        try:
            while True:
                chunk = os.read(self.master, 4096)
                if not chunk:
                    break
                self.raw += chunk
        except (BlockingIOError, OSError):
            pass
        seen = PASTE_MODE.sub(b"", self.raw)
        # A switch not yet whole is held back: what has been seen only ever grows.
        for length in range(min(len(seen), 7), 0, -1):
            if b"\x1b[?2004"[:length] == seen[-length:]:
                seen = seen[:-length]
                break
        self.seen = seen
        return self.seen

    def fresh(self):
        """The output since the last call (all of it the first time)."""
        self.drain()
        data = self.seen[getattr(self, "taken", 0):]
        self.taken = len(self.seen)
        return data

    def wait_for(self, condition, what, seconds=10.0):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            self.drain()
            if condition():
                return
            time.sleep(0.01)
        raise AssertionError(f"timed out waiting for {what}; output so far: {self.seen!r}")

    def wait_for_output(self, ending, what=None):
        self.wait_for(lambda: self.seen.endswith(ending), what or repr(ending))

    def wait_for_error(self, error_line):
        """The "ERROR: ..." line, then the error report that the same terminal shows from
        standard error, to its last line (the data stack), and the key wait's hint when the
        terminal is the controlling one."""
        report_end = re.compile(rb"note: (data stack \(bottom to top\): [^\r\n]*|the data stack is empty)\r\n"
                                rb"(press any key to end the run)?$")
        self.wait_for(lambda: error_line in self.seen and report_end.search(self.seen) is not None,
                      repr(error_line) + " and the error report")

    def start(self, binary, env, stdin=None, stdout=None, file_size_limit=None):
        """The interpreter in a new session with this pty as its controlling terminal; standard
        input and output are the pty unless given. file_size_limit: no regular file it writes
        may grow beyond so many bytes, as on a full disk (writes fail, SIGXFSZ is ignored)."""
        slave = self.slave

        def make_controlling():
            fcntl.ioctl(slave, termios.TIOCSCTTY, 0)
            if file_size_limit is not None:
                signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
                resource.setrlimit(resource.RLIMIT_FSIZE, (file_size_limit, file_size_limit))

        return subprocess.Popen([binary], stdin=self.slave if stdin is None else stdin,
                                stdout=self.slave if stdout is None else stdout, stderr=self.slave,
                                start_new_session=True, preexec_fn=make_controlling, pass_fds=(self.slave,),
                                env=env)


    def start_job(self, binary, env, background=None):
        """The interpreter as the foreground job of job_shell.py, which takes this pty as its
        controlling terminal; with background=(input, output, errors), three file names, as a
        background job reading and writing them. Returns a Job."""
        events_read, events_write = os.pipe()
        commands_read, commands_write = os.pipe()
        slave = self.slave

        def make_controlling():
            fcntl.ioctl(slave, termios.TIOCSCTTY, 0)

        extra = ["background", *background] if background else []
        shell = subprocess.Popen([sys.executable, JOB_SHELL, binary, str(events_write), str(commands_read), *extra],
                                 stdin=self.slave, stdout=self.slave, stderr=self.slave, start_new_session=True,
                                 preexec_fn=make_controlling, pass_fds=(self.slave, events_write, commands_read),
                                 env=env)
        os.close(events_write)
        os.close(commands_read)
        job = Job(shell, events_read, commands_write)
        started = job.next_event().split()
        assert started[0] == "started", started
        job.pid = int(started[1])
        return job


class Job:
    """The interpreter under job_shell.py: its events, and fg."""

    def __init__(self, shell, events, commands):
        self.pid = None  # the interpreter's
        self.shell = shell
        self.events = os.fdopen(events, "r")
        self.commands = os.fdopen(commands, "w")

    def next_event(self, seconds=10.0):
        ready, _, _ = select.select([self.events], [], [], seconds)
        if not ready:
            raise AssertionError("no word from the job shell")
        return self.events.readline().strip()

    def events_waiting(self):
        return bool(select.select([self.events], [], [], 0)[0])

    def fg(self):
        self.commands.write("fg\n")
        self.commands.flush()

    def bg(self):
        self.commands.write("bg\n")
        self.commands.flush()

    def end(self):
        if self.shell.poll() is None:
            self.commands.close()
            self.shell.kill()
            self.shell.wait()
        self.events.close()


def terminal_keys(term):
    """What the terminfo entry of term says its keys send, as a dict from capability names
    (khome, kend, ...) to bytes; names it lacks are left out. Read in a process of its own,
    since a process can take only one terminal's description."""
    names = ["khome", "kend", "kdch1", "kich1", "kpp", "knp", "kcuu1", "kcud1", "kcub1", "kcuf1",
             "kLFT5", "kRIT5", "kLFT3", "kRIT3", "kDC5"]
    script = ("import curses, sys\n"
              "curses.setupterm(sys.argv[1], 1)\n"
              "for name in sys.argv[2:]:\n"
              "    value = curses.tigetstr(name)\n"
              "    print(name, value.hex() if value else '')\n")
    result = subprocess.run([sys.executable, "-c", script, term, *names], capture_output=True, text=True, check=True,
                            env={"TERM": term})
    keys = {}
    for line in result.stdout.splitlines():
        name, _, value = line.partition(" ")
        if value:
            keys[name] = bytes.fromhex(value)
    return keys


class Screen:
    """What a terminal shows after the bytes written to it: enough of a VT100 for what the
    line editor writes with TERM=vt100 (text, CR, LF, BS, BEL, padding NULs; ESC [ with a
    count for the cursor moves A B C D, H, J and K; ESC M; ESC 7 and ESC 8, which save and
    restore the cursor), with the autowrap of xterm: a character written in the last column
    leaves the cursor there until the next one. Rows are never scrolled away; given a
    height, the window is its last rows: the cursor cannot move above or below it, and a
    line feed on its bottom row scrolls it down a row (the row at its top going to the
    rows above, out of the cursor's reach). resize() keeps each row as it was, cut or padded, as xterm
    and the Linux console do, or with reflow=True joins the rows a line wrapped over and
    wraps them again at the new width, as tmux, VTE and most other terminals do."""

    CONTROL = re.compile(rb"\x1b\[([0-9;]*)([A-Za-z@])|\x1b([M78])|([\x00-\x1f])|([^\x00-\x1f\x1b]+)|(\x1b)", re.DOTALL)

    def __init__(self, columns, height=None):
        self.columns = columns
        self.height = height
        self.top = 0  # the window's top row
        self.saved = (0, 0, False)
        self.rows = [[]]
        self.wrapped = [False]  # the row was left by an automatic wrap
        self.row = self.column = 0
        self.pending_wrap = False

    def _bottom(self):
        return self.top + self.height - 1 if self.height else None

    def _down(self, count, scroll):
        self.row += count
        bottom = self._bottom()
        if bottom is not None and self.row > bottom:
            if scroll:
                self.top += self.row - bottom
            else:
                self.row = bottom
        self._grow()

    def _grow(self):
        while len(self.rows) <= self.row:
            self.rows.append([])
            self.wrapped.append(False)

    def _put(self, character):
        if self.pending_wrap:
            self.wrapped[self.row] = True
            self._down(1, scroll=True)
            self.column = 0
            self.pending_wrap = False
        cells = self.rows[self.row]
        while len(cells) <= self.column:
            cells.append(" ")
        cells[self.column] = character
        if self.column == self.columns - 1:
            self.pending_wrap = True
        else:
            self.column += 1

    def feed(self, data):
        for match in self.CONTROL.finditer(data):
            parameters, final, reverse_index, control, text, lone_escape = match.groups()
            if text:
                for character in text.decode("utf-8", "replace"):
                    self._put(character)
                continue
            if control:
                code = control[0]
                if code == 0x0D:
                    self.column = 0
                elif code == 0x0A:
                    self._down(1, scroll=True)
                elif code == 0x08 and self.column > 0:
                    self.column -= 1
                self.pending_wrap = False if code in (0x0D, 0x0A, 0x08) else self.pending_wrap
                continue
            if reverse_index == b"7":
                self.saved = (self.row - self.top, self.column, self.pending_wrap)
                continue
            if reverse_index == b"8":
                row, self.column, self.pending_wrap = self.saved
                self.row = self.top + row
                self._grow()
                continue
            if reverse_index:
                self.row = max(self.top, self.row - 1)
                self.pending_wrap = False
                continue
            if lone_escape:
                raise AssertionError(f"the screen model does not know the sequence in {data!r}")
            numbers = [int(n) if n else 0 for n in parameters.decode().split(";")] if parameters else []
            count = max(1, numbers[0]) if numbers else 1
            self.pending_wrap = False
            if final == b"A":
                self.row = max(self.top, self.row - count)
            elif final == b"B":
                self._down(count, scroll=False)
            elif final == b"C":
                self.column = min(self.columns - 1, self.column + count)
            elif final == b"D":
                self.column = max(0, self.column - count)
            elif final == b"H":
                self.row = self.top + ((numbers[0] - 1) if numbers and numbers[0] > 0 else 0)
                self.column = (numbers[1] - 1) if len(numbers) > 1 and numbers[1] > 0 else 0
                self._grow()
            elif final == b"J":
                del self.rows[self.row + 1:]
                del self.wrapped[self.row + 1:]
                del self.rows[self.row][self.column:]
                self.wrapped[self.row] = False
            elif final == b"K":
                del self.rows[self.row][self.column:]
                self.wrapped[self.row] = False
            else:
                raise AssertionError(f"the screen model does not know ESC [ {parameters!r} {final!r}")

    def resize(self, columns, reflow):
        if not reflow:
            self.rows = [cells[:columns] for cells in self.rows]
            self.column = min(self.column, columns - 1)
        else:
            rows, wrapped = [], []
            start = 0
            while start < len(self.rows):
                stop = start
                while self.wrapped[stop] and stop + 1 < len(self.rows):
                    stop += 1
                text, cursor = [], None  # rows start..stop are one line; the cursor's place in it
                for index in range(start, stop + 1):
                    if index == self.row:
                        cursor = len(text) + self.column + (1 if self.pending_wrap else 0)
                    text += self.rows[index] + [" "] * (self.columns - len(self.rows[index]) if index < stop else 0)
                pieces = [text[i:i + columns] for i in range(0, len(text), columns)] or [[]]
                if cursor is not None:
                    self.row, self.column = len(rows) + cursor // columns, cursor % columns
                rows += pieces
                wrapped += [True] * (len(pieces) - 1) + [False]
                start = stop + 1
            self.rows, self.wrapped = rows, wrapped
            self._grow()
        self.columns = columns
        self.pending_wrap = False

    def lines(self):
        """The rows as text, without the blanks at their ends."""
        return ["".join(cells).rstrip() for cells in self.rows]


def wait_exit(process, seconds=10.0):
    try:
        return process.wait(timeout=seconds)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
        raise AssertionError("the interpreter did not exit")


def editor_reads(pty):
    """Whether the line editor reads a line at pty: it has asked for bracketed paste, as it does
    just before it reads, more lately than it turned it off, and the terminal's echo is off (it
    is on before the first line is read, and off again from then on)."""
    raw = pty.raw
    return raw.rfind(b"\x1b[?2004h") > raw.rfind(b"\x1b[?2004l") and not pty.echo_is_on()


def own_env(test, term="xterm", **more):
    """TERM, and a HOME and an XDG_STATE_HOME of the test's own, removed after it; more
    variables as given."""
    home = tempfile.mkdtemp()
    test.addCleanup(shutil.rmtree, home, True)
    return {"TERM": term, "HOME": home, "XDG_STATE_HOME": os.path.join(home, "state"), **more}


class Run:
    """One run of the interpreter at a pty of its own, as its controlling terminal, with the
    environment given; standard input, output and error are the pty unless given. Ended (and
    the pty closed) after the test."""

    def __init__(self, test, binary, env, columns=80, rows=24, stdin=None, stdout=None, stderr=None):
        self.pty = Pty(rows=rows, columns=columns)
        test.addCleanup(self.pty.close)
        self.before = self.pty.settings()
        slave = self.pty.slave

        def make_controlling():
            fcntl.ioctl(slave, termios.TIOCSCTTY, 0)

        self.process = subprocess.Popen([binary], stdin=slave if stdin is None else stdin,
                                        stdout=slave if stdout is None else stdout,
                                        stderr=slave if stderr is None else stderr, start_new_session=True,
                                        preexec_fn=make_controlling, pass_fds=(slave,), env=env)
        test.addCleanup(self.end)

    def end(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()

    def banner(self):
        self.pty.wait_for(lambda: self.pty.seen.startswith(BANNER), "the banner")

    def reading(self):
        self.pty.wait_for(lambda: editor_reads(self.pty), "the editor to read a line")

    def quiet(self, seconds=0.2):
        """Waits until nothing more comes for a moment."""
        size = -1
        while size != len(self.pty.drain()):
            size = len(self.pty.seen)
            time.sleep(seconds)

    def keys(self, *keys):
        """Each key once the editor reads, and the terminal quiet after it; returns what the
        terminal showed meanwhile."""
        shown = len(self.pty.drain())
        for key in keys:
            self.reading()
            os.write(self.pty.master, key)
            self.quiet()
        return self.pty.seen[shown:]

    def line(self, text, answer):
        """The line and Enter, once the editor reads; the answer must follow on a row of its own.
        Returns what the terminal showed after the answer until the editor reads again."""
        self.reading()
        shown = len(self.pty.drain())
        os.write(self.pty.master, text + b"\r")
        self.pty.wait_for(lambda: b"\r\n" + answer + b"\r\n" in self.pty.seen[shown:], repr(answer))
        self.reading()
        seen = self.pty.drain()[shown:]
        return seen[seen.index(b"\r\n" + answer + b"\r\n") + len(answer) + 4:]

    def fail(self, text, error):
        """The line ends the run with this error; the key wait gets its key, and the run ends
        with status 1."""
        self.reading()
        os.write(self.pty.master, text + b"\r")
        self.pty.wait_for(lambda: error in self.pty.seen and self.pty.seen.endswith(b"press any key to end the run"),
                          repr(error) + " and the key wait")
        os.write(self.pty.master, b"k")
        assert wait_exit(self.process) == 1
