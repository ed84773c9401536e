// EXTENDED: the extended-precision step of number literals and loop indexes, done in integer
// arithmetic so that every target gives the same bits. Each operation rounds its exact
// result to a 64-bit significand (nearest, ties to even), and round_to_double rounds the
// step's result to a double (nearest, ties to even, subnormals, +-infinity beyond the
// largest double): the arithmetic of the x87 80-bit format, whose 15-bit exponent never
// overflows or goes subnormal for these operands, so the exponent here is a plain integer.
// The steps the interpreter takes (extended_sum, extended_multiply_add, extended_product,
// extended_fraction_digit) give those bits mostly in plain double arithmetic, and take the
// software step (round_sum, ...) only where they cannot show that the bits are the same.
// Invariant: an EXTENDED is finite, and its significand has its top bit set or is 0 (a
// zero, still signed). Tests: unit/extended_test.cpp (worked cases, on every target),
// unit/extended_fast_path_test.cpp (the fast paths against the software step, on and near
// midpoints, on every target), unit/extended_vs_long_double_test.cpp (millions of operands
// against x87 long double), transcripts/numbers/, transcripts/loop_words_test.cpp.
#pragma once
#include <cassert>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

static_assert(std::numeric_limits<double>::is_iec559, "cells are IEEE binary64 doubles");
// extended_sum's fast path and the words' arithmetic need each double operation rounded
// once, to a double: no excess precision (as x87 code without SSE would carry).
static_assert(FLT_EVAL_METHOD == 0, "double arithmetic must be evaluated in double precision");

struct EXTENDED {
    std::uint64_t significand;  // top bit set; 0 for a zero
    std::int32_t exponent;      // value = significand * 2^exponent
    bool negative;              // a zero keeps its sign: -0 + -0 is -0
};

EXTENDED to_extended(double x);              // exact; x must be finite
EXTENDED operator*(EXTENDED a, EXTENDED b);  // the product rounded to 64 bits
EXTENDED operator+(EXTENDED a, EXTENDED b);  // the sum rounded to 64 bits; x + -x is +0
double round_to_double(EXTENDED x);          // nearest double, ties to even; +-infinity beyond

// The steps in software, each operation rounded to 64 bits and the result to a double. An
// infinite operand gives what IEEE arithmetic gives in any precision (a literal too long
// for a double stays infinite through its remaining digits). Cold: the fast paths below
// rarely call them, and the compiler then arranges the code around those calls for the
// fast path (the interpreter's loop, into which literal conversion is inlined, most).
[[gnu::cold]] double round_sum(double a, double b);                     // round(a + b)
[[gnu::cold]] double round_product(double a, double b);                 // round(a * b)
[[gnu::cold]] double round_multiply_add(double a, double b, double c);  // round(round(a * b) + c)

// The fast paths, and why they give the bits of the software step.
//
// Each step rounds an exact value x to 64 bits once, then to a double: in extended_sum
// and extended_product directly; in extended_multiply_add and extended_fraction_digit the
// product needs at most 64 bits, so its own rounding changes nothing. Error-free
// transformations form x as a double r and a residual, x = r + residual: TwoSum gives a + b
// as the rounded sum and its exact error, TwoProduct the same for a * b. Let h be half the
// gap between r and its neighbour on the residual's side, so that the midpoint between
// them is r +- h. If |x - r| < h, r is the double nearest x: one rounding gives r. The
// 64-bit rounding moves x by at most half a 64-bit unit, which next to that midpoint is
// h * 2^-11 (the values between r and the midpoint have r's exponent, also where the
// midpoint is a power of two; below the normal doubles the 64-bit unit is smaller still,
// as the 64-bit stage has no subnormals). So while |x - r| < h * (1 - 2^-11), the 64-bit
// value is not the midpoint and lies on r's side of it, and the second rounding gives r
// as well. Only an x within h * 2^-11 of a midpoint can round differently twice than
// once: one operand in about two thousand, and the fast paths leave twice as many.
//
// The test: r + v rounds back to r exactly when |v| < h, h taken on v's side (below a
// power of two the gap is half the one above; beyond the largest double the gap runs to
// 2^1024, where rounding overflows). r is taken when r + residual * (1 + 2^-10) is r:
// then |residual| <= h (1 + 2^-53) / (1 + 2^-10) < h (1 - 2^-10 + 2^-20), which leaves
// 2^-11 h for the rounding errors each step allows in forming the residual (at most
// 2^-38 h, see there). The product residual * (1 + 2^-10) has a relative error of at most
// 2^-53, or an absolute one of 2^-1075 below the normal doubles; that can only matter
// where h <= 2^-1064, and there no residual lies in the band: a residual of a sum is a
// multiple of 2^-1074, the smallest subnormal, and the product steps take no result that
// small (below).
//
// To the software step go: a residual that is not finite (an infinite or NaN operand, an
// overflow anywhere; r + NaN is never r); from the product steps, results below 2^-960
// and zeros (TwoProduct is exact only when a * b does not underflow, and which zero a
// product step gives is the software step's to decide); in extended_multiply_add, an a
// with more than 11 significant bits (the literal steps pass a digit, a base or 10).
inline constexpr double residual_scale = 1.0 + 0x1p-10;
inline constexpr double smallest_fast_result = 0x1p-960;

