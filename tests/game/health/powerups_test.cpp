// Road pickups: when the creator drops them, where they land, and what taking
// each kind does.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "game/player/health.hpp"
#include "game/player/player.hpp"
#include "game/weapons/powerups.hpp"
#include "game/weapons/weapon.hpp"
#include "health_support.hpp"

using namespace pursuit;
using namespace pursuit::testing;
using namespace pursuit::testing::health;
using pursuit::game::Bullets_Controller;
using pursuit::game::LifeBar_Player;
using pursuit::game::Player;
using pursuit::game::PowerUp_Creator;
using pursuit::game::Shield_Controller;
using pursuit::game::Weapon;

namespace {

// The order matters: the creator picks among the first powerup_qty entries, so a quantity of 1 can
// yield only PowerUp_Ammo.
const std::vector<std::string> kinds = {"PowerUp_Ammo", "PowerUp_Life", "PowerUp_Shield"};

// `first_target` is the z the car has to pass before the first chance comes up; `qty` limits how
// far into `kinds` the creator may pick.
Json creator_scene(int qty, float first_target) {
    return scene_of({stand_in_player(0, 0),
                     {{"name", "PowerUp_Creator"},
                      {"behaviours",
                       {{{"class", "PowerUp_Creator"}, {"powerup_set", kinds}, {"powerup_qty", qty},
                         {"position_target", first_target}}}}}});
}

// Sums over the listed names instead of matching the PowerUp_ prefix, which the creator object
// carries too.
int pickups(Engine& engine) {
    int n = 0;
    for (const std::string& k : kinds) n += count_live(engine, k);
    return n;
}

// Changes z alone, so the object keeps the lane and height it was placed with.
void move_to_z(Object& o, float z) {
    Vec3 p = o.position();
    p.z = z;
    o.set_position(p);
}

}  // namespace

TEST(PowerUpCreator, AChanceIsTakenOnlyAboveSpeedTwentyAndOtherwiseLost) {
    HealthGame game{creator_scene(3, 50)};
    Object& car = game.must("Player");
    PowerUp_Creator& creator = *game.must("PowerUp_Creator").get<PowerUp_Creator>();

    // Not yet past the scene's first target.
    Player::speed = 60;
    // Standing exactly on the target does not count as past it; at 50.5 the chance comes due.
    move_to_z(car, 50);
    game.frames(1);
    EXPECT_FLOAT_EQ(creator.position_target, 50);
    EXPECT_EQ(pickups(game.engine()), 0);

    // Due, but too slow: the chance is gone and the next one is 200 to 299 on.
    Player::speed = 20;
    move_to_z(car, 50.5f);
    game.frames(1);
    // The next target is measured from the car's 50.5, not from the old target of 50, or the gap
    // would end in .5 and fail the whole-unit check. Halves of this size are exact in a float, so
    // plain equality works.
    float gap = creator.position_target - 50.5f;
    EXPECT_GE(gap, 200);
    EXPECT_LE(gap, 299);
    EXPECT_EQ(gap, static_cast<float>(static_cast<int>(gap))) << "whole units";
    // The car is still at 50.5, short of the redrawn target, so gaining speed now brings nothing.
    Player::speed = 60;
    game.frames(1);
    EXPECT_EQ(pickups(game.engine()), 0) << "a lost chance is not taken later";

    // Past the new target and fast enough: one pickup, 140 ahead.
    const float z = creator.position_target + 1;
    Player::speed = 20.5f;
    move_to_z(car, z);
    game.frames(1);
    EXPECT_FLOAT_EQ(creator.position_actual, z);
    EXPECT_EQ(pickups(game.engine()), 1);
    // This is the creator's own position, moved ahead of the car; its height of 6 is not that of
    // the pickups, which lie at 1.2.
    const Vec3 at = game.must("PowerUp_Creator").position();
    EXPECT_FLOAT_EQ(at.x, 0);
    EXPECT_FLOAT_EQ(at.y, 6);
    EXPECT_FLOAT_EQ(at.z, z + 140);
}

