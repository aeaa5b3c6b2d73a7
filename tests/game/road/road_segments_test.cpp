// The endless road: the segment trigger and its pairing across missions, pieces
// removing themselves behind the player, the self-removal timer, the layer switch
// and the road group that level scenes are built from.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "game/player/player.hpp"
#include "game/road/road_segments.hpp"
#include "game/road/traffic.hpp"
#include "platform/physics/physics.hpp"
#include "road_support.hpp"

using namespace pursuit;
using namespace pursuit::testing;
using namespace pursuit::testing::road;
using pursuit::game::Level_Creator;
using pursuit::game::Levels;
using pursuit::game::Player;

namespace {

// The distance the trigger moves on when it fires, and also the length road_cover gives to a piece
// with a surface. The jump check and the seam check therefore rest on the same number.
constexpr float segment_length = 370.4f;

// The trigger is 4 deep around z 100, so it spans 98 to 102, while the car's nose starts at 2.3.
// Nothing fires until a test moves the car.
Json trigger_scene() {
    return scene_of({stand_in_player(0, 0),
                     {{"name", "Level_Creator"},
                      {"position", {0.5, 1, 100}},
                      {"collider", {{"size", {40, 4, 4}}, {"trigger", true}}},
                      {"behaviours",
                       {{{"class", "Level_Creator"}, {"level_01", "road_segment_01"}, {"level_02", "road_segment_02"}}}}}});
}

// Spawned road segments, by template, with their z.
std::vector<std::pair<std::string, float>> segments(Engine& engine) {
    std::vector<std::pair<std::string, float>> out;
    // Roots only, so parts inside a segment are not counted as segments, and destroyed objects the
    // engine still lists are left out. rfind with position 0 is a starts-with test.
    for (const ObjectRef& r : engine.objects())
        if (!r->parent() && !r->destroyed() && r->name.rfind("road_segment_", 0) == 0)
            out.emplace_back(r->name, r->position().z);
    return out;
}

// Drives the stand-in through the trigger where it stands now; returns the template of the segment laid.
std::string drive_through_trigger(GameFixture& game) {
    Object* trigger = game.find("Level_Creator");
    // A copy, since the trigger object itself moves on when it fires and the old place is still
    // needed for the checks below.
    const Vec3 before = trigger->position();
    // Up to the trigger first, as a car drives: a jump straight in from the last
    // trigger would land in a volume the car never left.
    move_to_z(*game.find("Player"), before.z - 10);
    // Ten units short, the car's nose is 7.7 from the trigger's centre and its near face only 2,
    // so there is no contact. The next check proves that the approach alone does not fire it.
    game.frames(2);
    EXPECT_FLOAT_EQ(trigger->position().z, before.z);
    move_to_z(*game.find("Player"), before.z);
    game.frames(2);
    const Vec3 after = trigger->position();
    EXPECT_FLOAT_EQ(after.x, before.x);
    EXPECT_FLOAT_EQ(after.y, before.y);
    EXPECT_NEAR(after.z, before.z + segment_length, 1e-3);
    std::string laid = "<none>";
    for (const auto& [name, z] : segments(game.engine()))
        if (std::fabs(z - (before.z + 250.4f)) < 1e-3f) laid = name;
    return laid;
}

}  // namespace

TEST(SegmentTrigger, LaysSegmentsInPairsAheadAndJumpsOneSegmentOn) {
    GameFixture game{{{"Trigger_Test", trigger_scene()}}};
    ASSERT_TRUE(game.start("Trigger_Test"));
    game.frames(1);
    EXPECT_TRUE(segments(game.engine()).empty());
    struct After {
        const char* laid;
        int counter, next;
    };
    // The counter flips between 1 and 0, and the template changes only when it returns to 0, so
    // each template is laid twice running. The fifth row equals the first: the cycle closes after
    // four segments. The table holds only for a run that begins with counter 0 and next 1.
    const std::vector<After> expected = {{"road_segment_01", 1, 1}, {"road_segment_01", 0, 2}, {"road_segment_02", 1, 2},
                                         {"road_segment_02", 0, 1}, {"road_segment_01", 1, 1}};
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(drive_through_trigger(game), expected[i].laid);
        EXPECT_EQ(Level_Creator::level_counter, expected[i].counter);
        EXPECT_EQ(Level_Creator::next_level_to_create, expected[i].next);
    }
    // The trigger stands at x 0.5, so x 0 here shows that a segment does not take over the
    // trigger's own x.
    for (const auto& [name, z] : segments(game.engine())) {
        const Object* s = game.find(name);
        EXPECT_FLOAT_EQ(s->position().x, 0);
        EXPECT_FLOAT_EQ(s->position().y, 1);
    }
}

