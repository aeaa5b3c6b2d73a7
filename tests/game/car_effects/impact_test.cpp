// Knocks felt from the driving seat: a hit shakes the view and flashes the screen and
// both settle; an explosion burns the car out until a continue brings it back.
#include <gtest/gtest.h>

#include "game/car_effects/impact.hpp"
#include "game/player/health.hpp"
#include "game/player/player.hpp"
#include "game_fixture.hpp"

using namespace pursuit;
using namespace pursuit::game;

namespace {

// Counts the car itself and everything below it whose picture is the burnt one. The list of
// objects still to visit grows as children are found, so parts at any depth are reached.
int burnt_parts(Object& car) {
    int n = 0;
    std::vector<Object*> todo{&car};
    while (!todo.empty()) {
        Object* o = todo.back();
        todo.pop_back();
        for (const ObjectRef& c : o->children()) todo.push_back(c.get());
        n += o->picture && o->picture->image == "burnt";
    }
    return n;
}

TEST(Impact, AHitShakesAndFlashesThenSettlesWithoutMovingTheCamera) {
    pursuit::testing::GameFixture game;
    ASSERT_TRUE(game.start("Level_01"));
    // Lets the opening of the level pass, so the shake measured below can only come from the hit.
    game.run(5);
    EXPECT_EQ(Impact_Effects::shake, 0);
    const Vec3 camera = game.must("Main Camera").position();
    // Only life is lowered, with no collision, so the effects must notice the drop by themselves.
    LifeBar_Player::life -= 0.1f;
    game.frames(1);
    EXPECT_GT(Impact_Effects::shake, 0.5f);
    EXPECT_GT(Impact_Effects::flash, 0.3f);
    EXPECT_EQ(game.must("Main Camera").position().x, camera.x) << "the view shakes, not the camera";
    EXPECT_EQ(game.must("Main Camera").position().y, camera.y);
    game.run(1);
    EXPECT_EQ(Impact_Effects::shake, 0);
    EXPECT_EQ(Impact_Effects::flash, 0);
}

TEST(Impact, AnExplodedCarLooksBurntUntilItCarriesOn) {
    pursuit::testing::GameFixture game;
    ASSERT_TRUE(game.start("Level_01"));
    game.run(5);
    Object& car = game.must("Player");
    EXPECT_EQ(burnt_parts(car), 0);
    LifeBar_Player::life = 0;
    Player::crashed = true;
    game.frames(1);
    // The explosion sets the shake to 1 and the same frame already takes off 2.2 a second: at 1/60
    // s that leaves about 0.963.
    EXPECT_FLOAT_EQ(Impact_Effects::shake, 1 - game.engine().delta_time() * 2.2f);
    EXPECT_GT(burnt_parts(car), 5);
    // Both are put back, since the explosion was made by changing both.
    LifeBar_Player::life = 1;
    Player::crashed = false;
    game.frames(1);
    EXPECT_EQ(burnt_parts(car), 0) << "a continue brings the car back as it was";
}

}  // namespace
