// Lane choice: the steering target's lowest-free-lane rule, the probes that
// report traffic, the row riding ahead, and the target's glide and road edges.
#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <string>

#include "suspect_support.hpp"

using namespace pursuit;
using namespace pursuit::testing;
using namespace pursuit::testing::suspects;
using pursuit::game::Suspect_Target;

namespace {

// A steering target alone: no car to follow, so it holds its z and only glides.
Json lone_target(float x, float z) {
    return Json{{"name", "Target_Suspect"},
                {"position", {x, 0, z}},
                {"collider", {{"size", {1, 2, 1}}, {"trigger", true}}},
                {"behaviours", {{{"class", "Suspect_Target"}, {"distance", 8}}}}};
}

// states[0] belongs to lane 1 and states[3] to lane 4, while before and after hold lane numbers
// counted from 1.
struct LaneCase {
    const char* name;
    std::array<const char*, 4> states;
    int before;
    int after;
};

void PrintTo(const LaneCase& c, std::ostream* os) { *os << c.name; }

class SuspectLaneChoice : public ::testing::TestWithParam<LaneCase> {};

TEST_P(SuspectLaneChoice, TakesLowestFreeLaneOrKeepsWhenAllBlocked) {
    const LaneCase& c = GetParam();
    GameFixture game({{"Lanes", scene_of({stand_in_player(-100), lone_target(0, 0)})}});
    ASSERT_TRUE(game.start("Lanes"));
    // This frame lets the target's start-up pick its random lane and mark the lanes free, so that
    // the values below are set after it and not overwritten.
    game.frames(1);
    auto* t = game.find("Target_Suspect")->get<Suspect_Target>();
    t->position = c.before;
    t->position_01 = c.states[0];
    t->position_02 = c.states[1];
    t->position_03 = c.states[2];
    t->position_04 = c.states[3];
    game.engine().send_to("Target_Suspect", "Position_Update");
    EXPECT_EQ(t->position, c.after);
}

// In the second row lane 4 is both current and free, yet 2 wins because it is the lowest free one.
// With no free lane the current 3 stays.
INSTANTIATE_TEST_SUITE_P(
    Cases, SuspectLaneChoice,
    ::testing::Values(LaneCase{"all_free_goes_to_1", {"free", "free", "free", "free"}, 3, 1},
                      LaneCase{"own_free_lane_not_preferred", {"blocked", "free", "blocked", "free"}, 4, 2},
                      LaneCase{"blocked_in_4_jumps_to_1", {"free", "blocked", "free", "blocked"}, 4, 1},
                      LaneCase{"only_4_free", {"blocked", "blocked", "blocked", "free"}, 1, 4},
                      LaneCase{"all_blocked_keeps", {"blocked", "blocked", "blocked", "blocked"}, 3, 3},
                      // The states are exact texts: anything but "free" is not free.
                      LaneCase{"not_exactly_free", {"Free", "", "free ", "free"}, 1, 4}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SuspectLanes, StartsInARandomLaneWithAllLanesFree) {
    std::array<int, 5> seen{};
    for (int i = 0; i < 40; ++i) {
        HeadlessOptions options;
        // Fixed seeds 1 to 40 make the draws repeatable, so a lane that never comes up fails on
        // every run rather than now and then.
        options.seed = static_cast<uint64_t>(i + 1);
        GameFixture game({{"Lanes", scene_of({stand_in_player(-100), lone_target(0, 0)})}}, options);
        ASSERT_TRUE(game.start("Lanes"));
        game.frames(1);
        auto* t = game.find("Target_Suspect")->get<Suspect_Target>();
        ASSERT_GE(t->position, 1);
        ASSERT_LE(t->position, 4);
        ++seen[static_cast<size_t>(t->position)];
        EXPECT_EQ(t->position_01 + t->position_02 + t->position_03 + t->position_04, "freefreefreefree");
    }
    for (int lane = 1; lane <= 4; ++lane) EXPECT_GT(seen[static_cast<size_t>(lane)], 0) << "lane " << lane;
}

// The whole sedan set with one parked car that the test walks through the probes.
class SuspectProbes : public ::testing::Test {
protected:
    // The player at -30 keeps the suspect within the 40 that would remove it, and the traffic
    // waits at x = 30, to the side of the lanes, so the probes start empty.
    GameFixture game{{{"Probes", scene_of({stand_in_player(-30), template_copy("Suspect", 0, 0),
                                           parked_vehicle("Traffic", 30, 200)})}}};
    Suspect_Target* target = nullptr;
    Object* traffic = nullptr;
    float row_z = 0;

    void SetUp() override {
        ASSERT_TRUE(game.start("Probes"));
        game.frames(2);
        target = game.find("Target_Suspect")->get<Suspect_Target>();
        traffic = game.find("Traffic");
        ASSERT_NE(target, nullptr);
        ASSERT_NE(traffic, nullptr);
        // The car would drive away from the probes' reach; hold it still.
        game.find("Suspect")->get<game::Suspect>()->crashed = true;
        game.frames(1);
        // The row rides ahead of the target, which follows the car, so its z is worth keeping only
        // once the car is held.
        row_z = game.find("Lane_Detector")->position().z;
    }
    // Into lane `lane`'s probe but short of the row's own volume at its front.
    void into_probe(int lane) {
        place(*traffic, Suspect_Target::lane_centre(lane), row_z - 8);
        // Three frames at 60 a second last 0.05 s, which holds at least two 0.02 s physics steps
        // to notice the overlap.
        game.frames(3);
    }
    void off_road() {
        place(*traffic, 30, row_z + 200);
        game.frames(3);
    }
};

TEST_F(SuspectProbes, VehicleEnteringProbeBlocksItsLaneAndRechooses) {
    // Starting from 4 makes the re-choice visible: lane 3 gets blocked and the target moves to 1,
    // the lowest free lane, although 4 is free too.
    target->position = 4;
    into_probe(3);
    EXPECT_EQ(target->position_03, "blocked");
    EXPECT_EQ(target->position_01, "free");
    EXPECT_EQ(target->position, 1);
}

TEST_F(SuspectProbes, VehicleLeavingFreesTheLaneWithoutRechoosing) {
    into_probe(1);
    ASSERT_EQ(target->position_01, "blocked");
    ASSERT_EQ(target->position, 2);
    off_road();
    EXPECT_EQ(target->position_01, "free");
    EXPECT_EQ(target->position, 2);
    // Only the next re-choice takes the freed lane.
    game.engine().send_to("Target_Suspect", "Position_Update");
    EXPECT_EQ(target->position, 1);
}

TEST_F(SuspectProbes, RowVolumeRechoosesWithoutTouchingLaneStates) {
    // Lane 1 is blocked by hand, so the answer 2 shows a re-choice made from the stored states,
    // and lane 1 still being blocked shows they were not reset. The traffic is 4.6 long, so
    // centred at row_z + 7 its tail is at row_z + 4.7.
    target->position_01 = "blocked";
    target->position = 4;
    // Just ahead of the probes' reach, its tail inside the row's own volume.
    place(*traffic, 0, row_z + 7);
    game.frames(3);
    EXPECT_EQ(target->position, 2);
    EXPECT_EQ(target->position_01, "blocked");
    EXPECT_EQ(target->position_02 + target->position_03 + target->position_04, "freefreefree");
}

TEST_F(SuspectProbes, OtherTagsAreNotTraffic) {
    // The same body in the same spot with another tag must change nothing; were it counted, lane 4
    // would be blocked and the target would move to 1.
    traffic->tag = "Player";
    target->position = 4;
    into_probe(4);
    EXPECT_EQ(target->position_04, "free");
    EXPECT_EQ(target->position, 4);
}

TEST(SuspectLanes, ProbeRowRidesTenAheadOfTheTargetOverTheLanes) {
    // Placed off the centre line: the probes still sit over the four lanes.
    GameFixture game({{"Row", scene_of({stand_in_player(-30), template_copy("Suspect", 5, 0)})}});
    ASSERT_TRUE(game.start("Row"));
    game.frames(10);
    Object* row = game.find("Lane_Detector");
    Object* target = game.find("Target_Suspect");
    ASSERT_NE(row, nullptr);
    ASSERT_NE(target, nullptr);
    // With no parent, the row does not inherit the suspect's sideways offset, so a car placed at x
    // = 5 leaves the probes over their lanes.
    EXPECT_EQ(row->parent(), nullptr);
    EXPECT_NEAR(row->position().z, target->position().z + 10, 1e-3);
    for (int lane = 1; lane <= 4; ++lane) {
        Object* probe = row->find_child(std::to_string(lane));
        ASSERT_NE(probe, nullptr);
        EXPECT_NEAR(probe->position().x, Suspect_Target::lane_centre(lane), 1e-4);
    }
}

TEST(SuspectLanes, TargetPastTheEdgeIsPutBackThenGlides) {
    GameFixture game({{"Edge", scene_of({stand_in_player(-100), lone_target(0, 0)})}});
    ASSERT_TRUE(game.start("Edge"));
    game.frames(1);
    Object* t = game.find("Target_Suspect");
    t->get<Suspect_Target>()->position = 4;
    place(*t, 9, 0);
    // At 60 frames a second a frame holds at most one physics step.
    for (int i = 0; i < 5 && t->position().x == 9; ++i) game.frames(1);
    // The 9 is first cut to the edge at 8, then one step covers 0.02 * 4 = 0.08 of the way to lane
    // 4's centre at 7.7: 8 - 0.024 = 7.976.
    EXPECT_NEAR(t->position().x, 8 + (7.7f - 8) * 0.02f * 4, 1e-4);
    // In 3 s some 150 steps each leave 0.92 of the gap, so the remaining 0.3 shrinks far below the
    // 0.001 tolerance.
    game.run(3);
    EXPECT_NEAR(t->position().x, 7.7f, 1e-3);
}

TEST(SuspectLanes, TargetOutsideLanesOneToFourStaysPut) {
    GameFixture game({{"Stay", scene_of({stand_in_player(-100), lone_target(1, 5)})}});
    ASSERT_TRUE(game.start("Stay"));
    game.frames(1);
    Object* t = game.find("Target_Suspect");
    // Lane 0 has no centre to glide to, so x holds; z holds because there is no car to follow.
    t->get<Suspect_Target>()->position = 0;
    game.run(0.5);
    EXPECT_FLOAT_EQ(t->position().x, 1);
    EXPECT_FLOAT_EQ(t->position().z, 5);
}

TEST(SuspectLanes, TargetLeftFortyBehindThePlayerIsRemoved) {
    // At 39 behind the target is inside the limit and must survive, and at 40.5 it is past it; the
    // pair pins the removal near 40.
    GameFixture game({{"Behind", scene_of({stand_in_player(0), lone_target(0, -39)})}});
    ASSERT_TRUE(game.start("Behind"));
    game.run(0.2);
    ASSERT_NE(game.find("Target_Suspect"), nullptr);
    place(*game.find("Target_Suspect"), 0, -40.5f);
    game.run(0.2);
    EXPECT_EQ(game.find("Target_Suspect"), nullptr);
}

}  // namespace