TEST(SegmentTrigger, IgnoresEverythingButTheCar) {
    struct Case {
        const char* name;
        const char* tag;
    };
    // Neither spelling of the suspect tag may count, nor other traffic, bullets or an untagged
    // object whose name merely begins like the player's.
    for (const Case& c : {Case{"Suspect", "suspect"}, Case{"Suspect", "Suspect"}, Case{"Car", "vehicle"},
                          Case{"Bullet", "bullet"}, Case{"Player_Shadow", ""}}) {
        SCOPED_TRACE(c.tag);
        Json scene = trigger_scene();
        // The stranger gets a solid collider and a body, so that a missing contact is not what
        // keeps the trigger quiet. It starts at z -50, clear of both car and trigger.
        scene["objects"].push_back({{"name", c.name},
                                    {"tag", c.tag},
                                    {"position", {0, 1, -50}},
                                    {"collider", {{"size", {2, 1.4, 4.6}}}},
                                    {"body", {{"mass", 1000}}}});
        GameFixture game{{{"Trigger_Test", scene}}};
        ASSERT_TRUE(game.start("Trigger_Test"));
        game.frames(1);
        move_to_z(*game.find(c.name), 100);
        game.frames(3);
        EXPECT_TRUE(segments(game.engine()).empty());
        // The trigger has not jumped, and the pairing still has its starting values, so an ignored
        // object uses up no turn.
        EXPECT_FLOAT_EQ(game.find("Level_Creator")->position().z, 100);
        EXPECT_EQ(Level_Creator::level_counter, 0);
        EXPECT_EQ(Level_Creator::next_level_to_create, 1);
    }
    // The name alone does not make the car: the tag does.
    Json scene = trigger_scene();
    scene["objects"][0]["tag"] = "";
    GameFixture game{{{"Trigger_Test", scene}}};
    ASSERT_TRUE(game.start("Trigger_Test"));
    move_to_z(*game.find("Player"), 100);
    game.frames(3);
    EXPECT_TRUE(segments(game.engine()).empty());
}

// The pairing lives in static members of Level_Creator, so it outlasts the trigger object that is
// replaced with the scene.
TEST(SegmentTrigger, PairingCarriesOverToTheNextMission) {
    GameFixture game{{{"Mission_A", trigger_scene()}, {"Mission_B", trigger_scene()}}};
    ASSERT_TRUE(game.start("Mission_A"));
    // Three drives stop halfway through the second pair: counter 1, next 2. A reset on loading
    // would show at once as 0 and 1.
    for (const char* laid : {"road_segment_01", "road_segment_01", "road_segment_02"})
        EXPECT_EQ(drive_through_trigger(game), laid);
    game.engine().load_scene("Mission_B");
    game.frames(1);
    ASSERT_EQ(game.engine().scene_name(), "Mission_B");
    EXPECT_EQ(Level_Creator::level_counter, 1);
    EXPECT_EQ(Level_Creator::next_level_to_create, 2);
    // The new mission's trigger starts where its scene put it and completes the pair.
    EXPECT_FLOAT_EQ(game.find("Level_Creator")->position().z, 100);
    EXPECT_EQ(drive_through_trigger(game), "road_segment_02");
    EXPECT_EQ(drive_through_trigger(game), "road_segment_01");
}

