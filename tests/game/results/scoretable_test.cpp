// The score table: the cash it pays, the level it unlocks and where each button leads.
#include <gtest/gtest.h>

#include <string>

#include "game/checkpoints/checkpoints.hpp"
#include "game/mission/clock.hpp"
#include "game/player/health.hpp"
#include "game/mission/counters.hpp"
#include "game/results/scoretable.hpp"
#include "game/road/close_calls.hpp"
#include "game/state/controller.hpp"
#include "game/suspects/suspects.hpp"
#include "results_support.hpp"
#include "game_fixture.hpp"

using namespace pursuit;
using namespace pursuit::game;
using pursuit::testing::count_live;
using pursuit::testing::results::ResultsGame;

namespace {

// Fills the static fields the table reads. The cash is distance, stopped-suspect counter, close
// chases, minutes_left and seconds_left added up: 123.7 + 1000 + 45.2 + 400 + 200 = 1768.9. Tests
// call this after building their game and before spawning the table, which pays from these values.
void mission_figures() {
    Distance_Controller::distance = 123.7f;
    SuspectsStopped_Controller::suspects_stopped = 1;
    SuspectsStopped_Controller::suspects_stopped_counter = 1000;
    CloseChases_Controller::close_chases = 45.2f;
    Time_Controller::minutes = 1;
    Time_Controller::seconds = 20;
    // These two are amounts of cash, not a time: the table's "1:20s" comes from minutes and
    // seconds above.
    Time_Controller::minutes_left = 400;
    Time_Controller::seconds_left = 200;
    // The score is shown on the table but is no part of the cash.
    Score_Controller::score = 2345.6f;
}

TEST(Scoretable, PaysTheMissionsCashOnceAndShowsItsFigures) {
    ResultsGame game;
    mission_figures();
    Controller::money = 500;
    // Set to true first, so that the false found below must be the panel's doing.
    Controller::can_play = true;
    ASSERT_TRUE(game.engine().spawn(TemplateRef{"Scoretable_Won"}));
    // The cash is paid by the first frame; the second would show a payment repeated on each frame.
    game.frames(2);

    EXPECT_FALSE(Controller::can_play) << "the panel stops play";
    EXPECT_FLOAT_EQ(Scoretable_Cash::cash, 1768.9f);
    EXPECT_EQ(Controller::money, 500 + 1768) << "the fraction is dropped, not rounded";
    // The label rounds 1768.9 to 1769 while the money grows by 1768, so the shown and the paid
    // amount may differ by one.
    EXPECT_EQ(game.label("Scoretable_Won/Cash/Value"), "1769");
    EXPECT_EQ(game.label("Scoretable_Won/Score/Value"), "2346");
    // The bare scene has no suspects on the road, so the total is just the one already stopped.
    EXPECT_EQ(game.label("Scoretable_Won/Suspects_Stopped/Value"), "1 / 1") << "out of all the mission's suspects";
    EXPECT_EQ(game.label("Scoretable_Won/Distance/Value"), "124 m");
    EXPECT_EQ(game.label("Scoretable_Won/Close_Chases/Value"), "45");
    EXPECT_EQ(game.label("Scoretable_Won/Time_Left/Value"), "1:20s");

    // Figures follow late changes of their sources; the cash is not paid again.
    Score_Controller::score = 2500;
    Time_Controller::seconds = 5;
    // One more frame is enough for the labels to follow, as the table reads its sources again
    // while it stays open.
    game.frames(1);
    EXPECT_EQ(game.label("Scoretable_Won/Score/Value"), "2500");
    EXPECT_FLOAT_EQ(Scoretable_Score::score, 2500);
    EXPECT_EQ(game.label("Scoretable_Won/Time_Left/Value"), "1:05s") << "seconds in two digits, as the clock shows them";
    EXPECT_EQ(Controller::money, 500 + 1768);
}

TEST(Scoretable, DoubleCashPaysTheSameWholeAmountOncePerPanel) {
    ResultsGame game;
    mission_figures();
    Controller::money = 0;
    game.engine().spawn(TemplateRef{"Scoretable_Won"});
    game.frames(1);
    ASSERT_EQ(Controller::money, 1768);

    EXPECT_EQ(game.label("Scoretable_Won/Cash/Value"), "1769");
    game.click("Scoretable_Won/Button_ExtraCash");
    EXPECT_EQ(Controller::money, 2 * 1768);
    // The money changes within the click; the label and the button follow on the next frame.
    game.frames(1);
    EXPECT_EQ(game.label("Scoretable_Won/Cash/Value"), "1769 \u00d7 2") << "the table shows the cash as paid";
    EXPECT_FALSE(game.must("Scoretable_Won/Button_ExtraCash").active_self()) << "the button goes";
    // Even a second call that reaches the panel (no button left to hide) pays nothing.
    game.engine().call(game.find("Scoretable_Won"), "Scoretable.Double_Cash");
    // The call by name went past the hidden button, so the panel itself must remember that its
    // bonus was paid.
    EXPECT_EQ(Controller::money, 2 * 1768);

    // A fresh panel offers the bonus again.
    game.engine().destroy(game.find("Scoretable_Won"));
    // The first panel is gone by now and the lost table takes its place: it pays cash as well and
    // has a bonus of its own.
    game.engine().spawn(TemplateRef{"Scoretable_Lost"});
    game.frames(1);
    game.click("Scoretable_Lost/Button_ExtraCash");
    // 3536 from the first panel, then 1768 for the new panel's cash and 1768 for its bonus make
    // 7072.
    EXPECT_EQ(Controller::money, 4 * 1768) << "its own cash, then the bonus";
}

// Signed overflow and converting a float outside the int range are both undefined in C++, so each
// sum has to be limited before it is stored.
TEST(Scoretable, MoneyAndLevelStopAtTheTopOfTheRangeInsteadOfWrapping) {
    struct Case {
        const char* what;
        int32_t money;
        float distance;
    };
    // In the first case the addition is what overflows: 1768 on top of INT32_MAX - 100 is 1668 too
    // many. In the second the cash alone, about 1e12, does not fit an int32_t, even with no money
    // to start from.
    const Case cases[] = {
        {"a large stored sum", INT32_MAX - 100, 123.7f},
        {"a cash figure past the range", 0, 1e12f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResultsGame game;
        mission_figures();
        Distance_Controller::distance = c.distance;
        Controller::money = c.money;
        // Winning the selected highest level would normally raise both by one, which has no room
        // here.
        Controller::level = Controller::level_selected = INT32_MAX;
        game.engine().spawn(TemplateRef{"Scoretable_Won"});
        game.frames(1);
        EXPECT_EQ(Controller::money, INT32_MAX);
        // The money already stands at the limit, so the bonus must leave it there.
        game.click("Scoretable_Won/Button_ExtraCash");
        EXPECT_EQ(Controller::money, INT32_MAX) << "the bonus as well";
        game.click("Scoretable_Won/Button_Play");
        EXPECT_EQ(Controller::level, INT32_MAX);
        EXPECT_EQ(Controller::level_selected, INT32_MAX);
    }
}

// A win selects the next level and raises the highest one only if the next lies beyond it; a loss
// changes neither. The scene to load then depends on the highest level reached.
TEST(Scoretable, PlayOnUnlocksAndLoadsByTheLevelReached) {
    struct Case {
        const char* what;
        const char* table;
        int level, selected;
        int level_after, selected_after;
        const char* scene;
    };
    // With 7 reached and 3 won, the selection goes to 4 and the 7 stays; with 5 and 5 both become
    // 6 and the reward scene comes first. A highest level of 31 means everything is done and leads
    // to the main menu, even after a replay of level 12 that selects 13.
    const Case cases[] = {
        {"won the highest level", "Scoretable_Won", 5, 5, 6, 6, "Reward"},
        {"won a replayed level", "Scoretable_Won", 7, 3, 7, 4, "Loading"},
        {"won level 30", "Scoretable_Won", 30, 30, 31, 31, "Loading_MainMenu"},
        {"won a replay with everything done", "Scoretable_Won", 31, 12, 31, 13, "Loading_MainMenu"},
        {"lost: retry", "Scoretable_Lost", 5, 3, 5, 3, "Loading"},
        {"lost with everything done", "Scoretable_Lost", 31, 31, 31, 31, "Loading_MainMenu"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResultsGame game;
        Controller::level = c.level;
        Controller::level_selected = c.selected;
        game.engine().spawn(TemplateRef{c.table});
        // The panel needs a frame to start before its button is clicked.
        game.frames(1);
        game.click(std::string(c.table) + "/Button_Play");
        EXPECT_EQ(Controller::level, c.level_after);
        EXPECT_EQ(Controller::level_selected, c.selected_after);
        // The click asks for the scene; the switch, or the engine's error about it, is looked for
        // a frame later.
        game.frames(1);
        EXPECT_TRUE(game.went_to(c.scene));
    }
}

// Leaving by the menu after winning level 5 of 5 unlocks 6 but keeps 5 selected, where playing on
// would select 6.
TEST(Scoretable, TheMainMenuUnlocksTheNextLevelButKeepsTheSelection) {
    struct Case {
        const char* table;
        int level, selected, level_after;
    };
    for (const Case& c : {Case{"Scoretable_Won", 5, 5, 6}, Case{"Scoretable_Won", 7, 3, 7},
                          Case{"Scoretable_Lost", 5, 5, 5}}) {
        SCOPED_TRACE(std::string(c.table) + " " + std::to_string(c.selected) + " of " + std::to_string(c.level));
        ResultsGame game;
        Controller::level = c.level;
        Controller::level_selected = c.selected;
        game.engine().spawn(TemplateRef{c.table});
        game.frames(1);
        game.click(std::string(c.table) + "/Button_MainMenu");
        EXPECT_EQ(Controller::level, c.level_after);
        EXPECT_EQ(Controller::level_selected, c.selected);
        game.frames(1);
        EXPECT_TRUE(game.went_to("Loading_MainMenu"));
    }
}

// The second family (modes 2 and 4) keeps its own progress: a win raises its
// highest level (up to its twelfth) and goes on to its next level; the first
// family's levels and rewards stay as they were.
TEST(Scoretable, TheSecondFamilyUnlocksAndGoesOnWithinItsOwnLevels) {
    struct Case {
        const char* what;
        const char* table;
        const char* button;
        int reached, selected;
        int reached_after, selected_after;
        const char* scene;
    };
    // Unlike in the first family, a newly reached level goes straight to Loading without the
    // reward scene, and the count stops at the last level: 12 won stays 12 and 12 and leads to the
    // main menu.
    const Case cases[] = {
        {"won the highest level, play on", "Scoretable_Won", "Button_Play", 1, 1, 2, 2, "Loading"},
        {"won a replayed level, play on", "Scoretable_Won", "Button_Play", 7, 3, 7, 4, "Loading"},
        {"won level 11, play on", "Scoretable_Won", "Button_Play", 11, 11, 12, 12, "Loading"},
        {"won the last level, play on", "Scoretable_Won", "Button_Play", 12, 12, 12, 12, "Loading_MainMenu"},
        {"lost: retry", "Scoretable_Lost", "Button_Play", 5, 3, 5, 3, "Loading"},
        {"won the highest level, menu", "Scoretable_Won", "Button_MainMenu", 4, 4, 5, 4, "Loading_MainMenu"},
        {"won a replayed level, menu", "Scoretable_Won", "Button_MainMenu", 7, 3, 7, 3, "Loading_MainMenu"},
        {"won the last level, menu", "Scoretable_Won", "Button_MainMenu", 12, 12, 12, 12, "Loading_MainMenu"},
        {"lost, menu", "Scoretable_Lost", "Button_MainMenu", 4, 4, 4, 4, "Loading_MainMenu"},
    };
    // Both modes share one pair of progress fields, so the same table of cases has to hold for
    // each.
    for (const int32_t mode : {2, 4}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", mode " + std::to_string(mode));
            ResultsGame game;
            Controller::mode = mode;
            // The first family stands at its own highest level, where a win counted for the wrong
            // family would turn the 6 into 7 and be caught below.
            Controller::level = 6;
            Controller::level_selected = 6;
            Controller::level_mode_02 = c.reached;
            Controller::level_selected_mode_02 = c.selected;
            game.engine().spawn(TemplateRef{c.table});
            game.frames(1);
            game.click(std::string(c.table) + "/" + c.button);
            EXPECT_EQ(Controller::level_mode_02, c.reached_after);
            EXPECT_EQ(Controller::level_selected_mode_02, c.selected_after);
            EXPECT_EQ(Controller::level, 6);
            EXPECT_EQ(Controller::level_selected, 6);
            game.frames(1);
            EXPECT_TRUE(game.went_to(c.scene));
        }
    }
}

TEST(Scoretable, EveryEndOfAMissionLeadsToTheRightTable) {
    // The end messages hand over after 2 seconds; the declined continue offer at once.
    struct Case {
        const char* message;
        const char* table;
    };
    for (const Case c : {Case{"Message_Mission_Complete", "Scoretable_Won"}, Case{"Message_TimesUp", "Scoretable_Lost"},
                         Case{"CheckPoint_Missed", "Scoretable_Lost"}}) {
        SCOPED_TRACE(c.message);
        ResultsGame game;
        game.frames(1);
        ASSERT_TRUE(game.engine().spawn(TemplateRef{c.message}));
        // Just past the 2 seconds the message stays up, so the table has been spawned, and a
        // second one would show in the count.
        game.run(2.1);
        EXPECT_EQ(count_live(game.engine(), c.table), 1);
    }
    ResultsGame game;
    game.engine().spawn(TemplateRef{"Continue_Offer"});
    game.frames(1);
    // The object is called Continue although its template is Continue_Offer, so the path starts
    // with the object's name.
    game.click("Continue/Button_No");
    game.frames(1);
    EXPECT_EQ(count_live(game.engine(), "Scoretable_Lost"), 1);
}


// A lost table says why, and the goal row counts what the mission counted.
TEST(Scoretable, SaysWhyTheMissionWasLostAndCountsItsGoal) {
    struct Case {
        const char* level;
        float life, minutes, seconds;
        float suspect_life;  // below 0: as the level left it
        const char* reason;
        const char* goal_label;
        const char* goal_value;
        const char* detail;  // how close the chase came
    };
    // The reasons have an order: a life of 0 comes first, even with a minute on the clock, then
    // the time at zero, and with both left the kind of level decides. The suspect's life is
    // rounded up, so 0.013 reads 2 % and 0.001 reads 1 %: a suspect still on the road does not
    // show 0 %. The detail line is filled only when the time ran out.
    const Case cases[] = {
        {"Level_01", 0, 1, 0, -1, "YOUR CAR WAS DESTROYED", "SUSPECTS STOPPED", "1 / 2", ""},
        {"Level_01", 0.5f, 0, 0, -1, "THE TIME RAN OUT", "SUSPECTS STOPPED", "1 / 2", "THE SUSPECT HAD 100 % LIFE LEFT"},
        {"Level_01", 0.5f, 0, 0, 0.013f, "THE TIME RAN OUT", "SUSPECTS STOPPED", "1 / 2", "THE SUSPECT HAD 2 % LIFE LEFT"},
        {"Level_01", 0.5f, 0, 0, 0.001f, "THE TIME RAN OUT", "SUSPECTS STOPPED", "1 / 2", "THE SUSPECT HAD 1 % LIFE LEFT"},
        {"Level_024", 0.5f, 0, 40, -1, "A CHECKPOINT WAS MISSED", "CHECKPOINTS", "3 / 12", ""},
        {"Level_012", 0.5f, 0, 40, -1, "THE RACE WAS LOST", "POSITION", "4", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.level) + " " + c.reason);
        // A real level is started instead of the bare scene, because the goal row and the reason
        // depend on what kind of mission it is.
        pursuit::testing::GameFixture game;
        ASSERT_TRUE(game.start(c.level));
        game.frames(2);
        // Written after the level has started, since starting a level sets this count to 0. All
        // the goals' figures are filled in every case, so the table has to choose the one that
        // belongs to the level. One stopped and one still on the road give "1 / 2".
        SuspectsStopped_Controller::suspects_stopped = 1;
        CheckPoints::checkpoints_passed = 3;
        CheckPoints::checkpoints_total = 12;
        Position_Controller::position = 4;
        LifeBar_Player::life = c.life;
        Time_Controller::minutes = c.minutes;
        Time_Controller::seconds = c.seconds;
        if (c.suspect_life >= 0)
            game.engine().for_each_object([&](Object& o) {
                // The bar's x scale is the suspect's life as a fraction of 1. Objects without the
                // behaviour, or without a bar, are passed over.
                if (auto* life = o.get<LifeBar_Suspect>(); life && life->lifebar) life->lifebar->local_scale.x = c.suspect_life;
            });
        ASSERT_TRUE(game.engine().spawn(TemplateRef{"Scoretable_Lost"}));
        game.frames(2);
        EXPECT_EQ(game.label("Scoretable_Lost/Reason"), c.reason);
        EXPECT_EQ(game.label("Scoretable_Lost/Suspects_Stopped"), c.goal_label);
        EXPECT_EQ(game.label("Scoretable_Lost/Suspects_Stopped/Value"), c.goal_value);
        EXPECT_EQ(game.label("Scoretable_Lost/Detail"), c.detail);
    }
}

