// Signals at a terminal (POSIX): what the line editor and the key wait need so that a signal
// never leaves the terminal raw, silent or with bracketed paste on, and so that Ctrl-C,
// Ctrl-Z, the end of a stop and a change of window size reach the editor between two keys.
// This file owns every handler the console installs and the flags they set; nothing else
// writes them. Handlers only set a flag, or put the terminal back and end the process as the
// signal would have (SA_RESETHAND, then the signal raised again). Tests:
// tests/terminal/line_editing_test.py (Suspend, Paste), tests/terminal/terminal_test.py,
// tests/terminal/key_fuzz.py.
#pragma once
#include <csignal>
#include <cstddef>
#include <termios.h>

// How the terminal is put back when a signal ends the process: these settings on standard
// input, after these bytes written to standard output (bracketed paste off). Kept until the
// next call; the bytes must stay where they are.
void restore_terminal_with(const termios& settings, const char* bytes, std::size_t count);

// From now on a change of window size is noted at any time, also while a line runs, so that
// the editor sees it at the next line.
void note_window_changes();
bool take_window_change();  // whether the size changed since the last call

// While a line is read (from construction to destruction): Ctrl-C, Ctrl-Z, the end of a stop
// and a change of window size set flags; they are blocked except inside the wait for a key
// (waiting() is the mask for it), so each is taken between two keys. SIGHUP, SIGTERM and
// SIGQUIT put the terminal back (restore_terminal_with) and end the process.
class SIGNALS_WHILE_READING {
public:
    SIGNALS_WHILE_READING();
    ~SIGNALS_WHILE_READING();
    SIGNALS_WHILE_READING(const SIGNALS_WHILE_READING&) = delete;
    SIGNALS_WHILE_READING& operator=(const SIGNALS_WHILE_READING&) = delete;

    const sigset_t& waiting() const { return previous_mask; }

private:
    sigset_t previous_mask{};
    struct sigaction previous_flagged[3]{};
    struct sigaction previous_ending[3]{};
};

// While a line runs (between two lines the editor reads), from now until stop_guarding_terminal:
// the terminal's settings are `between` (the editor sets them), and a signal that stops or
// ends the process puts the user's settings back first. Ctrl-C (SIGINT) calls
// before_interrupt first, which must be safe in a signal handler, and writes "^C" where the
// terminal would have echoed it; Ctrl-Z (SIGTSTP) stops the process with the user's settings
// and sets `between` again once it goes on.
void guard_terminal_between_lines(const termios& user, const termios& between, void (*before_interrupt)());
void stop_guarding_terminal();  // the handlers there were before, and the user's settings

// Each flag once: whether its signal came since it was last taken. A new line forgets them.
bool take_interrupt();
bool take_suspend();
bool take_continued();
void forget_key_signals();
bool signal_waiting();  // any of the four flags is set

// Ctrl-Z: the process stops as SIGTSTP's default action would stop it, with the terminal in
// the user's settings (restore_terminal_with) meanwhile. Returns whether it was stopped and
// then continued; a process group that no shell could resume is not stopped, and the line
// goes on as it was. The caller sets the terminal up for editing again.
bool stop_as_ctrl_z_does();

// While the key wait reads its key with the terminal raw and silent: a signal that ends the
// process writes these bytes to tty (the hint rubbed out) and puts the saved settings back.
class SIGNALS_WHILE_WAITING {
public:
    SIGNALS_WHILE_WAITING(int tty, const termios& saved, const char* bytes, std::size_t count);
    ~SIGNALS_WHILE_WAITING();
    SIGNALS_WHILE_WAITING(const SIGNALS_WHILE_WAITING&) = delete;
    SIGNALS_WHILE_WAITING& operator=(const SIGNALS_WHILE_WAITING&) = delete;

private:
    struct sigaction previous[4]{};
};
