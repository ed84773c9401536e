// Standard input as the line editor reads it, and the signals while it does: Ctrl-C, Ctrl-Z,
// the end of a stop and a change of window size become flags, acted on between two keys;
// a signal that ends the process puts the terminal back first. Also the switch of bracketed
// paste, which that handler turns off too. Shared by the editor's files (line_editor_parts.h).
// Tests: tests/terminal/line_editing_test.py (Suspend, Paste), tests/terminal/key_fuzz.py.
#pragma once
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <ctime>
#include <iterator>
#include <poll.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include "console/key_decoder.h"

namespace line_editing {

// How long a terminal may take between the bytes of one key. An Escape with nothing after it
// for this long is the Escape key itself.
inline constexpr long key_gap_ms = 100;

// Bracketed paste: the terminal marks pasted text while this is on, and only then.
inline constexpr char paste_marks_on[] = "\x1b[?2004h";
inline constexpr char paste_marks_off[] = "\x1b[?2004l";

inline void write_to_terminal(const char* bytes, std::size_t count)
{
    while (count > 0) {
        const ssize_t written = ::write(STDOUT_FILENO, bytes, count);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        bytes += written;
        count -= static_cast<std::size_t>(written);
    }
}

// Signals while a line is read. Ctrl-C, Ctrl-Z, the end of a stop and a change of window
// size only set a flag: they are blocked while libedit works, and let through only while the
// editor waits for a key (ppoll), so each is acted on between two keys. SIGWINCH is noted
// at any time, so that a size changed while a line ran is seen at the next one.
inline volatile std::sig_atomic_t window_changed = 0;
inline volatile std::sig_atomic_t interrupt_requested = 0;
inline volatile std::sig_atomic_t suspend_requested = 0;
inline volatile std::sig_atomic_t continued = 0;

inline void note_window_change(int /*signal_number*/) { window_changed = 1; }

inline void note_signal(int signal_number)
{
    if (signal_number == SIGINT) interrupt_requested = 1;
    if (signal_number == SIGTSTP) suspend_requested = 1;
    if (signal_number == SIGCONT) continued = 1;
}

inline bool signal_waiting() { return interrupt_requested != 0 || suspend_requested != 0 || continued != 0 || window_changed != 0; }

// The terminal as the user has it between lines. A signal that ends the process while a line
// is read (libedit has the terminal raw then) puts it back, and the signal, reset to its
// default by SA_RESETHAND, then ends the process as it would have.
inline termios settings_between_lines{};

inline void restore_terminal_and_end(int signal_number)
{
    write_to_terminal(paste_marks_off, sizeof paste_marks_off - 1);
    ::tcsetattr(STDIN_FILENO, TCSANOW, &settings_between_lines);
    (void)::raise(signal_number);
}

inline constexpr int flagged_signals[] = {SIGINT, SIGTSTP, SIGCONT};
inline constexpr int ending_signals[] = {SIGHUP, SIGTERM, SIGQUIT};

// The handlers above, from construction to destruction (the reading of one line); the
// flagged signals and SIGWINCH are blocked meanwhile, except inside waiting().
class SIGNALS_WHILE_READING {
public:
    SIGNALS_WHILE_READING()
    {
        sigset_t blocked;
        sigemptyset(&blocked);
        for (const int signal_number : flagged_signals) sigaddset(&blocked, signal_number);
        sigaddset(&blocked, SIGWINCH);
        ::sigprocmask(SIG_BLOCK, &blocked, &previous_mask);
        struct sigaction flag{};
        flag.sa_handler = note_signal;  // no SA_RESTART: the wait must end
        sigemptyset(&flag.sa_mask);
        for (std::size_t i = 0; i < std::size(flagged_signals); ++i)
            ::sigaction(flagged_signals[i], &flag, &previous_flagged[i]);
        struct sigaction ending{};
        ending.sa_handler = restore_terminal_and_end;
        ending.sa_flags = static_cast<int>(SA_RESETHAND);  // an unsigned constant, for an int field
        sigemptyset(&ending.sa_mask);
        for (std::size_t i = 0; i < std::size(ending_signals); ++i)
            ::sigaction(ending_signals[i], &ending, &previous_ending[i]);
    }
    ~SIGNALS_WHILE_READING()
    {
        // The mask first: a Ctrl-C that came too late to drop the line it was meant for is
        // taken by the flag, rather than ending the run the line belongs to.
        ::sigprocmask(SIG_SETMASK, &previous_mask, nullptr);
        for (std::size_t i = 0; i < std::size(flagged_signals); ++i)
            ::sigaction(flagged_signals[i], &previous_flagged[i], nullptr);
        for (std::size_t i = 0; i < std::size(ending_signals); ++i)
            ::sigaction(ending_signals[i], &previous_ending[i], nullptr);
    }
    SIGNALS_WHILE_READING(const SIGNALS_WHILE_READING&) = delete;
    SIGNALS_WHILE_READING& operator=(const SIGNALS_WHILE_READING&) = delete;

    const sigset_t& waiting() const { return previous_mask; }  // the mask while a key is awaited

private:
    sigset_t previous_mask{};
    struct sigaction previous_flagged[std::size(flagged_signals)]{};
    struct sigaction previous_ending[std::size(ending_signals)]{};
};

// Standard input as the key decoder reads it: one byte per read, waiting in ppoll with the
// flagged signals let through.
class TERMINAL_INPUT final : public BYTE_SOURCE {
public:
    sigset_t waiting_mask{};  // the signal mask while a key is awaited, set for each line

    int next_byte(bool more_of_a_key) override
    {
        timespec deadline{};
        if (more_of_a_key) {
            ::clock_gettime(CLOCK_MONOTONIC, &deadline);
            deadline.tv_nsec += key_gap_ms * 1000000L;
            deadline.tv_sec += deadline.tv_nsec / 1000000000L;
            deadline.tv_nsec %= 1000000000L;
        }
        for (;;) {
            if (!more_of_a_key && signal_waiting()) return interrupted;
            timespec left{};
            if (more_of_a_key) {
                timespec now{};
                ::clock_gettime(CLOCK_MONOTONIC, &now);
                const long long nanoseconds = (deadline.tv_sec - now.tv_sec) * 1000000000LL + (deadline.tv_nsec - now.tv_nsec);
                if (nanoseconds <= 0) return timed_out;
                left.tv_sec = static_cast<time_t>(nanoseconds / 1000000000LL);
                left.tv_nsec = static_cast<long>(nanoseconds % 1000000000LL);
            }
            pollfd ready{STDIN_FILENO, POLLIN, 0};
            const int result = ::ppoll(&ready, 1, more_of_a_key ? &left : nullptr, &waiting_mask);
            if (result < 0 && errno == EINTR) continue;
            if (result < 0) return failed;
            if (result == 0) return timed_out;
            unsigned char byte = 0;
            const ssize_t count = ::read(STDIN_FILENO, &byte, 1);
            if (count == 1) return byte;
            if (count == 0) return ended;
            if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) return failed;
        }
    }
};

}  // namespace line_editing