TEST(PowerUpCreator, PicksOnlyAmongTheFirstQtyKindsAndScattersThemAcrossTheRoad) {
    for (const int qty : {1, 3}) {
        SCOPED_TRACE(qty);
        HealthGame game{creator_scene(qty, 0)};
        Object& car = game.must("Player");
        Player::speed = 60;
        std::set<std::string> seen;
        float z = 1;
        // With even odds, the chance that 40 picks miss one of three kinds is about 3 × (2/3)^40,
        // or 3 in ten million.
        for (int i = 0; i < 40; ++i) {
            move_to_z(car, z);
            game.frames(2);
            // One past the newly drawn target, so the next round is due at once; the car advances
            // 201 to 300 each time.
            z = game.must("PowerUp_Creator").get<PowerUp_Creator>()->position_target + 1;
            // Placed before their first frame: across the road, at pickup height, 140 ahead.
            for (const ObjectRef& r : game.engine().objects()) {
                // rfind from position 0 is a starts-with test. The creator shares the prefix and
                // has to be left out by name.
                if (r->parent() || r->destroyed() || r->name.rfind("PowerUp_", 0) != 0 || r->name == "PowerUp_Creator")
                    continue;
                seen.insert(r->name);
                EXPECT_GE(r->position().x, -8.5f);
                EXPECT_LE(r->position().x, 8.5f);
                EXPECT_FLOAT_EQ(r->position().y, 1.2f);
            }
        }
        EXPECT_EQ(seen.size(), static_cast<size_t>(qty));
        EXPECT_TRUE(seen.count("PowerUp_Ammo"));
    }
}

TEST(PowerUps, EachKindDoesItsJobWhenTheCarDrivesIntoIt) {
    struct Case {
        const char* kind;
        const char* sound;  // spawned on pickup; empty for none
    };
    for (const Case& c : {Case{"PowerUp_Life", "Audio_PowerUp_Life"}, Case{"PowerUp_Shield", "Audio_PowerUp_Shield"},
                          Case{"PowerUp_Ammo", ""}}) {
        SCOPED_TRACE(c.kind);
        HealthGame game{scene_of({stand_in_player(0, 0),
                                  {{"name", "Weapon_Controller"}, {"behaviours", {{{"class", "Weapon"}}}}},
                                  {{"template", c.kind}, {"position", {0, 0, 30}}}})};
        Object& pickup = game.must(c.kind);
        // Read after the fixture's first frame, so the drift covers just the five frames below: 5
        // × 0.02 s × 10 = 1 unit.
        const float drift_from = pickup.position().z;
        game.frames(5);
        EXPECT_NEAR(pickup.position().z - drift_from, 1, 1e-3f) << "10 a second along their facing";

        // These are statics, set anew for each kind after the scene has started. None of them
        // equals what a pickup would give, so an effect from the wrong kind shows up.
        LifeBar_Player::life = 0.37f;
        Shield_Controller::shield = false;
        Weapon::weapon = 4;
        Bullets_Controller::bullets = 100;
        // The car drives onto it.
        game.must("Player").set_position({pickup.position().x, 0.194f, pickup.position().z});
        game.frames(2);
        EXPECT_EQ(count_live(game.engine(), c.kind), 0) << "taken pickups go";
        const std::string kind = c.kind;
        EXPECT_FLOAT_EQ(LifeBar_Player::life, kind == "PowerUp_Life" ? 1.0f : 0.37f);
        EXPECT_EQ(Shield_Controller::shield, kind == "PowerUp_Shield");
        // Ammo sets the count to what the gun holds and does not add to it: 100 drops to 60
        // instead of rising to 160.
        EXPECT_EQ(Bullets_Controller::bullets, kind == "PowerUp_Ammo" ? 60 : 100) << "gun 4 holds 60";
        if (*c.sound) {
            EXPECT_EQ(count_live(game.engine(), c.sound), 1);
        }
    }
}

TEST(PowerUps, AMissedPickupIsClearedOnceFarBehindTheCar) {
    // At x = 20 the car passes well to the side, so the pickup can only go by being left behind.
    // It is roughly 30 behind with the car at 60, and roughly 60 behind at 90.
    HealthGame game{scene_of({stand_in_player(20, 0), {{"template", "PowerUp_Life"}, {"position", {0, 0, 30}}}})};
    game.frames(1);
    move_to_z(game.must("Player"), 60);
    game.frames(1);
    EXPECT_EQ(count_live(game.engine(), "PowerUp_Life"), 1) << "still within reach behind the car";
    move_to_z(game.must("Player"), 90);
    game.frames(1);
    EXPECT_EQ(count_live(game.engine(), "PowerUp_Life"), 0);
}
