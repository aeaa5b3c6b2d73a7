// Score and distance grow with speed only while play is live; awards arrive
// regardless; the level and money labels format their numbers.
#include <gtest/gtest.h>

#include "game/mission/counters.hpp"
#include "game/player/player.hpp"
#include "game/state/controller.hpp"
#include "mission_support.hpp"
#include "platform/core/format.hpp"

using namespace pursuit;
using namespace pursuit::testing;
using pursuit::game::Controller;
using pursuit::game::Distance_Controller;
using pursuit::game::Player;
using pursuit::game::Score_Controller;

namespace {

// Both Effect_Score objects are set up alike, so a test can destroy one before it pays and compare
// it with the other. Every test that starts this scene and runs past half a second gets their
// points unless it removes them first.
Json counters_scene() {
    return Json::parse(R"({"objects": [
        {"name": "Score", "text": {"text": ""},
         "behaviours": [{"class": "Score_Controller", "text_object": "Score"}]},
        {"name": "Distance", "behaviours": [{"class": "Distance_Controller"}]},
        {"name": "Level", "text": {"text": ""}, "behaviours": [{"class": "Level"}]},
        {"name": "Level_Show", "text": {"text": ""}, "behaviours": [{"class": "Level_Show"}]},
        {"name": "Money", "text": {"text": ""}, "behaviours": [{"class": "Money_Controller"}]},
        {"name": "Award", "behaviours": [{"class": "Effect_Score"}]},
        {"name": "Lost_Award", "behaviours": [{"class": "Effect_Score"}]}
    ]})");
}

// The fixture builds the game but leaves starting the scene to each test, because the static
// fields of Controller, Player and the counters have to hold the test's values before the
// behaviours start.
class CountersTest : public ::testing::Test {
protected:
    GameFixture game{{{"Counters_Test", counters_scene()}}};
    std::string shown(const std::string& path) { return label(game.engine(), path); }
};

TEST_F(CountersTest, ScoreAndDistanceGrowWithSpeedOnlyWhilePlaying) {
    // Left over from the previous mission: the counters start again from 0.
    Score_Controller::score = 900;
    Distance_Controller::distance = 400;
    Player::speed = 50;
    Controller::can_play = false;
    ASSERT_TRUE(game.start("Counters_Test"));
    // Awards pay even while play is stopped. Left in, the two would add 200 points during the
    // first second and hide the reset to 0.
    game.engine().destroy(game.engine().find("Award"));
    game.engine().destroy(game.engine().find("Lost_Award"));

    // Speed is already 50 here, so a zero after this second shows both that the old 900 and 400
    // were dropped and that nothing grows before play is live.
    game.run(1);
    EXPECT_EQ(Score_Controller::score, 0);
    EXPECT_EQ(Distance_Controller::distance, 0);

    Controller::can_play = true;
    game.run(2);
    EXPECT_NEAR(Score_Controller::score, 10, 1e-3) << "5 points a second at speed 50";
    // Distance gains a fifth of the speed per second: 50 / 5 = 10, so 20 after two seconds. Score
    // gains a tenth, hence 10.
    EXPECT_NEAR(Distance_Controller::distance, 20, 1e-3);

    Controller::can_play = false;
    game.run(2);
    EXPECT_NEAR(Score_Controller::score, 10, 1e-3);
    EXPECT_NEAR(Distance_Controller::distance, 20, 1e-3);
    EXPECT_EQ(shown("Score"), "10");
}

// The awards stay in this scene, but its six frames last about 0.1 seconds, too short for one to
// arrive and make the score jump.
TEST_F(CountersTest, ScoreLabelShowsThePreviousFramesValue) {
    // 60 points a second at 60 frames a second: one point a frame.
    Player::speed = 600;
    Controller::can_play = true;
    ASSERT_TRUE(game.start("Counters_Test"));
    game.frames(1);
    for (int i = 0; i < 5; ++i) {
        // The label is written from the score as it stood before the frame's own gain. A gain of a
        // whole point makes the two values format differently; at a low speed both could round to
        // the same text and the second check would fail.
        const float before = Score_Controller::score;
        game.frames(1);
        EXPECT_EQ(shown("Score"), format_f0(before));
        EXPECT_NE(shown("Score"), format_f0(Score_Controller::score));
    }
}

