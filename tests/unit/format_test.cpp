// format_number, the text of `.`: it must write exactly what `std::ostringstream << x`
// writes with the default formatting (precision 6, general notation), except that both
// zeros are "0". Compared over chosen values at every boundary of the two notations and
// over a million random bit patterns. format_number writes with std::to_chars where the C++
// library has it for doubles and with format_general_6 where it has not (the web build's):
// to_chars and snprintf's "%.6g" are compared with each other, and format_general_6 with
// both, on every target, over sets of values of their own.
#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "words/output.h"

static std::string formatted(double x)
{
    char text[number_text_size];
    const std::size_t length = format_number(x, text);
    EXPECT_LE(length, number_text_size) << std::hexfloat << x;
    return std::string{text, length};
}

static std::string streamed(double x)
{
    std::ostringstream out;
    out << x;
    return out.str();
}

TEST(FormatNumber, ZeroHasNoSign)
{
    EXPECT_EQ(formatted(0.0), "0");
    EXPECT_EQ(formatted(-0.0), "0");
}

TEST(FormatNumber, KnownTexts)
{
    const struct { double x; const char* text; } cases[] = {
        {5, "5"},           {0.5, "0.5"},          {-2, "-2"},          {1.0 / 3.0, "0.333333"},
        {123456, "123456"}, {1000000, "1e+06"},    {1234567, "1.23457e+06"}, {999999.7, "1e+06"},
        {0.0001, "0.0001"}, {0.00001, "1e-05"},    {1e100, "1e+100"},   {-1.79769313486231570e308, "-1.79769e+308"},
        {0.30000000000000004, "0.3"}, {12.0, "12"},
    };
    for (const auto& c : cases) EXPECT_EQ(formatted(c.x), c.text) << std::hexfloat << c.x;
}

TEST(FormatNumber, MatchesTheStreamAtChosenValues)
{
    constexpr double max = std::numeric_limits<double>::max();
    constexpr double min_normal = std::numeric_limits<double>::min();
    constexpr double denorm_min = std::numeric_limits<double>::denorm_min();
    std::vector<double> values = {
        1, 7, 10, 100, 123456, 999999, 1e6, 1e-5, 1e-4, 0.0001, 0.00009999995, 0.000099999949,
        999999.5, 999999.4, 999999.49999999994, 999999.50000000006, 9999995, 9999994.9999, 1e+06,
        0.5, 0.25, 0.1, 0.3, 0.7, 2.5, 3.5, 1.5e-7, 123.456, 1.0 / 3.0, 2.0 / 3.0, 3.14159, 3.1415926535,
        100000.5, 1e15, 1e16, 1e21, 1e22, 1e300, 1e-300, 4294967296, 9007199254740993.0, 1e308,
        max, std::nextafter(max, 0.0), min_normal, std::nextafter(min_normal, 0.0), denorm_min,
        2 * denorm_min, 4.9e-324, 2.2250738585072014e-308, 1.7976931348623157e308,
    };
    for (int e = -330; e <= 310; ++e) {  // every power of ten and its neighbours
        const double p = std::pow(10.0, e);
        values.insert(values.end(), {p, std::nextafter(p, 0.0), std::nextafter(p, std::numeric_limits<double>::infinity()), 5 * p, 9.999995 * p});
    }
    for (const double v : values) {
        for (const double x : {v, -v}) {
            if (x == 0.0 || !std::isfinite(x)) continue;
            EXPECT_EQ(formatted(x), streamed(x)) << std::hexfloat << x;
        }
    }
}

