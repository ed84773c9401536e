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
#include "interp/extended.h"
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

// "%.6g" by exact integer arithmetic. A double in the range taken here is m * 2^e, with a
// 53-bit m whose top bit is set. Its six significant digits are q, the integer nearest to
// |x| * 10^(5 - X) (ties to even, on the exact value), where X is the decimal exponent
// of the leading digit; "%.6g" writes them in fixed notation for -4 <= X < 6 and as
// d.ddddde+XX otherwise, trailing zeros removed (and the point, when no digit follows it).
// X comes from the binary exponent b (2^b <= |x| < 2^(b+1)): floor(b * log10 2) is X or
// one less, and the scaled value tells which (at least 10^6: one less). Rounding can carry
// into a seventh digit (999999.5), which is 10^5 with X one larger.
// The range 2^-56 <= |x| < 2^64 keeps every step exact in 128 bits: for X <= 5 the scaled
// value is m * 10^(5 - X) / 2^-e with 5 - X <= 22, below 2^127; for X >= 6 it is the
// integer part of |x|, below 2^64, divided by 10^(X - 5) <= 10^14, with the bits below the
// point breaking a tie.
#ifdef __SIZEOF_INT128__
namespace {

__extension__ using uint128 = unsigned __int128;  // __extension__: not ISO C++, and -Wpedantic says so

constexpr int fast_lowest_binary_exponent = -56;
constexpr int fast_highest_binary_exponent = 63;

constexpr std::uint64_t ten_to[20] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000,
    1000000000, 10000000000, 100000000000, 1000000000000, 10000000000000, 100000000000000,
    1000000000000000, 10000000000000000, 100000000000000000, 1000000000000000000,
    10000000000000000000U};

// floor(b * log10 2), for the binary exponents of the range.
constexpr int leading_exponent_estimate(int b) { return (b * 1233) >> 12; }

// The estimate is exact for every b of the range: 10^estimate <= 2^b < 10^(estimate + 1).
constexpr bool estimates_are_exact()
{
    for (int b = fast_lowest_binary_exponent; b <= fast_highest_binary_exponent; ++b) {
        const int estimate = leading_exponent_estimate(b);
        if (b >= 0) {
            const std::uint64_t power = std::uint64_t{1} << b;
            if (ten_to[estimate] > power || power >= ten_to[estimate + 1]) return false;
        } else {  // 10^estimate <= 2^b < 10^(estimate + 1), both sides scaled by 2^-b * 10^-estimate
            const std::uint64_t power = std::uint64_t{1} << -b;
            if (power > ten_to[-estimate] || ten_to[-estimate] >= 10 * power) return false;
        }
    }
    return true;
}
static_assert(estimates_are_exact());

// floor(|x| * 10^(5 - exponent)) for |x| = m * 2^e, and whether rounding it to the nearest
// integer, ties to even, goes up. exponent is the leading digit's or one less.
std::uint64_t scaled_significand(std::uint64_t m, int e, int exponent, bool& up)
{
    const int digits_up = 5 - exponent;
    if (digits_up >= 0) {  // exponent <= 5: |x| < 10^7 < 2^52, so e < 0
        assert(e < 0 && digits_up <= 22);
        // Past 10^19 the factor is split: m * 10^(digits_up - 19) < 2^53 * 10^3 fits in 64 bits.
        const std::uint64_t head = digits_up <= 19 ? m : m * ten_to[digits_up - 19];
        const uint128 scaled = uint128{head} * ten_to[digits_up <= 19 ? digits_up : 19];
        const int shift = -e;  // at most 108
        const uint128 rest = scaled & ((uint128{1} << shift) - 1);
        const uint128 half = uint128{1} << (shift - 1);
        const auto whole = static_cast<std::uint64_t>(scaled >> shift);
        up = rest > half || (rest == half && (whole & 1) != 0);
        return whole;
    }
    // exponent >= 6, so |x| >= 10^6 > 2^19 and -e <= 33: the digits end in the integer part,
    // below 2^64, and the bits below the point only break a tie.
    const std::uint64_t integer = e >= 0 ? m << e : m >> -e;
    const bool fraction = e < 0 && (m & ((std::uint64_t{1} << -e) - 1)) != 0;
    const std::uint64_t unit = ten_to[-digits_up];
    const std::uint64_t whole = integer / unit;
    const std::uint64_t rest = integer % unit;
    const std::uint64_t half = unit / 2;
    up = rest > half || (rest == half && (fraction || (whole & 1) != 0));
    return whole;
}

