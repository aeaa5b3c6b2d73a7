// Start-up: the record's defaults, the language, the wipe, the 3 s wait before
// the main menu, and the level-scene reset of the mission flags.
#include <gtest/gtest.h>

#include <climits>

#include "game/state/controller.hpp"
#include "platform/store/store.hpp"
#include "sim_support.hpp"

using namespace pursuit::testing;

TEST(Startup, FreshInstallReachesMainMenuWithAnEmptyRecord) {
    const SimResult r = run_sim({"--run", "4"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.dump["scene"], "MainMenu");
    EXPECT_EQ(r.dump["scene_number"], 1);
    EXPECT_EQ(r.stat("Controller.money"), 0);
    EXPECT_EQ(r.stat("Controller.level"), 1);
    EXPECT_EQ(r.stat("Controller.level_mode_02"), 1);
    EXPECT_EQ(r.stat("Controller.control"), 0);
    EXPECT_EQ(r.stat("Controller.music"), 0);
    EXPECT_EQ(r.stat("Controller.player"), 0);
    // Fields that are never stored keep their starting values.
    for (const char* owned : {"player_01", "item_a_01", "item_a_02", "item_b_01", "item_c_01", "item_c_02",
                              "item_d_01", "item_d_02", "item_d_03", "item_d_04", "level_selected",
                              "level_selected_mode_02"})
        EXPECT_EQ(r.stat(std::string("Controller.") + owned), 1) << owned;
    EXPECT_EQ(r.count_log("Data Loaded LOCAL"), 1);
    // The record's keeper and the sound player outlive the start scene.
    EXPECT_TRUE(r.has_object("Controller"));
    EXPECT_TRUE(r.has_object("Sound_Player"));
}

TEST(Startup, MainMenuOpensOnTheFrameTheThreeSecondWaitEnds) {
    struct Case {
        const char* run;
        const char* scene;
    };
    for (const Case& c : {Case{"2.98", "Start"}, Case{"3", "MainMenu"}}) {
        const SimResult r = run_sim({"--run", c.run});
        EXPECT_EQ(r.dump["scene"], c.scene) << "after " << c.run << " s";
    }
    // While the wait runs the level is whatever the store held (0 on a fresh
    // install); it is raised to 1 only when the wait ends.
    EXPECT_EQ(run_sim({"--run", "1"}).stat("Controller.level"), 0);
}

TEST(Startup, LanguageFollowsTheDevice) {
    struct Case {
        const char* tag;
        int language;
    };
    for (const Case& c : {Case{"en", 0}, Case{"en-US", 0}, Case{"EN_gb", 0}, Case{"pt-BR", 1}, Case{"pt", 1},
                          Case{"fr", 1}, Case{"ja-JP", 1}, Case{"eng", 1}}) {
        const SimResult r = run_sim({"--run", "0.1", "--language", c.tag});
        EXPECT_EQ(r.stat("Controller.language"), c.language) << c.tag;
    }
}

TEST(Startup, ResetWipesTheStoreOnEveryLaunch) {
    TempDir dir;
    const std::string store = (dir / "settings.db").string();
    // A first launch with the game's own start scene saves progress.
    const SimResult saved = run_sim({"--store", store, "--run", "4"},
                                    "3.5 set Controller.money 5000\n3.5 send Controller Post_Data\n");
    ASSERT_TRUE(saved.logged("Data Posted"));
    EXPECT_EQ(run_sim({"--store", store, "--run", "1"}).stat("Controller.money"), 5000);
    // Launches whose start scene asks for a reset start empty, every time.
    for (int launch = 0; launch < 2; ++launch) {
        const SimResult r = run_sim({"--store", store, "--assets", fixture("reset_start"), "--run", "4"},
                                    "3.5 set Controller.money 700\n3.5 send Controller Post_Data\n");
        EXPECT_EQ(r.dump["scene"], "MainMenu");
        EXPECT_TRUE(r.logged("Data Posted"));
        const SimResult again = run_sim({"--store", store, "--assets", fixture("reset_start"), "--run", "1"});
        EXPECT_EQ(again.stat("Controller.money"), 0) << "launch " << launch;
    }
}

TEST(Startup, LevelSceneClearsTheMissionFlags) {
    // All three flags start true in a new process; a level opened from the menu
    // clears them before anything else runs.
    const SimResult r = run_sim({"--run", "4"}, "3.5 load Level_01\n");
    ASSERT_EQ(r.dump["scene"], "Level_01");
    EXPECT_EQ(r.stat("Controller.can_play"), false);
    EXPECT_EQ(r.stat("Controller.game_started"), false);
    EXPECT_EQ(r.stat("Controller.game_finished"), false);
    EXPECT_EQ(r.stat("GamePlay_Controller.night"), false);

    // A level scene started directly, with flags still set: same; and a save
    // asked for with no "Controller" in existence is dropped (the script says its
    // line found nothing to send to).
    const SimResult direct = run_sim({"--start", "Level_01", "--run", "1", "--set", "Controller.can_play=true",
                                      "--set", "GamePlay_Controller.night=true"},
                                     "0.5 send Controller Post_Data\n");
    EXPECT_EQ(direct.stat("Controller.can_play"), false);
    EXPECT_EQ(direct.stat("GamePlay_Controller.night"), false);
    EXPECT_FALSE(direct.logged("Data Posted"));
    EXPECT_EQ(direct.code, 2);
    ASSERT_EQ(direct.dump["log"].size(), 1u);
    EXPECT_NE(direct.dump["log"][0].get<std::string>().find("script.txt:1: no object 'Controller' to send 'Post_Data'"),
              std::string::npos)
        << direct.dump["log"][0];
}

TEST(Startup, LanguageRule) {
    EXPECT_EQ(pursuit::game::language_for("en"), 0);
    EXPECT_EQ(pursuit::game::language_for(""), 1);
}

// A store holding values the game never writes (by hand, or damaged) starts the
// game as a fresh install would for those keys, and the log names each one.
TEST(Startup, StoredValuesOutsideTheirRangeAreReadAsAFreshInstallsAndLogged) {
    struct Case {
        const char* key;
        int32_t stored;
        const char* field;
        int32_t after_start;  // once the main menu shows
    };
    const Case cases[] = {
        {"level", 0, "level", 1},  // a fresh install: nothing to mend
        {"level", -5, "level", 1},
        {"level", INT32_MAX, "level", 31},
        {"level", 32, "level", 31},  // the key O raises it past the last level
        {"level", 31, "level", 31},
        {"level_mode_02", -3, "level_mode_02", 1},
        {"level_mode_02", 40, "level_mode_02", 12},
        {"money", -50000, "money", 0},
        {"money", INT32_MAX, "money", INT32_MAX},
        {"control", 99, "control", 0},
        {"music", 7, "music", 0},
        {"mode", -1, "mode", 0},
        {"tank", 13, "tank", 0},
        {"player", 21, "player", 0},
        {"player_05", 2, "player_05", 0},
        {"item_b", 7, "item_b", 0},
        {"item_b", 6, "item_b", 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.stored));
        TempDir dir;
        const std::string store = (dir / "settings.db").string();
        pursuit::open_sqlite_store(store, nullptr)->set(c.key, c.stored);
        const SimResult r = run_sim({"--store", store, "--run", "4"});
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.stat(std::string("Controller.") + c.field), c.after_start);
        const bool mended = c.stored != c.after_start && c.stored != 0;
        int lines = 0;
        for (const auto& l : r.dump.at("log"))
            lines += l.get<std::string>().find("the stored " + std::string(c.key) + " " + std::to_string(c.stored)) !=
                     std::string::npos;
        EXPECT_EQ(lines, mended ? 1 : 0);
    }
}
