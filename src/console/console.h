// The console: what the interpreter needs of the terminal. Tests: tests/terminal/.
#pragma once
#include <memory>

#include "console/line_editor.h"

bool stdout_is_terminal();  // decides unit-buffered (terminal) or fully buffered output

// Standard input as the read-eval loop's source of lines, chosen once at start-up: the line
// editor when standard input and standard output are both terminals and TERM names one
// other than "dumb"; otherwise (a pipe or a file, output redirected, TERM unset or dumb)
// the plain reader, so that a script sees every byte as it always has.
std::unique_ptr<LINE_SOURCE> open_standard_input(const RUN_VIEW& view);

// After an error: one key from the controlling terminal (/dev/tty), not echoed, never from
// standard input. While it waits, "press any key to end the run" stands on the terminal,
// rubbed out once the key has come. What was typed before the wait began, the rest of a key
// that sends several bytes, and what is typed in the moment after the key (until the
// keyboard has been quiet for 0.3 s, at most 2 s) are discarded. The terminal's settings are
// put back as they were, also when a signal ends the process during the wait. Returns at
// once when there is no controlling terminal, or when the process is not in the terminal's
// foreground process group (a run in the background), without touching the terminal.
void wait_for_key();
