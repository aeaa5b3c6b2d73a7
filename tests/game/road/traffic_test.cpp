// Civilian traffic: the creator riding ahead of the player, the spawn points of a
// vehicle set, the vehicles themselves and the lane markers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "game/player/player.hpp"
#include "game/road/road_segments.hpp"
#include "game/road/traffic.hpp"
#include "road_support.hpp"

using namespace pursuit;
using namespace pursuit::testing;
using namespace pursuit::testing::road;
using pursuit::game::Player;
using pursuit::game::Vehicle_Creator;
using pursuit::game::Vehicles;

namespace {

// The order matters: the draw tests expect the first entries of this list, and the lane test reads
// the last digit of each name as the number of vehicles in the set.
const std::vector<std::string> all_sets = {"vehicle_set_01", "vehicle_set_02", "vehicle_set_03", "vehicle_set_04"};

// The quantity is given apart from the list, so a test can make it smaller than the list, larger,
// or zero.
Json creator_scene(int qty, const std::vector<std::string>& sets) {
    return scene_of({stand_in_player(0, 0),
                     // Turned on purpose: the sets it drops must keep their own rotation.
                     {{"name", "Vehicle_Creator"},
                      {"euler", {0, 90, 0}},
                      {"behaviours", {{{"class", "Vehicle_Creator"}, {"vehicle_set", sets}, {"vehicle_qty", qty}}}}}});
}

// Looks the behaviour up afresh on each call and dereferences without a check, so the running
// scene must hold a Vehicle_Creator.
Vehicle_Creator& creator(GameFixture& game) { return *game.find("Vehicle_Creator")->get<Vehicle_Creator>(); }

// The vehicle set dropped 140 ahead of the player in the last frame, if any.
Object* newest_set(GameFixture& game) {
    // The creator rides 140 ahead, so a set dropped in this frame lies at that distance, and sets
    // from earlier frames lie 140 ahead of where the player was then. This works only if the
    // player has moved since the last drop; otherwise the same set would be found again.
    const float player_z = game.find("Player")->position().z;
    for (const ObjectRef& r : game.engine().objects())
        if (!r->parent() && r->name.rfind("vehicle_set_", 0) == 0 && std::fabs(r->position().z - (player_z + 140)) < 1e-3f)
            return r.get();
    return nullptr;
}

Vehicles& vehicle(Object* o) { return *o->get<Vehicles>(); }

}  // namespace

TEST(TrafficCreator, DropsOneSetPerHundredUnitsOnlyAboveSpeedTwenty) {
    struct Step {
        float player_z;
        float target_after;  // position_target after the frame
        bool crosses;        // the frame crosses the threshold
    };
    // A long jump crosses one threshold only; a threshold reached exactly is not crossed.
    const std::vector<Step> steps = {{0, 0, false},      {0.5f, 100.5f, true}, {50, 100.5f, false},
                                     {100.5f, 100.5f, false}, {101, 201, true},   {450, 550, true}};
    // Exactly 20 must still drop nothing, and 20.5 is just enough.
    for (const float speed : {20.0f, 20.5f, 60.0f}) {
        SCOPED_TRACE(speed);
        GameFixture game{{{"Creator_Test", creator_scene(1, all_sets)}}};
        ASSERT_TRUE(game.start("Creator_Test"));
        Player::speed = speed;
        const bool fast = speed > 20;
        int dropped = 0;
        for (const Step& s : steps) {
            move_to_z(*game.find("Player"), s.player_z);
            game.frames(1);
            // The threshold moves on at low speed too, so a crossing made too slowly is used up
            // and not made good once the player is faster.
            EXPECT_FLOAT_EQ(creator(game).position_target, s.target_after) << "player at " << s.player_z;
            EXPECT_FLOAT_EQ(creator(game).position_actual, s.player_z);
            // The creator keeps its place ahead of the player in each step, whether or not it
            // drops anything. Its x and y are fixed at 0 and 6.
            const Vec3 at = game.find("Vehicle_Creator")->position();
            EXPECT_FLOAT_EQ(at.x, 0);
            EXPECT_FLOAT_EQ(at.y, 6);
            EXPECT_FLOAT_EQ(at.z, s.player_z + 140);
            Object* set = newest_set(game);
            EXPECT_EQ(set != nullptr, s.crosses && fast) << "player at " << s.player_z;
            if (set) {
                ++dropped;
                // A quantity of 1 leaves the draw only the first entry, so the name is certain
                // despite the random choice.
                EXPECT_EQ(set->name, "vehicle_set_01");
                EXPECT_EQ(set->parent(), nullptr);
                EXPECT_FLOAT_EQ(set->position().x, 0);
                EXPECT_FLOAT_EQ(set->position().y, 6);
                const Vec3 e = set->euler();
                EXPECT_NEAR(e.y, 0, 1e-3) << "the template's rotation, not the creator's";
            }
        }
        // The three crossings are at 0.5, 101 and 450.
        EXPECT_EQ(dropped, fast ? 3 : 0);
    }
}

