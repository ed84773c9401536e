// The source state and the scanner. The current text runs from line_start up to line_end:
// an input line, or a sub body when a sub is running. Sub calls, returns and loops work by
// changing these pointers, so one loop (interpret) runs lines, bodies and loop bodies alike.
// Invariant: once set, every pointer points into source_buffer and scan_pos <= line_end;
// after next_token, scan_pos == token_end. Tests: unit/scanner_test.cpp, transcripts/source/.
#pragma once
#include <cstdint>

extern const char* line_start;   // first character of the current text; saved, never scanned
extern const char* line_end;     // one past its last character; nothing from here on is read
extern const char* scan_pos;     // next character to examine; before line_start after a LOOP
                                 // jumps back into an earlier line
extern const char* token_start;  // the current token; token_start == token_end: none left
extern const char* token_end;
// data_stack->top as the last primitive word found it, before it ran. A word that fails may
// have popped values first; they stay in the stack's array above top, so the error report
// can show the stack as the failing word found it. (Nothing else pops before it fails: a
// number only pushes, a sub's entry and a name not found leave the data stack alone.) A word that fails leaves token_start and
// token_end on its own token (':' and '."' put them back; parse_number never moves them
// until it has succeeded), so they name the failing token too.
extern std::int32_t data_top_at_token;

// Signed on purpose: bytes 0x80-0xFF separate tokens; plain char is unsigned on some targets.
inline bool is_separator(char c) { return static_cast<signed char>(c) <= ' '; }
inline bool is_decimal_digit(char c) { return c >= '0' && c <= '9'; }

// Skips separators, then takes the next maximal run of token characters. With none left,
// scan_pos, token_start and token_end all end up at line_end.
inline void next_token()
{
    const char* p = scan_pos;
    while (p != line_end && is_separator(*p)) ++p;
    token_start = p;
    while (p != line_end && !is_separator(*p)) ++p;
    token_end = p;
    scan_pos = p;
}

// Interprets the current text until it yields no token: numbers are pushed, names are
// looked up and executed. Throws ERROR on any failure and catches nothing.
void interpret();

// The same loop in steps, for a caller that must regain control between tokens (the web
// page steps through a line, and gives the browser a turn now and then): runs at most
// count tokens, starting with the token the last next_token found, so the caller scans the
// first one itself. Returns true once the text has run out, false when count tokens have
// run and the next one is scanned and waiting.
bool interpret_tokens(std::uint64_t count);

// What the last token that interpret_tokens executed ran, as the outer interpreter found
// it: a number literal (number true, word null), or a dictionary entry (a primitive or a
// sub). Neither while no token has run since the start of the call, or when the last one
// was a name that was not found. Kept in a local while tokens run and stored once, as
// interpret_tokens returns or lets an error pass: no cost per token. The page's stepping
// narrates from it, so a redefined ';' or LOOP is told as the sub it now is. Cleared as a
// run makes its dictionary (register_primitives), so it never names a released entry.
class WORT;
struct TOKEN_RAN {
    bool number;
    const WORT* word;
};
extern TOKEN_RAN last_token_ran;
