#!/usr/bin/env python3
"""A shell's job control, and nothing else, for the terminal tests: runs one program as the
foreground job of this terminal, in a process group of its own, so that Ctrl-Z stops it as it
would under bash. (A program started straight in a new session is not stopped by Ctrl-Z: its
process group has no shell to resume it, and the kernel ignores the stop.)

Arguments: the program, and two descriptors: events are written to the first, one per line
("stopped", "exited STATUS" with the status as Python's subprocess gives it), and the second
is read for "fg", which resumes a stopped job as bash's fg does, or "bg", which resumes it
in the background, as bash's bg does: the shell keeps the terminal. The first event is
"started PID", with the program's process id. This process must be the
session leader with the terminal as its controlling terminal (Pty.start_job does that). On
the terminal it writes what a shell would, so the program finds the cursor where it would:
"[stopped]" on a new row when the job stops, and the program's name on a new row at fg.

With three more arguments, "background" and three files, the program runs as a background
job instead ("program < IN > OUT 2> ERR &"): in a process group of its own that never gets
the terminal.
"""
import os
import signal
import sys


def main():
    program, events, commands = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    background = sys.argv[4:5] == ["background"]
    tty = os.open("/dev/tty", os.O_RDWR)
    signal.signal(signal.SIGTTOU, signal.SIG_IGN)  # to hand the terminal over from the background too
    child = os.fork()
    if child == 0:
        os.setpgid(0, 0)
        if background:
            for fd, (path, flags) in enumerate(zip(sys.argv[5:8], (os.O_RDONLY, os.O_WRONLY, os.O_WRONLY))):
                os.dup2(os.open(path, flags), fd)
        else:
            os.tcsetpgrp(tty, os.getpid())
        signal.signal(signal.SIGTTOU, signal.SIG_DFL)
        os.close(tty)
        os.close(commands)
        os.close(events)
        os.execv(program, [program])
    try:
        os.setpgid(child, child)
    except PermissionError:  # the child has already exec'd, after setting it itself
        pass
    if not background:
        os.tcsetpgrp(tty, child)
    os.write(events, f"started {child}\n".encode())
    command_input = os.fdopen(commands, "r")
    while True:
        _, status = os.waitpid(child, os.WUNTRACED)
        if os.WIFSTOPPED(status):
            os.tcsetpgrp(tty, os.getpgrp())
            os.write(tty, b"\r\n[stopped]\r\n")
            os.write(events, b"stopped\n")
            command = command_input.readline().strip()
            if command not in ("fg", "bg"):
                os.killpg(child, signal.SIGKILL)
                continue
            if command == "fg":
                os.write(tty, os.path.basename(program).encode() + b"\r\n")
                os.tcsetpgrp(tty, child)
            os.killpg(child, signal.SIGCONT)
            continue
        code = -os.WTERMSIG(status) if os.WIFSIGNALED(status) else os.WEXITSTATUS(status)
        os.write(events, f"exited {code}\n".encode())
        return


if __name__ == "__main__":
    main()
