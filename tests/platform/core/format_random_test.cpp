// The shared number formats every label uses, and the one random source.
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "platform/core/format.hpp"
#include "platform/core/random.hpp"

namespace pursuit {
namespace {

struct FloatCase {
    float in;
    const char* out;
};

TEST(Format, F0RoundsHalvesAwayFromZero) {
    const std::vector<FloatCase> cases = {
        {2.5f, "3"},   {-2.5f, "-3"}, {0.5f, "1"},     {-0.5f, "-1"},      {1.49f, "1"},     {-0.4f, "0"},
        {-0.0f, "0"},  {0.0f, "0"},   {99.5f, "100"},  {1234567.f, "1234567"}, {16777216.f, "16777216"},
        // 2.4999999f is the float just below 2.5: it rounds down.
        {std::nextafter(2.5f, 0.0f), "2"}, {1e10f, "10000000000"},
    };
    for (const auto& c : cases) EXPECT_EQ(format_f0(c.in), c.out) << c.in;
}

TEST(Format, F1RoundsTheFloatsExactValue) {
    const std::vector<FloatCase> cases = {
        {0.25f, "0.3"},  // 0.25 is exact in binary: a true half, rounded away from zero
        {-0.25f, "-0.3"},
        {0.35f, "0.3"},  // 0.35f is 0.3499999940395355...: below the half
        {0.45f, "0.4"},  // 0.45f is 0.4499999880790710...: below it too
        {0.15f, "0.2"},  // 0.15f is 0.1500000059604644...: above it
        {2.5f, "2.5"},   {-0.04f, "0.0"}, {9.96f, "10.0"}, {99.95f, "99.9"},  // 99.95f is 99.94999694...
        {0.0f, "0.0"},   {1.0f, "1.0"},   {-1.06f, "-1.1"},
    };
    for (const auto& c : cases) EXPECT_EQ(format_f1(c.in), c.out) << c.in;
}

TEST(Format, TwoDigitsPadded) {
    const std::vector<std::pair<int32_t, const char*>> cases = {
        {5, "05"}, {0, "00"}, {10, "10"}, {123, "123"}, {-3, "-03"}, {-42, "-42"},
        {INT32_MAX, "2147483647"}, {INT32_MIN, "-2147483648"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(format_00(in), out) << in;
}

TEST(Format, PlainIsTheShortestDecimalThatReadsBack) {
    const std::vector<FloatCase> cases = {
        {1.5f, "1.5"}, {100.0f, "100"}, {0.1f, "0.1"}, {-2.0f, "-2"}, {0.0f, "0"}, {1.0f / 3, "0.33333334"},
        // Money and scores: never an exponent on a label.
        {100000.0f, "100000"}, {2500000.0f, "2500000"}, {1e10f, "10000000000"}, {0.0001f, "0.0001"},
        {FLT_MAX, "340282346638528859811704183484516925440"},
    };
    for (const auto& c : cases) EXPECT_EQ(format_plain(c.in), c.out) << c.in;
    EXPECT_EQ(format_plain(int32_t{-17}), "-17");
    EXPECT_EQ(format_plain(INT32_MIN), "-2147483648");
}

TEST(Format, NotANumberAndInfinityDoNotCrash) {
    for (auto* f : {&format_f0, &format_f1, static_cast<std::string (*)(float)>(&format_plain)}) {
        EXPECT_EQ(f(NAN), "NaN");
        EXPECT_EQ(f(INFINITY), "Infinity");
        EXPECT_EQ(f(-INFINITY), "-Infinity");
    }
    EXPECT_EQ(format_f0(FLT_MAX).size(), 39u);
}

TEST(Format, DropFractionTowardZeroAndSaturates) {
    const std::vector<std::pair<float, int32_t>> cases = {
        {2.9f, 2}, {-2.9f, -2}, {0.0f, 0}, {3e9f, INT32_MAX}, {-3e9f, INT32_MIN}, {NAN, 0},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(drop_fraction(in), out) << in;
}

// ---------------------------------------------------------------- random

TEST(RandomSource, IntDrawsFromHalfOpenRange) {
    struct Case {
        int32_t a, b;
    };
    for (const Case c : {Case{0, 2}, Case{-3, 4}, Case{5, 6}, Case{0, 10}, Case{INT32_MIN, INT32_MIN + 3}, Case{INT32_MAX - 3, INT32_MAX}}) {
        Random r(7);
        std::set<int32_t> seen;
        for (int i = 0; i < 2000; ++i) {
            const int32_t v = r.random_int(c.a, c.b);
            ASSERT_GE(v, c.a);
            ASSERT_LT(v, c.b) << "b itself is never drawn";
            seen.insert(v);
        }
        EXPECT_EQ(seen.size(), static_cast<size_t>(static_cast<int64_t>(c.b) - c.a)) << "every value of [a, b) turns up";
    }
    Random r(1);
    EXPECT_EQ(r.random_int(4, 4), 4);
    EXPECT_EQ(r.random_int(9, 2), 9);
    for (int i = 0; i < 1000; ++i) {
        const int32_t v = r.random_int(INT32_MIN, INT32_MAX);
        ASSERT_LT(v, INT32_MAX);
    }
}

TEST(RandomSource, FloatStaysInsideClosedRange) {
    struct Case {
        float a, b;
    };
    for (const Case c : {Case{0, 1}, Case{-1, 1}, Case{0.1f, 0.3f}, Case{100, 100.5f}, Case{-7.3f, -7.1f}, Case{3, 3}}) {
        Random r(11);
        float lo = c.b, hi = c.a;
        for (int i = 0; i < 20000; ++i) {
            const float v = r.random_float(c.a, c.b);
            ASSERT_GE(v, c.a) << c.a << ".." << c.b;
            ASSERT_LE(v, c.b) << c.a << ".." << c.b;
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        // Spread over the range, not stuck in one part of it.
        EXPECT_LT(lo - c.a, (c.b - c.a) * 0.01f + 1e-6f);
        EXPECT_GT(hi - c.a, (c.b - c.a) * 0.99f - 1e-6f);
    }
}

TEST(RandomSource, TheSameSeedGivesTheSameSequence) {
    Random a(42), b(42), c(43);
    std::vector<int32_t> sa, sb, sc;
    for (int i = 0; i < 100; ++i) {
        sa.push_back(a.random_int(0, 1000));
        sb.push_back(b.random_int(0, 1000));
        sc.push_back(c.random_int(0, 1000));
    }
    EXPECT_EQ(sa, sb);
    EXPECT_NE(sa, sc);
    a.reseed(42);
    EXPECT_EQ(a.random_int(0, 1000), sa[0]);
    // Fixed across platforms and library versions: no std distribution behind it.
    Random fixed(1);
    const uint64_t first = fixed.next_u64();
    Random again(1);
    EXPECT_EQ(again.next_u64(), first);
}

}  // namespace
}  // namespace pursuit

namespace pursuit {
namespace {

// Written out by hand rather than by the C++ library's to_chars, so every
// platform's build prints the same text: these are the cases where a plain
// printf-based shortest form goes wrong.
TEST(ShortestText, MatchesTheShortestRoundTripForms) {
    const struct {
        float v;
        const char *plain, *shortest;
    } cases[] = {
        {0.1f, "0.1", "0.1"},
        {100000.f, "100000", "1e+05"},
        {-0.f, "-0", "-0"},
        {0x1.5053ecp+36f, "90282311680", "90282311680"},  // whole: printed exactly, as fixed is not longer
        {0x1p+87f, "154742504910672534362390528", "1.5474251e+26"},  // correctly rounded digits miss by one
        {0x1p-12f, "0.00024414062", "0.00024414062"},  // an exact half: to the even digit
        {3.4028235e38f, "340282346638528859811704183484516925440", "3.4028235e+38"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(format_plain(c.v), c.plain) << c.plain;
        EXPECT_EQ(shortest_text(c.v), c.shortest) << c.shortest;
    }
}

}  // namespace
}  // namespace pursuit
