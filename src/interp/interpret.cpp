// The outer interpreter: one loop over the current text. A sub call does not nest it: the
// sub's entry switches the current text and the body's ';' switches it back, both through
// call_stack, so the native stack stays flat at any depth. Tests: transcripts/source/,
// transcripts/colon/, unit/stepping_test.cpp.
#include <string>
#include <string_view>

#include "dict/dictionary.h"
#include "interp/error.h"
#include "interp/number.h"
#include "interp/source.h"
#include "stack/stack.h"
#include "words/colon.h"

const char* line_start = nullptr;
const char* line_end = nullptr;
const char* scan_pos = nullptr;
const char* token_start = nullptr;
const char* token_end = nullptr;
std::int32_t data_top_at_token = 0;
TOKEN_RAN last_token_ran{false, nullptr};

[[noreturn]] static void throw_not_found(std::string_view name)
{
    throw ERROR{"Word <" + std::string{name} + "> not found in dictionary"};
}

// The current token, scanned: a number is pushed, a name is looked up and executed. Before
// a primitive runs, the data stack's top is kept: the one store per token that the error
// report costs. Nothing else pops before it could fail: a number only pushes, and a sub's
// entry and a name not found leave the data stack alone. With note_ran (interpret_tokens
// only), ran is set to what the token runs before it runs: a local of the caller. Without
// it, nothing of ran is even generated: the loop of interpret is laid out by the compiler
// as it was without it, which its speed is sensitive to.
template <bool note_ran>
static inline void execute_token(const STACK<double>& stack, [[maybe_unused]] TOKEN_RAN& ran)
{
    if (is_decimal_digit(*token_start)) {
        if constexpr (note_ran) ran = TOKEN_RAN{true, nullptr};
        parse_number();
        return;
    }
    const std::string_view name{token_start, static_cast<std::size_t>(token_end - token_start)};
    const WORT* word = find_word(name);
    if constexpr (note_ran) ran = TOKEN_RAN{false, word};
    if (word == nullptr) throw_not_found(name);
    if (word->type == FUNCTION) {
        data_top_at_token = stack.top;
        word->function();
    } else if (word->type == SUB) {
        enter_sub(*word);
    } else {
        throw ERROR{"Could not execute a WORT of type NONE"};
    }
}

// data_stack stays the same object for the whole run, so the loops read it once.
// Never inlined into its caller: the release build optimises across files, and this loop,
// compiled into the read-eval loop and main, was allocated registers with all of their code,
// so that console code added elsewhere cost the hot path up to 8 % more instructions.
[[gnu::noinline]] void interpret()
{
    const STACK<double>& stack = *data_stack;
    TOKEN_RAN unused{};
    next_token();
    while (token_start != token_end) {
        execute_token<false>(stack, unused);
        next_token();
    }
}

bool interpret_tokens(std::uint64_t count)
{
    const STACK<double>& stack = *data_stack;
    TOKEN_RAN ran{false, nullptr};
    try {
        for (; token_start != token_end; next_token()) {
            if (count == 0) {
                last_token_ran = ran;
                return false;
            }
            --count;
            execute_token<true>(stack, ran);
        }
    } catch (...) {
        last_token_ran = ran;  // the token that failed
        throw;
    }
    last_token_ran = ran;
    return true;
}
