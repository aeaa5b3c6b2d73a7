// The car's life: what a crash costs, the life bar that clamps it and blows the
// car up at zero, the shield, and the mission-complete signal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/player/health.hpp"
#include "game/player/player.hpp"
#include "game/state/controller.hpp"
#include "health_support.hpp"

using namespace pursuit;
using namespace pursuit::testing;
using namespace pursuit::testing::health;
using pursuit::game::Controller;
using pursuit::game::LifeBar_Player;
using pursuit::game::Player;
using pursuit::game::Shield_Controller;

namespace {

// Car 1 as the levels carry it, its life bar, and one thing to crash into for
// each tag that matters; all parked well apart.
Json car_scene() {
    return scene_of({{{"template", "player_01"}, {"position", {0, 0.194, 0}}},
                     {{"template", "LifeBar_Player"}},
                     block("Sedan", "vehicle", 200, 0),
                     block("Suspect_Car", "suspect", 210, 0),
                     block("Suspect_Root", "Suspect", 220, 0),
                     block("Bullet", "bullet", 230, 0),
                     block("Lamp", "", 240, 0)});
}

class CarHealth : public ::testing::Test {
protected:
    HealthGame game{car_scene()};
    Object& car() { return game.must("Player"); }
    Player& player() { return *car().get<Player>(); }
    // The car's collision handler, as the physics calls it on a crash into `other`.
    void crash_into(const std::string& other) {
        Object& o = game.must(other);
        player().on_collision_begin(Collision{o.ref(), o.ref(), car().position() + Vec3{0, 0, 2.3f}});
    }
    int sparks() {
        int n = 0;
        for (const ObjectRef& c : car().children())
            if (c->name == "Effect_Spark" && !c->destroyed()) ++n;
        return n;
    }
};

}  // namespace

TEST_F(CarHealth, TrafficAndSuspectsCostSpeedAndLifeUnlessShielded) {
    struct Case {
        const char* other;
        bool shield;
        bool hurts;  // sparks and loses 14 speed
        float life_after;
    };
    // The shield keeps the life but not the speed; other tags never count.
    const std::vector<Case> cases = {
        {"Sedan", false, true, 0.48f},       {"Suspect_Car", false, true, 0.48f}, {"Sedan", true, true, 0.5f},
        {"Suspect_Car", true, true, 0.5f},   {"Suspect_Root", false, false, 0.5f}, {"Bullet", false, false, 0.5f},
        {"Lamp", false, false, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.other) + (c.shield ? " shielded" : ""));
        // Outside live play on purpose: crashes count whether or not play is live.
        Controller::can_play = false;
        Player::speed = 30;
        LifeBar_Player::life = 0.5f;
        Shield_Controller::shield = c.shield;
        const int sparks_before = sparks();
        crash_into(c.other);
        EXPECT_FLOAT_EQ(Player::speed, c.hurts ? 16.0f : 30.0f);
        EXPECT_FLOAT_EQ(LifeBar_Player::life, c.life_after);
        EXPECT_EQ(sparks(), sparks_before + (c.hurts ? 1 : 0));
    }
}

TEST_F(CarHealth, TheFiftyFirstCrashExplodesTheCarOnce) {
    Controller::can_play = true;
    for (int i = 0; i < 50; ++i) {
        crash_into("Sedan");
        game.frames(1);
    }
    // 32-bit arithmetic leaves a sliver of the bar after 50 × 0.02.
    EXPECT_GT(LifeBar_Player::life, 0);
    EXPECT_LT(LifeBar_Player::life, 1e-4f);
    EXPECT_FALSE(Player::crashed);
    EXPECT_TRUE(Controller::can_play);

    crash_into("Sedan");
    game.frames(1);
    EXPECT_FLOAT_EQ(LifeBar_Player::life, 0);
    EXPECT_TRUE(Player::crashed);
    EXPECT_FALSE(Controller::can_play);
    EXPECT_EQ(count_live(game.engine(), "Message_Exploded"), 1);
    Object* fire = child_named(car(), "Effect_Explosion");
    ASSERT_NE(fire, nullptr) << "the fireball rides on the car";
    EXPECT_NEAR(fire->position().z, car().position().z, 1e-4f);

    // Life stays at zero and play is handed back (as a countdown would) while
    // the wreck is still a wreck: still only one explosion.
    Controller::can_play = true;
    game.frames(60);
    EXPECT_EQ(count_live(game.engine(), "Message_Exploded"), 1);
    game.frames(60);
    EXPECT_EQ(count_live(game.engine(), "Continue"), 1) << "the end message leads on to the offer, once";
}