char* write_exponent(char* out, int exponent)
{
    *out++ = 'e';
    *out++ = exponent < 0 ? '-' : '+';
    const int magnitude = exponent < 0 ? -exponent : exponent;
    if (magnitude >= 100) *out++ = static_cast<char>('0' + magnitude / 100);
    *out++ = static_cast<char>('0' + magnitude / 10 % 10);
    *out++ = static_cast<char>('0' + magnitude % 10);
    return out;
}

}  // namespace
#endif

std::size_t format_general_6(double x, char (&text)[number_text_size])
{
#ifdef __SIZEOF_INT128__
    const std::uint64_t bits = double_to_bits(x);
    const int binary_exponent = static_cast<int>((bits >> 52) & 0x7FF) - 1023;
    if (binary_exponent >= fast_lowest_binary_exponent && binary_exponent <= fast_highest_binary_exponent) {
        const std::uint64_t m = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
        const int e = binary_exponent - 52;
        int exponent = leading_exponent_estimate(binary_exponent);
        bool up = false;
        std::uint64_t whole = scaled_significand(m, e, exponent, up);
        if (whole >= 1000000) whole = scaled_significand(m, e, ++exponent, up);
        assert(whole >= 100000 && whole < 1000000);
        whole += up ? 1 : 0;
        if (whole == 1000000) {
            whole = 100000;
            ++exponent;
        }
        char digits[6];
        for (int i = 5; i >= 0; --i) {
            digits[i] = static_cast<char>('0' + whole % 10);
            whole /= 10;
        }
        int count = 6;  // significant digits written: trailing zeros go
        while (digits[count - 1] == '0') --count;
        char* out = text;
        if ((bits >> 63) != 0) *out++ = '-';
        if (exponent < -4 || exponent >= 6) {
            *out++ = digits[0];
            if (count > 1) {
                *out++ = '.';
                out = std::copy(digits + 1, digits + count, out);
            }
            out = write_exponent(out, exponent);
        } else if (exponent >= 0) {
            out = std::copy(digits, digits + exponent + 1, out);
            if (count > exponent + 1) {
                *out++ = '.';
                out = std::copy(digits + exponent + 1, digits + count, out);
            }
        } else {
            *out++ = '0';
            *out++ = '.';
            out = std::fill_n(out, -exponent - 1, '0');
            out = std::copy(digits, digits + count, out);
        }
        return static_cast<std::size_t>(out - text);
    }
#endif
    const int length = std::snprintf(text, number_text_size, "%.6g", x);
    assert(length > 0 && static_cast<std::size_t>(length) < number_text_size);
    return static_cast<std::size_t>(length);
}

// "%.6g" is what the stream's default formatting uses; format_test compares the two over
// many values. std::to_chars with general format and precision 6 is defined to write
// exactly that, at a fraction of snprintf's cost (no format string, no locale); where the
// C++ library has no floating-point to_chars (the web build's has not), format_general_6
// writes it. format_test also checks that the three agree.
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
    return format_general_6(x, text);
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
            throw_error(ERROR_KIND::text_without_quote, "Error in '.\"', text must end with \"");
        }
        next_token();
    }
    const char* text_end = token_start;
    while (text_start != text_end && is_blank_or_control(*text_start)) ++text_start;
    while (text_end != text_start && is_blank_or_control(text_end[-1])) --text_end;
    write_out(text_start, static_cast<std::size_t>(text_end - text_start));
}
