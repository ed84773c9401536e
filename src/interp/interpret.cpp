// The outer interpreter: one loop over the current text. A sub call does not nest it: the
// sub's entry switches the current text and the body's ';' switches it back, both through
// call_stack, so the native stack stays flat at any depth. Tests: transcripts/source/,
// transcripts/colon/, unit/stepping_test.cpp.
#include <algorithm>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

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

// A name not found ran nothing.
[[noreturn]] static void throw_not_found(std::string_view name)
{
    last_token_ran = TOKEN_RAN{false, nullptr};
    throw_error(ERROR_KIND::word_not_found, "Word <" + std::string{name} + "> not found in dictionary");
}

namespace {

std::vector<std::string> words_ran_names;
std::uint32_t words_ran_clear = 1;  // the clears so far, plus one: a new entry's ran_since is 0

// The first run of an entry since the last clear: its name joins the list unless an entry
// of that name (an older definition) is there already. Out of line: it is rare.
[[gnu::noinline]] void note_word_ran(const WORT& word)
{
    word.ran_since = words_ran_clear;
    if (std::find(words_ran_names.begin(), words_ran_names.end(), word.name) == words_ran_names.end())
        words_ran_names.push_back(word.name);
}

}  // namespace

// The current token, scanned: a number is pushed, a name is looked up and executed. Before
// a primitive runs, the data stack's top is kept: the one store per token that the error
// report costs. Nothing else pops before it could fail: a number only pushes, and a sub's
// entry and a name not found leave the data stack alone. What the token ran is noted in
// last_token_ran only as an error passes, by handlers that cost nothing while none does.
// With stepping (interpret_tokens only), ran is set to it before it runs (a local of the
// caller) and each entry run is noted for words_ran(); without it, none of that is even
// generated: the loop of interpret is laid out by the compiler as it was without it, which
// its speed is sensitive to.
template <bool stepping>
static inline void execute_token(const STACK<double>& stack, [[maybe_unused]] TOKEN_RAN& ran)
{
    if (is_decimal_digit(*token_start)) {
        if constexpr (stepping) ran = TOKEN_RAN{true, nullptr};
        try {
            parse_number();
        } catch (...) {
            last_token_ran = TOKEN_RAN{true, nullptr};
            throw;
        }
        return;
    }
    const std::string_view name{token_start, static_cast<std::size_t>(token_end - token_start)};
    const WORT* word = find_word(name);
    if constexpr (stepping) ran = TOKEN_RAN{false, word};
    if (word == nullptr) throw_not_found(name);
    if constexpr (stepping) {
        if (word->ran_since != words_ran_clear) note_word_ran(*word);
    }
    try {
        if (word->type == FUNCTION) {
            data_top_at_token = stack.top;
            word->function();
        } else if (word->type == SUB) {
            enter_sub(*word);
        } else {
            throw_error(ERROR_KIND::word_of_type_none, "Could not execute a WORT of type NONE");
        }
    } catch (...) {
        last_token_ran = TOKEN_RAN{false, word};
        throw;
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
    TOKEN_RAN ran = last_token_ran;
    for (; token_start != token_end; next_token()) {
        if (count == 0) {
            last_token_ran = ran;
            return false;
        }
        --count;
        execute_token<true>(stack, ran);
    }
    last_token_ran = ran;
    return true;
}

const std::vector<std::string>& words_ran() { return words_ran_names; }

void clear_words_ran()
{
    words_ran_names.clear();
    if (words_ran_clear == std::numeric_limits<std::uint32_t>::max()) {
        // The count starts over, and the marks of the clears before would match again.
        if (dictionary != nullptr)
            for (const WORT& word : *dictionary) word.ran_since = 0;
        words_ran_clear = 0;
    }
    ++words_ran_clear;
}