TEST_F(CarHealth, TheLifeBarClampsAndOnlyExplodesDuringPlay) {
    LifeBar_Player::life = 1.5f;
    game.frames(1);
    EXPECT_FLOAT_EQ(LifeBar_Player::life, 1);

    // The clock already ended the mission: an empty bar no longer explodes.
    Controller::can_play = false;
    LifeBar_Player::life = -0.3f;
    game.frames(5);
    EXPECT_FLOAT_EQ(LifeBar_Player::life, 0);
    EXPECT_FALSE(Player::crashed);
    EXPECT_EQ(count_live(game.engine(), "Message_Exploded"), 0);
}

TEST_F(CarHealth, TheBarScalesWithLifeAndItsFillOnlyEverDarkens) {
    Object& bar = *game.engine().find_path("LifeBar_Player/Frame/Bar");
    Object& fill = *game.engine().find_path("LifeBar_Player/Frame/Bar/Fill");
    const std::string start = fill.picture->image;
    struct Case {
        float life;
        std::string image;
    };
    // 0.2 itself matches neither rule; a refill never brings the first image back.
    const std::vector<Case> cases = {{0.41f, start},           {0.2f, start},          {0.4f, "lifebar_orange"},
                                     {0.3f, "lifebar_orange"}, {0.2f, "lifebar_orange"}, {0.19f, "lifebar_red"},
                                     {1.0f, "lifebar_red"},    {0.35f, "lifebar_orange"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.life);
        LifeBar_Player::life = c.life;
        game.frames(10);  // the colour is refreshed about ten times a second
        EXPECT_FLOAT_EQ(bar.local_scale.x, c.life);
        EXPECT_EQ(fill.picture->image, c.image);
    }
}

TEST_F(CarHealth, MissionCompleteOnlyEndsALiveMission) {
    // After the clock ran out (play already over) it does nothing.
    Controller::can_play = false;
    game.engine().send(&car(), "Mission_Complete");
    game.frames(1);
    EXPECT_FALSE(Controller::game_finished);
    EXPECT_EQ(count_live(game.engine(), "Message_Mission_Complete"), 0);

    Controller::can_play = true;
    Player::speed = 40;
    game.engine().send(&car(), "Mission_Complete");
    game.engine().send(&car(), "Mission_Complete");
    EXPECT_FALSE(Controller::can_play);
    EXPECT_TRUE(Controller::game_finished);
    EXPECT_EQ(count_live(game.engine(), "Message_Mission_Complete"), 1);
    EXPECT_FALSE(Player::crashed);
    game.frames(100);
    EXPECT_FLOAT_EQ(Player::speed, 0) << "the car coasts to a stop";
}

TEST(CarCrash, ARealCrashIntoTrafficSparksOnTheCar) {
    HealthGame game{scene_of({{{"template", "player_01"}, {"position", {0, 0.194, 0}}},
                              block("Sedan", "vehicle", 0, 12)})};
    Player::speed = 30;
    Object& car = game.must("Player");
    int steps = 0;
    while (LifeBar_Player::life == 1 && steps++ < 100) game.frames(1);
    EXPECT_FLOAT_EQ(LifeBar_Player::life, 0.98f);
    EXPECT_FLOAT_EQ(Player::speed, 16);
    Object* spark = child_named(car, "Effect_Spark");
    ASSERT_NE(spark, nullptr);
    // At the contact: the front of the car, give or take the step's travel.
    EXPECT_NEAR(spark->position().z, car.position().z + 2.3f, 0.7f);
}

TEST(Shield, LastsTenSecondsFromItsFirstPickupAndShowsItsModel) {
    HealthGame game{scene_of({{{"template", "player_01"}, {"position", {0, 0.194, 0}}}})};
    Object& holder = *game.engine().find_path("Player/Shield");
    Object& model = *game.engine().find_path("Player/Shield/Shield_Model");
    game.frames(1);
    EXPECT_FALSE(model.active_self());

    Shield_Controller::shield = true;
    const float yaw = holder.local_euler.y;
    game.frames(1);
    EXPECT_TRUE(model.active_self());
    EXPECT_FLOAT_EQ(holder.local_euler.y, yaw + 4) << "4 degrees a frame";

    game.run(9);
    // A second pickup at 9 seconds does not make the shield last longer.
    Shield_Controller::shield = true;
    game.run(0.9);
    EXPECT_TRUE(Shield_Controller::shield);
    game.run(0.2);
    EXPECT_FALSE(Shield_Controller::shield);
    game.frames(1);
    EXPECT_FALSE(model.active_self());

    // Once down, a new pickup gets a full ten seconds again.
    Shield_Controller::shield = true;
    game.run(9.9);
    EXPECT_TRUE(Shield_Controller::shield);
}