TEST(TrafficCreator, WaitsForThePlayerToExist) {
    GameFixture game{{{"Creator_Test", scene_of({{{"name", "Vehicle_Creator"},
                                                   {"position", {5, 5, 5}},
                                                   {"behaviours", {{{"class", "Vehicle_Creator"},
                                                                    {"vehicle_set", all_sets}}}}}})}}};
    ASSERT_TRUE(game.start("Creator_Test"));
    Player::speed = 60;
    game.frames(3);
    // Without a player the creator stays where its scene put it and the threshold keeps its
    // starting 0, although the speed alone would allow traffic.
    EXPECT_FLOAT_EQ(game.find("Vehicle_Creator")->position().z, 5);
    EXPECT_FLOAT_EQ(creator(game).position_target, 0);
    // The car appears later (the garage swaps it in): the creator picks it up by name.
    game.engine().create_object("Player")->local_position = {0, 1, 10};
    // One frame is enough: 10 is past the threshold of 0, so it becomes 110 and a set drops at z
    // 150. The scene gives no vehicle_qty, so this relies on the behaviour's default reaching an
    // entry of the list.
    game.frames(1);
    EXPECT_FLOAT_EQ(creator(game).position_target, 110);
    EXPECT_NE(newest_set(game), nullptr);
}

TEST(TrafficCreator, DrawsOnlyAmongTheFirstQuantityEntries) {
    struct Case {
        int qty;
        std::vector<std::string> sets;
        std::set<std::string> expected;  // the sets that must all turn up, and nothing else
        bool some_drops_empty;
    };
    // The quantity, not the length of the list, sets the range of the draw. With quantity 3 and
    // one entry, index 0 drops the set while 1 and 2 drop nothing, so both outcomes must occur.
    const std::vector<Case> cases = {
        {1, all_sets, {"vehicle_set_01"}, false},
        {2, all_sets, {"vehicle_set_01", "vehicle_set_02"}, false},
        {4, all_sets, {"vehicle_set_01", "vehicle_set_02", "vehicle_set_03", "vehicle_set_04"}, false},
        // A quantity beyond the list: the draws past its end drop nothing.
        {3, {"vehicle_set_01"}, {"vehicle_set_01"}, true},
        // No quantity means no traffic at all (not the first set).
        {0, all_sets, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.qty);
        GameFixture game{{{"Creator_Test", creator_scene(c.qty, c.sets)}}};
        ASSERT_TRUE(game.start("Creator_Test"));
        Player::speed = 60;
        std::set<std::string> seen;
        int empty = 0;
        // Steps of 101 are longer than the 100 between thresholds, so each frame crosses one: at
        // 101 it moves to 201, and the next stop is 202. With 120 even draws among four sets, the
        // chance that one never turns up is around one in 10^14.
        for (int drop = 1; drop <= 120; ++drop) {
            move_to_z(*game.find("Player"), 101.0f * static_cast<float>(drop));
            game.frames(1);
            // With quantity 0 no index can be both at least 0 and below the quantity, so the range
            // is checked only when there is something to draw.
            if (c.qty > 0) {
                EXPECT_GE(creator(game).vehicle, 0);
                EXPECT_LT(creator(game).vehicle, c.qty) << "the draw never yields vehicle_qty itself";
            }
            if (Object* set = newest_set(game))
                seen.insert(set->name);
            else
                ++empty;
        }
        EXPECT_EQ(seen, c.expected);
        EXPECT_EQ(empty > 0, c.some_drops_empty);
    }
}

