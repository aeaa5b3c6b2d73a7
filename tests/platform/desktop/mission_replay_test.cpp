// The desktop keeps each mission's replay when the mission ends, in either
// campaign's levels: a level is what its scene's data says, not its name.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "game_fixture.hpp"
#include "platform/backends/desktop/desktop.hpp"
#include "platform/engine/engine.hpp"
#include "platform/replay/replay.hpp"

namespace pursuit::testing {
namespace {

namespace fs = std::filesystem;

// Plays 30 frames in a scene, checks that no replay file exists yet, then loads the main menu
// through the controls and plays one more frame, after which the file must exist only if the scene
// was a level. One recorder is shared: the controls hold its address and play_frame is handed it
// too. A written file is read back whole and parsed to check its start scene and frame count.
std::string read_all(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct Case {
    const char* scene;
    bool level;
};

class MissionReplay : public ::testing::TestWithParam<Case> {};

TEST_P(MissionReplay, IsWrittenWhenTheGameLeavesALevel) {
    const Case c = GetParam();
    GameFixture game;
    Engine& engine = game.engine();
    ReplayRecorder recorder(live_replay(1, "desktop", "en", c.scene, false));
    Controls controls(engine, game.input(), &recorder);
    // The cases of one process share this path, so a directory left by a case that failed early is
    // cleared before the next begins; the process id keeps parallel test processes apart.
    const fs::path dir = fs::temp_directory_path() / ("pursuit_mission_replay_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path replay = dir / "last-mission.replay";

    ASSERT_TRUE(game.start(c.scene));
    EXPECT_EQ(engine.in_level(), c.level);
    for (int i = 0; i < 30; ++i) play_frame(controls, recorder, replay, 1.0 / 60);
    EXPECT_FALSE(fs::exists(replay)) << "nothing is written while the scene goes on";

    ASSERT_EQ(controls.load_scene("MainMenu"), "");
    play_frame(controls, recorder, replay, 1.0 / 60);
    ASSERT_EQ(engine.scene_name(), "MainMenu");
    EXPECT_FALSE(engine.in_level());
    EXPECT_EQ(fs::exists(replay), c.level);
    if (c.level) {
        std::string error;
        const std::optional<Replay> back = parse_replay(read_all(replay), error);
        ASSERT_TRUE(back) << error;
        EXPECT_EQ(back->start_scene, c.scene);
        // The 30 frames inside the level plus the one that left it.
        EXPECT_EQ(back->frames.size(), 31u);
    }
    fs::remove_all(dir);
}

// GoogleTest allows only letters, digits and underscores in these generated names, and no
// duplicates, so a scene added here must fit that.
INSTANTIATE_TEST_SUITE_P(Scenes, MissionReplay,
                         ::testing::Values(Case{"Level_01", true}, Case{"level_01_mode_02", true},
                                           Case{"level_012_mode_02", true}, Case{"Shop_Mode_02", false},
                                           Case{"Levels", false}),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.scene); });

}  // namespace
}  // namespace pursuit::testing
