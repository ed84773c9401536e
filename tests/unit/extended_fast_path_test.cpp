// The fast paths of interp/extended.h against the software step they stand for, on every
// target (the arm64 build runs this under qemu, with its fused multiply-add): operands on
// and next to midpoints between doubles (support/near_midpoints.h), the operands literals
// and loops produce, and random bit patterns; the table of fraction places against the
// chain of software steps it replaces; both ways of forming TwoProduct's error. Each
// comparison also counts the draws whose value, rounded to 64 bits, sits on a midpoint,
// so a generator that stopped reaching the band would fail. FAST_PATH_CASES
// (tests/CMakeLists.txt) is the number of draws per comparison.
#include <bit>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <string>

#include "interp/extended.h"
#include "support/near_midpoints.h"

#ifndef FAST_PATH_CASES
#error "FAST_PATH_CASES must give the number of draws per comparison"
#endif

static std::uint64_t bits_of(double x) { return std::bit_cast<std::uint64_t>(x); }

// Equal bits; any NaN equals any NaN (the software step and IEEE arithmetic make the same
// one here, but its payload is not what these tests are about).
static bool same_bits(double a, double b) { return bits_of(a) == bits_of(b) || (std::isnan(a) && std::isnan(b)); }

constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr double max_double = std::numeric_limits<double>::max();

// Draws per comparison, and how many of them must land on a midpoint: about one in 2^11
// of the random ones, far more of the constructed ones.
struct TALLY {
    long draws = 0;
    long on_midpoint = 0;
    int failures = 0;
    bool keep_going() const { return draws < FAST_PATH_CASES && failures < 20; }
};

// Operands a, b, c of the step named, for the failure message.
static void compare(TALLY& tally, const char* step, double fast, double software, double a, double b, double c = 0.0)
{
    if (same_bits(fast, software)) return;
    ++tally.failures;
    ADD_FAILURE() << step << ": fast path " << std::hexfloat << fast << ", software step " << software << " for a = " << a
                  << ", b = " << b << ", c = " << c;
}

static EXTENDED exact_sum(double a, double b) { return to_extended(a) + to_extended(b); }

TEST(FastPath, SumsOnAndNearMidpoints)
{
    NEAR_MIDPOINTS operands{1};
    TALLY tally;
    for (; tally.keep_going(); ++tally.draws) {
        const auto [a, b, unused] = operands.sum();
        compare(tally, "extended_sum", extended_sum(a, b), round_sum(a, b), a, b);
        if (is_on_midpoint(exact_sum(a, b))) ++tally.on_midpoint;
    }
    EXPECT_GT(tally.on_midpoint, FAST_PATH_CASES / 5);
}

TEST(FastPath, ProductsOnAndNearMidpoints)
{
    NEAR_MIDPOINTS operands{2};
    TALLY tally;
    for (; tally.keep_going(); ++tally.draws) {
        const auto [a, b, unused] = operands.product();
        compare(tally, "extended_product", extended_product(a, b), round_product(a, b), a, b);
        if (std::isfinite(a) && std::isfinite(b) && is_on_midpoint(to_extended(a) * to_extended(b))) ++tally.on_midpoint;
    }
    EXPECT_GT(tally.on_midpoint, FAST_PATH_CASES / 60);
}

TEST(FastPath, MultiplyAddsOnAndNearMidpoints)
{
    NEAR_MIDPOINTS operands{3};
    TALLY tally;
    for (; tally.keep_going(); ++tally.draws) {
        const auto [a, b, c] = operands.multiply_add();
        compare(tally, "extended_multiply_add", extended_multiply_add(a, b, c), round_multiply_add(a, b, c), a, b, c);
        if (is_on_midpoint(to_extended(a) * to_extended(b) + to_extended(c))) ++tally.on_midpoint;
    }
    EXPECT_GT(tally.on_midpoint, FAST_PATH_CASES / 5);
}