// The piece's origin is at z 100, so the limit is z 500. Its model sits 185 further on; a distance
// taken from there would keep the piece until 685.
TEST(RoadPieces, GoOnceThePlayerIsMoreThan400PastTheirOrigin) {
    const Json scene = scene_of({{{"name", "Piece"},
                                  {"position", {0, 1, 100}},
                                  {"behaviours", {{{"class", "Levels"}}}},
                                  {"children", {{{"name", "Piece_Model"}, {"position", {0, 0, 185}}}}}}});
    GameFixture game{{{"Pieces_Test", scene}}};
    ASSERT_TRUE(game.start("Pieces_Test"));
    game.frames(3);
    EXPECT_NE(game.find("Piece"), nullptr) << "no car yet: nothing to measure against";
    // A bare object with only the name is enough: the piece needs no tag, collider or body on the
    // player to measure its distance.
    Object* player = game.engine().create_object("Player").get();
    // The player stands 100 short of the origin, then 399 past it, then exactly 400 past it. The
    // last one shows that the limit itself still keeps the piece.
    for (const float z : {0.0f, 499.0f, 500.0f}) {
        move_to_z(*player, z);
        game.frames(1);
        ASSERT_NE(game.find("Piece"), nullptr) << "player at " << z;
    }
    move_to_z(*player, 500.05f);
    game.frames(1);
    EXPECT_EQ(game.find("Piece"), nullptr);
    EXPECT_EQ(game.find("Piece_Model"), nullptr) << "the piece goes with what it holds";
}

TEST(DestroyTimer, RemovesItsObject1_4SecondsAfterItsFirstFrame) {
    const Json scene = scene_of({{{"name", "Spark"}, {"behaviours", {{{"class", "Destroy_Timer"}}}}},
                                 {{"name", "Late_Spark"}, {"active", false}, {"behaviours", {{{"class", "Destroy_Timer"}}}}}});
    GameFixture game{{{"Timer_Test", scene}}};
    ASSERT_TRUE(game.start("Timer_Test"));
    // Frames run at 60 a second. Spark is due at 1.4 s, but Late_Spark, woken after 1 s, is due at
    // about 2.4 s, which is why it outlives the check at 1.42 s and is gone at 2.42 s.
    game.frames(60);
    game.engine().find_path("Late_Spark")->set_active(true);
    game.frames(23);  // 1.38 s
    EXPECT_NE(game.find("Spark"), nullptr);
    game.frames(2);  // 1.42 s
    EXPECT_EQ(game.find("Spark"), nullptr);
    EXPECT_NE(game.find("Late_Spark"), nullptr) << "its wait began when it was first active";
    game.frames(60);  // 2.42 s
    EXPECT_EQ(game.find("Late_Spark"), nullptr);
}

TEST(IgnoreCollision, KeepsLayers9And10ApartForTheRestOfTheRun) {
    GameFixture game{{{"Switch_Test", scene_of({{{"name", "Ignore_Collision"},
                                                 {"behaviours", {{{"class", "Ignore_Collision"}}}}}})},
                      {"Plain_Test", scene_of({{{"name", "Nothing"}}})}}};
    PhysicsWorld& physics = game.engine().physics();
    // Checked before the scene starts, so the change seen afterwards comes from the behaviour and
    // not from a default of the physics world.
    ASSERT_TRUE(physics.layers_collide(9, 10));
    ASSERT_TRUE(game.start("Switch_Test"));
    game.frames(1);
    EXPECT_FALSE(physics.layers_collide(9, 10));
    EXPECT_FALSE(physics.layers_collide(10, 9));
    // Each of the two layers still collides with itself and with its neighbours; only the one pair
    // is cut.
    for (const auto& [a, b] : std::vector<std::pair<int, int>>{{9, 9}, {10, 10}, {0, 9}, {0, 10}, {8, 10}, {9, 11}})
        EXPECT_TRUE(physics.layers_collide(a, b)) << a << "/" << b;
    // This scene holds no Ignore_Collision, yet the setting stays, because it belongs to the
    // engine's physics world and not to the scene.
    game.engine().load_scene("Plain_Test");
    game.frames(2);
    EXPECT_FALSE(physics.layers_collide(9, 10)) << "never switched back";
}

