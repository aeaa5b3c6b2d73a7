// Scene flow: level names, level buttons and locks, the loading screens, the
// second family's direct start, pause and the Back key.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "game/flow/scene_flow.hpp"
#include "game/frontend/sound_player.hpp"
#include "game/state/controller.hpp"
#include "game_fixture.hpp"
#include "platform/input/input.hpp"
#include "sim_support.hpp"

using namespace pursuit;
using namespace pursuit::testing;
using game::Controller;
using game::Sound_Player;

namespace {

// Level scenes replaced by empty stand-ins, so these tests see only where the
// flow goes, not what the level holds.
Json stand_in() { return Json::parse(R"({"objects": [{"name": "Stand_In"}]})"); }

std::vector<std::pair<std::string, Json>> stand_ins(std::initializer_list<const char*> names) {
    std::vector<std::pair<std::string, Json>> out;
    for (const char* n : names) out.emplace_back(n, stand_in());
    return out;
}

// Counts the events that match both service and call. Each comparison adds 0 or 1, so an empty log
// gives 0.
int count_events(HeadlessPlatform& p, const std::string& service, const std::string& call) {
    int n = 0;
    for (const Event& e : p.events().events()) n += e.service == service && e.call == call;
    return n;
}

// Calls the button's operation straight on the object at `path`, with no pointer or touch
// involved. A path that finds nothing gives false, so the callers' ASSERT_TRUE catches a renamed
// object. True does not mean the button agreed to act: clicks on locked levels return true as
// well.
bool click(GameFixture& f, const std::string& path, const std::string& op) {
    ObjectRef o = f.engine().find_path(path);
    return o && f.engine().call(o.get(), op);
}

}  // namespace

// A scene's number is the level with a single "0" put before it, not a number padded to two
// digits: 9 gives "Level_09" and 10 gives "Level_010". A level outside its family's range gives an
// empty name, which leaves the loading screen where it is.
TEST(SceneFlow, LevelNumbersMapToSceneNames) {
    struct Case {
        int32_t level;
        const char* first;
        const char* second;
    };
    // The cases sit on both sides of each limit: 12 and 13 for the second family, 30 and 31 for
    // the first, and 0 and -1 below both.
    for (const Case& c : {Case{1, "Level_01", "level_01_mode_02"}, Case{9, "Level_09", "level_09_mode_02"},
                          Case{10, "Level_010", "level_010_mode_02"}, Case{11, "Level_011", "level_011_mode_02"},
                          Case{12, "Level_012", "level_012_mode_02"}, Case{13, "Level_013", ""},
                          Case{30, "Level_030", ""}, Case{31, "", ""}, Case{0, "", ""}, Case{-1, "", ""}}) {
        EXPECT_EQ(game::first_family_scene(c.level), c.first) << c.level;
        EXPECT_EQ(game::second_family_scene(c.level), c.second) << c.level;
    }
}

TEST(SceneFlow, LevelButtonsLockAboveTheHighestUnlockedLevel) {
    GameFixture f(stand_ins({"Level_01"}));
    ASSERT_TRUE(f.start("Levels"));
    // Set once the scene is up and followed by a frame, so that the buttons have worked with level
    // 1 before their texts and lockers are read.
    Controller::level = 1;
    f.frames(1);
    for (int n = 1; n <= 30; ++n) {
        const std::string button = "Canvas/Levels_Mode_01/" + std::to_string(n) + "/Button";
        Object* b = f.engine().find_path(button).get();
        ASSERT_NE(b, nullptr) << button;
        EXPECT_EQ(b->text->text, std::to_string(n));
        // The highest unlocked level is itself open, so with level 1 only button 1 has its locker
        // hidden.
        EXPECT_EQ(f.engine().find_path(button + "/Locker")->active_self(), n > 1) << n;
    }

    // A locked level: only the denied cue, nothing selected, no switch.
    Controller::level_selected = 7;
    ASSERT_TRUE(click(f, "Canvas/Levels_Mode_01/2/Button", "Button_Levels.Button_Click"));
    f.frames(2);
    EXPECT_EQ(Sound_Player::audio, 2) << "no sound player in this scene, so the cue stays in the slot";
    // The cue number stays readable here because nothing takes it out of the slot: 2 after a
    // refused click, 1 after an accepted one further down. The selection was set to 7, which is
    // neither button's level, so a write by the locked button would show.
    EXPECT_EQ(Controller::level_selected, 7);
    EXPECT_EQ(f.engine().scene_name(), "Levels");

    ASSERT_TRUE(click(f, "Canvas/Levels_Mode_01/1/Button", "Button_Levels.Button_Click"));
    f.frames(1);
    EXPECT_EQ(Sound_Player::audio, 1);
    EXPECT_EQ(Controller::level_selected, 1);
    // One frame after the click the flow has got only as far as the loading screen. The level
    // itself opens from there, by the selection just stored.
    EXPECT_EQ(f.engine().scene_name(), "Loading");
}