TEST(SpawnPoints, FixedSpawnPointPlacesItsVehicleAtItsWorldPositionAndGoesAfterAFifth) {
    // Laid out as in the set templates: the set root rides at y 6, its spawn points on the ground.
    const Json scene = scene_of(
        {{{"name", "Set"},
          {"position", {0, 6, 100}},
          {"children",
           {{{"name", "Spawn"},
             {"position", {-7.7, -6, 0}},
             {"behaviours", {{{"class", "Vehicle_Set"}, {"vehicle_01", "vehicle_van"}}}}}}}}});
    GameFixture game{{{"Spawn_Test", scene}}};
    ASSERT_TRUE(game.start("Spawn_Test"));
    game.frames(1);
    // The search covers root objects only, so finding the van here already means it was not hung
    // under its spawn point. The world position is the set's (0, 6, 100) plus the local (-7.7, -6,
    // 0), which gives x -7.7 and y 0.
    const auto vans = roots_named(game.engine(), "vehicle_van");
    ASSERT_EQ(vans.size(), 1u);
    EXPECT_FLOAT_EQ(vans[0]->position().x, -7.7f);
    EXPECT_FLOAT_EQ(vans[0]->position().y, 0);
    // The vehicle shifts itself by up to 8 along z when it starts and may already have driven a
    // little, hence 8.5 and not an exact value.
    EXPECT_NEAR(vans[0]->position().z, 100, 8.5);
    EXPECT_EQ(vans[0]->parent(), nullptr);
    // Ten frames in all are 0.17 s and fourteen are 0.23 s, so the two checks enclose the 0.2 s
    // after which the spawn point goes. Its parent set stays.
    game.frames(9);  // 0.17 s
    EXPECT_NE(game.find("Spawn"), nullptr);
    game.frames(4);  // 0.23 s
    EXPECT_EQ(game.find("Spawn"), nullptr);
    EXPECT_NE(game.find("Set"), nullptr);
    EXPECT_EQ(roots_named(game.engine(), "vehicle_van").size(), 1u) << "the vehicle outlives its spawn point";
}

TEST(SpawnPoints, ChoosingSpawnPointPlacesOneOfItsListAndGoesAtOnce) {
    struct Case {
        std::vector<std::string> list;
        int qty;
        int min_placed, max_placed;  // out of 40 spawn points
    };
    // The bounds are wide where the draw is random. With one entry and quantity 3 about a third of
    // the points place a vehicle, and for all 40 to come up empty is a chance of roughly one in
    // ten million.
    const std::vector<Case> cases = {
        {{"vehicle_sedan", "vehicle_van"}, 2, 40, 40},
        {{"vehicle_sedan", "vehicle_van", "vehicle_bus"}, 1, 40, 40},  // the first only
        {{"vehicle_sedan"}, 3, 1, 39},                                 // draws past the list place nothing
        {{"vehicle_sedan"}, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.qty);
        std::vector<Json> points;
        // Points stand 12 apart along x and vehicles scatter only along z, so a vehicle's x still
        // tells its spawn point: x 36 belongs to the fourth one, and the remainder by 12 is 0.
        for (int i = 0; i < 40; ++i)
            points.push_back({{"name", "Spawn"},
                              {"position", {12.0f * static_cast<float>(i), 1, 0}},
                              {"behaviours", {{{"class", "Vehicle_Creator_Single"}, {"vehicle", c.list}, {"vehicle_qty", c.qty}}}}});
        GameFixture game{{{"Spawn_Test", scene_of(points)}}};
        ASSERT_TRUE(game.start("Spawn_Test"));
        game.frames(1);
        // All are gone after the first frame, unlike the fixed spawn point, which lingers for a
        // fifth of a second.
        EXPECT_EQ(count_live(game.engine(), "Spawn"), 0);
        std::map<std::string, int> placed;
        int total = 0;
        for (const ObjectRef& r : game.engine().objects())
            if (r->get<Vehicles>()) {
                ++placed[r->name];
                ++total;
                EXPECT_FLOAT_EQ(std::fmod(r->position().x, 12.0f), 0) << "at its spawn point's x";
            }
        EXPECT_GE(total, c.min_placed);
        EXPECT_LE(total, c.max_placed);
        for (const auto& [name, n] : placed) {
            // The position in the list must be below the quantity. In the case with three entries
            // and quantity 1, a van at index 1 or a bus at index 2 would fail here.
            const auto at = std::find(c.list.begin(), c.list.end(), name);
            ASSERT_NE(at, c.list.end()) << name;
            EXPECT_LT(at - c.list.begin(), c.qty) << name;
        }
        // Only the first case can place two kinds: the others have a quantity of 1 or 0, or a list
        // with one entry.
        if (c.qty == 2) {
            EXPECT_EQ(placed.size(), 2u) << "both kinds turn up";
        }
    }
}