// x = r + residual rounds to r both ways; see above. False for a NaN residual.
inline bool is_clear_of_midpoint(double r, double residual) { return r + residual * residual_scale == r; }

inline std::uint64_t double_to_bits(double x)  // not std::bit_cast: not every C++20 library has it yet
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}

inline double bits_to_double(std::uint64_t bits)
{
    double x = 0;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}

// TwoSum (Knuth): a + b == sum + the result exactly, for any two doubles whose rounded sum
// is finite, whatever their order of magnitude, subnormals included. This and the other
// error-free transformations need each operation rounded as written: the build forbids
// fusing a multiplication and an addition (-ffp-contract=off).
inline double sum_error(double a, double b, double sum)
{
    const double b_part = sum - a;
    const double a_part = sum - b_part;
    return (a - a_part) + (b - b_part);
}

// TwoProduct: a * b == product + the result exactly, when |product| >= 2^-960 (so the
// error is not below the subnormals' grid) and nothing overflows (then the result is not
// finite). Where a fused multiply-add is one instruction it gives the error in one exact
// operation; elsewhere (std::fma may be a slow emulation there) Dekker's product of
// Veltkamp's halves, 26 significant bits each, whose products are exact. Both are compiled
// on every target, so the tests see the one the target does not use too.
inline double product_error_by_halves(double a, double b, double product)
{
    constexpr double splitter = 0x1p27 + 1.0;
    const double a_scaled = splitter * a;
    const double a_high = a_scaled - (a_scaled - a);
    const double a_low = a - a_high;
    const double b_scaled = splitter * b;
    const double b_high = b_scaled - (b_scaled - b);
    const double b_low = b - b_high;
    return ((a_high * b_high - product) + a_high * b_low + a_low * b_high) + a_low * b_low;
}

inline double product_error(double a, double b, double product)
{
#ifdef FP_FAST_FMA
    return std::fma(a, b, -product);
#else
    return product_error_by_halves(a, b, product);
#endif
}

// round(a + b), the index update of LOOP and +LOOP. No result is too small here: TwoSum
// is exact down to the subnormals. A NaN residual comes from an infinite or NaN sum,
// which is the answer as it stands (a sum that overflows in one rounding overflows in two,
// and a non-finite operand gives a + b in the software step too), so it passes the test.
inline double extended_sum(double a, double b)
{
    const double sum = a + b;
    if (!std::islessgreater(sum + sum_error(a, b, sum) * residual_scale, sum)) [[likely]] return sum;
    return round_sum(a, b);
}

// round(a * b).
inline double extended_product(double a, double b)
{
    const double product = a * b;
    if (std::fabs(product) >= smallest_fast_result && is_clear_of_midpoint(product, product_error(a, b, product)))
        [[likely]] return product;
    return round_product(a, b);
}

