// The mission clock: 1:30 counted down in physics steps while play is live, the
// warning from 00:20s, time running out, and the clock standing still when play
// is stopped or the game is paused.
#include <gtest/gtest.h>

#include "game/mission/clock.hpp"
#include "game/player/player.hpp"
#include "game/state/controller.hpp"
#include "mission_support.hpp"

using namespace pursuit;
using namespace pursuit::testing;
using pursuit::game::Controller;
using pursuit::game::Player;
using pursuit::game::Time_Controller;

namespace {

Json clock_scene() {
    return Json::parse(R"({"objects": [{
        "name": "Clock",
        "text": {"text": ""},
        "animator": {"controller": "clock", "parameters": {"time_warning": false}},
        "behaviours": [{"class": "Time_Controller", "text": "Clock", "message_timesup": "Message_TimesUp"}]
    }]})");
}

class ClockTest : public ::testing::Test {
protected:
    GameFixture game{{{"Clock_Test", clock_scene()}}, one_step_per_frame()};

    void SetUp() override {
        Controller::can_play = false;
        ASSERT_TRUE(game.start("Clock_Test"));
        game.frames(1);
        ASSERT_EQ(shown(), "01:30s") << "a clock stays at 1:30 until play begins";
        Controller::can_play = true;
    }
    std::string shown() { return label(game.engine(), "Clock"); }
    bool warning() { return game.find("Clock")->animator->parameters.at("time_warning"); }
    // Steps until the clock reads `text`; false if it never does within the mission.
    bool step_until(const std::string& text) {
        for (int i = 0; i < 5000 && shown() != text; ++i) game.frames(1);
        return shown() == text;
    }
};

TEST_F(ClockTest, FirstStepOfPlayAlreadyTakesASecondAndTheMinuteRollsOver) {
    game.frames(1);
    EXPECT_EQ(shown(), "01:29s");
    EXPECT_EQ(Time_Controller::minutes_left, 400);
    EXPECT_EQ(Time_Controller::seconds_left, 290);

    ASSERT_TRUE(step_until("01:00s"));
    game.frames(49);
    EXPECT_EQ(shown(), "01:00s") << "a second lasts 50 steps of 20 ms";
    game.frames(1);
    EXPECT_EQ(shown(), "00:59s");
    EXPECT_EQ(Time_Controller::milliseconds, 999);
    EXPECT_EQ(Time_Controller::minutes_left, 0);
    EXPECT_EQ(Time_Controller::seconds_left, 590);
}

TEST_F(ClockTest, WarningComesOnAtTwentySecondsAndStaysOn) {
    ASSERT_TRUE(step_until("00:21s"));
    // While the clock shows 00:21s the warning is still off, however long it takes.
    while (shown() == "00:21s") {
        EXPECT_FALSE(warning());
        game.frames(1);
    }
    ASSERT_EQ(shown(), "00:20s");
    game.frames(1);
    EXPECT_TRUE(warning());
    EXPECT_EQ(shown(), "00:20s");
    // Never back off: not in the last seconds, not at time-up, not after it.
    for (int i = 0; i < 30 * 50; ++i) {
        game.frames(1);
        ASSERT_TRUE(warning()) << "went off at " << shown();
    }
}

TEST_F(ClockTest, TimeRunningOutEndsTheMissionOnce) {
    int steps = 1;
    game.frames(1);
    while (Controller::can_play && steps < 5000) {
        game.frames(1);
        ++steps;
    }
    // 1 step for the first second, 29 + 59 more seconds of 50 steps each.
    EXPECT_NEAR(steps * 0.02, 89.0, 0.05);
    EXPECT_EQ(shown(), "00:00s");
    EXPECT_EQ(Time_Controller::minutes, 0);
    EXPECT_EQ(Time_Controller::seconds, 0);
    EXPECT_EQ(Time_Controller::milliseconds, 0);
    EXPECT_EQ(Time_Controller::minutes_left, 0);
    EXPECT_EQ(Time_Controller::seconds_left, 0);
    EXPECT_TRUE(Player::crashed);
    EXPECT_EQ(count_live(game.engine(), "Message_TimesUp"), 1);

    game.run(1.5);
    EXPECT_EQ(count_live(game.engine(), "Message_TimesUp"), 1) << "the time-up message is spawned once";
    EXPECT_EQ(shown(), "00:00s");
}

TEST_F(ClockTest, AnotherEndInTheLastStepLeavesTheClockFrozenWithoutTimeUp) {
    ASSERT_TRUE(step_until("00:01s"));
    // Step to the last step before the clock would reach zero...
    while (Time_Controller::milliseconds >= 20) game.frames(1);
    // ...where, say, the last suspect is stopped and play ends.
    Controller::can_play = false;
    game.run(3);
    EXPECT_EQ(shown(), "00:01s");
    EXPECT_EQ(Time_Controller::seconds_left, 10);
    EXPECT_FALSE(Player::crashed);
    EXPECT_EQ(count_live(game.engine(), "Message_TimesUp"), 0);
}

TEST_F(ClockTest, PauseFreezesTheClockAndResumesAtTheSameMillisecond) {
    game.run(10.5);
    const std::string before = shown();
    const float ms = Time_Controller::milliseconds;

    game.engine().set_time_scale(0);
    game.run(5);
    EXPECT_EQ(shown(), before);
    EXPECT_EQ(Time_Controller::milliseconds, ms);

    game.engine().set_time_scale(1);
    game.frames(1);
    EXPECT_NEAR(Time_Controller::milliseconds, ms - 20, 1e-3);
}

}  // namespace
