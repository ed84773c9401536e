// ':', ';' and entering a sub; see colon.h. No body token is executed, looked up or tested
// while a sub is defined: ':' only looks for the first token that is ';' alone, within the
// current text, so a definition never continues on the next line. Tests: transcripts/colon/.
#include "words/colon.h"

#include <string>

#include "dict/dictionary.h"
#include "interp/error.h"
#include "interp/source.h"
#include "interp/step_budget.h"
#include "stack/stack.h"

std::string_view unclosed_sub_name;

// An error of ':' names the ':' itself, not the token it had read on to.
[[noreturn]] static void fail_at(const char* word_start, const char* word_end, ERROR_KIND kind, const char* message)
{
    token_start = word_start;
    token_end = word_end;
    throw_error(kind, message);
}

// A step: a definition run inside a loop or a sub adds an entry on every pass.
void word_colon()
{
    count_step();
    const char* const word_start = token_start;
    const char* const word_end = token_end;
    next_token();
    // An empty name (nothing left in the text) passes here and fails below for want of a ';'.
    if (token_start != token_end && is_decimal_digit(*token_start))
        fail_at(word_start, word_end, ERROR_KIND::sub_name_is_number, "Wrong sub-name, cannot be a number");
    const std::string_view name_text{token_start, static_cast<std::size_t>(token_end - token_start)};
    std::string name{name_text};
    token_start = token_end;
    next_token();
    const char* const body_start = token_start;
    while (token_end - token_start != 1 || *token_start != ';') {
        if (scan_pos == line_end) {
            unclosed_sub_name = name_text;
            fail_at(word_start, word_end, ERROR_KIND::sub_without_semicolon, "Error in 'dp', sub must end with ;");
        }
        next_token();
    }
    add_word(WORT{std::move(name), body_start, token_end});
}

// A loop record on top means a loop opened in this body (or typed inside an open loop) is
// still open; its text pointers were never set, so they must not become the current text.
// The record is read where it stands and only then popped, so that an error leaves it there
// for the error report.
void word_semicolon()
{
    const CALL_STRUCT& record = call_stack.top_item();
    if (is_loop_record(record)) throw_error(ERROR_KIND::loop_still_open, "Error in ';', loop still open");
    line_start = record.line_start;
    line_end = record.line_end;
    scan_pos = record.scan_pos;
    ++call_stack.top;
}

void enter_sub(const WORT& sub)
{
    count_step();
    call_stack.push(CALL_STRUCT{line_start, line_end, scan_pos, 0.0, 0.0, 0.0, nullptr, &sub, token_start});
    line_start = sub.start;
    scan_pos = sub.start;
    line_end = sub.end;
}
