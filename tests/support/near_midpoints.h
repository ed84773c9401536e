// NEAR_MIDPOINTS: operands whose step result lies on a midpoint between two doubles or
// near one, where rounding to 64 bits and then to a double can differ from rounding once:
// the band the fast paths of interp/extended.h must leave to the software step, its edges,
// and the values just outside it, which they should take. Each draw puts the exact result
// at midpoint + offset * h, h half the gap between the doubles around the midpoint, the
// offset from a list that straddles the band (|offset| <= 2^-11) and the fast paths' test
// (2^-10); r, the double next to the midpoint, is drawn from every binade, at powers of two
// (where the gap below is half the one above), at the largest double and among subnormal
// gaps. Used by unit/extended_test.cpp and unit/extended_vs_long_double_test.cpp.
#pragma once
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>
#include <random>

#include "interp/extended.h"

struct OPERAND_TRIPLE {
    double a;
    double b;
    double c;
};

// x, a step's value rounded to 64 bits, is a midpoint between two doubles: the only values
// for which the two roundings can part (each a tie, resolved to even in different places).
inline bool is_on_midpoint(EXTENDED x)
{
    if (x.significand == 0) return false;
    const std::int64_t leading = std::int64_t{x.exponent} + 63;
    const std::int64_t last = leading - 52 > -1074 ? leading - 52 : -1074;  // the double's last bit
    const std::int64_t below = last - x.exponent;                          // bits below it
    if (below < 1 || below > 64) return false;
    const std::uint64_t dropped = below == 64 ? x.significand : x.significand << (64 - below);
    return dropped == std::uint64_t{1} << 63;
}

class NEAR_MIDPOINTS {
public:
    explicit NEAR_MIDPOINTS(std::uint64_t seed) : random{seed} {}

    // a + b = midpoint + offset * h: a is r, b is h (1 + offset) on the chosen side, so
    // the offsets are exact down to 2^-52.
    OPERAND_TRIPLE sum()
    {
        const double r = next_to_midpoint(false);
        const double side = pick(2) == 0 ? 1.0 : -1.0;
        const double h = half_gap(r, side);
        const double b = side * (h + h * offset());
        return pick(2) == 0 ? OPERAND_TRIPLE{r, b, 0.0} : OPERAND_TRIPLE{b, r, 0.0};
    }

    // a * b + c = midpoint + offset * h with a a digit, a base, 10 or another factor of up
    // to 11 significant bits, c = r, and a * b near h (1 + offset) on the chosen side:
    // exactly for a power of two a, within a few units of b's last bit otherwise.
    OPERAND_TRIPLE multiply_add()
    {
        static constexpr double factors[] = {1, 2, 3, 4, 5, 7, 8, 9, 10, 16, 25, 26, 32, 35, 1023, 1531, 2047, 0x1.ffcp-30};
        const double a = factors[pick(std::size(factors))] * (pick(4) == 0 ? -1.0 : 1.0);
        const double c = next_to_midpoint(true);
        const double side = pick(2) == 0 ? 1.0 : -1.0;
        const double h = half_gap(c, side);
        double b = side * (h + h * offset()) / a;
        for (std::uint64_t steps = pick(5); steps > 2; --steps) b = std::nextafter(b, 0.0);
        for (std::uint64_t steps = pick(5); steps > 2; --steps) b = std::nextafter(b, infinity);
        return {a, b, c};
    }

    // a * b with few significant bits in each: exact products with few bits, which land on
    // midpoints (a tie after the 64-bit rounding) and a 64-bit unit or two from them often.
    OPERAND_TRIPLE product()
    {
        const int a_exponent = static_cast<int>(pick(1200)) - 600;
        const int b_exponent = static_cast<int>(pick(2000)) - 1000 - a_exponent / 2;
        const double a = sparse(a_exponent);
        const double b = sparse(b_exponent);
        return {a, b, 0.0};
    }

    std::uint64_t pick(std::uint64_t n) { return random() % n; }

private:
    static constexpr double infinity = std::numeric_limits<double>::infinity();

    // Offsets from the midpoint, in units of h: on it, inside the band, at its edge and the
    // test's, and outside; both signs.
    double offset()
    {
        static constexpr double offsets[] = {
            0.0, 0x1p-52, 0x1p-40, 0x1p-20, 0x1p-12, 0x1p-11 - 0x1p-52, 0x1p-11, 0x1p-11 + 0x1p-52,
            0x1.8p-11, 0x1p-10 - 0x1p-52, 0x1p-10, 0x1p-10 + 0x1p-52, 0x1.004p-10, 0x1p-9, 0x1p-4, 0.5,
        };
        const double magnitude = offsets[pick(std::size(offsets))];
        return pick(2) == 0 ? magnitude : -magnitude;
    }

    // A double of either sign next to which a midpoint is wanted. With small, also in the
    // binades where the gap is a few subnormal units (the sums' h must stay a double).
    double next_to_midpoint(bool small)
    {
        const bool negative = pick(2) == 0;
        std::uint64_t biased = 0;
        switch (pick(8)) {
        case 0: biased = 2046; break;                               // the largest binade
        case 1: biased = small ? 1 + pick(60) : 56 + pick(10); break;  // the smallest gaps
        default: biased = 56 + pick(1990); break;
        }
        std::uint64_t fraction = random() & ((std::uint64_t{1} << 52) - 1);
        switch (pick(4)) {
        case 0: fraction = 0; break;                                 // a power of two
        case 1: fraction = (std::uint64_t{1} << 52) - 1; break;      // just below one
        default: break;
        }
        return bits_to_double((negative ? std::uint64_t{1} << 63 : 0) | biased << 52 | fraction);
    }

    // Half the gap from r to its neighbour on side's side; beyond the largest double the
    // neighbour is 2^1024, where rounding overflows.
    static double half_gap(double r, double side)
    {
        const double neighbour = std::nextafter(r, side * infinity);
        if (std::isinf(neighbour)) return 0x1p970;
        return std::fabs(neighbour - r) / 2;
    }

    // 1 + two or three random bits, or its neighbour below, times 2^exponent, either sign.
    double sparse(int exponent)
    {
        double x = 1.0;
        for (std::uint64_t bits = 2 + pick(2); bits > 0; --bits) x += std::ldexp(1.0, -1 - static_cast<int>(pick(52)));
        if (pick(4) == 0) x = std::nextafter(x, 0.0);
        x = std::ldexp(x, exponent);
        return pick(2) == 0 ? x : -x;
    }

    std::mt19937_64 random;
};
