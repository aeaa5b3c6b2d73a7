// The first level as a whole: countdown, clock, the car driven flat out through
// traffic on the endless road, score and distance.
#include <gtest/gtest.h>

#include "sim_support.hpp"

using namespace pursuit::testing;

namespace {
int count_named_prefix(const SimResult& r, const std::string& prefix) {
    int n = 0;
    for (const auto& o : r.dump["objects"])
        if (o["path"].get<std::string>().rfind(prefix, 0) == 0 && o["path"].get<std::string>().find('/') == std::string::npos) ++n;
    return n;
}
double z_of(const SimResult& r, const std::string& path) {
    for (const auto& o : r.dump["objects"])
        if (o["path"] == path) return o["position"][2].get<double>();
    return -1e9;
}
}  // namespace

TEST(Level01, CountdownReleasesPlayAndTheClockRuns) {
    const SimResult before = run_sim({"--start", "Level_01", "--run", "4.7"});
    EXPECT_EQ(before.stat("Controller.can_play"), false);
    EXPECT_EQ(before.stat("Time_Controller.seconds"), 30);
    const SimResult after = run_sim({"--start", "Level_01", "--run", "6"});
    EXPECT_EQ(after.stat("Controller.can_play"), true);
    EXPECT_EQ(after.stat("Controller.game_started"), true);
    EXPECT_EQ(after.stat("Time_Controller.minutes"), 1);
    EXPECT_EQ(after.stat("Time_Controller.seconds"), 28);
    EXPECT_TRUE(after.dump["log"].empty()) << after.dump["log"].dump();
}

TEST(Level01, DrivenFlatOutThroughTrafficOnAnEndlessRoad) {
    // From the menu, as a player gets there: the start scene, then the level.
    const SimResult r = run_sim({"--run", "40"}, "3.5 load Level_01\n3.6 key down Up\n");
    ASSERT_EQ(r.dump["scene"], "Level_01");
    EXPECT_TRUE(r.dump["log"] == nlohmann::json::array({"Data Loaded LOCAL"})) << r.dump["log"].dump();
    const double car_z = z_of(r, "Player");
    // About 31 s of play at up to 60 per second, less the knocks of running
    // blind into the traffic of the lane it never leaves (each costs 14 speed).
    EXPECT_GT(car_z, 600);
    EXPECT_GT(r.stat("Player.speed").get<double>(), 10.0) << "still driving";
    // Road ahead of the car, none left far behind it. A segment starts at its
    // origin and runs 370.4 along the road.
    double road_end = 0;
    for (const auto& o : r.dump["objects"]) {
        const std::string path = o["path"];
        if (path.rfind("road_segment_0", 0) != 0 || path.find('/') != std::string::npos) continue;
        EXPECT_GE(o["position"][2].get<double>() + 400, car_z - 1) << path;
        road_end = std::max(road_end, o["position"][2].get<double>() + 370.4);
    }
    EXPECT_GT(road_end, car_z + 150);
    // Traffic is about: every vehicle is within the window the game keeps.
    int vehicles = 0;
    for (const auto& o : r.dump["objects"]) {
        if (o["tag"] != "vehicle") continue;
        ++vehicles;
        EXPECT_GE(o["position"][2].get<double>(), car_z - 40 - 2);
        EXPECT_LE(o["position"][2].get<double>(), car_z + 160);
    }
    EXPECT_GT(vehicles, 0);
    EXPECT_GT(r.stat("Score_Controller.score").get<double>(), 100.0);
    EXPECT_GT(r.stat("Distance_Controller.distance").get<double>(), 200.0);
    EXPECT_EQ(count_named_prefix(r, "Countdown_"), 0) << "the countdown displays go away";
}

TEST(Level01, TimeRunsOutAndTheMissionEnds) {
    // Play starts 4.8 s in and the clock runs out about 89 s later.
    const SimResult r = run_sim({"--start", "Level_01", "--run", "100"}, "0 key down Up\n");
    EXPECT_EQ(r.stat("Controller.can_play"), false);
    EXPECT_EQ(r.stat("Player.crashed"), true);
    EXPECT_EQ(r.stat("Time_Controller.minutes"), 0);
    EXPECT_EQ(r.stat("Time_Controller.seconds"), 0);
    EXPECT_LT(r.stat("Player.speed").get<double>(), 1.0) << "the car coasts to a stop";
    bool results = false;
    for (const auto& o : r.dump["objects"])
        if (o["name"] == "Scoretable_Lost") results = true;
    EXPECT_TRUE(results) << "the time-up message leads on to the results";
}

#include "game/player/buttons.hpp"
#include "game/player/player.hpp"
#include "game/state/controller.hpp"
#include "game_fixture.hpp"

TEST(Level01, TheCarRamsTrafficWithoutPassingThroughIt) {
    // The car and a sedan in its lane 30 ahead; play is live from the start and
    // the accelerator held.
    GameFixture world({{"Ram", pursuit::Json::parse(R"({"objects": [
        {"name": "GamePlay_Controller", "behaviours": [{"class": "GamePlay_Controller"}]},
        {"template": "player_20", "position": [2.6, 0.194, 0]},
        {"template": "Target", "position": [2.6, 0, 12]},
        {"template": "vehicle_sedan", "name": "Sedan", "position": [2.6, 0, 30]}
    ]})")}});
    ASSERT_TRUE(world.start("Ram"));
    pursuit::game::Controller::can_play = true;
    pursuit::game::Buttons::accelerate = true;
    pursuit::Object* car = world.find("Player");
    pursuit::Object* sedan = world.find("Sedan");
    ASSERT_TRUE(car && sedan);
    float contact_z = -1;
    float closest = 1e9f;
    for (int frame = 0; frame < 240; ++frame) {
        world.frames(1);
        const float gap = sedan->position().z - car->position().z;
        closest = std::min(closest, gap);
        if (contact_z < 0 && gap < 5.0f) contact_z = sedan->position().z;
        ASSERT_LT(car->position().z, sedan->position().z) << "the car drove through the sedan at frame " << frame;
    }
    ASSERT_GE(contact_z, 0) << "the car never reached the sedan; closest " << closest;
    // Both are about 4.6 long: bumper to bumper is 4.6 between their centres.
    EXPECT_GT(closest, 4.0f) << "the car sank into the sedan";
    // Hit, the sedan coasts to a stop within 5 units by itself; pushed on by the
    // car it goes much further.
    EXPECT_GT(sedan->position().z - contact_z, 15.0f) << "the rammed sedan was not shoved";
}
