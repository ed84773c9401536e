// The terminal on POSIX systems; see terminal.h. Tests: tests/terminal/.
#include "platform/terminal.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <string_view>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include "platform/signals.h"

bool is_terminal(int fd) { return ::isatty(fd) == 1; }

std::size_t terminal_columns(int fd)
{
    winsize size{};
    return ::ioctl(fd, TIOCGWINSZ, &size) == 0 ? size.ws_col : 0;
}

void write_to(int fd, const char* bytes, std::size_t count)
{
    while (count > 0) {
        const ssize_t written = ::write(fd, bytes, count);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        bytes += written;
        count -= static_cast<std::size_t>(written);
    }
}

int TERMINAL_INPUT::next_byte(bool more_of_a_key)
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

REFLOW terminal_reflow()
{
    // In this order: tmux and screen draw for what runs in them, whatever terminal they run in
    // (whose variables they pass on); GNU screen's own way is not known here.
    static constexpr struct {
        const char* variable;
        REFLOW reflow;
    } terminals[] = {
        {"TMUX", REFLOW::yes},         {"STY", REFLOW::unknown},           {"VTE_VERSION", REFLOW::yes},
        {"KONSOLE_VERSION", REFLOW::yes}, {"KITTY_WINDOW_ID", REFLOW::yes}, {"ALACRITTY_WINDOW_ID", REFLOW::yes},
        {"WT_SESSION", REFLOW::yes},   {"TERM_PROGRAM", REFLOW::yes},      {"XTERM_VERSION", REFLOW::no},
    };
    for (const auto& terminal : terminals)
        if (std::getenv(terminal.variable) != nullptr) return terminal.reflow;
    const char* const name = std::getenv("TERM");
    return name != nullptr && std::string_view{name} == "linux" ? REFLOW::no : REFLOW::unknown;
}

namespace {

// Stands on the terminal while the key is awaited, so that a person sees the program waits
// (also when standard output goes to a file), and is rubbed out once the key has come: a
// carriage return, blanks over it, and the cursor back at the start of the row, where the
// error's line ended. Blanks rather than a terminal's erase sequence: any terminal moves
// the same way. In a window narrower than the hint, only what fits in one row (short of
// the last column, where a terminal may wrap) is written, so that all of it can be erased.
constexpr char key_hint[] = "press any key to end the run";
constexpr std::size_t key_hint_length = sizeof key_hint - 1;

std::size_t hint_length_for(int tty)
{
    const std::size_t columns = terminal_columns(tty);
    return columns < 2 ? key_hint_length : std::min(key_hint_length, columns - 1);
}

// What rubs out a hint of `shown` characters: a carriage return, as many blanks, and the
// cursor back at the row's start. Static: a signal handler may write it.
std::string_view erasing(std::size_t shown)
{
    static std::array<char, key_hint_length + 2> bytes;
    bytes.fill(' ');
    bytes[0] = '\r';
    bytes[shown + 1] = '\r';
    return {bytes.data(), shown + 2};
}

// After the key, what follows it at typing speed is dropped too: the rest of "5 . CR" typed
// at the error must not reach the shell, where ". CR" would run. The wait ends once the
// keyboard has been quiet this long, or at the latest after the longer time (a key held
// down repeats for ever).
constexpr int quiet_after_key_ms = 300;
constexpr int longest_drop_ms = 2000;

// Drops input until the keyboard has been quiet for quiet_after_key_ms.
void drop_keys_that_follow(int tty)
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

bool is_pipe(int fd)
{
    struct stat status{};
    return ::fstat(fd, &status) == 0 && S_ISFIFO(status.st_mode);
}

// Output that a pipe takes to the terminal ("forth < prog.fs 2>&1 | tee log") must stand
// there before the hint, or the hint runs into it and stays in the middle of it: while
// standard output or standard error is a pipe that still holds bytes, the hint waits for
// whoever reads it to take them (at most a second: it may never), and then a moment for it
// to write them. The output ends in a line end, so the hint then starts a row of its own.
void wait_for_piped_output()
{
    constexpr int longest_ms = 1000;
    constexpr int step_ms = 10;
    constexpr int moment_ms = 50;
    const bool piped[] = {is_pipe(STDOUT_FILENO), is_pipe(STDERR_FILENO)};
    if (!piped[0] && !piped[1]) return;
    for (int waited = 0; waited < longest_ms; waited += step_ms) {
        bool held = false;
        for (const int fd : {STDOUT_FILENO, STDERR_FILENO}) {
            int bytes = 0;
            if (piped[fd - STDOUT_FILENO] && ::ioctl(fd, FIONREAD, &bytes) == 0 && bytes > 0) held = true;
        }
        if (!held) break;
        (void)::poll(nullptr, 0, step_ms);
    }
    (void)::poll(nullptr, 0, moment_ms);
}

void read_one_key(int tty, const termios& saved, std::size_t shown)
{
    const std::string_view erase = erasing(shown);
    const SIGNALS_WHILE_WAITING signals{tty, saved, erase.data(), erase.size()};
    termios raw = saved;
    // ISIG off too: Ctrl-C is then just the key, and cannot kill the process while echo is
    // off. TCSAFLUSH drops what was typed before the error (lines pasted after the failing
    // one): the key must be pressed now, and those lines must not reach the shell later.
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    wait_for_piped_output();
    if (::tcsetattr(tty, TCSAFLUSH, &raw) != 0) return;
    write_to(tty, key_hint, shown);
    char key = 0;
    while (::read(tty, &key, 1) < 0 && errno == EINTR) {
    }
    // The rest of a key that sends several bytes (an arrow sends three), and the keys
    // typed right after it, would otherwise be read by the shell.
    drop_keys_that_follow(tty);
    write_to(tty, erase.data(), erase.size());
    ::tcsetattr(tty, TCSAFLUSH, &saved);
}

}  // namespace

void wait_for_key_on_terminal()
{
    const int tty = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (tty < 0) return;  // no controlling terminal: nobody to wait for
    // A run in the background (started with "&") neither waits nor touches the terminal's
    // settings, which would stop it until brought to the foreground: it ends at once.
    termios saved{};
    if (::tcgetpgrp(tty) == ::getpgrp() && ::tcgetattr(tty, &saved) == 0) read_one_key(tty, saved, hint_length_for(tty));
    ::close(tty);
}
