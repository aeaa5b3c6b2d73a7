// The simulator's contract: options, script, time, determinism, dumps.
#include <gtest/gtest.h>

#include "sim_support.hpp"

using namespace pursuit::testing;

// Runs the simulator through run_sim with command-line options and a timed script, then checks the
// exit code, the error text and the parsed JSON dump. Code 2 covers both a run refused at the
// start and one that ran but had failing script lines, so the tests tell these apart by whether
// the dump is null or an object. Script times are counted in seconds from launch, and several
// depend on the start scene giving way to MainMenu after 3 seconds of game time.
TEST(Simulator, SameInputsGiveByteIdenticalDumps) {
    const std::string script = "0.5 set Sound_Player.audio 1\n3.2 send Controller Post_Data\n3.5 load Level_01\n";
    const SimResult a = run_sim({"--run", "4", "--seed", "7"}, script);
    const SimResult b = run_sim({"--run", "4", "--seed", "7"}, script);
    // Two empty dumps would also compare equal, so the run must first prove that it produced text.
    ASSERT_FALSE(a.dump_text.empty());
    EXPECT_EQ(a.dump_text, b.dump_text);
}

TEST(Simulator, DumpHasTheContractFields) {
    const SimResult r = run_sim({"--run", "0.5", "--fps", "30"});
    for (const char* key : {"time", "game_time", "frame", "scene", "scene_number", "statics", "objects", "log", "events"})
        EXPECT_TRUE(r.dump.contains(key)) << key;
    // The frame count is run time times rate: 0.5 s at 30 frames per second is 15 steps, and the
    // clock must land on 0.5 after them.
    EXPECT_EQ(r.dump["frame"], 15);
    EXPECT_DOUBLE_EQ(r.dump["time"].get<double>(), 0.5);
    const auto& o = r.dump["objects"][0];
    for (const char* key : {"path", "name", "tag", "active", "position", "euler", "scale", "behaviours"})
        EXPECT_TRUE(o.contains(key)) << key;
    // The first recorded event must come from the scene service, so opening the first scene has to
    // be logged ahead of other service calls.
    EXPECT_EQ(r.dump["events"][0]["service"], "scene");
}

TEST(Simulator, BadScriptLinesAreRejectedBeforeAnythingRuns) {
    struct Case {
        const char* script;
        const char* says;
    };
    for (const Case& c : {Case{"0 key down Space\n", ":1: expected: T key down|up"},
                          Case{"# fine\nsoon key down X\n", ":2: expected a time"},
                          Case{"1 jump\n", ":1: unknown command 'jump'"},
                          Case{"1 tilt 0 1\n", ":1: expected: T tilt X Y Z"},
                          Case{"1 timescale -1\n", ":1: expected: T timescale V"},
                          Case{"1 call Controller Post_Data\n", ":1: expected: T call OBJECT Class.Operation"},
                          Case{"1 pointer move\n", ":1: expected: T pointer"},
                          // Finite doubles the game's floats cannot hold.
                          Case{"0 tilt 1e300 0 0\n", ":1: expected: T tilt X Y Z (numbers within float range"},
                          Case{"0 tilt 1e-50 0 0\n", ":1: expected: T tilt X Y Z (numbers within float range"},
                          Case{"0 pointer move 1e39\n", ":1: expected: T pointer"},
                          Case{"0 timescale 1e39\n", ":1: expected: T timescale V"},
                          Case{"0 timescale 101\n", ":1: expected: T timescale V (V a number from 0 to 100)"},
                          Case{"0 tilt 1e309 0 0\n", ":1: expected: T tilt X Y Z"}}) {
        const SimResult r = run_sim({"--run", "1"}, c.script);
        EXPECT_EQ(r.code, 2) << c.script;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        // A null dump shows that the whole script is checked before the first frame. A name that
        // does not exist is a different case: it is found only when its line runs, and the dump is
        // still written.
        EXPECT_TRUE(r.dump.is_null()) << "nothing runs, nothing is dumped";
    }
}

