// The simulator's contract: options, script, time, determinism, dumps.
#include <gtest/gtest.h>

#include "sim_support.hpp"

using namespace pursuit::testing;

TEST(Simulator, SameInputsGiveByteIdenticalDumps) {
    const std::string script = "0.5 set Sound_Player.audio 1\n3.2 send Controller Post_Data\n3.5 load Level_01\n";
    const SimResult a = run_sim({"--run", "4", "--seed", "7"}, script);
    const SimResult b = run_sim({"--run", "4", "--seed", "7"}, script);
    ASSERT_FALSE(a.dump_text.empty());
    EXPECT_EQ(a.dump_text, b.dump_text);
}

TEST(Simulator, DumpHasTheContractFields) {
    const SimResult r = run_sim({"--run", "0.5", "--fps", "30"});
    for (const char* key : {"time", "game_time", "frame", "scene", "scene_number", "statics", "objects", "log", "events"})
        EXPECT_TRUE(r.dump.contains(key)) << key;
    EXPECT_EQ(r.dump["frame"], 15);
    EXPECT_DOUBLE_EQ(r.dump["time"].get<double>(), 0.5);
    const auto& o = r.dump["objects"][0];
    for (const char* key : {"path", "name", "tag", "active", "position", "euler", "scale", "behaviours"})
        EXPECT_TRUE(o.contains(key)) << key;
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
                          Case{"1 pointer move\n", ":1: expected: T pointer"}}) {
        const SimResult r = run_sim({"--run", "1"}, c.script);
        EXPECT_EQ(r.code, 2) << c.script;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_TRUE(r.dump.is_null()) << "nothing runs, nothing is dumped";
    }
}

TEST(Simulator, BadOptionsAreRejected) {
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
    const SimResult ok = run_sim({"--run", "0.1", "--set", "Sound_Player.audio=9"});
    EXPECT_EQ(ok.stat("Sound_Player.audio"), 0) << "the player clears the slot before its first frame";
}

TEST(Simulator, PausedGameKeepsTheClockButNotGameTime) {
    const SimResult r = run_sim({"--run", "8"}, "0 timescale 0\n5 timescale 1\n");
    EXPECT_DOUBLE_EQ(r.dump["time"].get<double>(), 8.0);
    EXPECT_NEAR(r.dump["game_time"].get<double>(), 3.0, 1e-6);
    EXPECT_EQ(r.dump["scene"], "MainMenu");
    const auto loads = r.events("scene", "load");
    ASSERT_EQ(loads.size(), 2u);
    EXPECT_NEAR(loads[1]["time"].get<double>(), 8.0, 1e-9);
}

TEST(Simulator, ScriptDumpCommandAndUnknownObjects) {
    TempDir dir;
    const std::string mid = (dir / "mid.json").string();
    const SimResult r = run_sim({"--run", "2"}, "1 dump " + mid + "\n1 press Nothing_Here\n");
    std::ifstream in(mid);
    ASSERT_TRUE(in.good());
    const auto d = nlohmann::json::parse(in);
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
    for (const char* says : {"scenes/NotJson.json: not valid JSON at line 2",
                             "build.json: scene 'Missing' has no file",
                             "object 'Controller', behaviour Controller, field 'reset': expected a boolean",
                             "object 'Ghost': unknown behaviour class 'No_Such_Class'",
                             "templates/bad_template.json: object 'Thing' 'position': expected an array of three numbers",
                             "object 'Thing' sound: unknown key 'volum'"})
        EXPECT_NE(bad.err.find(says), std::string::npos) << says << "\n" << bad.err;
}

TEST(Simulator, SceneWithErrorsDoesNotLoad) {
    const SimResult r = run_sim({"--assets", fixture("broken"), "--run", "1"});
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("could not open the first scene"), std::string::npos);
}
