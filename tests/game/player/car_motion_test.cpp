// The car: cruise, accelerator and brake rates, body pitch, gliding toward the
// target, coasting out of play, the height limit and the garage scene.
#include <gtest/gtest.h>

#include <string>

#include "drive_fixture.hpp"
#include "game/mission/counters.hpp"
#include "game/player/health.hpp"
#include "platform/input/input.hpp"
#include "platform/physics/physics.hpp"

using namespace pursuit;
using namespace pursuit::testing;
using game::Buttons;
using game::Controller;
using game::Player;

namespace {
// The half is added before the cast because the cast drops the fraction: 0.3 / 0.02 can come out a
// hair under 15 in float and would otherwise lose a step. This rounds correctly for zero and
// positive times, which is what the tests pass.
int steps_in(float seconds) { return static_cast<int>(seconds / step + 0.5f); }
}  // namespace

TEST(CarMotion, SpeedRatesWhilePlaying) {
    struct Case {
        const char* what;
        bool accelerate, brake;
        float from, seconds, lo, hi;
    };
    // The accelerator adds 20 a second. Above cruise (10) coasting takes off 20 and the brake a
    // further 40, so braking runs at 60 (30 - 0.3 x 60 = 12) and both pedals together net -20.
    // Slowing stops once the speed is at or under cruise, so it can undershoot by up to one step:
    // 0.4 when coasting (9.6) and 1.2 when braking (8.8). A car already below cruise is not slowed
    // further.
    const Case cases[] = {
        {"accelerating", true, false, 10, 1, 29.99f, 30.01f},
        // Rises until it first reaches or passes the top, by at most one step's worth.
        {"accelerating to the top", true, false, 10, 4, car_01_speed_max, car_01_speed_max + 0.4f},
        {"coasting", false, false, 30, 0.5f, 19.99f, 20.01f},
        {"coasting ends at cruise", false, false, 30, 3, 9.6f, 10},
        {"braking (coasting and brake together)", false, true, 30, 0.3f, 11.99f, 12.01f},
        {"braking ends near cruise", false, true, 30, 2, 8.8f, 10},
        {"both pedals", true, true, 30, 0.5f, 19.99f, 20.01f},
        {"rammed below cruise stays there", false, false, 5, 1, 5, 5},
        {"rammed below cruise, braking", false, true, 5, 1, 5, 5},
        {"rammed below cruise, accelerating", true, false, 5, 1, 24.99f, 25.01f},
    };
    for (const Case& c : cases) {
        Drive d;
        d.play();
        // The first step sets the speed to cruise, so the starting speed of the row has to be
        // written after it or it would be lost.
        d.steps(1);
        Player::speed = c.from;
        Buttons::accelerate = c.accelerate;
        Buttons::brake = c.brake;
        d.steps(steps_in(c.seconds));
        EXPECT_GE(Player::speed, c.lo - 1e-4f) << c.what;
        EXPECT_LE(Player::speed, c.hi + 1e-4f) << c.what;
    }
}

TEST(CarMotion, FirstFrameSetsTheCarUp) {
    // The template's acceleration is overridden: every car changes speed at 20/s.
    Drive d(drive_scene({{"Player_01", {{"set", {{"", {{"Player", {{"acceleration", 50}}}}}}}}}}));
    // The scene has been started but no frame has run yet, so these stand in for values left by an
    // earlier drive, and the first frame has to replace them.
    Player::speed = 99;
    Player::crashed = true;
    PhysicsWorld& physics = d.engine().physics();
    EXPECT_TRUE(physics.layers_collide(11, 12)) << "switched off by the car, not at process start";
    d.steps(1);
    EXPECT_FLOAT_EQ(Player::speed, 10);
    EXPECT_FALSE(Player::crashed);
    EXPECT_FLOAT_EQ(d.player().acceleration, 20);
    EXPECT_EQ(d.car().name, "Player");
    EXPECT_FALSE(physics.layers_collide(11, 12));
    EXPECT_FALSE(physics.layers_collide(12, 11));
    // Only the pairing of 11 with 12 is switched off, in either order. Each of the two layers
    // still collides with itself and with the other layers sampled here.
    for (auto [a, b] : {std::pair{11, 11}, {12, 12}, {0, 11}, {0, 12}, {10, 12}, {11, 13}})
        EXPECT_TRUE(physics.layers_collide(a, b)) << a << "/" << b;
}

TEST(CarMotion, CountdownCarRollsAtCruiseAndIgnoresThePedals) {
    Drive d;  // can_play stays false, as during the countdown
    Buttons::accelerate = true;
    Buttons::brake = true;
    // Fifty steps make one second, so a car rolling at 10 ends at z = 10. Any effect from the
    // pedals would show in the speed, the distance or the pitch.
    d.steps(50);
    EXPECT_FLOAT_EQ(Player::speed, 10);
    EXPECT_NEAR(d.car().position().z, 10, 1e-3);
    EXPECT_FLOAT_EQ(d.player().angle_x, 0);
}