// round(round(a * b) + c): the digit steps of literals, 10 * value + digit and base *
// value + digit (and digit * place + value past the places extended_fraction_digit keeps).
// When a has at most 11 significant bits, a * b has at most 64: it is high + low exactly,
// with b_high, b with its last 11 bits cleared, and the rest of b, b - b_high (exact), each
// product exact (53 and 22 bits) unless it underflows, which only matters for a result the
// guard refuses. TwoSum gives high + c = partial + its error, and tail = error + low
// rounds by at most 2^-53 |tail|: either the error is 0 (high and c cancel, or the sum is
// exact) and tail is low itself, or partial is at least half the larger of high and c, so
// that |tail| < 2^-40 |partial| (|low| < 2^-41 |high| for a normal b; a subnormal b gives
// a product far below any result the guard takes) and the rounding is below 2^-38 h. A
// second TwoSum gives partial + tail = result + residual.
inline double extended_multiply_add(double a, double b, double c)
{
    if ((double_to_bits(a) << 22) == 0) [[likely]] {  // the last 42 of 52 fraction bits are 0
        const double b_high = bits_to_double(double_to_bits(b) & ~std::uint64_t{0x7FF});
        const double high = a * b_high;
        const double low = a * (b - b_high);
        const double partial = high + c;
        const double tail = sum_error(high, c, partial) + low;
        const double result = partial + tail;
        if (std::fabs(result) >= smallest_fast_result && is_clear_of_midpoint(result, sum_error(partial, tail, result)))
            [[likely]] return result;
    }
    return round_multiply_add(a, b, c);
}

// Fraction digits of literals. The digit `position` places after the point (0 for the
// first) weighs fraction_place(position): 0.1, and then each weight is the one before
// times 0.1 in the step (extended_product); multiplying by a falling weight, never
// dividing, is what fixes the bits. The weights reach 0 at position 323 and stay there.
// For the first places the table also holds each digit's product with the weight, as a
// double and its exact error: a digit has 4 bits, a weight 53, so the product has 57.
inline constexpr std::size_t place_count = 324;
inline constexpr std::size_t paired_places = 32;  // literals rarely have more fraction digits
struct DIGIT_PRODUCT {
    double product;  // digit * fraction_place(position), rounded
    double error;    // digit * fraction_place(position) - product, exactly
};
struct FRACTION_PLACES {
    DIGIT_PRODUCT digit[10][paired_places];
    double place[place_count];
};
extern const FRACTION_PLACES fraction_places;  // made before main, by the steps above

inline double fraction_place(std::size_t position)
{
    return position < place_count ? fraction_places.place[position] : 0.0;
}

// round(round(digit * fraction_place(position)) + value), the step of each fraction digit,
// 0 <= digit <= 9. In the paired places, with value >= product >= 0 (every value but the
// first digits' 0, in a literal), FastTwoSum (Dekker) gives value + product as partial +
// its exact error, taking the larger operand first; tail = that error + error rounds by at
// most 2^-53 |tail| <= 2^-53 ulp(partial) <= 2^-51 h. partial is the answer when the
// residual tail passes the test; otherwise partial + tail, again by FastTwoSum (|partial|
// >= |tail|). An infinite value makes tail NaN, and partial, infinite, is then the answer.
// A value of 0 gives the product itself: the 57-bit product is rounded once.
inline double extended_fraction_digit(double value, std::int32_t digit, std::size_t position)
{
    assert(digit >= 0 && digit <= 9);
    if (position < paired_places) [[likely]] {
        const DIGIT_PRODUCT term = fraction_places.digit[digit][position];
        if (value >= term.product) [[likely]] {
            const double partial = value + term.product;
            const double tail = (term.product - (partial - value)) + term.error;
            if (!std::islessgreater(partial + tail * residual_scale, partial)) [[likely]] return partial;
            const double result = partial + tail;
            if (is_clear_of_midpoint(result, tail - (result - partial))) return result;
        } else if (value == 0.0) {
            return term.product + value;
        }
    }
    return extended_multiply_add(digit, fraction_place(position), value);
}

// A 128-bit unsigned integer as two words, for the exact product of two significands.
struct WIDE {
    std::uint64_t high;
    std::uint64_t low;
};
WIDE multiply_wide(std::uint64_t a, std::uint64_t b);           // unsigned __int128 where the compiler has it
WIDE multiply_wide_by_halves(std::uint64_t a, std::uint64_t b);  // from 32-bit halves, where it does not
