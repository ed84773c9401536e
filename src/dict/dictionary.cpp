// Dictionary entries, lookup, insertion and the table of primitives; see dictionary.h.
// Tests: unit/dict_test.cpp.
#include "dict/dictionary.h"

#include <algorithm>
#include <iostream>
#include <iterator>
#include <utility>

#include "interp/source.h"
#include "main/repl.h"
#include "words/arith.h"
#include "words/colon.h"
#include "words/loops.h"
#include "words/output.h"
#include "words/stack_words.h"

// word_names checks for null; find_word and add_word use it as set.
std::list<WORT>* dictionary = nullptr;

// name_key is declared before name, so it is computed from word_name before the move empties it.
WORT::WORT(std::string word_name, void (*word_function)())
    : type{FUNCTION}, ran_since{0}, name_key{name_key_of(word_name.data(), word_name.size())}, name{std::move(word_name)},
      start{nullptr}, end{nullptr}, function{word_function}
{
}

WORT::WORT(std::string word_name, const char* body_start, const char* body_end)
    : type{SUB}, ran_since{0}, name_key{name_key_of(word_name.data(), word_name.size())}, name{std::move(word_name)},
      start{body_start}, end{body_end}, function{nullptr}
{
}

// Called only once the keys are equal, so the first four bytes already match. For "SPACES" against
// "SPACEX", only "ES" and "EX" are compared.
bool rest_of_name_matches(const WORT& word, std::string_view name)
{
    return word.name.size() == name.size() && same_name_bytes(word.name.data() + 4, name.data() + 4, name.size() - 4);
}

bool name_exists(const WORT& word) { return find_word(word.name) != nullptr; }

void add_word(const WORT& word)
{
    // The duplicate still goes in front, where it hides the older entry.
    if (name_exists(word)) std::cout << "Name NOT UNIQUE" << std::endl;
    dictionary->push_front(word);
}

namespace {

// ORDER: the dictionary's order; dict_test checks it. Lookup starts at the last row.
// takes: how many values the word pops from the data stack when it runs to its end.
const struct PRIMITIVE {
    const char* name;
    void (*function)();
    std::int32_t takes;
} primitives[] = {
    {"+", word_plus, 2},         {"-", word_dash, 2},          {"*", word_star, 2},
    {"/", word_slash, 2},        {".", word_dot, 1},           {"QUIT", word_quit, 0},
    {"CR", word_cr, 0},          {":", word_colon, 0},         {";", word_semicolon, 0},
    {".\"", word_dot_quote, 0},  {"EMIT", word_emit, 1},       {"MOD", word_mod, 2},
    {"/MOD", word_slash_mod, 2}, {"MINUS", word_minus, 1},     {"MIN", word_min, 2},
    {"MAX", word_max, 2},        {"ABS", word_abs, 1},         {"DUP", word_dup, 1},
    {"SWAP", word_swap, 2},      {"OVER", word_over, 2},       {"ROT", word_rot, 3},
    {"DROP", word_drop, 1},      {"SPACE", word_space, 0},     {"SPACES", word_spaces, 1},
    {"I", word_i, 0},            {"DO", word_do, 2},           {"LOOP", word_loop, 0},
    {"+LOOP", word_plus_loop, 1}, {"<", word_less_than, 2},    {">", word_greater_than, 2},
    {"=", word_equals, 2},
};

}  // namespace

void register_primitives()
{
    last_token_ran = TOKEN_RAN{};  // a fresh dictionary: it may name an entry of one released
    // Each row is pushed to the front, so "=" ends up first in the dictionary.
    for (const PRIMITIVE& primitive : primitives) add_word(WORT{primitive.name, primitive.function});
}

std::int32_t values_taken(const WORT& word)
{
    if (word.type != FUNCTION) return 0;
    // A primitive is matched by its function pointer. A FUNCTION not in the table takes 0.
    const auto* const found = std::find_if(std::begin(primitives), std::end(primitives),
                                           [&word](const PRIMITIVE& primitive) { return primitive.function == word.function; });
    return found == std::end(primitives) ? 0 : found->takes;
}

std::vector<std::string> word_names()
{
    std::vector<std::string> names;
    if (dictionary == nullptr) return names;
    for (const WORT& word : *dictionary)
        if (std::find(names.begin(), names.end(), word.name) == names.end()) names.push_back(word.name);
    return names;
}
