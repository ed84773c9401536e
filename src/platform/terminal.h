// The terminal as a POSIX system gives it: whether a descriptor is one, writing to it whole,
// reading standard input a byte at a time for the key decoder, and the key wait after an
// error. Signals: platform/signals.h. Tests: tests/terminal/.
#pragma once
#include <csignal>
#include <cstddef>

#include "platform/byte_source.h"

bool is_terminal(int fd);
std::size_t terminal_columns(int fd);  // the width of the terminal fd is; 0 when it is none

// All of the bytes, however many writes it takes; a terminal that takes none ends the
// attempt (nothing can be done about it).
void write_to(int fd, const char* bytes, std::size_t count);

// Standard input as the key decoder reads it: one byte per read, waiting in ppoll with the
// signals of waiting_mask let through; a flag set by a signal (signal_waiting) ends a wait
// for a new key.
class TERMINAL_INPUT final : public BYTE_SOURCE {
public:
    sigset_t waiting_mask{};  // the signal mask while a key is awaited, set for each line

    int next_byte(bool more_of_a_key) override;
};

// Whether the terminal wraps its lines again when its window changes width (tmux, VTE, and
// most terminals made lately do; xterm and the Linux console keep each row as it was), as far
// as the environment tells: each such terminal leaves a variable of its own in the
// environment of what it runs (TMUX, VTE_VERSION, ...), and TERM names the Linux console.
enum class REFLOW : unsigned char { unknown, yes, no };
REFLOW terminal_reflow();

// How long a terminal may take between the bytes of one key. An Escape with nothing after it
// for this long is the Escape key itself.
inline constexpr long key_gap_ms = 100;

// After an error: one key from the controlling terminal (/dev/tty), not echoed, never from
// standard input. While it waits, "press any key to end the run" stands on the terminal,
// rubbed out once the key has come. What was typed before the wait began, the rest of a key
// that sends several bytes, and what is typed in the moment after the key (until the
// keyboard has been quiet for 0.3 s, at most 2 s) are discarded. The terminal's settings are
// put back as they were, also when a signal ends the process during the wait. Returns at
// once when there is no controlling terminal, or when the process is not in the terminal's
// foreground process group (a run in the background), without touching the terminal.
void wait_for_key_on_terminal();
