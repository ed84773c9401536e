// The terminal on POSIX systems; see terminal.h. Tests: tests/terminal/.
#include "platform/terminal.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <string_view>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include "platform/signals.h"

bool is_terminal(int fd) { return ::isatty(fd) == 1; }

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
    winsize size{};
    if (::ioctl(tty, TIOCGWINSZ, &size) != 0 || size.ws_col < 2) return key_hint_length;
    return std::min<std::size_t>(key_hint_length, size.ws_col - 1U);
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