// A suspect left behind drives off uncounted: with none left on the road the table says
// it escaped rather than that the clock ran out, and a wrecked car still comes first.
TEST(Scoretable, SaysASuspectEscapedWhenNoneIsLeftOnTheRoad) {
    struct Case {
        const char* level;
        int stop, drop;  // suspects stopped on the road, then suspects driven off it
        float life;
        int language;
        const char* reason;
    };
    // Level_05 has two suspects: one stopped and one gone gives the singular, two gone the plural,
    // and with one gone and one still on the road the clock is the reason. A car with no life left
    // comes before any escape, as the third case shows.
    const Case cases[] = {
        {"Level_01", 0, 1, 0.5f, 0, "A SUSPECT ESCAPED"},
        {"Level_01", 0, 1, 0.5f, 1, "UM SUSPEITO ESCAPOU"},
        {"Level_01", 0, 1, 0, 0, "YOUR CAR WAS DESTROYED"},
        {"Level_05", 1, 1, 0.5f, 0, "A SUSPECT ESCAPED"},
        {"Level_05", 0, 2, 0.5f, 0, "SUSPECTS ESCAPED"},
        {"Level_05", 0, 2, 0.5f, 1, "SUSPEITOS ESCAPARAM"},
        {"Level_05", 0, 1, 0.5f, 0, "THE TIME RAN OUT"},  // the other one is still being chased
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.level) + " " + c.reason);
        pursuit::testing::GameFixture game;
        ASSERT_TRUE(game.start(c.level));
        game.frames(2);
        // The list is taken once, before any car goes, so its positions stay the same for both
        // loops below.
        auto cars = game.engine().find_all_with_tag("Suspect");
        // Makes sure that the indexes used below exist in this level.
        ASSERT_GE(static_cast<int>(cars.size()), c.stop + c.drop);
        for (int i = 0; i < c.stop; ++i) game.engine().send(cars[static_cast<size_t>(i)], "Crash");
        // Goes on after the stopped cars, so no car is both stopped and driven off. Destroying a
        // car takes it from the road without adding to the stopped count.
        for (int i = c.stop; i < c.stop + c.drop; ++i) game.engine().destroy(cars[static_cast<size_t>(i)]);
        // Lets the crashes and removals take effect before the table counts who is left.
        game.frames(1);
        Controller::language = c.language;
        LifeBar_Player::life = c.life;
        Time_Controller::minutes = 0;
        Time_Controller::seconds = 0;
        ASSERT_TRUE(game.engine().spawn(TemplateRef{"Scoretable_Lost"}));
        game.frames(2);
        EXPECT_EQ(game.label("Scoretable_Lost/Reason"), c.reason);
        // The language is a static field that outlives this game, so it goes back to 0 for the
        // next case and for later tests that compare English labels.
        Controller::language = 0;
    }
}

}  // namespace