namespace {

// The stretches of road that stand now, as [start, end) along z, sorted.
std::vector<std::pair<float, float>> road_cover(Engine& engine) {
    std::vector<std::pair<float, float>> out;
    // A piece counts only if it has both Levels and a Road_Surface child, so other self-removing
    // pieces do not pass for road. Its end is not measured but taken as one segment length past
    // its origin.
    for (const ObjectRef& r : engine.objects())
        if (!r->destroyed() && r->get<Levels>() && r->find_child("Road_Surface"))
            out.emplace_back(r->position().z, r->position().z + segment_length);
    // Sorted by start, so that neighbours in the list are neighbours on the road and front and
    // back are its two ends.
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

TEST(RoadGroup, KeepsRoadUnderAndAheadOfTheCarAllMissionLong) {
    GameFixture game{{{"Road_Test", scene_of({{{"template", "Road"}}, stand_in_player(0, 0)})}}};
    ASSERT_TRUE(game.start("Road_Test"));
    Player::speed = 72;
    Object* player = game.find("Player");
    size_t most_pieces = 0;
    int most_vehicles = 0, frames_with_traffic = 0;
    for (int frame = 0; frame < 3000; ++frame) {
        // Worked out from the frame number, so rounding does not build up. The run covers about
        // 3600 units, nearly ten segments.
        move_to_z(*player, 1.2f * static_cast<float>(frame));
        game.frames(1);
        const float z = player->position().z;
        const auto cover = road_cover(game.engine());
        ASSERT_FALSE(cover.empty());
        most_pieces = std::max(most_pieces, cover.size());
        for (size_t i = 1; i < cover.size(); ++i)
            ASSERT_NEAR(cover[i].first, cover[i - 1].second, 0.05) << "seam at frame " << frame;
        // A piece goes 400 past its origin but is 370.4 long, so 29.6 units of finished road still
        // trail the car when it disappears; 20 fits inside that.
        ASSERT_LE(cover.front().first, z - 20) << "road behind the car at " << z;
        // Road is shortest just before the trigger fires, when it ends where the next segment will
        // start, 250.4 past the trigger.
        ASSERT_GE(cover.back().second, z + 240) << "road ahead of the car at " << z;
        int vehicles = 0;
        for (const ObjectRef& r : game.engine().objects()) vehicles += r->get<game::Vehicles>() != nullptr;
        most_vehicles = std::max(most_vehicles, vehicles);
        frames_with_traffic += vehicles > 0;
    }
    EXPECT_LE(most_pieces, 3u) << "pieces left behind go";
    EXPECT_GT(frames_with_traffic, 2500);
    EXPECT_LE(most_vehicles, 4) << "one set per 100 units, gone 40 behind";
}

TEST(RoadGroup, SegmentsLeaveTheLanesFreeOfSolidColliders) {
    GameFixture game;
    for (const char* name : {"road_segment_01", "road_segment_02"}) {
        ObjectRef segment = game.engine().spawn(TemplateRef{name}, {0, 1, 0}, {0, 0, 0});
        ASSERT_TRUE(segment) << name;
        int solid = 0;
        for (const ObjectRef& r : game.engine().objects()) {
            // The first segment still stands when the second is spawned at the same place, so the
            // root check keeps its barriers out of the second count.
            if (!r->collider || r->collider->trigger || r->root() != segment.get()) continue;
            ++solid;
            // The inner edge is the distance of the centre from x 0 less half the scaled width: a
            // barrier centred at 11 and 2 wide reaches in to 10 and just passes. The outer lanes
            // run at 7.7.
            const float x = r->transform_point(r->collider->center).x;
            const float half = r->collider->size.x * r->lossy_scale().x / 2;
            EXPECT_GE(std::fabs(x) - half, 10.0f) << name << "/" << r->name << " reaches into the lanes";
        }
        EXPECT_EQ(solid, 2) << name << ": the two side barriers";
    }
}
