// Races: the place rises and falls as challengers are overtaken and get back
// ahead, and the finish line ends the race as won only in first place.
#include <gtest/gtest.h>

#include <string>

#include "checkpoint_support.hpp"
#include "game/checkpoints/checkpoints.hpp"
#include "game/state/controller.hpp"

using namespace pursuit;
using namespace pursuit::game;
using namespace pursuit::testing::goals;

namespace {

// The racer count is also the starting place: a race of 6 starts in place 6 and its label reads "/
// 6". Tests about places put finish_z at 5000, far beyond anywhere they move the car, so the
// finish can't end the race under them.
Json race(int racers, float finish_z) {
    return Json{{"template", "Race_Group"},
                {"set",
                 {{"", {{"Position_Controller", {{"number_of_racers", racers}}}}},
                  {"Finish_Line", {{"position", {0, 0, finish_z}}}}}}};
}

// The name becomes the root of the object paths, so "Rival" is reached as
// "Rival/Center/Front_Trigger".
Json challenger(const std::string& name, float x, float z) {
    return Json{{"template", "Challenger"}, {"name", name}, {"position", {x, 0.193, z}}};
}

// Reports are sent straight to the center without driving, which leaves the collision side out and
// checks only how place and triggers answer each report.
TEST(RacePosition, OvertakingFallingBackAndOvertakingAgain) {
    GoalGame game({race(6, 5000), challenger("Rival", 7.7f, 30), stand_in_car(0)});
    Controller::can_play = true;
    game.frames(1);
    EXPECT_EQ(Position_Controller::position, 6);
    EXPECT_EQ(game.label("Race_Group/Position/Value"), "6");
    EXPECT_EQ(game.label("Race_Group/Position/Racers"), "/ 6");

    Object& center = game.must("Rival/Center");
    Object& front = game.must("Rival/Center/Front_Trigger");
    Object& back = game.must("Rival/Center/Back_Trigger");

    // Touching the back before any overtake changes no place.
    game.engine().send(&center, "Player_Passed_Back_Object");
    EXPECT_EQ(Position_Controller::position, 6);

    // front_live is the state expected after the report. The back trigger must be the opposite, so
    // one of the two is live at a time.
    struct Step {
        const char* report;
        int place;
        bool front_live;
    };
    // The place goes 6, 5, 6, 5. The third step repeats the first to show that falling back arms
    // the front trigger again.
    for (const Step& s : {Step{"Player_Passed_Front_Object", 5, false}, Step{"Player_Passed_Back_Object", 6, true},
                          Step{"Player_Passed_Front_Object", 5, false}}) {
        SCOPED_TRACE(s.report);
        game.engine().send(&center, s.report);
        EXPECT_EQ(Position_Controller::position, s.place);
        EXPECT_EQ(front.active_self(), s.front_live);
        EXPECT_EQ(back.active_self(), !s.front_live);
    }

    // While play is stopped a report is lost and the live trigger stays.
    Controller::can_play = false;
    // The last step left the place at 5 with the back trigger live, so an accepted report would
    // give 6 and switch that trigger off.
    game.engine().send(&center, "Player_Passed_Back_Object");
    EXPECT_EQ(Position_Controller::position, 5);
    EXPECT_TRUE(back.active_self());
}

TEST(RacePosition, TheCarDrivingThroughAChallengersTriggersMovesThePlace) {
    GoalGame game({race(2, 5000), challenger("Rival", 7.7f, 30), stand_in_car(0)});
    Controller::can_play = true;
    game.frames(1);
    Object& rival = game.must("Rival");

    // The target comes from the challenger's current position, not from the z of 30 it was placed
    // at, so the check holds even if it has moved.
    game.move_car_to(rival.position().z + 4);
    game.frames(2);
    EXPECT_EQ(Position_Controller::position, 1) << "drew level with its front";
    EXPECT_FALSE(game.must("Rival/Center/Front_Trigger").active_self());

    game.move_car_to(rival.position().z - 4);
    game.frames(2);
    EXPECT_EQ(Position_Controller::position, 2) << "it got back ahead";
    EXPECT_TRUE(game.must("Rival/Center/Front_Trigger").active_self());
}

// The order shows in the result. Back first is ignored because nothing was overtaken yet, then
// front takes 3 to 2. Front first would give 2 and then back to 3.
TEST(RacePosition, ATriggerWithBothFlagsReportsBackThenFront) {
    GoalGame game(
        {race(3, 5000),
         Json{{"name", "Center"},
              {"position", {0, 0, 30}},
              {"behaviours", {{{"class", "Position_Center"}, {"front_object", "Center/Both"}, {"back_object", "Center/Back"}}}},
              {"children",
               {{{"name", "Both"},
                 {"collider", {{"size", {40, 2, 1}}, {"trigger", true}}},
                 {"behaviours", {{{"class", "Position_Trigger"}, {"front", true}, {"back", true}}}}},
                {{"name", "Back"}, {"active", false}, {"position", {0, 0, -8}}}}}},
         stand_in_car(0)});
    Controller::can_play = true;
    game.frames(1);
    // The trigger sits at the center's own z of 30 and is only 1 deep, so the car is put right
    // into it.
    game.move_car_to(30);
    game.frames(2);
    EXPECT_EQ(Position_Controller::position, 2);
    EXPECT_FALSE(game.must("Center/Both").active_self());
    EXPECT_TRUE(game.must("Center/Back").active_self());
}

TEST(FinishLine, EndsTheRaceWonOnlyInFirstPlace) {
    struct Case {
        int place;
        const char* table;
        const char* other;
    };
    // Places 2 and 4 are the nearest miss and the last of four; both must lose.
    for (const Case& c : {Case{1, "Scoretable_Won", "Scoretable_Lost"}, Case{2, "Scoretable_Lost", "Scoretable_Won"},
                          Case{4, "Scoretable_Lost", "Scoretable_Won"}}) {
        SCOPED_TRACE(c.place);
        GoalGame game({race(4, 100), stand_in_car(0)});
        Controller::can_play = true;
        Controller::game_finished = false;
        game.frames(1);
        // Written after the first frame, by which time the race has set its starting place. With
        // no challengers in the scene, nothing else moves it.
        Position_Controller::position = c.place;
        // The line is at 100: 99.9 stops just short of it and 100.5 is just past.
        game.move_car_to(99.9f);
        game.frames(2);
        EXPECT_TRUE(Controller::can_play) << "not across yet";
        game.move_car_to(100.5f);
        game.frames(2);
        EXPECT_FALSE(Controller::can_play);
        EXPECT_TRUE(Controller::game_finished);
        EXPECT_EQ(game.live(c.table), 1);
        EXPECT_EQ(game.live(c.other), 0);
        // Further driving past the line ends nothing again.
        Controller::can_play = true;
        // Play was allowed again first, because the crossing had stopped it and stopped play alone
        // could hide a second ending.
        game.move_car_to(150);
        game.frames(2);
        EXPECT_EQ(game.live(c.table), 1);
    }
}

TEST(FinishLine, CrossingAfterAnotherEndChangesNothing) {
    GoalGame game({race(4, 100), stand_in_car(0)});
    Controller::can_play = false;  // the clock ran out
    game.frames(1);
    // First place makes the crossing a win if it counted at all, so two missing tables mean that
    // it was ignored.
    Position_Controller::position = 1;
    game.move_car_to(120);
    game.frames(3);
    EXPECT_EQ(game.live("Scoretable_Won"), 0);
    EXPECT_EQ(game.live("Scoretable_Lost"), 0);
}

}  // namespace