TEST_F(CountersTest, AwardArrivesAfterHalfASecondEvenAfterPlayEnded) {
    Player::speed = 0;
    Controller::can_play = false;
    ASSERT_TRUE(game.start("Counters_Test"));

    game.run(0.25);
    // Its effect vanishes before the half second: that award is lost.
    game.engine().destroy(game.engine().find("Lost_Award"));
    // 0.25 + 0.23 = 0.48 seconds, just short of the award; the next 0.04 carries it to 0.52, just
    // past.
    game.run(0.23);
    EXPECT_EQ(Score_Controller::score, 0);
    EXPECT_TRUE(game.find("Award"));
    game.run(0.04);
    EXPECT_EQ(Score_Controller::score, 100);
    EXPECT_FALSE(game.find("Award"));
    // The extra second shows that the award pays once and that the destroyed one does not pay
    // late; either would make 200.
    game.run(1);
    EXPECT_EQ(Score_Controller::score, 100);
}

TEST(Counters, LevelAndMoneyLabels) {
    struct Case {
        // level_selected feeds the head-up label and level feeds Level_Show, so the first case
        // gives them different values, 7 and 5, to catch a mix-up.
        int level_selected, level, money, language;
        int mode;
        const char* level_label;
        const char* level_show;
        const char* money_label;
    };
    // The head-up label speaks Portuguese in a Portuguese game.
    // In the second campaign (modes 2 and 4) the label names that campaign's
    // level (here always 4), never the first campaign's level_selected.
    for (const Case c : {Case{7, 5, 0, 0, 1, "Level 7", "Level 05", "0"},
                         Case{0, 12, 200000, 0, 1, "Level 1", "Level 012", "200000"},
                         Case{30, 30, 1234567, 0, 3, "Level 30", "Level 030", "1234567"},
                         Case{0, 1, 0, 1, 1, "N\u00edvel 1", "Level 01", "0"},
                         Case{12, 12, 5, 1, 1, "N\u00edvel 12", "Level 012", "5"},
                         Case{9, 9, 0, 0, 2, "Level 4", "Level 09", "0"},
                         Case{9, 9, 0, 1, 4, "N\u00edvel 4", "Level 09", "0"}}) {
        SCOPED_TRACE(c.level_label);
        GameFixture fresh{{{"Counters_Test", counters_scene()}}};
        Controller::language = c.language;
        Controller::level_selected = c.level_selected;
        Controller::level_selected_mode_02 = 4;
        Controller::mode = c.mode;
        Controller::level = c.level;
        Controller::money = c.money;
        ASSERT_TRUE(fresh.start("Counters_Test"));
        fresh.frames(1);
        EXPECT_EQ(label(fresh.engine(), "Level"), c.level_label);
        EXPECT_EQ(label(fresh.engine(), "Level_Show"), c.level_show);
        EXPECT_EQ(label(fresh.engine(), "Money"), c.money_label);
    }
}

// The head-up label takes its number once, at the start, so the change from 3 to 4 does not reach
// it. Level_Show and the money label pick up new values within one frame.
TEST_F(CountersTest, LevelLabelKeepsItsStartValueWhileMoneyFollows) {
    Controller::level_selected = 3;
    Controller::money = 100;
    ASSERT_TRUE(game.start("Counters_Test"));
    game.frames(1);
    Controller::level_selected = 4;
    Controller::level = 9;
    Controller::money = 1100;
    game.frames(1);
    EXPECT_EQ(shown("Level"), "Level 3");
    EXPECT_EQ(shown("Level_Show"), "Level 09");
    EXPECT_EQ(shown("Money"), "1100");
}

}  // namespace