// Any bits at all: every sign, size and special value, and an a with more than 11
// significant bits, which extended_multiply_add leaves to the software step.
TEST(FastPath, RandomBitPatterns)
{
    std::mt19937_64 random{4};
    TALLY tally;
    for (; tally.keep_going(); ++tally.draws) {
        const double a = std::bit_cast<double>(random());
        const double b = std::bit_cast<double>(random());
        // c near a * b in size, so that the sum often cancels or carries.
        const double c = std::bit_cast<double>(bits_of(a * b) ^ (random() >> (random() % 64)));
        // A factor of up to 12 significant bits: extended_multiply_add takes those of 11.
        const double digit = random() % 2 == 0 ? static_cast<double>(random() % 36)
                                               : std::ldexp(static_cast<double>(random() % 4096), static_cast<int>(random() % 200) - 100);
        compare(tally, "extended_sum", extended_sum(a, b), round_sum(a, b), a, b);
        compare(tally, "extended_product", extended_product(a, b), round_product(a, b), a, b);
        compare(tally, "extended_multiply_add", extended_multiply_add(a, b, c), round_multiply_add(a, b, c), a, b, c);
        const double c_near = std::bit_cast<double>(bits_of(digit * b) ^ (random() >> (random() % 64)));
        compare(tally, "extended_multiply_add", extended_multiply_add(digit, b, c_near),
                round_multiply_add(digit, b, c_near), digit, b, c_near);
    }
}

// The values and steps literals produce, digit by digit as parse_number takes them: long
// integer parts (10 * value + digit past the 15th digit), fraction digits through the
// table and past it, and radix digits (base * value + digit). Each step is also checked
// against the software step on its own operands, so a difference shows where it starts.
TEST(FastPath, LiteralDigitSteps)
{
    std::mt19937_64 random{5};
    TALLY tally;
    while (tally.keep_going()) {
        // Integer part: up to 40 digits, the first 15 summed exactly as parse_number does.
        const int integer_digits = static_cast<int>(random() % 41);
        double value = 0.0;
        for (int i = 0; i < integer_digits && tally.keep_going(); ++i, ++tally.draws) {
            const double digit = static_cast<double>(random() % 10);
            if (i < 15) {
                value = 10.0 * value + digit;
                continue;
            }
            const double fast = extended_multiply_add(10.0, value, digit);
            compare(tally, "integer digit", fast, round_multiply_add(10.0, value, digit), 10.0, value, digit);
            if (is_on_midpoint(to_extended(10.0) * to_extended(value) + to_extended(digit))) ++tally.on_midpoint;
            value = fast;
        }
        // Fraction: up to 40 digits, place values by the software chain.
        const int fraction_digits = static_cast<int>(random() % 41);
        double place = 0.1;
        for (int position = 0; position < fraction_digits && tally.keep_going(); ++position, ++tally.draws) {
            const auto digit = static_cast<std::int32_t>(random() % 10);
            const double fast = extended_fraction_digit(value, digit, static_cast<std::size_t>(position));
            compare(tally, "fraction digit", fast, round_multiply_add(digit, place, value), digit, place, value);
            if (std::isfinite(value) && is_on_midpoint(to_extended(digit) * to_extended(place) + to_extended(value)))
                ++tally.on_midpoint;
            value = fast;
            place = round_product(place, 0.1);
        }
        // Radix: base 2 to 26, up to 30 digits.
        const double base = static_cast<double>(2 + random() % 25);
        double radix_value = 0.0;
        for (int i = static_cast<int>(random() % 31); i > 0 && tally.keep_going(); --i, ++tally.draws) {
            const double digit = static_cast<double>(random() % static_cast<std::uint64_t>(base));
            const double fast = extended_multiply_add(base, radix_value, digit);
            compare(tally, "radix digit", fast, round_multiply_add(base, radix_value, digit), base, radix_value, digit);
            if (is_on_midpoint(to_extended(base) * to_extended(radix_value) + to_extended(digit))) ++tally.on_midpoint;
            radix_value = fast;
        }
    }
    EXPECT_GT(tally.on_midpoint, FAST_PATH_CASES / 100);
}

// The index updates of LOOP and +LOOP: an index and a step of a few sizes, many passes.
TEST(FastPath, LoopIndexSteps)
{
    std::mt19937_64 random{6};
    TALLY tally;
    while (tally.keep_going()) {
        double index = std::ldexp(static_cast<double>(random() >> 11), static_cast<int>(random() % 120) - 100);
        if (random() % 2 == 0) index = -index;
        const double step = random() % 4 == 0 ? 1.0 : std::ldexp(static_cast<double>(random() >> 11), -53 - static_cast<int>(random() % 70));
        for (int pass = 0; pass < 100 && tally.keep_going(); ++pass, ++tally.draws) {
            const double fast = extended_sum(index, step);
            compare(tally, "index step", fast, round_sum(index, step), index, step);
            if (is_on_midpoint(exact_sum(index, step))) ++tally.on_midpoint;
            index = fast;
        }
    }
    EXPECT_GT(tally.on_midpoint, FAST_PATH_CASES / 200);
}