TEST(FormatNumber, MatchesTheStreamOverRandomBitPatterns)
{
    std::mt19937_64 random{6};
    int mismatches = 0;
    for (int i = 0; i < 1000000; ++i) {
        const double x = std::bit_cast<double>(random());
        if (!std::isfinite(x) || x == 0.0) continue;
        const std::string ours = formatted(x);
        const std::string theirs = streamed(x);
        if (ours != theirs && ++mismatches <= 10) ADD_FAILURE() << std::hexfloat << x << ": " << ours << " vs " << theirs;
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(FormatNumber, MatchesTheStreamOverRandomOrdinaryValues)
{
    // Random bit patterns are mostly huge or tiny; these stay where people's numbers are.
    std::mt19937_64 random{7};
    std::uniform_real_distribution<double> mantissa{-10.0, 10.0};
    std::uniform_int_distribution<int> exponent{-8, 8};
    int mismatches = 0;
    for (int i = 0; i < 200000; ++i) {
        const double x = mantissa(random) * std::pow(10.0, exponent(random));
        if (x == 0.0) continue;
        const std::string ours = formatted(x);
        const std::string theirs = streamed(x);
        if (ours != theirs && ++mismatches <= 10) ADD_FAILURE() << std::hexfloat << x << ": " << ours << " vs " << theirs;
    }
    EXPECT_EQ(mismatches, 0);
}

// std::to_chars and snprintf's "%.6g" give the same bytes: at the 6-digit rounding's
// halfway points (a decimal ...5 in the 7th digit, never a double, and the doubles on
// either side of it), powers of ten and their neighbours, where the notation changes
// (1e-05, 0.0001, 999999.5), subnormals, the largest doubles, negatives, and random bit
// patterns.
TEST(FormatNumber, ToCharsAndSnprintfAgree)
{
#ifndef __cpp_lib_to_chars
    GTEST_SKIP() << "this C++ library has no floating-point std::to_chars: format_number uses snprintf only";
#else
    const auto to_chars_text = [](double x) {
        char text[32];
        const auto result = std::to_chars(text, text + sizeof text, x, std::chars_format::general, 6);
        EXPECT_EQ(result.ec, std::errc{}) << std::hexfloat << x;
        return std::string{text, result.ptr};
    };
    const auto snprintf_text = [](double x) {
        char text[32];
        const int length = std::snprintf(text, sizeof text, "%.6g", x);
        EXPECT_GT(length, 0) << std::hexfloat << x;
        return std::string{text, static_cast<std::size_t>(length)};
    };
    std::vector<double> values = {
        0.00001, 0.0001, 0.000099999949999, 0.00009999995, 999999.4999999, 999999.5, 9999995,
        std::numeric_limits<double>::max(), std::numeric_limits<double>::min(), std::numeric_limits<double>::denorm_min(),
        std::nextafter(std::numeric_limits<double>::min(), 0.0), 0x1p-1050, 1.5, 0.1, 1.0 / 3.0,
    };
    std::mt19937_64 random{8};
    for (int e = -330; e <= 310; ++e) {
        const std::string power = "1e" + std::to_string(e);
        const double p = std::strtod(power.c_str(), nullptr);
        values.insert(values.end(), {p, std::nextafter(p, 0.0), std::nextafter(p, HUGE_VAL)});
        // Halfway between two 6-digit decimals: d.ddddd5 times 10^e.
        for (int i = 0; i < 20; ++i) {
            const std::string halfway = std::to_string(100000 + random() % 900000) + "5e" + std::to_string(e - 6);
            const double x = std::strtod(halfway.c_str(), nullptr);
            values.insert(values.end(), {x, std::nextafter(x, 0.0), std::nextafter(x, HUGE_VAL)});
        }
    }
    for (int i = 0; i < 200000; ++i) values.push_back(std::bit_cast<double>(random()));
    std::uniform_real_distribution<double> mantissa{1.0, 10.0};
    for (int i = 0; i < 100000; ++i) values.push_back(mantissa(random) * std::pow(10.0, static_cast<int>(random() % 17) - 8));
    int mismatches = 0;
    for (const double v : values) {
        for (const double x : {v, -v}) {
            if (!std::isfinite(x)) continue;
            const std::string ours = to_chars_text(x);
            const std::string theirs = snprintf_text(x);
            if (ours != theirs && ++mismatches <= 10) ADD_FAILURE() << std::hexfloat << x << ": " << ours << " vs " << theirs;
        }
    }
    EXPECT_EQ(mismatches, 0);
#endif
}

// format_general_6, the "%.6g" of the builds whose C++ library has no std::to_chars for
// doubles (the web build's), is compared here with snprintf, and with std::to_chars where
// the library has it, on every native target. Its exact integer arithmetic covers
// 2^-56 <= |x| < 2^64; the values are chosen where it could go wrong: the edges of that
// range, the halfway points between two 6-digit decimals (exact ties, which round to the
// even digit, and the doubles nearest the ties that are not doubles), a rounding that
// carries into a seventh digit, the changes of notation at 10^-5 and 10^6, powers of ten,
// and random values, inside the range and anywhere (subnormals, huge values, zeros).
namespace {

std::string general_6_text(double x)
{
    char text[number_text_size];
    const std::size_t length = format_general_6(x, text);
    EXPECT_LT(length, number_text_size) << std::hexfloat << x;
    return std::string{text, std::min(length, number_text_size)};
}

std::string snprintf_6_text(double x)
{
    char text[32];
    const int length = std::snprintf(text, sizeof text, "%.6g", x);
    EXPECT_GT(length, 0) << std::hexfloat << x;
    return std::string{text, static_cast<std::size_t>(length)};
}

// Mismatches, the first few reported with both texts; each value is tried with both signs.
class GENERAL_6_CHECK {
public:
    void check(double v)
    {
        for (const double x : {v, -v}) {
            ++checked;
            const std::string ours = general_6_text(x);
            const std::string theirs = snprintf_6_text(x);
            if (ours != theirs && ++mismatches <= 10)
                ADD_FAILURE() << std::hexfloat << x << std::defaultfloat << ": " << ours << ", snprintf " << theirs;
#ifdef __cpp_lib_to_chars
            char text[32];
            const auto result = std::to_chars(text, text + sizeof text, x, std::chars_format::general, 6);
            if (ours != std::string_view{text, static_cast<std::size_t>(result.ptr - text)} && ++mismatches <= 10)
                ADD_FAILURE() << std::hexfloat << x << std::defaultfloat << ": " << ours << ", to_chars "
                              << std::string_view{text, static_cast<std::size_t>(result.ptr - text)};
#endif
        }
    }
    // x and the doubles up to two steps away on either side.
    void check_around(double x)
    {
        check(x);
        double below = x;
        double above = x;
        for (int i = 0; i < 2; ++i) {
            below = std::nextafter(below, 0.0);
            above = std::nextafter(above, HUGE_VAL);
            check(below);
            check(above);
        }
    }
    long checked = 0;
    int mismatches = 0;
};

}  // namespace

TEST(FormatGeneral6, KnownTexts)
{
    const struct { double x; const char* text; } cases[] = {
        {1.0 / 3.0, "0.333333"},   {2.0 / 3.0, "0.666667"},    {1234567, "1.23457e+06"},
        {999999.5, "1e+06"},       {999999.4, "999999"},       {123456.5, "123456"},    // a tie: to the even digit
        {123457.5, "123458"},      {1234565, "1.23456e+06"},   {1234575, "1.23458e+06"},
        {0.0009765625, "0.000976562"}, {0.0001, "0.0001"},     {0.00001, "1e-05"},
        {0.000099999949, "9.99999e-05"}, {0.00009999995, "0.0001"}, {0.5, "0.5"},
        {100, "100"},              {1e15, "1e+15"},            {0x1p63, "9.22337e+18"},
        {0x1p-56, "1.38778e-17"},  {1.5e-7, "1.5e-07"},        {-2.5, "-2.5"},
        {0.0, "0"},                {-0.0, "-0"},               {1e100, "1e+100"},
        {std::numeric_limits<double>::denorm_min(), "4.94066e-324"},
        {std::numeric_limits<double>::infinity(), "inf"},      {-std::numeric_limits<double>::infinity(), "-inf"},
    };
    for (const auto& c : cases) EXPECT_EQ(general_6_text(c.x), c.text) << std::hexfloat << c.x;
}

TEST(FormatGeneral6, MatchesSnprintfWhereRoundingDecides)
{
    GENERAL_6_CHECK checking;
    // The edges of the exact range, and the values just outside it.
    for (const double edge : {0x1p-56, 0x1p-57, 0x1p64, 0x1p63, 0x1.fffffffffffffp63, 0x1.fffffffffffffp-57})
        checking.check_around(edge);
    std::mt19937_64 random{9};
    for (int e = -22; e <= 24; ++e) {
        // Powers of ten, and 10^e less a unit in the seventh digit's place.
        for (const std::string& text : {"1e" + std::to_string(e), "9999995e" + std::to_string(e - 6),
                 "9999994999e" + std::to_string(e - 9), "99999950001e" + std::to_string(e - 10)})
            checking.check_around(std::strtod(text.c_str(), nullptr));
        // The doubles nearest to halfway between two 6-digit decimals: d.ddddd5 * 10^e.
        for (int i = 0; i < 200; ++i) {
            const std::string halfway = std::to_string(100000 + random() % 900000) + "5e" + std::to_string(e - 6);
            checking.check_around(std::strtod(halfway.c_str(), nullptr));
        }
    }
    // Exact ties. A double is a decimal of seven significant digits, the last a 5, when it
    // is n / 2^j with n odd and n * 5^j of seven digits (it is n * 5^j / 10^j), and so is
    // such a value times 10^k while its odd part n * 5^k stays below 2^53: from
    // 0.0009765625 (1 / 2^10) up to about 10^19.
    std::uint64_t five_to_j = 1;
    for (int j = 1; j <= 10; ++j) {
        five_to_j *= 5;
        std::vector<std::uint64_t> odd_numerators;
        for (std::uint64_t n = (999999 / five_to_j + 1) | 1; n * five_to_j < 10000000; n += 2) odd_numerators.push_back(n);
        std::shuffle(odd_numerators.begin(), odd_numerators.end(), random);
        odd_numerators.resize(std::min<std::size_t>(odd_numerators.size(), 300));
        for (const std::uint64_t n : odd_numerators) {
            ASSERT_GE(n * five_to_j, 1000000U);
            for (std::uint64_t odd_part = n, k = 0; odd_part < (std::uint64_t{1} << 53); odd_part *= 5, ++k)
                checking.check_around(std::ldexp(static_cast<double>(odd_part), static_cast<int>(k) - j));
        }
    }
    EXPECT_EQ(checking.mismatches, 0) << "of " << checking.checked << " values";
}

TEST(FormatGeneral6, MatchesSnprintfOverRandomValues)
{
    GENERAL_6_CHECK checking;
    std::mt19937_64 random{10};
    for (int i = 0; i < FORMAT_RANDOM_CASES; ++i) {
        // Anywhere: mostly huge or tiny, and NaNs and infinities now and then.
        checking.check(std::bit_cast<double>(random()));
        // Inside the exact range: any significand, any binary exponent from -56 to 63.
        const std::uint64_t significand = random() & ((std::uint64_t{1} << 52) - 1);
        const std::uint64_t biased = 1023 - 56 + random() % 120;
        checking.check(std::bit_cast<double>((biased << 52) | significand));
        // Few significant bits: short decimals, and ties among them.
        checking.check(std::ldexp(static_cast<double>(random() % (1 << 24)), static_cast<int>(random() % 100) - 60));
    }
    EXPECT_EQ(checking.mismatches, 0) << "of " << checking.checked << " values";
}