TEST(Simulator, AHugeTokenIsCutInTheMessage) {
    const std::string token(100000, 'z');
    const SimResult r = run_sim({"--run", "1"}, "1 " + token + "\n");
    EXPECT_EQ(r.code, 2);
    // The printed error is cut to 300 characters so that, if the simulator stops shortening
    // tokens, the failure does not flood the test output.
    EXPECT_NE(r.err.find(":1: unknown command 'zzzz"), std::string::npos) << r.err.substr(0, 300);
    EXPECT_NE(r.err.find("...' (100000 characters)"), std::string::npos);
    EXPECT_LT(r.err.size(), 1000u);
}

TEST(Simulator, ScriptLinesThatFailWhenTheyRunNameTheirLineAndFailTheRun) {
    const SimResult r = run_sim({"--run", "4"},
                                "# names are checked when the line runs, against the scene then\n"
                                "1 press Nowhere\n"
                                "1 call Nowhere Shop.Buy\n"
                                "1 send Nowhere Post_Data\n"
                                "1 load No_Such_Scene\n"
                                "3.5 call Canvas No_Such.Operation\n"
                                "3.6 send Controller Post_Data\n");
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("5 script lines could not be applied"), std::string::npos) << r.err;
    ASSERT_TRUE(r.dump.is_object()) << "the dump is written all the same";
    // The failed load at 1 s must not disturb start-up, which still moves on to the menu at 3 s.
    EXPECT_EQ(r.dump["scene"], "MainMenu");
    for (const char* says : {"script.txt:2: no object 'Nowhere' to press", "script.txt:3: no object 'Nowhere' to call 'Shop.Buy'",
                             "script.txt:4: no object 'Nowhere' to send 'Post_Data'",
                             "script.txt:5: no scene 'No_Such_Scene' to load",
                             "script.txt:6: 'Canvas' could not run 'No_Such.Operation'"}) {
        bool found = false;
        // Log entries may carry other text around the message and other entries may lie between,
        // so this searches for a fragment in the entire log.
        for (const auto& l : r.dump["log"]) found |= l.get<std::string>().find(says) != std::string::npos;
        EXPECT_TRUE(found) << says << "\n" << r.dump["log"].dump(1);
    }
    EXPECT_TRUE(r.logged("Data Posted")) << "the good lines ran";
}

TEST(Simulator, BytesThatAreNotUtf8NeverStopTheDump) {
    // 0xC3 opens a two-byte UTF-8 sequence, but the N after it cannot continue one, so all three
    // bytes are invalid and each becomes its own U+FFFD. The name after the escape must not begin
    // with a hex digit, or the compiler would read it as part of the escape.
    const SimResult r = run_sim({"--run", "2"}, "1 press Bad\xff\xfe\xc3Name\n");
    EXPECT_EQ(r.code, 2);
    ASSERT_TRUE(r.dump.is_object()) << r.err;
    bool replaced = false;
    for (const auto& l : r.dump["log"])
        replaced |= l.get<std::string>().find("no object 'Bad\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDName'") != std::string::npos;
    EXPECT_TRUE(replaced) << r.dump["log"].dump(1);
}

TEST(Simulator, BadOptionsAreRejected) {
    // The first list spells out its type so that the plain braced lists after it convert to the
    // same vector. The cases are an unknown field, a value that is not a number, a missing "=", a
    // zero frame rate, two conflicting store options and an unknown option.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--set", "Controller.nope=1"}, {"--set", "Controller.money=lots"},
          {"--set", "Controller.money"}, {"--fps", "0"}, {"--store", "/tmp/x.db", "--store-memory"},
          {"--no-such-option"}}) {
        const SimResult r = run_sim(args);
        EXPECT_EQ(r.code, 2) << args[0];
        EXPECT_FALSE(r.err.empty());
    }
}

