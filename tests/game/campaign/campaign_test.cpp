// The campaign's level scenes as a player meets them: each one opens, counts
// its suspects and plays for a while without an engine error; and the
// autopilot, driving only through the keys, wins chase levels outright.
#include <gtest/gtest.h>

#include <string>

#include "sim_support.hpp"

using namespace pursuit::testing;

namespace {

enum class Kind { chase, gates, race };

struct LevelCase {
    const char* scene;
    Kind kind;
    int count;  // suspects at large, gates to pass, or racers, as the level is meant to hold
};

// Every level scene of both mode families, in build order.
const LevelCase levels[] = {
    {"Level_01", Kind::chase, 1},
    {"Level_02", Kind::chase, 2},
    {"Level_03", Kind::chase, 1},
    {"Level_04", Kind::gates, 6},
    {"Level_05", Kind::chase, 2},
    {"Level_06", Kind::chase, 3},
    {"Level_07", Kind::race, 4},
    {"Level_08", Kind::chase, 2},
    {"Level_09", Kind::gates, 8},
    {"Level_010", Kind::chase, 2},
    {"Level_011", Kind::chase, 1},
    {"Level_012", Kind::race, 5},
    {"Level_013", Kind::chase, 2},
    {"Level_014", Kind::gates, 10},
    {"Level_015", Kind::chase, 3},
    {"Level_016", Kind::chase, 3},
    {"Level_017", Kind::race, 6},
    {"Level_018", Kind::chase, 3},
    {"Level_019", Kind::gates, 12},
    {"Level_020", Kind::chase, 3},
    {"Level_021", Kind::chase, 3},
    {"Level_022", Kind::race, 6},
    {"Level_023", Kind::chase, 3},
    {"Level_024", Kind::gates, 12},
    {"Level_025", Kind::chase, 3},
    {"Level_026", Kind::race, 6},
    {"Level_027", Kind::chase, 3},
    {"Level_028", Kind::gates, 14},
    {"Level_029", Kind::chase, 3},
    {"Level_030", Kind::chase, 5},
    {"level_01_mode_02", Kind::chase, 2},
    {"level_02_mode_02", Kind::gates, 8},
    {"level_03_mode_02", Kind::chase, 2},
    {"level_04_mode_02", Kind::race, 5},
    {"level_05_mode_02", Kind::chase, 3},
    {"level_06_mode_02", Kind::gates, 12},
    {"level_07_mode_02", Kind::chase, 3},
    {"level_08_mode_02", Kind::race, 6},
    {"level_09_mode_02", Kind::chase, 3},
    {"level_010_mode_02", Kind::gates, 14},
    {"level_011_mode_02", Kind::chase, 3},
    {"level_012_mode_02", Kind::chase, 4},
};

void PrintTo(const LevelCase& c, std::ostream* os) { *os << c.scene; }

class LevelScene : public ::testing::TestWithParam<LevelCase> {};

bool is_error(const nlohmann::json& line) { return line.get<std::string>().find("error") != std::string::npos; }

}  // namespace

TEST_P(LevelScene, OpensAndPlaysFiveSecondsCleanly) {
    const LevelCase& c = GetParam();
    // Accelerator held from the first frame, as a player waiting for the start would.
    const SimResult r = run_sim({"--start", c.scene, "--run", "5"}, "0 key down Up\n");
    ASSERT_EQ(r.code, 0) << r.err;
    ASSERT_EQ(r.dump["scene"], c.scene) << "the scene did not open: " << r.dump["log"].dump();
    for (const auto& line : r.dump["log"]) EXPECT_FALSE(is_error(line)) << line;
    EXPECT_EQ(r.dump["log"], nlohmann::json::array()) << "a level logs nothing of its own in its first seconds";
    switch (c.kind) {
    case Kind::chase: EXPECT_EQ(r.stat("Suspects_Controller.suspects"), c.count); break;
    case Kind::gates: EXPECT_EQ(r.stat("CheckPoints.checkpoints_total"), c.count); break;
    case Kind::race: EXPECT_EQ(r.stat("Position_Controller.position"), c.count) << "the player starts last"; break;
    }
    // Nothing ends in the first seconds; a checkpoint or race level holding a
    // suspect counter would complete at once.
    EXPECT_EQ(r.stat("Controller.game_finished"), false);
    EXPECT_GT(r.stat("Player.speed").get<double>(), 10.0) << "the car does not move off";
}

INSTANTIATE_TEST_SUITE_P(Campaign, LevelScene, ::testing::ValuesIn(levels),
                         [](const ::testing::TestParamInfo<LevelCase>& info) { return std::string(info.param.scene); });

namespace {

struct Win {
    const char* scene;
    int level;  // the level number the toughness of its suspects follows
    int seed;
};

void PrintTo(const Win& w, std::ostream* os) { *os << w.scene << " seed " << w.seed; }

class AutopilotWins : public ::testing::TestWithParam<Win> {};

}  // namespace

TEST_P(AutopilotWins, ChaseLevelOnAFixedSeed) {
    const Win& w = GetParam();
    const SimResult r = run_sim({"--start", w.scene, "--seed", std::to_string(w.seed), "--run", "100", "--autopilot",
                                 "--set", "Controller.level_selected=" + std::to_string(w.level)});
    ASSERT_EQ(r.code, 0) << r.err;
    for (const auto& line : r.dump["log"]) EXPECT_FALSE(is_error(line)) << line;
    EXPECT_EQ(r.stat("Suspects_Controller.suspects"), 0) << "suspects still at large";
    EXPECT_EQ(r.stat("Controller.game_finished"), true);
    EXPECT_EQ(r.stat("Player.crashed"), false) << "the car exploded or the clock ran out";
    EXPECT_GT(r.stat("SuspectsStopped_Controller.suspects_stopped").get<double>(), 0.0);
}

INSTANTIATE_TEST_SUITE_P(Campaign, AutopilotWins,
                         ::testing::Values(Win{"Level_01", 1, 1}, Win{"Level_02", 2, 1}),
                         [](const ::testing::TestParamInfo<Win>& info) { return std::string(info.param.scene); });