// Values of any size and sign before a fraction digit, most of them near the digit's
// product or below it, where the table's FastTwoSum would take the operands in the wrong
// order and extended_fraction_digit must not use it.
TEST(FastPath, FractionDigitsAfterAnyValue)
{
    std::mt19937_64 random{8};
    TALLY tally;
    for (; tally.keep_going(); ++tally.draws) {
        const auto digit = static_cast<std::int32_t>(random() % 10);
        const auto position = static_cast<std::size_t>(random() % 40);
        const double place = fraction_place(position);
        double value = std::ldexp(static_cast<double>(random() >> 11), static_cast<int>(random() % 70) - 60 - 52);
        value *= std::fmax(place, 0x1p-200) * (random() % 8 == 0 ? -1.0 : 1.0);
        compare(tally, "fraction digit", extended_fraction_digit(value, digit, position),
                round_multiply_add(digit, place, value), digit, place, value);
    }
}

// The table holds what the software chain gives, place by place, and 0 past its end.
TEST(FastPath, FractionPlacesAreTheSoftwareChain)
{
    double place = 0.1;
    for (std::size_t position = 0; position < place_count + 10; ++position) {
        ASSERT_EQ(bits_of(fraction_place(position)), bits_of(place)) << "position " << position;
        place = round_product(place, 0.1);
    }
    EXPECT_GT(fraction_place(place_count - 2), 0.0);
    EXPECT_EQ(fraction_place(place_count - 1), 0.0);
    EXPECT_EQ(fraction_place(5000), 0.0);
    for (std::int32_t digit = 0; digit <= 9; ++digit) {
        for (std::size_t position = 0; position < paired_places; ++position) {
            const DIGIT_PRODUCT term = fraction_places.digit[digit][position];
            const double place_value = fraction_place(position);
            EXPECT_EQ(term.product, digit * place_value) << digit << " at " << position;
            // product + error is digit * place exactly: subtracting it in the software step
            // (exact in 64 bits) leaves exactly the error.
            EXPECT_EQ(bits_of(round_multiply_add(digit, place_value, -term.product)), bits_of(term.error))
                << digit << " at " << position;
        }
    }
}

// The cases extended_fraction_digit decides apart from the table's common path.
TEST(FastPath, FractionDigitEdges)
{
    const struct { double value; std::int32_t digit; std::size_t position; } cases[] = {
        {0.0, 7, 0},              // the first digit of 0.7: the product itself
        {0.0, 0, 0},              // 0.0
        {-0.0, 3, 4},             // not a literal's value, but a zero all the same
        {0.0, 5, 40},             // past the paired places
        {1.0, 9, 31},             // the last paired place
        {1.0, 9, 32},             // the first one past it
        {1.0, 1, 322},            // the last nonzero weight
        {1.0, 1, 323},            // weight 0
        {1.0, 9, 900},            // far past the table
        {0x1p-60, 3, 2},          // a value below the product: left to extended_multiply_add
        {-2.5, 3, 0},             // a negative value
        {infinity, 3, 1},         // an integer part too long for a double
        {max_double, 9, 0},       // the largest value
        {std::numeric_limits<double>::quiet_NaN(), 1, 0},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(same_bits(extended_fraction_digit(c.value, c.digit, c.position),
                              round_multiply_add(c.digit, fraction_place(c.position), c.value)))
            << std::hexfloat << c.value << ", digit " << c.digit << " at " << c.position;
    }
}

// TwoProduct's error both ways, the fused multiply-add (std::fma is exact wherever it is
// not one instruction, only slower) and Dekker's halves, on operands whose product is
// within the range where the error is exact.
TEST(FastPath, ProductErrorBothWays)
{
    std::mt19937_64 random{7};
    for (long i = 0; i < FAST_PATH_CASES; ++i) {
        const int exponent = static_cast<int>(random() % 1800) - 900;
        const double a = std::ldexp(static_cast<double>(random() >> 11), exponent / 2 - 52);
        const double b = std::ldexp(static_cast<double>(random() >> 11), exponent - exponent / 2 - 52) * (i % 2 == 0 ? 1 : -1);
        const double product = a * b;
        if (!(std::fabs(product) >= smallest_fast_result) || std::isinf(product)) continue;
        const double error = std::fma(a, b, -product);
        ASSERT_EQ(bits_of(product_error_by_halves(a, b, product)), bits_of(error)) << std::hexfloat << a << " * " << b;
        ASSERT_EQ(bits_of(product_error(a, b, product)), bits_of(error)) << std::hexfloat << a << " * " << b;
    }
}