TEST(CarMotion, GlidesTowardTheTargetAndTurnsOnlyWhilePlaying) {
    for (const bool playing : {true, false}) {
        Drive d;
        Controller::control = 2;  // nothing moves the target sideways but the test
        if (playing) d.play();
        // Each step closes a tenth of the sideways gap: 5 x 0.1 = 0.5 after one step, in play or
        // out of it. Forward motion is cruise for one step, 10 x 0.02 = 0.2. The 4.5 units still
        // left give a yaw of 18 degrees while playing.
        d.target().set_position({5, 0, 12});
        d.steps(1);
        EXPECT_NEAR(d.car().position().x, 0.5f, 1e-5) << playing;
        EXPECT_NEAR(d.car().position().z, 0.2f, 1e-5) << playing;
        // The nose turns by -4 degrees per unit of offset still left; the body rolls alike.
        const float yaw = playing ? 18 : 0;
        EXPECT_NEAR(signed_degrees(d.car().euler().y), yaw, 1e-3) << playing;
        const Vec3 body = d.find("Model")->euler();
        EXPECT_NEAR(signed_degrees(body.y), yaw, 1e-3) << playing;
        EXPECT_NEAR(signed_degrees(body.z), yaw, 1e-3) << playing;
        // The gap shrinks by a factor of 0.9 a step, so after 100 more steps about 0.0001 of the 5
        // units is left. The yaw fades with it, which is why the nose is straight again at the
        // end.
        d.steps(100);
        EXPECT_NEAR(d.car().position().x, 5, 1e-3) << playing;
        EXPECT_NEAR(signed_degrees(d.car().euler().y), 0, 1e-2) << playing;
    }
}

TEST(CarMotion, BodyPitchStaysWithinAboutTwoDegrees) {
    struct Case {
        const char* what;
        bool accelerate, brake;
        float lo, hi;
    };
    // Accelerating drives the pitch negative and braking drives it positive, and the two cancel
    // when both pedals are held. The pitch stops changing once it has reached or passed 2 degrees,
    // so it can overshoot by one step's change of 0.4, hence the 2.4 bounds.
    for (const Case& c : {Case{"accelerating", true, false, -2.4f, -2}, Case{"braking", false, true, 2, 2.4f},
                          Case{"both pedals", true, true, 0, 0}}) {
        Drive d;
        d.play();
        Buttons::accelerate = c.accelerate;
        Buttons::brake = c.brake;
        d.steps(50);
        const float pitch = d.player().angle_x;
        EXPECT_GE(pitch, c.lo - 1e-4f) << c.what;
        EXPECT_LE(pitch, c.hi + 1e-4f) << c.what;
        // The body's angle is read back in the range 0 to 360, where a pitch of -2 appears as 358,
        // so it is made signed before it is compared with angle_x.
        EXPECT_NEAR(signed_degrees(d.find("Model")->euler().x), pitch, 1e-3) << c.what << ": the body shows it";
        // Letting go levels the nose again (to within one step's change).
        Buttons::accelerate = Buttons::brake = false;
        d.steps(50);
        EXPECT_LE(std::fabs(d.player().angle_x), 0.4f + 1e-4f) << c.what;
    }
}

TEST(CarMotion, OutOfPlayCarCoastsToAStop) {
    struct Case {
        const char* what;
        bool crashed, finished;
        float seconds, speed;
    };
    // Being crashed and being finished each slow the car by 30 a second, and the two add up. Half
    // a second from 40 gives 40 - 15 = 25 with one flag and 40 - 30 = 10 with both. In the last
    // row 2 s at 60 would take off 120, so the speed has to stop at 0.
    for (const Case& c : {Case{"crashed", true, false, 0.5f, 25}, Case{"mission complete", false, true, 0.5f, 25},
                          Case{"crashed after mission complete", true, true, 0.5f, 10},
                          Case{"stopped, never backwards", true, true, 2, 0}}) {
        Drive d;  // the ends of a mission clear can_play
        // The first step resets both speed and crashed, so the state of the case is applied after
        // it.
        d.steps(1);
        Player::speed = 40;
        Player::crashed = c.crashed;
        Controller::game_finished = c.finished;
        d.steps(steps_in(c.seconds));
        EXPECT_NEAR(Player::speed, c.speed, 1e-3) << c.what;
        EXPECT_GE(Player::speed, 0) << c.what;
    }
}

TEST(CarMotion, CrashFreezesTheTargetWhileMissionCompleteLetsItFollow) {
    for (const bool crash : {true, false}) {
        Drive d;
        d.play();
        Buttons::right = true;
        d.steps(10);
        Controller::can_play = false;
        if (crash) {
            Player::crashed = true;
        } else {
            Controller::game_finished = true;
        }
        const Vec3 before = d.target().position();
        // The crash case runs 50 steps so that the car has time to close nearly all of the gap to
        // the frozen target. The other case runs just 10, because the target is still moving and
        // would reach the road edge at 9 in a longer run, which would spoil the 10 x 0.36 sum.
        d.steps(crash ? 50 : 10);
        const Vec3 after = d.target().position();
        if (crash) {
            // Compared exactly, since a frozen target must not drift at all, sideways or forward.
            EXPECT_EQ(after.x, before.x);
            EXPECT_EQ(after.z, before.z);
            EXPECT_NEAR(d.car().position().x, after.x, 0.1) << "the car still glides to the frozen target";
        } else {
            // The held button still steers after play stops, and the target keeps its distance.
            EXPECT_NEAR(after.x, before.x + 10 * 0.36f, 1e-3);
            EXPECT_NEAR(after.z, d.car().position().z + 12, 1e-4);
        }
    }
}

