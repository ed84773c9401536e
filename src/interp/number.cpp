// Literal conversion; see number.h. Each digit step is formed in extended precision (a
// 64-bit significand, interp/extended.h) and only its result is rounded to a double, so
// literals are not always the double nearest to their text: 0.3 is 0x3FD3333333333334, not
// ...33. Tests: unit/number_test.cpp checks the bits.
#include "interp/number.h"

#include <cmath>

#include "interp/error.h"
#include "interp/extended.h"
#include "interp/source.h"
#include "stack/stack.h"

// A literal's errors are thrown in place rather than through throw_error: parse_number is
// inlined into the interpreter's loop, and a call there changes how the compiler gives out
// the loop's registers (3 instructions more per token on a_tight, bench/README.md).
static ERROR literal_error(ERROR_KIND kind, const char* message)
{
    error_kind = kind;
    return ERROR{message};
}

static bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
static int to_upper(char c) { return c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c; }

bool is_radix_digit(char c, std::int32_t base)
{
    if (is_decimal_digit(c)) return base > c - 48;
    if (is_letter(c)) return base > to_upper(c) - 55;
    return false;
}

std::int32_t radixvalue(char c)
{
    if (is_decimal_digit(c)) return c - 48;
    if (is_letter(c)) return to_upper(c) - 55;
    throw literal_error(ERROR_KIND::radix_value, "error in radixvalue - should not occur -> please report me it");
}

// The digits are read through a cursor of its own: token_start stays on the literal until it
// has been pushed, so that an error names the whole literal.
void parse_number()
{
    const char* p = token_start;
    const char* const end = token_end;
    const auto token_left = [&p, end] { return p != end; };
    if (!is_decimal_digit(*p)) throw literal_error(ERROR_KIND::wrong_number_format, "Wrong number format");
    // The first 15 digits are summed as an integer: below 10^15 < 2^53, every step
    // 10 * value + digit is exact in either precision, so this is the same value as the
    // rounded extended steps give, only cheaper. Further digits take the rounded steps.
    std::uint64_t whole = 0;
    for (int digits = 0; digits < 15 && token_left() && is_decimal_digit(*p); ++digits) {
        whole = 10 * whole + static_cast<std::uint64_t>(*p - '0');
        ++p;
    }
    double value = static_cast<double>(whole);
    while (token_left() && is_decimal_digit(*p)) {
        value = extended_multiply_add(10.0, value, radixvalue(*p));
        ++p;
    }
    if (token_left()) {
        if (*p == '.') {
            ++p;
            for (std::size_t position = 0; token_left() && is_radix_digit(*p, 10); ++position) {
                value = extended_fraction_digit(value, radixvalue(*p), position);
                ++p;
            }
            if (token_left()) throw literal_error(ERROR_KIND::wrong_float_format, "Wrong float number format");
        } else if (*p == 'r') {
            // Letters go up to Z = 35, yet only bases 2..26 are accepted. An integer part too
            // large for a double is infinite here and so refused as a base as well.
            if (value > 26.0 || !(value > 1.0)) throw literal_error(ERROR_KIND::false_radix_base, "False radix-base");
            const auto base = static_cast<std::int32_t>(value);
            ++p;
            value = 0.0;
            while (token_left() && is_radix_digit(*p, base)) {
                value = extended_multiply_add(base, value, radixvalue(*p));
                ++p;
            }
            if (token_left()) throw literal_error(ERROR_KIND::wrong_radix_format, "Wrong radix number format");
        } else {
            throw literal_error(ERROR_KIND::wrong_number_format, "Wrong number format");
        }
    }
    // Only once the whole token is known to be well formed: format errors come first.
    if (std::isinf(value)) throw literal_error(ERROR_KIND::number_out_of_range, "Number out of range");
    data_stack->push(value);
    token_start = end;
}

bool is_literal(std::string_view text)
{
    std::size_t at = 0;
    // The digits of base from at on, summed in parse_number's steps: the value decides "out of range".
    const auto digits_of = [&text, &at](std::int32_t base) {
        double value = 0.0;
        for (; at < text.size() && is_radix_digit(text[at], base); ++at)
            value = extended_multiply_add(base, value, radixvalue(text[at]));
        return value;
    };
    if (text.empty() || !is_decimal_digit(text[0])) return false;
    const double whole = digits_of(10);
    if (at < text.size() && text[at] == '.') {
        ++at;
        digits_of(10);
    } else if (at < text.size() && text[at] == 'r') {
        if (whole > 26.0 || !(whole > 1.0)) return false;
        ++at;
        const double value = digits_of(static_cast<std::int32_t>(whole));
        return at == text.size() && !std::isinf(value);
    }
    return at == text.size() && !std::isinf(whole);
}
