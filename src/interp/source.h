// The source state and the scanner. The current text runs from line_start up to line_end:
// an input line, or a sub body when a sub is running. Sub calls, returns and loops work by
// changing these pointers, so one loop (interpret) runs lines, bodies and loop bodies alike.
// Invariant: once set, every pointer points into source_buffer and scan_pos <= line_end;
// after next_token, scan_pos == token_end. Tests: unit/scanner_test.cpp, transcripts/source/.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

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
// looked up and executed. Throws ERROR on any failure and catches nothing (it notes what
// the failing token ran in last_token_ran as the error passes).
void interpret();

// The same loop in steps, for a caller that must regain control between tokens (the web
// page steps through a line, and gives the browser a turn now and then): runs at most
// count tokens, starting with the token the last next_token found, so the caller scans the
// first one itself. Returns true once the text has run out, false when count tokens have
// run and the next one is scanned and waiting. It also keeps last_token_ran and words_ran().
bool interpret_tokens(std::uint64_t count);

// What the last token run ran, as the outer interpreter found it: a number literal (number
// true, word null), or a dictionary entry (a primitive or a sub). Neither before any token
// has run in the run, or when the last one was a name that was not found. interpret_tokens
// keeps it in a local while tokens run and stores it once, as it returns or lets an error
// pass; interpret stores it only as an error passes. So after an ERROR it names what the
// failing token ran: the error report takes the failing word from here, never from the
// dictionary again. No cost per token. The page's stepping narrates from it, so a redefined
// ';' or LOOP is told as the sub it now is. Cleared as a run makes its dictionary
// (register_primitives) and as it releases it, so it never names a released entry.
class WORT;
struct TOKEN_RAN {
    bool number;
    const WORT* word;
};
extern TOKEN_RAN last_token_ran;

// The names of the dictionary entries (primitives and subs) that interpret_tokens ran
// since the last clear_words_ran, each name once, in the order they first ran: for the web
// page's checks of which words an answer used. A failing entry counts (it began to run); a
// number or a name not found is no entry. Each entry notes the last clear it ran after
// (WORT::ran_since), so a token costs interpret_tokens one comparison, and the list grows
// only when an entry runs for the first time since the clear. interpret, the program's
// loop, keeps none of it.
const std::vector<std::string>& words_ran();
void clear_words_ran();
