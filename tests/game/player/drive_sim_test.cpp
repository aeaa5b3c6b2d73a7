// A whole small level through the simulator: keyboard and on-screen buttons,
// the car, the target and the camera together, as a player would drive it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "drive_fixture.hpp"
#include "sim_support.hpp"

using namespace pursuit::testing;
namespace fs = std::filesystem;

namespace {

// The game's assets plus the test level, which joins the end of the build order.
class DriveAssets {
public:
    // Works on a copy, so the game's own asset folder is not changed. The scene goes at the end of
    // the list so that the existing scenes keep their numbers, and the name added there must match
    // the name of the scene file.
    DriveAssets() {
        fs::copy(PURSUIT_GAME_ASSETS_DIR, dir_.path() / "assets", fs::copy_options::recursive);
        std::ifstream in(dir_.path() / "assets" / "build.json");
        pursuit::Json build = pursuit::Json::parse(in);
        build["scenes"].push_back("Drive_Test");
        // Opening the file for writing empties it, so the old contents must be fully parsed before
        // this line. Each output stream is a temporary that closes at the end of its statement, so
        // both files are complete when the constructor returns.
        std::ofstream(dir_.path() / "assets" / "build.json") << build.dump(2);
        std::ofstream(dir_.path() / "assets" / "scenes" / "Drive_Test.json") << drive_scene().dump(2);
    }
    std::string path() const { return (dir_.path() / "assets").string(); }
    std::string file(const std::string& name) const { return (dir_ / name).string(); }

private:
    TempDir dir_;
};

// The path is taken as a C string: a std::string made for the call would be a
// temporary that GCC 14 suspects the returned reference of pointing into.
const nlohmann::json& object(const SimResult& r, const char* path) {
    for (const auto& o : r.dump.at("objects"))
        if (o["path"] == path) return o;
    throw std::runtime_error(std::string("no object ") + path + " in the dump");
}

float at(const nlohmann::json& o, int axis) { return o["position"][axis].get<float>(); }

}  // namespace

TEST(DriveSim, KeyboardAndButtonsDriveTheCarAndTheCameraFollows) {
    DriveAssets assets;
    const std::string mid = assets.file("mid.json");
    // The accelerator goes down during the countdown and stays held into play;
    // the right-hand button steers for 0.3 s (18 units a second).
    const std::string script =
        "0.2 key down Up\n"
        "0.5 set Controller.can_play true\n"
        "1.5 key up Up\n"
        "1.5 dump " + mid + "\n"
        "2 press Controls/Buttons/Buttons_01/Right\n"
        "2.3 release Controls/Buttons/Buttons_01/Right\n";
    // The script leaves the car time to settle before the run ends at 5 s: the pedal is released
    // at 1.5 s and steering at 2.3 s.
    const SimResult r = run_sim({"--assets", assets.path(), "--start", "Drive_Test", "--run", "5"}, script);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.dump["log"], nlohmann::json::array()) << "a clean run";

    std::ifstream in(mid);
    const nlohmann::json halfway = nlohmann::json::parse(in);
    EXPECT_NEAR(halfway["statics"]["Player.speed"].get<float>(), 30, 0.5) << "1 s of accelerating from 10";
    // The key goes up at 1.5 s, the same moment as the dump, yet the flag still reads true: the
    // release reaches it in a frame that comes after the dump.
    EXPECT_EQ(halfway["statics"]["Buttons.accelerate"], true);

    // Coasting loses 20 a second, so falling from 30 to 10 takes about a second and is over by 2.5
    // s.
    EXPECT_NEAR(r.stat("Player.speed").get<float>(), 10, 0.5) << "coasted back to cruise";
    EXPECT_EQ(r.stat("Buttons.accelerate"), false);
    EXPECT_EQ(r.stat("Buttons.right"), false);
    const auto& car = object(r, "Player");
    const auto& target = object(r, "Target");
    const auto& camera = object(r, "Main Camera");
    // 0.3 s at 18 units a second is 5.4. The tolerance is a little more than one step of 0.36,
    // since the press and release may fall a step either way.
    EXPECT_NEAR(at(target, 0), 5.4, 0.4);
    EXPECT_NEAR(at(car, 0), at(target, 0), 0.01) << "the car has glided over";
    EXPECT_NEAR(at(target, 2), at(car, 2) + 12, 1e-3);
    // The camera keeps x at 0 although the car has moved over by about 5 units; it follows along z
    // alone, 13 behind.
    EXPECT_FLOAT_EQ(at(camera, 0), 0);
    EXPECT_FLOAT_EQ(at(camera, 1), 6.5f);
    EXPECT_NEAR(at(camera, 2), at(car, 2) - 13, 1e-3);
    // 5 s at cruise or above.
    EXPECT_GT(at(car, 2), 50);
}

TEST(DriveSim, SchemeTwoShowsItsOwnButtonsAndNeverSteers) {
    DriveAssets assets;
    const std::string script =
        "0.5 set Controller.can_play true\n"
        "1 key down Right\n"
        "1 press Controls/Buttons/Buttons_02/Accelerate\n"
        "2.5 release Controls/Buttons/Buttons_02/Accelerate\n"
        "2 press Controls/Buttons/Buttons_01/Right\n";
    const SimResult r = run_sim(
        {"--assets", assets.path(), "--start", "Drive_Test", "--run", "3", "--set", "Controller.control=2"}, script);
    // The press on the hidden Buttons_01 button is meant to fail. That makes the exit code 2, but
    // the run still carries on and writes its dump, which the checks below read.
    ASSERT_EQ(r.code, 2) << "the hidden button's line failed: " << r.err;
    EXPECT_EQ(object(r, "Controls/Buttons/Buttons_01")["active"], false);
    EXPECT_EQ(object(r, "Controls/Buttons/Buttons_02")["active"], true);
    EXPECT_EQ(object(r, "Controls/Buttons/Buttons_03")["active"], false);
    EXPECT_EQ(r.dump["log"].size(), 1u) << "the hidden set's button could not be used";
    EXPECT_EQ(r.stat("Buttons.right"), true) << "the key is still down";
    // The right flag is set and play is on, so an exact 0 shows that scheme 2 ignores the flag
    // rather than that the key was missed.
    EXPECT_EQ(at(object(r, "Target"), 0), 0);
    EXPECT_EQ(at(object(r, "Player"), 0), 0);
    // The button is held from 1 s to 2.5 s, taking the speed from 10 to about 40. Half a second of
    // coasting leaves about 30 at the end, well clear of 20; without the button it would still be
    // 10.
    EXPECT_GT(r.stat("Player.speed").get<float>(), 20) << "its accelerator button worked";
}
