// An ended mission stays ended: whatever is pressed under its end message or its
// table (the pause button, the focus-loss pause, resume), no second table, no
// second payment, no second leaderboard post. And every level starts its
// stopped-suspect count at 0, whatever an earlier chase left.
#include <gtest/gtest.h>

#include <string>

#include "game/checkpoints/checkpoints.hpp"
#include "game/state/controller.hpp"
#include "game/suspects/suspects.hpp"
#include "game_fixture.hpp"
#include "platform/engine/engine.hpp"
#include "platform/replay/replay.hpp"

using namespace pursuit;
using namespace pursuit::game;
using pursuit::testing::count_live;
using pursuit::testing::GameFixture;

namespace {

int count_events(HeadlessPlatform& p, const std::string& service, const std::string& call) {
    int n = 0;
    for (const Event& e : p.events().events()) n += e.service == service && e.call == call;
    return n;
}

// Through the start scene, so the long-lived objects (record, leaderboard) exist.
void enter_level(GameFixture& g, const std::string& level) {
    ASSERT_TRUE(g.start("Start"));
    g.run(3.5);
    g.engine().load_scene(level);
    g.run(6);
    ASSERT_EQ(g.engine().scene_name(), level);
    ASSERT_TRUE(Controller::can_play) << "the countdown is over";
}

// Every way a player can try to pause: the focus loss and the button itself,
// then resume on any panel that opened.
void try_pause_and_resume(GameFixture& g, FocusPause& focus) {
    focus.focus_lost(g.engine(), g.input());
    g.frames(1);
    focus.frame_done();
    if (ObjectRef button = g.engine().find("Pause_Button")) g.engine().call(button.get(), "Button_Pause.Button");
    g.frames(1);
    EXPECT_EQ(count_live(g.engine(), "Pause_Panel"), 0) << "no pause over an ended mission";
    if (ObjectRef panel = g.engine().find("Pause_Panel")) g.engine().call(panel.get(), "Pause.Play");
    g.frames(1);
}

}  // namespace

TEST(MissionEnd, AnEndedMissionStaysEndedWhateverIsPressed) {
    struct Case {
        const char* level;
        void (*win)(GameFixture&);
    };
    const Case cases[] = {
        {"Level_01",
         [](GameFixture&) {
             // Every suspect stopped: the chase controller completes the mission.
             Suspects_Controller::suspects = 0;
         }},
        {"Level_04", [](GameFixture&) { CheckPoints::checkpoints_passed = CheckPoints::checkpoints_total; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        GameFixture g;
        FocusPause focus;
        enter_level(g, c.level);
        Controller::money = 1000;
        c.win(g);
        g.run(0.5);
        ASSERT_FALSE(Controller::can_play) << "the mission has ended";

        try_pause_and_resume(g, focus);  // under the end message
        g.run(3);
        ASSERT_EQ(count_live(g.engine(), "Scoretable_Won"), 1);
        const int32_t paid = Controller::money;
        EXPECT_GT(paid, 1000);
        try_pause_and_resume(g, focus);  // under the table

        // Long enough for the clock to run out, had it run on.
        g.run(95);
        EXPECT_FALSE(Controller::can_play);
        EXPECT_EQ(count_live(g.engine(), "Scoretable_Won"), 1);
        EXPECT_EQ(count_live(g.engine(), "Scoretable_Lost"), 0);
        EXPECT_EQ(Controller::money, paid) << "the table paid once";
        EXPECT_EQ(count_events(g.platform(), "leaderboard", "post_score"), 1);
    }
}

TEST(MissionEnd, EveryLevelStartsItsStoppedSuspectCountAtZero) {
    GameFixture g;
    enter_level(g, "Level_04");
    // What a chase left behind when it stopped one suspect.
    SuspectsStopped_Controller::suspects_stopped = 1;
    SuspectsStopped_Controller::suspects_stopped_counter = 1000;
    g.engine().load_scene("Level_09");
    g.frames(2);
    EXPECT_EQ(SuspectsStopped_Controller::suspects_stopped, 0);
    EXPECT_EQ(SuspectsStopped_Controller::suspects_stopped_counter, 0);
}
