// Terminal query, the choice of line source, and the key wait; see console.h. Tests: tests/terminal/.
#include "console/console.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

bool stdout_is_terminal() { return ::isatty(STDOUT_FILENO) == 1; }

static bool wants_line_editing()
{
    if (::isatty(STDIN_FILENO) != 1 || !stdout_is_terminal()) return false;
    const char* const terminal = std::getenv("TERM");
    return terminal != nullptr && *terminal != '\0' && std::strcmp(terminal, "dumb") != 0;
}

std::unique_ptr<LINE_SOURCE> open_standard_input(const RUN_VIEW& view)
{
    if (wants_line_editing()) {
        if (auto editor = open_line_editor(view)) return editor;
    }
    return std::make_unique<LINE_READER>(STDIN_FILENO);
}

// Stands on the terminal while the key is awaited, so that a person sees the program waits
// (also when standard output goes to a file), and is rubbed out once the key has come: a
// carriage return, blanks over it, and the cursor back at the start of the row, where the
// error's line ended. Blanks rather than a terminal's erase sequence: any terminal moves
// the same way. In a window narrower than the hint, only what fits in one row (short of
// the last column, where a terminal may wrap) is written, so that all of it can be erased.
static constexpr char key_hint[] = "press any key to end the run";
static constexpr std::size_t key_hint_length = sizeof key_hint - 1;
static constexpr auto key_hint_erased = [] {
    std::array<char, key_hint_length + 2> erased{};
    erased.fill(' ');
    erased.front() = '\r';
    erased.back() = '\r';
    return erased;
}();
static std::size_t key_hint_shown = key_hint_length;  // how much of it stands on the terminal

static std::size_t hint_length_for(int tty)
{
    winsize size{};
    if (::ioctl(tty, TIOCGWINSZ, &size) != 0 || size.ws_col < 2) return key_hint_length;
    return std::min<std::size_t>(key_hint_length, size.ws_col - 1U);
}

// After the key, what follows it at typing speed is dropped too: the rest of "5 . CR" typed
// at the error must not reach the shell, where ". CR" would run. The wait ends once the
// keyboard has been quiet this long, or at the latest after the longer time (a key held
// down repeats for ever).
static constexpr int quiet_after_key_ms = 300;
static constexpr int longest_drop_ms = 2000;

static void write_to(int fd, const char* bytes, std::size_t count)
{
    while (count > 0) {
        const ssize_t written = ::write(fd, bytes, count);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;  // nothing to be done about a terminal that takes no text
        bytes += written;
        count -= static_cast<std::size_t>(written);
    }
}

// While the terminal is raw and silent, a signal that ends the process (sent by kill, or a
// hang-up; the keyboard sends none, ISIG is off) must not leave it so: the handler rubs out
// the hint, puts the settings back, and the signal, blocked while its handler runs and reset
// to its default (SA_RESETHAND), then ends the process as it would have.
static int waiting_tty = -1;
static termios waiting_saved{};
static constexpr int ending_signals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};

static void erase_hint(int tty)
{
    write_to(tty, key_hint_erased.data(), key_hint_shown + 1);
    write_to(tty, "\r", 1);
}

static void restore_terminal_and_end(int signal_number)
{
    erase_hint(waiting_tty);
    ::tcsetattr(waiting_tty, TCSANOW, &waiting_saved);
    (void)::raise(signal_number);
}

// Drops input until the keyboard has been quiet for quiet_after_key_ms.
static void drop_keys_that_follow(int tty)
{
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - start).count();
        if (waited >= longest_drop_ms) return;
        pollfd ready{tty, POLLIN, 0};
        const int result = ::poll(&ready, 1, static_cast<int>(std::min<long long>(quiet_after_key_ms,
            longest_drop_ms - waited)));
        if (result < 0 && errno == EINTR) continue;
        if (result <= 0) return;  // quiet, or a terminal that cannot be polled
        ::tcflush(tty, TCIFLUSH);
    }
}

static void read_one_key(int tty)
{
    struct sigaction restore{};
    restore.sa_handler = restore_terminal_and_end;
    restore.sa_flags = static_cast<int>(SA_RESETHAND);  // an unsigned constant, for an int field
    sigemptyset(&restore.sa_mask);
    struct sigaction previous[std::size(ending_signals)];
    for (std::size_t i = 0; i < std::size(ending_signals); ++i)
        ::sigaction(ending_signals[i], &restore, &previous[i]);

    termios raw = waiting_saved;
    // ISIG off too: Ctrl-C is then just the key, and cannot kill the process while echo is
    // off. TCSAFLUSH drops what was typed before the error (lines pasted after the failing
    // one): the key must be pressed now, and those lines must not reach the shell later.
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (::tcsetattr(tty, TCSAFLUSH, &raw) == 0) {
        write_to(tty, key_hint, key_hint_shown);
        char key = 0;
        while (::read(tty, &key, 1) < 0 && errno == EINTR) {
        }
        // The rest of a key that sends several bytes (an arrow sends three), and the keys
        // typed right after it, would otherwise be read by the shell.
        drop_keys_that_follow(tty);
        erase_hint(tty);
        ::tcsetattr(tty, TCSAFLUSH, &waiting_saved);
    }

    for (std::size_t i = 0; i < std::size(ending_signals); ++i)
        ::sigaction(ending_signals[i], &previous[i], nullptr);
}

void wait_for_key()
{
    const int tty = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (tty < 0) return;  // no controlling terminal: nobody to wait for
    // A run in the background (started with "&") neither waits nor touches the terminal's
    // settings, which would stop it until brought to the foreground: it ends at once.
    if (::tcgetpgrp(tty) != ::getpgrp()) {
        ::close(tty);
        return;
    }
    key_hint_shown = hint_length_for(tty);
    if (::tcgetattr(tty, &waiting_saved) == 0) {
        waiting_tty = tty;
        read_one_key(tty);
        waiting_tty = -1;
    }
    ::close(tty);
}
