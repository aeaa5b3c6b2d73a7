// The portable float functions: close to the true values, the same bits on every
// platform (pinned), and the ones the physics engine itself computes with.
#include <gtest/gtest.h>

#include "platform/physics/box2d_math.h"  // before any Box2D header

#include <box2d/box2d.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numbers>

#include "platform/core/float_math.hpp"

namespace pursuit {
namespace {

// The bits of a float (the web build's standard library has no std::bit_cast).
uint32_t bits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

// |got - ref| in units of the float spacing at ref.
double ulps(float got, long double ref) {
    const float near = static_cast<float>(ref);
    const float next = std::nextafter(std::fabs(near), std::numeric_limits<float>::infinity());
    const long double ulp = static_cast<long double>(next) - std::fabs(static_cast<long double>(near));
    return static_cast<double>(std::fabs(static_cast<long double>(got) - ref) / ulp);
}

// A fixed stream of floats in [lo, hi), the same on every platform.
struct Inputs {
    uint32_t state = 12345;
    float next(float lo, float hi) {
        state = state * 1664525u + 1013904223u;
        return lo + (hi - lo) * static_cast<float>(state >> 8) / 16777216.0f;
    }
};

TEST(FloatMath, WithinHalfAnUlpOfLongDoubleOverTheGamesRanges) {
    struct Case {
        const char* name;
        float lo, hi;
        float (*ours)(float);
        long double (*ref)(long double);
    };
    const Case cases[] = {
        {"sin", -7, 7, fmath::sin, [](long double x) { return sinl(x); }},
        {"sin wide", -2000, 2000, fmath::sin, [](long double x) { return sinl(x); }},
        {"cos", -7, 7, fmath::cos, [](long double x) { return cosl(x); }},
        {"cos wide", -2000, 2000, fmath::cos, [](long double x) { return cosl(x); }},
        {"tan", -1.55f, 1.55f, fmath::tan, [](long double x) { return tanl(x); }},
        {"asin", -1, 1, fmath::asin, [](long double x) { return asinl(x); }},
    };
    for (const Case& c : cases) {
        Inputs in;
        double worst = 0;
        float worst_at = 0;
        for (int i = 0; i < 200000; ++i) {
            const float x = c.lo == -1 ? in.next(-1, 1) : in.next(c.lo, c.hi);
            const double e = ulps(c.ours(x), c.ref(x));
            if (e > worst) worst = e, worst_at = x;
        }
        // Rounded once from a double close to the true value: the nearest float
        // but for a tie's width. A libm's "about 1 ulp" would be 1.
        EXPECT_LE(worst, 0.5001) << c.name << " at " << worst_at;
    }
    Inputs in;
    double worst_atan2 = 0, worst_hypot = 0;
    for (int i = 0; i < 200000; ++i) {
        const float y = in.next(-100, 100), x = in.next(-100, 100);
        worst_atan2 = std::max(worst_atan2, ulps(fmath::atan2(y, x), atan2l(y, x)));
        worst_hypot = std::max(worst_hypot, ulps(fmath::hypot(y, x), hypotl(y, x)));
    }
    EXPECT_LE(worst_atan2, 0.5001);
    EXPECT_LE(worst_hypot, 0.5001);
}

TEST(FloatMath, SpecialValuesFollowTheCLibrarysRules) {
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const float pi = std::numbers::pi_v<float>;
    EXPECT_TRUE(std::signbit(fmath::sin(-0.0f)));
    EXPECT_TRUE(std::signbit(fmath::tan(-0.0f)));
    EXPECT_TRUE(std::signbit(fmath::asin(-0.0f)));
    EXPECT_EQ(fmath::cos(0.0f), 1.0f);
    EXPECT_TRUE(std::isnan(fmath::sin(inf)));
    EXPECT_TRUE(std::isnan(fmath::cos(nan)));
    EXPECT_TRUE(std::isnan(fmath::asin(1.0001f)));
    EXPECT_EQ(fmath::asin(1.0f), pi / 2);
    EXPECT_EQ(fmath::asin(-1.0f), -pi / 2);
    EXPECT_EQ(fmath::atan2(0.0f, -1.0f), pi);
    EXPECT_EQ(fmath::atan2(-0.0f, -1.0f), -pi);
    EXPECT_EQ(fmath::atan2(-0.0f, 0.0f), -0.0f);
    EXPECT_TRUE(std::signbit(fmath::atan2(-0.0f, 0.0f)));
    EXPECT_EQ(fmath::atan2(1.0f, 0.0f), pi / 2);
    EXPECT_EQ(fmath::atan2(inf, -inf), static_cast<float>(3 * std::numbers::pi / 4));
    EXPECT_EQ(fmath::atan2(-2.0f, inf), -0.0f);
    EXPECT_TRUE(std::isnan(fmath::atan2(nan, 1.0f)));
    EXPECT_EQ(fmath::hypot(inf, nan), inf);
    EXPECT_EQ(fmath::hypot(3e38f, 3e38f), inf);  // overflows only in the float result
    EXPECT_EQ(fmath::hypot(-3.0f, 4.0f), 5.0f);
}

// The exact bits, here and on every other platform: a dump made natively and one
// made in the browser must agree.
TEST(FloatMath, PinnedBits) {
    struct Pin {
        float got;
        uint32_t bits;
    };
    const Pin pins[] = {
        {fmath::sin(0.5f), 0x3ef57744}, {fmath::cos(0.5f), 0x3f60a940}, {fmath::tan(0.5f), 0x3f0bda7b},
        {fmath::sin(-2.0f), 0xbf68c7b7}, {fmath::cos(-2.0f), 0xbed51133}, {fmath::tan(-2.0f), 0x400bd7b1},
        {fmath::sin(3.14159265f), 0xb3bbbd2e}, {fmath::cos(100.0f), 0x3f5cc0ee},
        {fmath::sin(0x1.b4f10ep-4f), 0x3dda0e83}, {fmath::cos(0x1.b4f10ep-4f), 0x3f7e8b77},
        {fmath::asin(0.3f), 0x3e9c00ad}, {fmath::atan2(1.0f, -2.0f), 0x402b6374},
        {fmath::atan2(-3.0f, 0.5f), 0xbfb3ec43}, {fmath::hypot(1e-3f, 7.0f), 0x40e00000},
    };
    for (size_t i = 0; i < std::size(pins); ++i)
        EXPECT_EQ(bits(pins[i].got), pins[i].bits) << "pin " << i;
}

// Box2D turns its bodies with our functions: the rotation SetTransform stores
// (computed inside Box2D's own code) has our bits.
TEST(FloatMath, ThePhysicsEngineTurnsBodiesWithThem) {
    b2World world(b2Vec2(0, 0));
    b2BodyDef def;
    def.type = b2_dynamicBody;
    b2Body* body = world.CreateBody(&def);
    Inputs in;
    for (int i = 0; i < 1000; ++i) {
        const float angle = in.next(-7, 7);
        body->SetTransform(b2Vec2(0, 0), angle);
        ASSERT_EQ(bits(body->GetTransform().q.s), bits(fmath::sin(angle))) << angle;
        ASSERT_EQ(bits(body->GetTransform().q.c), bits(fmath::cos(angle))) << angle;
    }
}

}  // namespace
}  // namespace pursuit
