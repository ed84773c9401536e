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
// words leave token_start..token_end on it), the call stack (its records say which sub each
// call entered and where it was called, and where each loop's DO stands), data_top_at_token,
// the stack that failed (failed_stack), the name of an unclosed definition, and the table of
// stored lines (source_lines.h). A note on the cause, notes on the call stack (identical
// calls in a row folded into one), the data stack, and at most two help: lines follow. The same texts serve the console's stack listing and the web
// page. Invariant: nothing here reads outside the stored text, whatever the records hold.
// Tests: transcripts/report_test.cpp, unit/report_test.cpp.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "stack/stack.h"

class WORT;

// The width in columns of the terminal that shows the report, asked as a report is made: a
// long data-stack note is then wrapped between values to fit, so that the terminal never
// breaks a value across two rows. Null (for the page, the tests, a report to a file) or 0:
// the note is one line.
void wrap_reports_at(std::size_t (*columns)());

// The data stack bottom to top, each value as `.` writes it, separated by single blanks;
// "" when it is empty or does not exist.
std::string data_stack_text();

// One text per open loop on the call stack, innermost first: "index 3 (start 0, limit 10)".
std::vector<std::string> open_loops_text();

// One call-stack record as the report names it, with the place it points at. A loop: sub is
// null and start..end is its DO. A sub call: sub is the sub its record says it entered, and
// start..end the token that called it, which ends at the record's scan_pos (where the call
// returns to) and is as long as the sub's name; both null when that is not in the stored
// text. stale: the record will never be returned through, since the text running above it
// is not its sub's body (a ':' in the body read the ';' that would have returned).
struct CALL_PLACE {
    const CALL_STRUCT* record;
    const WORT* sub;
    const char* start;
    const char* end;
    bool stale;
};

// Every record on the call stack with its place, innermost first.
std::vector<CALL_PLACE> call_places();

// The token that raised an ERROR, as the report marks it: start is token_start, end the
// token's end within the stored text (a token that a loop glued from two lines runs on into
// the next), data_top the data stack's top as the token found it, before the failing
// word's own pops. False when token_start is not in the stored text.
struct FAILING_TOKEN {
    const char* start;
    const char* end;
    std::int32_t data_top;
};
bool failing_token(FAILING_TOKEN& token);

// The report of an ERROR raised by the current token (a number, or a word found or not).
std::string token_error_report(std::string_view message);

// The report of a line that did not fit in the source buffer: it is the line after the
// last one read, head is the part of it that was stored before it was refused (at most
// room bytes), length its whole length and room what the buffer had left.
std::string refused_line_report(std::string_view message, std::string_view head, std::size_t length, std::size_t room);

// The report of an ERROR raised before any line was read (the stacks' allocation).
std::string start_error_report(std::string_view message);
