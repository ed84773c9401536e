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
// It is built after the error from what the run keeps anyway: the error's kind (error_kind,
// noted where it was thrown), the failing token (the words leave token_start..token_end on
// it) and what it ran (last_token_ran), the call stack (its records say which sub each call
// entered and where the calling token or the DO stands), data_top_at_token, the stack that
// failed (failed_stack), the name of an unclosed definition, and the table of stored lines
// (source_lines.h). A note on the cause, notes on the call stack (identical calls in a row
// folded into one), notes on the tokens that an open loop's pass read across the ends of
// stored lines (from its loop_pos and index, and the stored text), the data stack, and at
// most two help: lines follow. The report is made
// as facts (ERROR_FACTS) and its text together, so the web page's fields say exactly what
// the text does. The same texts serve the console's stack listing and the web page.
// Invariant: nothing here reads outside the stored text, whatever the records hold.
// Tests: transcripts/report_test.cpp, unit/report_test.cpp, unit/web_result_test.cpp.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <optional>
#include <string_view>
#include <vector>

#include "interp/error.h"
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

// One call-stack record as the report names it, with the place it points at, as the record
// keeps it: from its call_token to its loop_pos (a loop: sub is null, and this is its DO) or
// to its scan_pos (a sub call: sub is the sub its record says it entered, and this is the
// token that called it); both null when the record has none or it is not in the stored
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

// An error report as facts, and its text as written to standard error.
struct ERROR_FACTS {
    ERROR_KIND kind;
    std::string message;
    std::uint64_t line;                // the line the first line names; 0: none
    std::size_t column;                // the 1-based byte column it names; 0: none
    std::optional<std::string> token;  // the failing token's bytes, as the report marks them
    std::vector<std::string> notes;    // each note: line, the text after "note: " (no place,
                                       // no excerpt), in order; the data stack's last
    std::vector<std::string> hints;    // each help: line, the text after "help: "
    std::vector<double> stack;         // the data stack as the report shows it, bottom first
    std::string text;                  // the report, byte for byte
};

// The report of an ERROR raised by the current token (a number, or a word found or not),
// and the same as text only.
ERROR_FACTS token_error_facts(std::string_view message);
std::string token_error_report(std::string_view message);

// The report of a line that did not fit in the source buffer: it is the line after the
// last one read, head is the part of it that was stored before it was refused (at most
// room bytes), length its whole length and room what the buffer had left.
ERROR_FACTS refused_line_facts(std::string_view message, std::string_view head, std::size_t length, std::size_t room);

// The report of an ERROR raised before any line was read (the stacks' allocation).
ERROR_FACTS start_error_facts(std::string_view message);
