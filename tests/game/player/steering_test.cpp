// The steering target under the three control schemes, and the chase camera.
#include <gtest/gtest.h>

#include "drive_fixture.hpp"

using namespace pursuit;
using namespace pursuit::testing;
using game::Buttons;
using game::Controller;

namespace {
// Scheme 1 moves the target 0.6 x 30 = 18 units a second: 0.36 a step.
constexpr float button_step = 0.36f;
}  // namespace

TEST(Steering, ATurnTakesEffectOneStepAfterThePress) {
    Drive d;
    d.play();
    d.steps(1);
    // A step moves the target by the turn chosen in the step before and then picks the next one.
    // The press therefore shows after one idle step, and the release allows one last move: 0, then
    // 0.72 after two more steps, then 1.08.
    d.engine().call(&d.buttons(), "Buttons.Right_Start");
    d.steps(1);
    EXPECT_EQ(d.target().position().x, 0) << "the rate is only chosen in this step";
    EXPECT_FLOAT_EQ(Buttons::turn, 0.6f);
    d.steps(2);
    EXPECT_NEAR(d.target().position().x, 2 * button_step, 1e-5);
    d.engine().call(&d.buttons(), "Buttons.Right_Stop");
    d.steps(1);
    EXPECT_NEAR(d.target().position().x, 3 * button_step, 1e-5) << "and it lasts one step past the release";
    EXPECT_EQ(Buttons::turn, 0);
    d.steps(5);
    EXPECT_NEAR(d.target().position().x, 3 * button_step, 1e-5);
}

TEST(Steering, LeftWinsWhenBothAreHeld) {
    Drive d;
    d.play();
    Buttons::right = Buttons::left = true;
    // The first step only picks the turn, so 11 steps give 10 moves: -3.6. A result of 0 would
    // mean the two directions cancelled.
    d.steps(11);
    EXPECT_NEAR(d.target().position().x, -10 * button_step, 1e-4);
    EXPECT_FLOAT_EQ(Buttons::turn, -0.6f);
}

TEST(Steering, TargetStaysOnTheRoad) {
    struct Case {
        int control;
        bool right, left;
        float tilt, edge;
    };
    // The road runs from -9 to 9. A hundred steps would carry the target far beyond that, 0.36 x
    // 99 = 35.64 with the buttons, so it must have been stopped at the edge, and the check can be
    // exact.
    for (const Case& c : {Case{1, true, false, 0, 9}, Case{1, false, true, 0, -9}, Case{3, false, false, 1, 9},
                          Case{3, false, false, -1, -9}}) {
        Drive d;
        d.play();
        Controller::control = c.control;
        Buttons::right = c.right;
        Buttons::left = c.left;
        d.input().set_tilt({c.tilt, 0, -1});
        d.steps(100);
        EXPECT_EQ(d.target().position().x, c.edge) << c.control << " " << c.tilt;
        // The target has now stopped, and the car closes a tenth of the gap each step. Even the
        // full 9 units shrink to about 0.0002 in this time, within the tolerance.
        d.steps(100);
        EXPECT_NEAR(d.car().position().x, c.edge, 1e-3) << "the car follows it to the kerb";
    }
}

TEST(Steering, EachSchemeSteersOnlyItsOwnWay) {
    struct Case {
        const char* what;
        int control;
        bool playing;
        float tilt;
        float x;  // after 10 steps with right held
    };
    // The button rows count 9 moves in 10 steps because of the one-step delay; tilt has no delay
    // and counts all 10. A tilt of 0.5 loses the 0.03 dead zone and is scaled by 1.2, giving 0.564
    // a step and 5.64 in total. That is short of the edge at 9, so the limit does not hide a wrong
    // rate.
    const Case cases[] = {
        {"buttons ignore tilt", 1, true, 0.5f, 9 * button_step},
        {"buttons keep steering after play stops", 1, false, 0.5f, 9 * button_step},
        {"scheme 2 never steers", 2, true, 0.5f, 0},
        // Tilt steers by what lies past the default dead zone of 0.03.
        {"tilt ignores buttons, no step late", 3, true, 0.5f, 10 * 0.47f * 1.2f},
        {"tilt to the left", 3, true, -0.25f, 10 * -0.22f * 1.2f},
        {"tilt waits for play", 3, false, 0.5f, 0},
    };
    for (const Case& c : cases) {
        Drive d;
        Controller::control = c.control;
        Controller::can_play = c.playing;
        Buttons::right = true;  // held since before play stopped, where it applies
        d.input().set_tilt({c.tilt, 0, -1});
        d.steps(10);
        EXPECT_NEAR(d.target().position().x, c.x, 1e-4) << c.what;
    }
}

TEST(Steering, TargetIsHeldAheadOfTheCar) {
    Drive d;
    d.play();
    Buttons::accelerate = true;
    for (int i = 0; i < 5; ++i) {
        d.steps(10);
        // The speed climbs throughout, so a gap of exactly 12 at every sample shows that the
        // target is placed from the car's current position and does not trail it.
        EXPECT_NEAR(d.target().position().z, d.car().position().z + 12, 1e-4);
    }
}

TEST(ChaseCamera, FollowsTheCarAlongTheRoadOnly) {
    Drive d(drive_scene({{"Main Camera", {{"position", {3, 4.5, -9}}}}}));
    d.play();
    Buttons::accelerate = true;
    Buttons::left = true;
    // Taken before the first step, so that any turn of the camera during the drive would show.
    const Vec3 look = d.camera().euler();
    for (int i = 0; i < 6; ++i) {
        d.steps(10);
        const Vec3 cam = d.camera().position();
        EXPECT_FLOAT_EQ(cam.x, 3);
        EXPECT_FLOAT_EQ(cam.y, 4.5f);
        // The starting z of -9 is not kept as an offset: the camera is put 13 behind the car,
        // while its x and y stay as the scene gave them.
        EXPECT_FLOAT_EQ(cam.z, d.car().position().z - 13);
    }
    // Without real sideways movement the constant camera x above would prove nothing.
    EXPECT_LT(d.car().position().x, -3) << "the car did move sideways";
    EXPECT_EQ(d.camera().euler(), look);
}