TEST(CivilianVehicles, DriveAtTenAlongTheirOwnHeadingAfterAScatteredStart) {
    std::vector<Json> objects;
    for (int i = 0; i < 60; ++i)
        objects.push_back({{"template", "vehicle_sedan"},
                           {"name", "Car_" + std::to_string(i)},
                           {"position", {6.0f * static_cast<float>(i), 1, 50}}});
    // Faces along +x and stands at x -40, apart from the row of cars that starts at x 0.
    objects.push_back({{"template", "vehicle_truck"}, {"name", "Turned"}, {"position", {-40, 1, 0}}, {"euler", {0, 90, 0}}});
    // Each frame is exactly one physics step of 0.02 s, so a vehicle at speed 10 moves 0.2 a frame
    // and distances can be worked out from frame counts.
    GameFixture game{{{"Drive_Test", scene_of(objects)}}, one_step_per_frame()};
    ASSERT_TRUE(game.start("Drive_Test"));
    game.frames(1);  // started and one step driven
    float lo = 1e9f, hi = -1e9f;
    for (int i = 0; i < 60; ++i) {
        // Taking off the starting 50 and the 0.2 already driven leaves the random shift alone: a
        // car at z 53.2 was shifted by 3.
        const float shift = game.find("Car_" + std::to_string(i))->position().z - 50 - 0.2f;
        lo = std::min(lo, shift);
        hi = std::max(hi, shift);
    }
    EXPECT_GE(lo, -8.0f - 1e-3f);
    EXPECT_LE(hi, 8.0f + 1e-3f);
    // The full range is 16 wide. If the shifts are drawn evenly, 60 of them stay within 12 less
    // than once in a million runs, while a shift shared by all would give 0.
    EXPECT_GT(hi - lo, 12) << "the shift spreads the vehicles of a set";

    Object* car = game.find("Car_0");
    Object* turned = game.find("Turned");
    // Read after the scatter, so the next 50 frames measure driving alone: 50 steps of 0.2 make
    // the 10 units expected below.
    const Vec3 car_at = car->position(), turned_at = turned->position();
    // This vehicle drives along x, so its distance from z 0 is purely the shift, with no driven
    // part to subtract.
    EXPECT_NEAR(turned_at.z, 0, 8.001) << "scattered along the world's z, whatever the heading";
    game.frames(50);
    EXPECT_NEAR(car->position().z - car_at.z, 10, 1e-3);
    EXPECT_FLOAT_EQ(car->position().x, car_at.x);
    EXPECT_NEAR(turned->position().x - turned_at.x, 10, 1e-3) << "a turned vehicle drives along its own forward";
    EXPECT_NEAR(turned->position().z, turned_at.z, 1e-3);
    EXPECT_FLOAT_EQ(vehicle(car).speed, 10);
    EXPECT_FALSE(vehicle(car).crashed);
}