TEST(CarMotion, NeverRisesAboveTheRoad) {
    struct Case {
        float from, to;
    };
    // The limit of 0.194 works from above only: a car at 1 is brought down to it within one step,
    // while cars at 0 or below keep their height.
    for (const Case& c : {Case{1, 0.194f}, Case{0.194f, 0.194f}, Case{0, 0}, Case{-0.5f, -0.5f}}) {
        Drive d(drive_scene({{"Player_01", {{"position", {0, c.from, 0}}}}}));
        d.play();
        d.steps(1);
        EXPECT_FLOAT_EQ(d.car().position().y, c.to) << c.from;
    }
}

TEST(CarMotion, StandsStillInTheGarage) {
    // A drive scene in the garage's place: the car is on show there, whatever the
    // accelerator says.
    game::registry().reset_statics();
    std::vector<std::string> errors;
    AssetSet assets = AssetSet::load(PURSUIT_GAME_ASSETS_DIR, errors);
    assets.add_scene("Shop", drive_scene({{"Player_01", {{"position", {1, 0, 3}}}}}));
    assets.compose(errors);
    for (const auto& e : errors) ADD_FAILURE() << e;
    HeadlessPlatform p(game::registry(), assets, one_step_per_frame());
    ASSERT_TRUE(p.engine().start("Shop"));
    Controller::can_play = true;
    Buttons::accelerate = true;
    for (int i = 0; i < 50; ++i) p.frame();
    const Object* car = p.engine().find("Player").get();
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(car->position(), (Vec3{1, 0, 3}));
    EXPECT_FLOAT_EQ(Player::speed, 10);
}

// A ram costs more speed than a slow car has: at cruise (10) in the countdown
// or in play, and again and again when the car is pinned behind a wreck with
// the accelerator held. What the player sees must never run backwards: not the
// car, not the speedometer, not the score or the distance. A physics step every
// frame, so every frame's counters read what the step's contacts left. (The
// physics may set the car back by a hair as it resolves a contact; a roll back
// under a negative speed is a tenth of a unit or more.)
TEST(CarMotion, RammingAtLowSpeedNeverRunsAnythingBackwards) {
    struct Case {
        const char* what;
        float wreck_x, wreck_z;
        bool accelerate;
        int min_rams;
    };
    const Case cases[] = {
        {"at cruise in the countdown", 0, 20, false, 1},
        {"at cruise in play", 0, 62, false, 1},
        {"pinned behind a wreck, accelerating", 1.0f, 12, true, 5},
    };
    // One case's first fault ends that case only.
    const auto drive_into_the_wreck = [](const Case& c) {
        Json scene = drive_scene();
        scene["objects"].push_back({{"template", "Mission"}});
        scene["objects"].push_back({{"template", "Speedometer"}});
        // A light wreck, as a stopped motorbike is: the car shoves it along.
        scene["objects"].push_back({{"name", "Wreck"},
                                    {"tag", "vehicle"},
                                    {"layer", 10},
                                    {"position", {c.wreck_x, 0, c.wreck_z}},
                                    {"collider", {{"center", {0, 0.75, 0}}, {"size", {2, 1.5, 4.6}}}},
                                    {"body", {{"mass", 300}}}});
        GameFixture g({{"Wreck_Test", scene}}, one_step_per_frame());
        ASSERT_TRUE(g.start("Wreck_Test"));
        if (c.accelerate) g.input().press(Key::Up);
        float last_z = -1e9f, last_distance = 0, last_score = 0;
        for (int frame = 0; frame < 50 * 9; ++frame) {
            g.frames(1);
            const Object& car = g.must("Player");
            const std::string shown = g.label("Speedometer/Speed_Text");
            ASSERT_EQ(shown.find('-'), std::string::npos) << "the speedometer shows " << shown << " at frame " << frame;
            ASSERT_GE(car.position().z, last_z - 0.01f)
                << "the car rolled back at frame " << frame << " by " << last_z - car.position().z;
            ASSERT_GE(game::Distance_Controller::distance, last_distance) << "frame " << frame;
            ASSERT_GE(game::Score_Controller::score, last_score) << "frame " << frame;
            last_z = car.position().z;
            last_distance = game::Distance_Controller::distance;
            last_score = game::Score_Controller::score;
        }
        EXPECT_TRUE(Controller::can_play) << "the countdown ended";
        const int rams = static_cast<int>((1 - game::LifeBar_Player::life) / 0.02f + 0.5f);
        EXPECT_GE(rams, c.min_rams);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        drive_into_the_wreck(c);
    }
}
