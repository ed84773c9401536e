// The error report: after "ERROR: ..." has gone to standard output, the read-eval loop
// writes to standard error where the error happened, in the form compilers use:
//
//     <stdin>:3:13: error: Stack underflow
//         3 | 5 0 DO I SQ + LOOP
//           |             ^
//     <stdin>:3:5: note: in a loop, index 0 (start 0, limit 5), begun here
//         3 | 5 0 DO I SQ + LOOP
//           |     ^~
//     note: data stack (bottom to top): 0
//
// It is built after the error from what the run keeps anyway: the failing token (the
// words leave token_start..token_end on it), the call stack (its records say where each sub
// was called and where each loop's DO stands), data_top_at_token, and the table of stored
// lines (source_lines.h). The same texts serve the console's stack listing and the web
// page. Invariant: nothing here reads outside the stored text, whatever the records hold.
// Tests: transcripts/report_test.cpp, unit/report_test.cpp.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The data stack bottom to top, each value as `.` writes it, separated by single blanks;
// "" when it is empty or does not exist.
std::string data_stack_text();

// One text per open loop on the call stack, innermost first: "index 3 (start 0, limit 10)".
std::vector<std::string> open_loops_text();

// The report of an ERROR raised by the current token (a number, or a word found or not).
std::string token_error_report(std::string_view message);

// The report of a line that did not fit in the source buffer: it is the line after the
// last one read, head is the part of it that was stored before it was refused (at most
// room bytes), length its whole length and room what the buffer had left.
std::string refused_line_report(std::string_view message, std::string_view head, std::size_t length, std::size_t room);

// The report of an ERROR raised before any line was read (the stacks' allocation).
std::string start_error_report(std::string_view message);