TEST(CivilianVehicles, CoastToAStopWithinASecondWhenHitByTheCarASuspectOrABullet) {
    struct Case {
        const char* tag;
        bool trigger;  // bullets are trigger volumes; the others are solid
        bool stops;
    };
    // Tags are compared with their case, so "suspect" stops the car and "Suspect" does not. The
    // bullet comes both solid and as a trigger, because either kind of contact has to count as a
    // hit.
    for (const Case& c : {Case{"Player", false, true}, Case{"suspect", false, true}, Case{"bullet", false, true},
                          Case{"bullet", true, true}, Case{"vehicle", false, false}, Case{"Suspect", false, false},
                          Case{"", false, false}}) {
        SCOPED_TRACE(std::string(c.tag) + (c.trigger ? " (trigger)" : ""));
        const Json scene = scene_of(
            {{{"template", "vehicle_sedan"}, {"name", "Car"}, {"position", {0, 1, 50}}},
             {{"name", "Striker"},
              {"tag", c.tag},
              {"position", {60, 1, 50}},
              {"collider", {{"size", {2, 1.4, 4.6}}, {"trigger", c.trigger}}},
              {"body", {{"mass", 1500}}}}});
        GameFixture game{{{"Hit_Test", scene}}, one_step_per_frame()};
        ASSERT_TRUE(game.start("Hit_Test"));
        game.frames(2);
        Object* car = game.find("Car");
        Object* striker = game.find("Striker");
        // With a half length of 2.3, the striker's nose comes to 0.7 behind the car's centre, so
        // the two overlap in the very next step. Until now it stood 60 to the side.
        striker->set_position(car->position() - Vec3{0, 0, 3});
        game.frames(1);
        EXPECT_EQ(vehicle(car).crashed, c.stops);
        game.frames(25);  // half a second after the hit
        if (c.stops) {
            // A steady loss of 10 a second would leave about 5 at this point; 3 to 7 allows for
            // the exact step but rules out both a dead stop and a car that has hardly slowed.
            EXPECT_GT(vehicle(car).speed, 3) << "a coast, not a sudden stop";
            EXPECT_LT(vehicle(car).speed, 7);
        }
        // Contact ends while the car may still be slowing, so the standstill checked next must
        // come from the hit itself and not from something pressing against the car.
        striker->set_position({60, 1, 0});  // out of the way again
        game.frames(27);                    // 1.04 s after the hit
        EXPECT_FLOAT_EQ(vehicle(car).speed, c.stops ? 0.0f : 10.0f);
        // Taken once the speed has reached 0; another half second must not change it, and the
        // crash flag must hold with the striker gone.
        const float z = car->position().z;
        game.frames(25);
        EXPECT_EQ(vehicle(car).crashed, c.stops) << "never cleared";
        EXPECT_FLOAT_EQ(vehicle(car).speed, c.stops ? 0.0f : 10.0f);
        if (c.stops) {
            EXPECT_FLOAT_EQ(car->position().z, z) << "stays stopped";
        }
    }
}

TEST(CivilianVehicles, GoOnceMoreThanFortyBehindThePlayer) {
    // The player drives past at x 20, well to the side, since touching the car would count as a
    // hit. The vehicle at 5000 is far beyond 40 units from the player, so it would go if the
    // distance were taken without its sign.
    const Json scene = scene_of({{{"template", "vehicle_sedan"}, {"name", "Car"}, {"position", {0, 1, 50}}},
                                 {{"template", "vehicle_sedan"}, {"name", "Ahead"}, {"position", {0, 1, 5000}}},
                                 stand_in_player(20, 0)});
    GameFixture game{{{"Behind_Test", scene}}, one_step_per_frame()};
    ASSERT_TRUE(game.start("Behind_Test"));
    game.frames(2);
    Object* player = game.find("Player");
    // The car drives 0.2 on in its step before it compares.
    move_to_z(*player, game.find("Car")->position().z + 40);
    game.frames(1);
    ASSERT_NE(game.find("Car"), nullptr) << "39.8 behind is not yet too far";
    // The car again drives 0.2 before comparing, so 40.3 becomes 40.1, just over the limit.
    move_to_z(*player, game.find("Car")->position().z + 40.3f);
    game.frames(1);
    EXPECT_EQ(game.find("Car"), nullptr);
    game.frames(50);
    EXPECT_NE(game.find("Ahead"), nullptr) << "a vehicle ahead of the player is never removed";
}