TEST(Simulator, SetAppliesBeforeTheFirstFrame) {
    // The level is raised to 1 at 3 s only when the loaded value is 0, so a value
    // set before the first frame is overwritten by the store's (empty) value.
    const SimResult r = run_sim({"--run", "0.1", "--set", "Controller.reset=true", "--set", "Sound_Player.audio=9"});
    EXPECT_EQ(r.code, 2) << "reset is a scene field, not a static one";
    // If the option were applied after the player's clearing step, the 9 would survive, so reading
    // 0 here proves the order.
    const SimResult ok = run_sim({"--run", "0.1", "--set", "Sound_Player.audio=9"});
    EXPECT_EQ(ok.stat("Sound_Player.audio"), 0) << "the player clears the slot before its first frame";
}

TEST(Simulator, PausedGameKeepsTheClockButNotGameTime) {
    const SimResult r = run_sim({"--run", "8"}, "0 timescale 0\n5 timescale 1\n");
    EXPECT_DOUBLE_EQ(r.dump["time"].get<double>(), 8.0);
    // The game stands still from 0 to 5 s and runs at normal speed from 5 to 8 s, which gives 3 s
    // of game time against 8 s on the clock.
    EXPECT_NEAR(r.dump["game_time"].get<double>(), 3.0, 1e-6);
    EXPECT_EQ(r.dump["scene"], "MainMenu");
    const auto loads = r.events("scene", "load");
    // The first load is the start scene and the second is the menu. The 3 s wait counts game time,
    // so the menu opens at 8 s instead of 3 s.
    ASSERT_EQ(loads.size(), 2u);
    EXPECT_NEAR(loads[1]["time"].get<double>(), 8.0, 1e-9);
}

TEST(Simulator, ScriptDumpCommandAndUnknownObjects) {
    TempDir dir;
    const std::string mid = (dir / "mid.json").string();
    const SimResult r = run_sim({"--run", "2"}, "1 dump " + mid + "\n1 press Nothing_Here\n");
    EXPECT_EQ(r.code, 2) << "a line that failed fails the run";
    std::ifstream in(mid);
    // Must stop the test here, because parsing a stream that did not open throws.
    ASSERT_TRUE(in.good());
    const auto d = nlohmann::json::parse(in);
    // The file holds the state at the moment the command ran, 1 s, although the run went on to 2
    // s.
    EXPECT_DOUBLE_EQ(d["time"].get<double>(), 1.0);
    bool logged = false;
    for (const auto& l : r.dump["log"])
        if (l.get<std::string>().find("no object 'Nothing_Here'") != std::string::npos) logged = true;
    EXPECT_TRUE(logged);
}

TEST(Simulator, CheckAssetsListsEveryError) {
    const SimResult good = run_sim({"--check-assets"});
    EXPECT_EQ(good.code, 0) << good.err;
    const SimResult bad = run_sim({"--check-assets", "--assets", fixture("broken")});
    EXPECT_EQ(bad.code, 1);
    // The errors come from several different files, one of which is not even JSON, so a checker
    // that stopped at its first problem would fail here. Their order is not fixed.
    for (const char* says : {"scenes/NotJson.json: not valid JSON at line 2",
                             "build.json: scene 'Missing' has no file",
                             "object 'Controller', behaviour Controller, field 'reset': expected a boolean",
                             "object 'Ghost': unknown behaviour class 'No_Such_Class'",
                             "templates/bad_template.json: object 'Thing' 'position': expected an array of three numbers",
                             "object 'Thing' sound: unknown key 'volum'"})
        EXPECT_NE(bad.err.find(says), std::string::npos) << says << "\n" << bad.err;
}

TEST(Simulator, SceneWithErrorsDoesNotLoad) {
    // The same broken assets give code 1 under --check-assets but code 2 when a run tries to open
    // them.
    const SimResult r = run_sim({"--assets", fixture("broken"), "--run", "1"});
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("could not open the first scene"), std::string::npos);
}