// Whichever button leaves the table, the store ends up with what the table paid
// and unlocked, and with the reward of a newly unlocked level.
TEST(Scoretable, EveryWayOffTheTableSavesWhatItPaidAndUnlocked) {
    // The plain bare scene has no Controller object, and it is the controller that reads the store
    // and writes it.
    const Json with_controller = Json::parse(R"({"objects": [
        {"name": "Controller", "behaviours": [{"class": "Controller", "reset": false}]}]})");
    struct Case {
        const char* what;
        const char* table;
        const char* button;
        int level, selected;
        bool doubled;
        int stored_level;
        // Points at the static field itself, so that a case can clear it beforehand and look at it
        // again afterwards.
        int32_t* reward;  // owned in the store afterwards, or null
        const char* reward_key;
        int mode = 0;  // 2: a level of the second family, which keeps its own progress
    };
    // The stored level is the one after the win: 5 becomes 6, 29 becomes 30, a replayed 3 with 7
    // reached leaves 7, and a loss changes nothing. Of level 30's three items one is checked.
    const Case cases[] = {
        {"main menu after the highest level", "Scoretable_Won", "Button_MainMenu", 5, 5, true, 6,
         &Controller::item_c_04, "item_c_04"},
        {"main menu after level 29 brings level 30's three items", "Scoretable_Won", "Button_MainMenu", 29, 29, false,
         30, &Controller::item_a_19, "item_a_19"},
        {"play on after level 30", "Scoretable_Won", "Button_Play", 30, 30, false, 31, nullptr, ""},
        {"play on after a replayed level", "Scoretable_Won", "Button_Play", 7, 3, true, 7, nullptr, ""},
        {"retry after a lost level", "Scoretable_Lost", "Button_Play", 4, 4, true, 4, nullptr, ""},
        {"main menu after a lost level", "Scoretable_Lost", "Button_MainMenu", 4, 4, true, 4, nullptr, ""},
        {"second family: play on after its highest level", "Scoretable_Won", "Button_Play", 3, 3, true, 4, nullptr, "",
         2},
        {"second family: main menu after its highest level", "Scoretable_Won", "Button_MainMenu", 3, 3, true, 4,
         nullptr, "", 2},
        {"second family: retry after a lost level", "Scoretable_Lost", "Button_Play", 3, 3, true, 3, nullptr, "", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResultsGame game(with_controller);
        game.frames(1);  // the controller has read the (empty) store
        // The figures, levels and money are set after the controller has read the store, so that
        // this reading cannot overwrite them.
        mission_figures();
        Controller::mode = c.mode;
        (c.mode == 2 ? Controller::level_mode_02 : Controller::level) = c.level;
        (c.mode == 2 ? Controller::level_selected_mode_02 : Controller::level_selected) = c.selected;
        Controller::money = 100;
        // Cleared first, so that the 1 expected at the end must come from this win.
        if (c.reward) *c.reward = 0;
        game.engine().spawn(TemplateRef{c.table});
        // The wait lets the table save the single amount before the bonus is clicked. Without it
        // that save might already hold the doubled cash, and the save on leaving would go
        // unchecked.
        game.run(0.3);  // the table's own save
        // That is 3636 with the bonus and 1868 without it.
        const int32_t paid = 100 + 1768 * (c.doubled ? 2 : 1);
        if (c.doubled) game.click(std::string(c.table) + "/Button_ExtraCash");
        ASSERT_EQ(Controller::money, paid);
        game.click(std::string(c.table) + "/" + c.button);
        // Gives the save made on leaving the table time to reach the store.
        game.run(0.5);

        SettingsStore& store = game.engine().store();
        // Each family has a key of its own; the value is read from the store and not from
        // Controller's fields, which would be right even if nothing had been saved.
        EXPECT_EQ(store.get(c.mode == 2 ? "level_mode_02" : "level"), c.stored_level);
        EXPECT_EQ(store.get("money"), paid) << "the doubled cash came after the table's save";
        if (c.reward) {
            EXPECT_EQ(*c.reward, 1) << "the reward arrives though its screen was skipped";
            EXPECT_EQ(store.get(c.reward_key), 1);
        }
    }
}