// ---------------------------------------------------------------- lane markers

namespace {

// Hears the lane messages, which no game behaviour handles.
class Lane_Spy : public Behaviour {
public:
    // Binds each message name to a method that records its own number, so the list shows which
    // messages came and in what order.
    static void describe(Describe<Lane_Spy>& d) {
        d.message("Position_01", &Lane_Spy::One)
            .message("Position_02", &Lane_Spy::Two)
            .message("Position_03", &Lane_Spy::Three)
            .message("Position_04", &Lane_Spy::Four);
    }
    // Repeats are kept, so a marker that reported the same entry twice would show as two entries
    // and fail the comparison. heard_after_entering copies the list and then empties it.
    std::vector<int> heard;
    void One() { heard.push_back(1); }
    void Two() { heard.push_back(2); }
    void Three() { heard.push_back(3); }
    void Four() { heard.push_back(4); }
};

// The road classes and the spy under their scene names, with the game's templates.
class SpyWorld {
public:
    // Builds its own registry because the spy has to be known under a class name before a scene
    // can use it. The names given here must match the "class" strings in the scenes and templates.
    explicit SpyWorld(const Json& scene) {
        registry_.add<game::Vehicle_Set_Position>("Vehicle_Set_Position");
        registry_.add<game::Vehicle_Set>("Vehicle_Set");
        registry_.add<game::Vehicle_Creator_Single>("Vehicle_Creator_Single");
        registry_.add<game::Vehicles>("Vehicles");
        registry_.add<game::Levels>("Levels");
        registry_.add<Lane_Spy>("Lane_Spy");
        std::vector<std::string> errors;
        assets_ = AssetSet::load(PURSUIT_GAME_ASSETS_DIR, errors);
        // The test scene is added to the game's assets before they are composed, so that it can be
        // built alongside the game's templates. Errors from loading and composing collect in one
        // list and are reported together below.
        assets_.add_scene("Markers", scene);
        assets_.set_build_order({"Markers"});
        assets_.compose(errors);
        for (const auto& e : errors) ADD_FAILURE() << e;
        platform_ = std::make_unique<HeadlessPlatform>(registry_, assets_, HeadlessOptions{});
        // A constructor cannot use the ASSERT macros, which return from the function, so a failed
        // start is recorded here and construction goes on.
        EXPECT_TRUE(engine().start("Markers"));
    }
    Engine& engine() { return platform_->engine(); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) platform_->frame();
    }
    Object* find(const std::string& name) { return engine().find(name).get(); }
    // Drops the object into the marker's volume and lets a few steps pass.
    std::vector<int> heard_after_entering(const std::string& mover, const Object& marker) {
        // Entering is what counts, so the object must be outside when this is called. That is why
        // it is parked far away again at the end, with four frames for the exit to register.
        // Anything heard while leaving comes after the clear and would turn up in the next call's
        // result, so a marker that also spoke on exit would be noticed.
        find(mover)->set_position(marker.position());
        frames(4);
        auto heard = find(mover)->get<Lane_Spy>()->heard;
        find(mover)->get<Lane_Spy>()->heard.clear();
        find(mover)->set_position({100, 0, -100});
        frames(4);
        return heard;
    }

private:
    Registry registry_;
    AssetSet assets_;
    // Declared last, so it is destroyed first, while the registry and assets it was built from
    // still exist.
    std::unique_ptr<HeadlessPlatform> platform_;
};

// Starts at the same parking place heard_after_entering returns it to, 100 units in z away from
// the markers, so the first entry is as clean a crossing as the later ones.
Json target(const std::string& name, bool with_body) {
    Json o = {{"name", name},
              {"position", {100, 0, -100}},
              {"collider", {{"size", {1, 1, 1}}, {"trigger", true}}},
              {"behaviours", {{{"class", "Lane_Spy"}}}}};
    if (with_body) o["body"] = {{"mass", 1}};
    return o;
}

}  // namespace

