// Output words; see output.h. Tests: transcripts/output/, unit/format_test.cpp.
#include "words/output.h"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <iostream>

#include "interp/cell.h"
#include "interp/error.h"
#include "interp/source.h"
#include "interp/step_budget.h"
#include "stack/stack.h"

// The words that write a few bytes at a time put them straight into std::cout's buffer, one
// inline sputc each: the bytes need none of the stream's formatting, and a formatted write
// (its sentry, its checks) would cost more than printing a whole number does. What the
// stream's own writes do is kept: once a write has failed the stream is bad and nothing more
// is written (std::filebuf leaves the failed byte past the end of its put area, so writing
// on would run past its buffer), and a unit-buffered stream (standard output a terminal)
// is flushed after each write.
static void write_out(const char* bytes, std::size_t count)
{
    if (!std::cout.good()) return;
    std::streambuf* const buffer = std::cout.rdbuf();
    for (std::size_t i = 0; i < count; ++i) {
        if (buffer->sputc(bytes[i]) == std::streambuf::traits_type::eof()) {
            std::cout.setstate(std::ios::badbit);
            return;
        }
    }
    if (std::cout.flags() & std::ios::unitbuf) std::cout.flush();
}

// "%.6g" is what the stream's default formatting uses; format_test compares the two over
// many values. std::to_chars with general format and precision 6 is defined to write
// exactly that, at a fraction of snprintf's cost (no format string, no locale); where the
// C++ library has no floating-point to_chars (the web build's has not), snprintf writes it.
// format_test also checks that the two agree.
// Whole numbers of magnitude below 10^6, the usual case, take a shorter road to the same
// bytes: with at most 6 significant digits nothing is rounded, and "%.6g" writes them as
// plain digits, without a point or an exponent.
std::size_t format_number(double x, char (&text)[number_text_size])
{
    if (x == 0.0) {  // also -0.0: zero is written without a sign
        text[0] = '0';
        return 1;
    }
    const double magnitude = x < 0.0 ? -x : x;
    if (magnitude < 1e6) {  // false for NaN, which the long road handles
        const auto whole = static_cast<std::uint32_t>(magnitude);
        if (whole == magnitude) {
            char* start = text;
            if (x < 0.0) *start++ = '-';
            const auto result = std::to_chars(start, text + number_text_size, whole);
            return static_cast<std::size_t>(result.ptr - text);
        }
    }
#ifdef __cpp_lib_to_chars
    const auto result = std::to_chars(text, text + number_text_size, x, std::chars_format::general, 6);
    assert(result.ec == std::errc{});
    return static_cast<std::size_t>(result.ptr - text);
#else
    const int length = std::snprintf(text, number_text_size, "%.6g", x);
    assert(length > 0 && static_cast<std::size_t>(length) < number_text_size);
    return static_cast<std::size_t>(length);
#endif
}

// ( x -- ): the number and its space in one write.
void word_dot()
{
    char text[number_text_size];
    const std::size_t length = format_number(data_stack->pop(), text);
    assert(length < number_text_size);
    text[length] = ' ';
    write_out(text, length + 1);
}

// ( x -- )
void word_emit()
{
    const auto code = static_cast<std::uint32_t>(cell_to_int(data_stack->pop()));
    const char byte = static_cast<char>(static_cast<unsigned char>(code & 0xFFU));
    write_out(&byte, 1);
}

// ( -- )
void word_cr() { std::cout.put('\n').flush(); }

// ( -- )
void word_space() { write_out(" ", 1); }

// ( x -- ): written in blocks, so a large count costs few stream calls. Each block is a
// step: one SPACES can write 2^31 blanks, and a loop can repeat it.
void word_spaces()
{
    static constexpr char blanks[64] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
        ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
        ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
        ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    for (std::int32_t left = cell_to_int(data_stack->pop()); left > 0;) {
        count_step();
        const std::int32_t count = std::min<std::int32_t>(left, sizeof blanks);
        write_out(blanks, static_cast<std::size_t>(count));
        left -= count;
    }
}

static bool is_lone(char c) { return token_end - token_start == 1 && *token_start == c; }

// Blanks and control characters: what ." leaves out at the ends of its text. Not is_separator:
// bytes 0x80-0xFF separate tokens, yet at an end of the text they are part of a letter
// ("caf\xC3\xA9"), and cutting them off would write a word cut short.
static bool is_blank_or_control(char c) { return static_cast<unsigned char>(c) <= ' '; }

// ( -- ): writes the source text between ." and the closing lone ", as typed, except for the
// blanks and control characters at its two ends. The closing " is found by the scanner, so
// it must be a token of its own, and must stand in the current text (the line, or the running
// sub's body); nothing is written without it.
void word_dot_quote()
{
    const char* const word_start = token_start;
    const char* const word_end = token_end;
    const char* text_start = scan_pos;  // just after the ." token
    next_token();
    while (!is_lone('"')) {
        if (scan_pos == line_end) {
            token_start = word_start;  // the error names the ." itself
            token_end = word_end;
            throw ERROR{"Error in '.\"', text must end with \""};
        }
        next_token();
    }
    const char* text_end = token_start;
    while (text_start != text_end && is_blank_or_control(*text_start)) ++text_start;
    while (text_end != text_start && is_blank_or_control(text_end[-1])) --text_end;
    write_out(text_start, static_cast<std::size_t>(text_end - text_start));
}
