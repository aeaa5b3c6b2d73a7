// A browser's motion reading becomes the game's tilt in the picture's frame:
// tipping the right side of the picture down steers right whichever way round
// the phone is held and whichever platform's signs the browser uses. The
// readings below are written out by hand for each physical pose, not computed
// with the mapping under test.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "platform/input/tilt.hpp"

using namespace pursuit;

namespace {

// 30 degrees of tip: sin 30 = 0.5, cos 30 = 0.866, times 9.81 m/s².
constexpr double tip_s = 4.905, tip_c = 8.496;

struct Pose {
    const char* name;
    int angle;               // screen.orientation.angle, or window.orientation
    MotionReading android;   // the W3C standard's signs; iOS reads every axis negated
    Vec3 tilt;               // what the game must see, in g
};

const Pose poses[] = {
    // Lying face up on a table: no steering, whatever the screen's angle.
    {"flat, portrait", 0, {0, 0, 9.81}, {0, 0, -1}},
    {"flat, landscape-primary", 90, {0, 0, 9.81}, {0, 0, -1}},
    {"flat, upside down", 180, {0, 0, 9.81}, {0, 0, -1}},
    {"flat, landscape-secondary", 270, {0, 0, 9.81}, {0, 0, -1}},

    // Portrait: the picture's right is the device's right (+x).
    {"right side down, portrait", 0, {-tip_s, 0, tip_c}, {0.5f, 0, -0.866f}},
    {"left side down, portrait", 0, {tip_s, 0, tip_c}, {-0.5f, 0, -0.866f}},
    // Landscape-primary: the device's top is at the player's left, so the
    // picture's right side is the device's bottom end.
    {"right side down, landscape-primary", 90, {0, tip_s, tip_c}, {0.5f, 0, -0.866f}},
    {"left side down, landscape-primary", 90, {0, -tip_s, tip_c}, {-0.5f, 0, -0.866f}},
    // Upside-down portrait: the picture's right is the device's left side.
    {"right side down, upside down", 180, {tip_s, 0, tip_c}, {0.5f, 0, -0.866f}},
    {"left side down, upside down", 180, {-tip_s, 0, tip_c}, {-0.5f, 0, -0.866f}},
    // Landscape-secondary: the device's top is at the player's right.
    {"right side down, landscape-secondary", 270, {0, -tip_s, tip_c}, {0.5f, 0, -0.866f}},
    {"left side down, landscape-secondary", 270, {0, tip_s, tip_c}, {-0.5f, 0, -0.866f}},
    {"right side down, window.orientation -90", -90, {0, -tip_s, tip_c}, {0.5f, 0, -0.866f}},

    // Held up facing the player, the picture's top up: gravity runs down the
    // picture. In landscape-primary the device's right side is up.
    {"upright, landscape-primary", 90, {9.81, 0, 0}, {0, -1, 0}},
    {"upright, landscape-secondary", 270, {-9.81, 0, 0}, {0, -1, 0}},
    // As a player holds it to steer: tipped right by 30 degrees, the rest of
    // gravity shared between down the picture and into the screen.
    {"leaning back and tipped right, landscape-primary", 90, {6.004, 4.905, 6.004}, {0.5f, -0.612f, -0.612f}},
};

void expect_near(Vec3 got, Vec3 want) {
    EXPECT_NEAR(got.x, want.x, 2e-3);
    EXPECT_NEAR(got.y, want.y, 2e-3);
    EXPECT_NEAR(got.z, want.z, 2e-3);
}

}  // namespace

TEST(TiltFromMotion, EachPoseSteersTheSameOnBothPlatformsAndInEveryOrientation) {
    for (const Pose& p : poses) {
        SCOPED_TRACE(p.name);
        const MotionReading ios{-p.android.x, -p.android.y, -p.android.z};
        const auto from_android = tilt_from_motion(p.android, p.angle, MotionSigns::w3c);
        const auto from_ios = tilt_from_motion(ios, p.angle, MotionSigns::ios);
        ASSERT_TRUE(from_android && from_ios);
        {
            SCOPED_TRACE("Android");
            expect_near(*from_android, p.tilt);
        }
        {
            SCOPED_TRACE("iOS");
            expect_near(*from_ios, p.tilt);
        }
    }
}

TEST(TiltFromMotion, LevelDeviceGivesExactlyNoSteering) {
    // The game adds tilt x every step; a trace of rounding would drift the car.
    for (int angle : {0, 90, 180, 270, -90}) {
        const auto t = tilt_from_motion({0, 0, 9.80665}, angle, MotionSigns::w3c);
        ASSERT_TRUE(t);
        EXPECT_EQ(t->x, 0.0f) << angle;
        EXPECT_EQ(t->y, 0.0f) << angle;
    }
}

TEST(TiltFromMotion, ReadingsToIgnoreAreRefused) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        MotionReading reading;
        int angle;
        bool accepted;
    };
    const Case cases[] = {
        {"x is null", {nan, 0, 9.81}, 90, false},
        {"y is null", {0, nan, 9.81}, 90, false},
        {"z is null", {0, 0, nan}, 90, false},
        {"infinite", {inf, 0, 9.81}, 90, false},
        {"minus infinite", {0, -inf, 9.81}, 90, false},
        {"a knock past 16 g", {0, 0, 17 * 9.81}, 90, false},
        {"so large its square overflows", {1e200, 0, 0}, 90, false},
        {"angle between quarter turns", {0, 0, 9.81}, 45, false},
        {"angle just off a quarter turn", {0, 0, 9.81}, 91, false},
        {"a hard shake under 16 g", {0, 3 * 9.81, 9.81}, 90, true},
        {"free fall", {0, 0, 0}, 90, true},
        {"angle 360", {0, 0, 9.81}, 360, true},
        {"angle -180", {0, 0, 9.81}, -180, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (MotionSigns signs : {MotionSigns::w3c, MotionSigns::ios})
            EXPECT_EQ(tilt_from_motion(c.reading, c.angle, signs).has_value(), c.accepted);
    }
}

TEST(TiltFromMotion, WholeTurnsOfTheAngleAreTheSameOrientation) {
    const MotionReading right_down_primary{0, tip_s, tip_c};
    const auto at_90 = tilt_from_motion(right_down_primary, 90, MotionSigns::w3c);
    const auto at_450 = tilt_from_motion(right_down_primary, 450, MotionSigns::w3c);
    const auto at_minus_270 = tilt_from_motion(right_down_primary, -270, MotionSigns::w3c);
    ASSERT_TRUE(at_90 && at_450 && at_minus_270);
    EXPECT_EQ(*at_90, *at_450);
    EXPECT_EQ(*at_90, *at_minus_270);
}
