// The console: what the interpreter needs of the terminal. Tests: tests/terminal/.
#pragma once
#include <cstddef>
#include <memory>

#include "console/line_editor.h"

bool stdout_is_terminal();  // decides unit-buffered (terminal) or fully buffered output
std::size_t error_columns();  // the width of the terminal standard error is; 0 when it is none

// Standard input as the read-eval loop's source of lines, chosen once at start-up: the line
// editor when standard input and standard output are both terminals and TERM names one
// other than "dumb"; otherwise (a pipe or a file, output redirected, TERM unset or dumb)
// the plain reader, so that a script sees every byte as it always has.
std::unique_ptr<LINE_SOURCE> open_standard_input(const RUN_VIEW& view);

// After an error: what the line editor does then (line_editor_after_error), then the key wait:
// one key from the terminal the process runs in, never from standard input, with a hint on
// the terminal meanwhile; none when there is no terminal or the run is in the background.
// POSIX: wait_for_key_on_terminal (platform/terminal.h), which describes it whole; Windows:
// the console's own (console_windows.cpp).
void after_error();