// A first-family button learns its level from its parent's name, and "Twelve" holds no digits to
// read.
TEST(SceneFlow, LevelButtonUnderAParentNotNamedWithANumberStaysLocked) {
    const Json scene = Json::parse(R"({"objects": [{"name": "Twelve", "children": [
        {"name": "Button", "text": {"text": ""}, "behaviours": [{"class": "Button_Levels"}]}]}]})");
    GameFixture f({{"Bad_Levels", scene}});
    ASSERT_TRUE(f.start("Bad_Levels"));
    // Level 30 unlocks the whole family, so a button that still refuses can only be doing so
    // because of its parent's name.
    Controller::level = 30;
    f.frames(2);
    ASSERT_TRUE(click(f, "Twelve/Button", "Button_Levels.Button_Click"));
    f.frames(2);
    EXPECT_EQ(f.engine().scene_name(), "Bad_Levels");
    bool said = false;
    for (const auto& l : f.engine().log().lines()) said |= l.find("Twelve/Button") != std::string::npos;
    EXPECT_TRUE(said) << "the log names the button whose parent is misnamed";
}

TEST(SceneFlow, LoadingScreenOpensTheSelectedLevelAfterOneSecond) {
    // The second family's score table goes on (or retries) through the same
    // screen: it opens that family's level, by that family's selection.
    struct Case {
        int32_t mode;
        int32_t selected;
        const char* scene;  // where the flow is after 1.5 s
    };
    // Modes 1 and 3 follow the first family's selection, 2 and 4 the second's. Levels 31, 0 and,
    // in the second family, 13 have no scene name, so for them the screen must stay on "Loading"
    // rather than try to open something.
    for (const Case& c : {Case{1, 1, "Level_01"}, Case{1, 10, "Level_010"}, Case{3, 30, "Level_030"},
                          Case{1, 31, "Loading"}, Case{1, 0, "Loading"}, Case{2, 2, "level_02_mode_02"},
                          Case{4, 12, "level_012_mode_02"}, Case{2, 13, "Loading"}}) {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + ", level " + std::to_string(c.selected));
        GameFixture f(stand_ins({"Level_01", "Level_010", "Level_030", "level_02_mode_02", "level_012_mode_02"}));
        Controller::mode = c.mode;
        // Zero plays the part of a record with nothing in it. It is set before the scene starts,
        // and the last check of the loop expects the flow to have raised it to 1, whichever mode
        // is played.
        Controller::level = 0;
        const bool second = c.mode == 2 || c.mode == 4;
        // The other family's selection points elsewhere, so a mix-up shows.
        Controller::level_selected = second ? 10 : c.selected;
        Controller::level_selected_mode_02 = second ? c.selected : 2;
        ASSERT_TRUE(f.start("Loading"));
        // The two runs bracket the one-second wait: at 0.9 s the screen must still be up, and at
        // 1.5 s in all the level must have replaced it.
        f.run(0.9);
        EXPECT_EQ(f.engine().scene_name(), "Loading");
        f.run(0.6);
        EXPECT_EQ(f.engine().scene_name(), c.scene);
        EXPECT_EQ(Controller::level, 1) << "an empty record opens with level 1";
    }
}

