// Checkpoint missions: gates counted as the car drives through them, a gate left
// more than 40 behind ends the mission, the last one brings up the results.
#include <gtest/gtest.h>

#include "checkpoint_support.hpp"
#include "game/checkpoints/checkpoints.hpp"
#include "game/player/player.hpp"
#include "game/state/controller.hpp"

using namespace pursuit;
using namespace pursuit::game;
using namespace pursuit::testing::goals;

namespace {

// Builds the counter with the given gates placed under it as children, which is how it comes to
// know how many there are.
Json counter_with(std::vector<Json> gates) {
    return Json{{"template", "CheckPoints_Controller"}, {"add_children", gates}};
}

TEST(CheckPoints, GatesRegisterAndTwoPassedInOneStepBothCount) {
    // The first two gates stand side by side at z 30, so one move of the car reaches both. The
    // third, at 200, keeps the mission open after them.
    GoalGame game({counter_with({gate(-2.6f, 30), gate(2.6f, 30), gate(0, 200)}), stand_in_car(0)});
    Controller::can_play = true;
    game.frames(1);
    EXPECT_EQ(CheckPoints::checkpoints_total, 3);
    EXPECT_EQ(game.label("CheckPoints_Controller/Label/Value"), "0 / 3");
    // Since the gates no longer hang under the counter, the total of 3 has to come from their
    // registering and not from counting children later.
    EXPECT_EQ(game.must("CheckPoint").parent(), nullptr) << "gates leave their group";

    game.move_car_to(30);
    game.frames(2);
    EXPECT_EQ(CheckPoints::checkpoints_passed, 2);
    EXPECT_EQ(game.live("CheckPoint"), 1);
    // Each passed gate is gone but leaves its own sound object, so two gates give two.
    EXPECT_EQ(game.live("CheckPoint_Audio"), 2);
    EXPECT_EQ(game.label("CheckPoints_Controller/Label/Value"), "2 / 3");
    EXPECT_TRUE(Controller::can_play);
    EXPECT_EQ(game.live("Scoretable_Won"), 0);

    game.move_car_to(200);
    game.frames(2);
    EXPECT_EQ(CheckPoints::checkpoints_passed, 3);
    EXPECT_FALSE(Controller::can_play);
    EXPECT_EQ(game.live("Scoretable_Won"), 1);
    // Once per counter, even when play is handed back.
    Controller::can_play = true;
    game.frames(2);
    EXPECT_EQ(game.live("Scoretable_Won"), 1);
}

TEST(CheckPoints, TheLastGateAfterPlayStoppedCountsButCompletesOnlyWhenPlayResumes) {
    GoalGame game({counter_with({gate(0, 30)}), stand_in_car(0)});
    // Play is stopped before the gate is reached: passing still counts, but the results wait for
    // can_play.
    Controller::can_play = false;
    game.frames(1);
    game.move_car_to(30);
    game.frames(2);
    EXPECT_EQ(CheckPoints::checkpoints_passed, 1);
    EXPECT_EQ(game.label("CheckPoints_Controller/Label/Value"), "1 / 1");
    EXPECT_EQ(game.live("Scoretable_Won"), 0);
    Controller::can_play = true;
    game.frames(2);
    EXPECT_EQ(game.live("Scoretable_Won"), 1);
}

TEST(CheckPoints, AGateIsMissedOnlyWhenMoreThan40Behind) {
    // The gate stands at x -7.7 and the car at 2.6, so the car goes by beside it and only the
    // distance behind matters.
    GoalGame game({counter_with({gate(-7.7f, 0)}), stand_in_car(-10)});
    Controller::can_play = true;
    game.frames(1);
    game.move_car_to(40);
    game.frames(1);
    EXPECT_TRUE(Controller::can_play) << "exactly 40 behind is not yet missed";
    // Just a tenth further than the allowed 40, to pin the limit from both sides.
    game.move_car_to(40.1f);
    game.frames(1);
    EXPECT_FALSE(Controller::can_play);
    // The missed gate stays and stops play again whenever it resumes.
    Controller::can_play = true;
    game.frames(1);
    EXPECT_FALSE(Controller::can_play);
    EXPECT_EQ(game.live("Scoretable_Won"), 0);
}

TEST(CheckPoints, AMissedGateEndsTheMissionAsLost) {
    // The first gate is already 60 behind the car, so it is missed at the first frame. The one at
    // 300 is still ahead and keeps the mission from being complete.
    GoalGame game({counter_with({gate(0, -60), gate(0, 300)}),
                   Json{{"template", "player_01"}, {"position", {2.6, 0.194, 0}}},
                   Json{{"template", "Target"}, {"position", {2.6, 0, 12}}}});
    Controller::can_play = true;
    Controller::game_finished = false;
    game.frames(1);
    EXPECT_FALSE(Controller::can_play);
    EXPECT_TRUE(Controller::game_finished) << "the car coasts out like after the other ends";
    EXPECT_EQ(game.live("CheckPoint_Missed"), 1);

    // Resuming play makes the gate send again; the mission ends only once.
    Controller::can_play = true;
    game.frames(1);
    EXPECT_EQ(game.live("CheckPoint_Missed"), 1);

    // The missed notice gives way to the lost results within these 2.1 seconds.
    game.run(2.1);
    EXPECT_EQ(game.live("CheckPoint_Missed"), 0);
    EXPECT_EQ(game.live("Scoretable_Lost"), 1);
    EXPECT_EQ(game.live("Scoretable_Won"), 0);
}

// With no gates, 0 passed of 0 already counts as all of them, so can_play is the only thing
// holding the results back.
TEST(CheckPoints, ACounterWithoutGatesCompletesAsSoonAsPlayStarts) {
    GoalGame game({counter_with({}), stand_in_car(0)});
    Controller::can_play = false;
    game.frames(3);
    EXPECT_EQ(game.live("Scoretable_Won"), 0);
    Controller::can_play = true;
    game.frames(2);
    EXPECT_EQ(game.live("Scoretable_Won"), 1);
}

TEST(Laps, TheDisplayReadsLapOneOfTheScenesLaps) {
    struct Case {
        Json laps_set;
        const char* shown;
    };
    // A null case leaves the setting out of the scene altogether, which shows the default of 4;
    // the other sets 2.
    for (const Case& c : {Case{nullptr, "/ 4"}, Case{2, "/ 2"}}) {
        SCOPED_TRACE(c.shown);
        Json behaviour = {{"class", "Laps_Controller"}, {"lap_object_a", "Laps/A"}, {"lap_object_b", "Laps/B"},
                          {"number_of_laps_object", "Laps/N"}};
        if (!c.laps_set.is_null()) behaviour["number_of_laps_set"] = c.laps_set;
        GoalGame game(std::vector<Json>{Json{{"name", "Laps"},
                            {"behaviours", {behaviour}},
                            {"children",
                             {{{"name", "A"}, {"text", {{"text", ""}}}},
                              {{"name", "B"}, {"text", {{"text", ""}}}},
                              {{"name", "N"}, {"text", {{"text", ""}}}}}}}});
        // The lap is shared by the class and could be left over from an earlier race. Setting it
        // to 3 first shows that a starting scene puts it back to 1.
        Laps_Controller::lap = 3;
        game.frames(1);
        EXPECT_EQ(game.label("Laps/A"), "1");
        EXPECT_EQ(game.label("Laps/B"), "1");
        EXPECT_EQ(game.label("Laps/N"), c.shown);
    }
}

}  // namespace