TEST(LaneMarkers, TellOnlyTheSuspectTargetWhichLaneItCrossed) {
    std::vector<Json> objects;
    // 0 and 5 lie just outside the four lanes and must send nothing. Markers are 30 apart and 4
    // wide, so a target 1 wide is in one of them at a time.
    for (int position = 0; position <= 5; ++position)
        objects.push_back({{"name", "Marker_" + std::to_string(position)},
                           {"position", {30.0f * static_cast<float>(position), 1, 0}},
                           {"collider", {{"size", {4, 2, 3}}, {"trigger", true}}},
                           {"body", {{"mass", 1}}},
                           {"behaviours", {{{"class", "Vehicle_Set_Position"}, {"position", position}}}}});
    // Steering targets with and without a body of their own, and a look-alike name.
    objects.push_back(target("Target_Suspect", false));
    objects.push_back(target("Bodied", true));
    // Begins with the full name of the real target and has a body, so it would be heard if the
    // marker compared only the start of the name.
    objects.push_back(target("Target_Suspect_2", true));
    SpyWorld world(scene_of(objects));
    for (int position = 0; position <= 5; ++position) {
        SCOPED_TRACE(position);
        const Object& marker = *world.find("Marker_" + std::to_string(position));
        const std::vector<int> expected = position >= 1 && position <= 4 ? std::vector<int>{position} : std::vector<int>{};
        EXPECT_EQ(world.heard_after_entering("Target_Suspect", marker), expected) << "once, on entering";
        EXPECT_TRUE(world.heard_after_entering("Target_Suspect_2", marker).empty());
    }
    // A body on the target changes nothing; renamed to the exact name it is heard.
    world.find("Bodied")->name = "Target_Suspect";
    // The old target gives up the name, so that a single object answers to it when the next line
    // looks it up.
    world.find("Target_Suspect")->name = "Parked";
    EXPECT_EQ(world.heard_after_entering("Target_Suspect", *world.find("Marker_2")), std::vector<int>{2});
}

TEST(LaneMarkers, EachSetMarksItsOwnLanes) {
    SpyWorld world(scene_of({target("Target_Suspect", false)}));
    // The x values are looked up by exact equality, so a marker in a template must stand at
    // precisely one of these four. Any other x makes at() throw, which ends the test as a failure.
    const std::map<float, int> lane_of_x = {{-7.7f, 1}, {-2.6f, 2}, {2.6f, 3}, {7.7f, 4}};
    for (const std::string& name : all_sets) {
        SCOPED_TRACE(name);
        // Spawned at z 500, far from the target's parking place, so no marker is entered before
        // the target is moved there.
        ObjectRef set = world.engine().spawn(TemplateRef{name}, {0, 6, 500}, {0, 0, 0});
        ASSERT_TRUE(set);
        world.frames(1);
        int markers = 0;
        for (const ObjectRef& child : set->children()) {
            auto* marker = child->get<game::Vehicle_Set_Position>();
            if (!marker) continue;
            ++markers;
            EXPECT_EQ(child->layer, game::Ignore_Collision::lane_marker_layer);
            EXPECT_EQ(lane_of_x.at(child->local_position.x), marker->position) << child->name;
            // The marker must also report its lane when it is entered, not just hold the right
            // number, and the target must hear that one message only.
            EXPECT_EQ(world.heard_after_entering("Target_Suspect", *child), std::vector<int>{marker->position});
        }
        // vehicle_set_03, for example, must hold three markers. The count also keeps the loop from
        // passing on a set where no marker was found.
        EXPECT_EQ(markers, std::stoi(name.substr(name.size() - 1))) << "one marker per vehicle of the set";
        // The next set is spawned at the same place, so this one and its markers must be gone
        // first, or the target would enter the markers of both.
        world.engine().destroy(set);
        world.frames(1);
    }
}
