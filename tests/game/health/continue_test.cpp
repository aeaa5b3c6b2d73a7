// The continue offer after an explosion: one second chance per run of the app,
// taken within 4 seconds, that puts the wrecked car back on the road.
#include <gtest/gtest.h>

#include <string>

#include "game/player/health.hpp"
#include "game/player/player.hpp"
#include "game/state/controller.hpp"
#include "health_support.hpp"

using namespace pursuit;
using namespace pursuit::testing;
using namespace pursuit::testing::health;
using pursuit::game::Continue;
using pursuit::game::Controller;
using pursuit::game::LifeBar_Player;
using pursuit::game::Player;

namespace {

Json level_scene() {
    return scene_of({{{"template", "player_01"}, {"position", {2.6, 0.194, 0}}},
                     {{"template", "Target"}, {"position", {2.6, 0, 12}}},
                     {{"template", "LifeBar_Player"}}});
}

class ContinueOffer : public ::testing::Test {
protected:
    HealthGame game{level_scene()};
    Engine& engine() { return game.engine(); }
    Object& car() { return game.must("Player"); }
    // What the end message of an explosion leads to, spawned on its own.
    void offer() { engine().spawn(TemplateRef{"Continue_Offer"}); }
    void explode() {
        LifeBar_Player::life = 0;
        game.frames(1);
        ASSERT_TRUE(Player::crashed);
    }
    int results() { return count_live(engine(), "Scoretable_Lost"); }
};

}  // namespace

TEST_F(ContinueOffer, TakingItPutsTheCarBackIntoPlay) {
    Controller::can_play = true;
    Player::speed = 40;
    explode();
    game.run(3);
    EXPECT_FLOAT_EQ(Player::speed, 0) << "the wreck has coasted to a stop";
    const float frozen_z = game.must("Target").position().z;

    // Two seconds after the explosion its end message put up the offer.
    ASSERT_NE(game.find("Continue"), nullptr) << "the offer renames itself";
    game.click("Continue/Button_Continue");
    EXPECT_TRUE(Continue::continued);
    EXPECT_FLOAT_EQ(LifeBar_Player::life, 1);
    EXPECT_FALSE(Player::crashed);
    EXPECT_FLOAT_EQ(Player::speed, 10);
    game.frames(1);
    EXPECT_EQ(game.find("Continue"), nullptr);
    EXPECT_EQ(results(), 0);

    // The fresh countdown hands play back after 4 × 1.2 seconds.
    EXPECT_FALSE(Controller::can_play);
    game.run(5);
    EXPECT_TRUE(Controller::can_play);
    EXPECT_GT(Player::speed, 9) << "the car drives on instead of coasting down";
    EXPECT_GT(car().position().z, 40);
    // The steering target follows the car again.
    EXPECT_GT(game.must("Target").position().z, frozen_z + 40);
    EXPECT_NEAR(game.must("Target").position().z, car().position().z + 12, 0.5f);

    // The life bar can blow the car up again, and this time there is no offer.
    explode();
    EXPECT_FALSE(Controller::can_play);
    game.run(2.1);
    EXPECT_EQ(game.find("Continue"), nullptr);
    EXPECT_EQ(results(), 1);
}

TEST_F(ContinueOffer, DecliningOrWaitingLeadsToTheResults) {
    struct Case {
        const char* how;
        bool press_no;
        double wait;
    };
    for (const Case& c : {Case{"no", true, 0.1}, Case{"wait", false, 4.1}}) {
        SCOPED_TRACE(c.how);
        offer();
        game.frames(1);
        if (c.press_no) game.click("Continue/Button_No");
        game.run(c.wait);
        EXPECT_EQ(game.find("Continue"), nullptr);
        EXPECT_EQ(results(), 1);
        EXPECT_FALSE(Continue::continued);
        engine().destroy(engine().find("Scoretable_Lost"));
        game.frames(1);
    }
}

TEST_F(ContinueOffer, StaysForFourSecondsAndAnAcceptedOfferNeverTimesOut) {
    offer();
    game.run(3.9);
    ASSERT_NE(game.find("Continue"), nullptr);

    // Accepted but not yet resumed (the video is still playing): no results.
    engine().call(game.find("Continue"), "Continue.Button_Continue");
    game.run(1);
    EXPECT_NE(game.find("Continue"), nullptr);
    EXPECT_EQ(results(), 0);
}

TEST_F(ContinueOffer, ShowsItsSecondsAndPutsTheCarBackOnAClearRoadWithAFreshBar) {
    Controller::can_play = true;
    LifeBar_Player::life = 0.1f;
    game.run(0.3);
    ASSERT_EQ(game.must("LifeBar_Player/Frame/Bar/Fill").picture->image, "lifebar_red");
    explode();
    game.run(2.05);
    ASSERT_NE(game.find("Continue"), nullptr);
    EXPECT_EQ(game.label("Continue/Timer"), "4");
    game.run(1.1);
    EXPECT_EQ(game.label("Continue/Timer"), "3");

    // The car it crashed into sits right in front of the wreck; another is far up the road.
    const float z = car().position().z;
    const ObjectRef near = engine().spawn(TemplateRef{"vehicle_sedan"}, {car().position().x, 0.2f, z + 5}, {});
    const ObjectRef far = engine().spawn(TemplateRef{"vehicle_sedan"}, {car().position().x, 0.2f, z + 120}, {});
    ASSERT_TRUE(near && far);
    game.click("Continue/Button_Continue");
    game.frames(1);
    EXPECT_FALSE(near) << "the road in front of the continued car is cleared";
    EXPECT_TRUE(far);
    // A refilled bar is not left red; it is not the mission's first fill either.
    EXPECT_EQ(game.must("LifeBar_Player/Frame/Bar/Fill").picture->image, "lifebar_renewed");
}