TEST(SceneFlow, SecondFamilyButtonsStartTheirLevelDirectly) {
    GameFixture f(stand_ins({"level_011_mode_02"}));
    ASSERT_TRUE(f.start("Levels"));
    // With 11 reached, buttons 11 and 12 lie on either side of the lock. In this family the locker
    // hangs directly under the level's object, and that same object takes the click; there is no
    // "Button" child between them as in the first family.
    Controller::level_mode_02 = 11;
    f.frames(1);
    const std::string eleven = "Canvas/Levels_Mode_02/Level_Mode_02_11";
    const std::string twelve = "Canvas/Levels_Mode_02/Level_Mode_02_12";
    EXPECT_FALSE(f.engine().find_path(eleven + "/Locker")->active_self());
    EXPECT_TRUE(f.engine().find_path(twelve + "/Locker")->active_self());

    // Locked: no sound and nothing changes.
    ASSERT_TRUE(click(f, twelve, "Button_Mode_02.Button_Click"));
    f.frames(1);
    // Zero is the empty sound slot. Here a locked level stays silent, unlike the first family's,
    // which asks for cue 2.
    EXPECT_EQ(Sound_Player::audio, 0);
    EXPECT_EQ(f.engine().scene_name(), "Levels");

    ASSERT_TRUE(click(f, eleven, "Button_Mode_02.Button_Click"));
    f.frames(1);
    // One frame after the click the level is already open, whereas a first-family button would be
    // on "Loading" by now.
    EXPECT_EQ(f.engine().scene_name(), "level_011_mode_02");
    EXPECT_EQ(Controller::level_selected_mode_02, 11);
    EXPECT_EQ(count_events(f.platform(), "ads", "show"), 0) << "no interstitial on the way";
}

// The second garage's PLAY goes on with the furthest level reached, whatever that is.
TEST(SceneFlow, SecondGaragePlayStartsTheFurthestLevelReached) {
    for (const int32_t reached : {1, 7, 12, 13}) {
        SCOPED_TRACE(reached);
        // The family ends at 12, so a record of 13 must start level 12 again; 1, 7 and 12 start
        // themselves.
        const int32_t expected = std::min(reached, 12);
        const std::string scene = game::second_family_scene(expected);
        GameFixture f(stand_ins({scene.c_str()}));
        ASSERT_TRUE(f.start("Shop_Mode_02"));
        Controller::level_mode_02 = reached;
        f.frames(1);
        ASSERT_TRUE(click(f, "Canvas/Button_Play", "Button_Mode_02.Button_Click"));
        f.frames(1);
        EXPECT_EQ(f.engine().scene_name(), scene);
        EXPECT_EQ(Controller::level_selected_mode_02, expected);
    }
}

// Modes 1 and 3 share one garage and 2 and 4 the other, so the scene alone cannot tell a mode from
// its partner. That is why the stored number is checked as well.
TEST(SceneFlow, ModesKeepTheirNumberAndOpenTheirFamilysGarage) {
    struct Case {
        const char* op;
        int32_t mode;
        const char* scene;
    };
    for (const Case& c : {Case{"Mode_Selection.Mode_01", 1, "Shop_Mode_01"},
                          Case{"Mode_Selection.Mode_02", 2, "Shop_Mode_02"},
                          Case{"Mode_Selection.Mode_03", 3, "Shop_Mode_01"},
                          Case{"Mode_Selection.Mode_04", 4, "Shop_Mode_02"}}) {
        GameFixture f(stand_ins({"Shop_Mode_01", "Shop_Mode_02"}));
        ASSERT_TRUE(f.start("MainMenu"));
        f.frames(1);
        ASSERT_TRUE(click(f, "Canvas/Mode_Selection", c.op));
        f.frames(1);
        EXPECT_EQ(Controller::mode, c.mode);
        EXPECT_EQ(f.engine().scene_name(), c.scene) << c.op;
    }
}

TEST(SceneFlow, PauseStopsTimeAndResumeLetsThePlayerDriveAtOnce) {
    // The level holds nothing but the pause button, so no countdown runs here and the flags set
    // below change only through the pausing code.
    const Json level = Json::parse(R"({"objects": [{"template": "Pause_Button"}]})");
    GameFixture f({{"Level_01", level}});
    ASSERT_TRUE(f.start("Level_01"));
    f.frames(1);
    Controller::can_play = false;  // still counting down
    Controller::game_started = false;
    ASSERT_TRUE(click(f, "Pause_Button", "Button_Pause.Button"));
    f.frames(1);
    EXPECT_EQ(f.engine().time_scale(), 0.0f);
    EXPECT_FALSE(Controller::can_play);
    EXPECT_TRUE(Controller::paused);
    EXPECT_EQ(Sound_Player::audio, 1);

    // The Back key does nothing in a level, paused or not.
    f.input().press(Key::Escape);
    f.frames(1);
    f.input().release(Key::Escape);
    f.frames(1);
    EXPECT_EQ(f.engine().scene_name(), "Level_01");
    EXPECT_FALSE(f.platform().app().quit_requested());

    ASSERT_TRUE(click(f, "Pause_Panel", "Pause.Play"));
    f.frames(1);
    EXPECT_EQ(f.engine().time_scale(), 1.0f);
    // Resuming sets can_play to true outright instead of restoring what it was: it was false when
    // the pause began.
    EXPECT_TRUE(Controller::can_play);
    EXPECT_FALSE(Controller::paused);
    EXPECT_EQ(count_live(f.engine(), "Pause_Panel"), 0);

    // Leaving through the main-menu button: time runs again before the loading
    // screen, so its one-second wait ends and the main menu opens.
    ASSERT_TRUE(click(f, "Pause_Button", "Button_Pause.Button"));
    f.frames(1);
    ASSERT_TRUE(click(f, "Pause_Panel", "Pause.MainMenu"));
    f.frames(1);
    EXPECT_EQ(f.engine().time_scale(), 1.0f);
    EXPECT_TRUE(Controller::can_play);
    EXPECT_FALSE(Controller::paused);
    EXPECT_EQ(f.engine().scene_name(), "Loading_MainMenu");
    f.run(1.1);
    EXPECT_EQ(f.engine().scene_name(), "MainMenu");
}

