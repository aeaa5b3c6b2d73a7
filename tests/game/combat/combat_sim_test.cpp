// The first chase through the simulator, as scripts and bots drive it: the gun
// the garage chose, the end of the mission waiting for play to start, and
// pickups that only come to a car that is really moving.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "sim_support.hpp"

using namespace pursuit::testing;

namespace {

bool active(const SimResult& r, const std::string& path) {
    for (const auto& o : r.dump["objects"])
        if (o["path"] == path) return o["active"].get<bool>();
    return false;
}

}  // namespace

TEST(CombatSim, TheGarageGunComesWithItsOwnStock) {
    struct Case {
        int item_b;
        int bullets;
        const char* gun;  // the one gun model switched on; none for an unknown gun
    };
    // 7 is no gun at all: the stock keeps its value from the start of the run.
    for (const Case& c : {Case{0, 120, "Weapon_01"}, Case{1, 120, "Weapon_01"}, Case{2, 140, "Weapon_02"},
                          Case{3, 160, "Weapon_03"}, Case{4, 60, "Weapon_04"}, Case{5, 180, "Weapon_05"},
                          Case{6, 300, "Weapon_06"}, Case{7, 80, ""}}) {
        const SimResult r =
            run_sim({"--start", "Level_01", "--run", "0.5", "--set", "Controller.item_b=" + std::to_string(c.item_b)});
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.stat("Bullets_Controller.bullets"), c.bullets) << "item_b " << c.item_b;
        EXPECT_EQ(r.stat("Weapon.weapon"), c.item_b == 0 ? 1 : c.item_b);
        for (int g = 1; g <= 6; ++g) {
            const std::string gun = "Weapon_0" + std::to_string(g);
            EXPECT_EQ(active(r, "Player/Weapon_Controller/" + gun), gun == c.gun) << "item_b " << c.item_b << " " << gun;
        }
    }
}

TEST(CombatSim, ASuspectStoppedBeforeTheStartCompletesTheMissionOnlyOncePlayBegins) {
    // Stopped during the countdown: counted at once, but the mission waits for
    // play to be allowed (4.8 s in) and then ends straight away.
    const std::string script = "1 send Suspect Crash\n";
    const SimResult during = run_sim({"--start", "Level_01", "--run", "4.7"}, script);
    EXPECT_EQ(during.stat("Suspects_Controller.suspects"), 0);
    EXPECT_EQ(during.stat("SuspectsStopped_Controller.suspects_stopped"), 1);
    EXPECT_EQ(during.stat("Controller.game_finished"), false);
    EXPECT_FALSE(during.has_object("Message_Mission_Complete"));

    const SimResult after = run_sim({"--start", "Level_01", "--run", "5.2"}, script);
    EXPECT_EQ(after.stat("Controller.game_finished"), true);
    EXPECT_EQ(after.stat("Controller.can_play"), false);
    EXPECT_EQ(after.stat("Controller.game_started"), true);
    EXPECT_TRUE(after.has_object("Message_Mission_Complete"));
    EXPECT_EQ(after.stat("Time_Controller.seconds"), 30) << "the clock never got going";
}

TEST(CombatSim, PickupsComeOnlyToACarFasterThanTwenty) {
    // Rolling along at its idle 10, the car lets every pickup chance go by;
    // once it is driven, pickups turn up ahead of it.
    std::string looks;
    TempDir dir;
    for (int t = 6; t <= 40; t += 2) looks += std::to_string(t) + " dump " + (dir / std::to_string(t)).string() + "\n";
    const auto pickups_seen = [&](const std::string& script) {
        const SimResult r = run_sim({"--start", "Level_01", "--run", "41"}, script + looks);
        EXPECT_EQ(r.code, 0) << r.err;
        int seen = 0;
        for (int t = 6; t <= 40; t += 2) {
            std::ifstream in(dir / std::to_string(t));
            const auto dump = nlohmann::json::parse(in);
            for (const auto& o : dump["objects"])
                for (const auto& b : o["behaviours"]) {
                    const std::string name = b.get<std::string>();
                    if (name == "PowerUp" || name == "PowerUp_Life" || name == "PowerUp_Shield") ++seen;
                }
        }
        return seen;
    };
    EXPECT_EQ(pickups_seen(""), 0);
    EXPECT_GT(pickups_seen("20 key down Up\n"), 0);
}