// The walk a new player takes, through the real simulator and the real levels.
TEST(SceneFlowSim, FreshStartReachesTheFirstLevelThroughTheLoadingScreen) {
    // The store is kept in memory, so the run begins with an empty record and only level 1 is
    // open. The click on level 2 must therefore leave no trace, and the one on level 1 a tenth of
    // a second later starts the game.
    const SimResult r = run_sim({"--run", "7", "--store-memory"},
                                "3.5 click Canvas/Button_Play\n"
                                "4 load Levels\n"
                                "4.5 click Canvas/Levels_Mode_01/2/Button\n"
                                "4.6 click Canvas/Levels_Mode_01/1/Button\n");
    ASSERT_EQ(r.code, 0) << r.err;
    const auto [scenes, at] = r.scene_loads();
    const std::vector<std::string> expected = {"Start", "MainMenu", "Shop", "Levels", "Loading", "Level_01"};
    // This has to be an ASSERT: the next check indexes at[4] (Loading) and at[5] (Level_01), which
    // exist only if all six scenes were loaded.
    ASSERT_EQ(scenes, expected);
    EXPECT_NEAR(at[5] - at[4], 1.0, 0.05) << "the loading screen waits one second";
    EXPECT_EQ(r.stat("Controller.level_selected"), 1);
    EXPECT_EQ(r.stat("Controller.level"), 1);
    // One loading screen on the way, so one interstitial (the default placement has no name).
    int interstitials = 0;
    for (const auto& e : r.events("ads", "show")) interstitials += e["args"].empty();
    EXPECT_EQ(interstitials, 1);
}

TEST(SceneFlowSim, PausedLevelLeavesThroughTheMainMenuLoadingScreen) {
    // The pause lasts from second 4 to second 6. Game time stands still meanwhile, so a run of 9 s
    // ends with 9 - 2 = 7 s of it.
    const SimResult r = run_sim({"--run", "9", "--store-memory"},
                                "3.2 load Level_01\n"
                                "4 click Pause_Button\n"
                                "6 click Pause_Panel/Button_MainMenu\n");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.dump["scene"], "MainMenu");
    EXPECT_NEAR(r.dump["game_time"].get<double>(), 7.0, 0.05) << "two seconds paused";
    EXPECT_EQ(r.stat("Controller.paused"), false);
    const auto loads = r.events("scene", "load");
    // Guards the index below: with fewer than two loads, the unsigned size() - 2 would wrap round
    // to a huge number.
    ASSERT_GE(loads.size(), 2u);
    EXPECT_EQ(loads[loads.size() - 2]["args"][0], "Loading_MainMenu");
}

TEST(SceneFlowSim, BackKeyActsOnlyWhereAScreenListens) {
    struct Case {
        const char* scene;
        bool quits;
        const char* ends_in;
    };
    for (const Case& c : {Case{"MainMenu", true, "MainMenu"}, Case{"Levels", false, "Shop"},
                          Case{"Level_01", false, "Level_01"}}) {
        const std::string script = std::string("3.5 load ") + c.scene + "\n4 key down Escape\n4.1 key up Escape\n";
        const SimResult r = run_sim({"--run", "4.5", "--store-memory"}, script);
        ASSERT_EQ(r.code, 0) << r.err;
        // The key is down for 0.1 s, which is several frames, and must still ask to quit just
        // once.
        EXPECT_EQ(r.events("app", "quit").size(), c.quits ? 1u : 0u) << c.scene;
        EXPECT_EQ(r.dump["scene"], c.ends_in) << c.scene;
    }
}
