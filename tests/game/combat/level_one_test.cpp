// The first chase played through by stand-in players: how long it takes to win,
// what still counts once the suspect is stopped, and how the car's health holds
// up in real traffic.
#include <gtest/gtest.h>

#include <string>

#include "combat_support.hpp"
#include "game/road/close_calls.hpp"
#include "game/weapons/weapon.hpp"

using namespace pursuit;
using namespace pursuit::testing;
using namespace pursuit::testing::combat;
using pursuit::game::CloseChases_Controller;
using pursuit::game::Controller;
using pursuit::game::LifeBar_Player;
using pursuit::game::Player;
using pursuit::game::Shield_Controller;
using pursuit::game::Suspects_Controller;
using pursuit::game::SuspectsStopped_Controller;

TEST(LevelOne, AnAttentivePlayerWinsInAboutAMinuteACarelessOneLoses) {
    // The level is tuned for a first-time player: someone who keeps after the
    // suspect through the traffic mostly stops it well inside the 1:30 clock but
    // not in a walkover; someone who never steers runs out of time (or car).
    int wins = 0;
    double total = 0;
    for (uint64_t seed = 1; seed <= 6; ++seed) {
        Chase attentive("Level_01", Style::Attentive, seed);
        ASSERT_TRUE(attentive.started());
        attentive.play_to_the_end();
        if (Chase::won()) {
            ++wins;
            total += attentive.stopped_at();
            EXPECT_GT(attentive.stopped_at(), 15) << "seed " << seed << ": a walkover";
        }

        Chase careless("Level_01", Style::Careless, seed);
        careless.play_to_the_end();
        EXPECT_TRUE(Chase::ended()) << "seed " << seed << ": the clock runs out within the run";
        EXPECT_FALSE(Chase::won()) << "seed " << seed << ": a careless player won";
    }
    EXPECT_GE(wins, 4) << "too hard for a first level";
    ASSERT_GT(wins, 0);
    const double mean = total / wins;
    EXPECT_GT(mean, 25) << "too quick for about a minute";
    EXPECT_LT(mean, 75) << "too slow for about a minute";
}

TEST(LevelOne, OnceTheSuspectIsStoppedNothingMoreCounts) {
    Chase chase("Level_01", Style::Attentive, 1);
    ASSERT_TRUE(chase.started());
    chase.watch("Effect_Suspect_Stopped");
    chase.watch("Message_Mission_Complete");
    chase.watch("Bullet_Spark");
    chase.watch("Scoretable_Won");
    chase.play_to_the_end();
    ASSERT_TRUE(Chase::won());
    Object* suspect = chase.world().find("Suspect");
    ASSERT_TRUE(suspect);
    const float chases_at_end = CloseChases_Controller::close_chases;
    EXPECT_GT(chases_at_end, 0) << "the chase ran close behind the suspect";

    // The trigger is still held: the gun keeps firing, its bullets reach the
    // stopped car, and the car coasts up behind it inside its close-chase volume.
    game::Bullets_Controller::bullets = 100;  // as if an ammunition pickup had come just in time
    const int32_t bullets_at_end = game::Bullets_Controller::bullets;
    const int sparks_at_end = chase.seen("Bullet_Spark");
    chase.play_on(4);
    EXPECT_LT(game::Bullets_Controller::bullets, bullets_at_end) << "the held trigger fires on";
    EXPECT_FLOAT_EQ(SuspectsStopped_Controller::suspects_stopped, 1) << "counted once, however many hits follow";
    EXPECT_FLOAT_EQ(SuspectsStopped_Controller::suspects_stopped_counter, 1000);
    EXPECT_EQ(Suspects_Controller::suspects, 0);
    EXPECT_FLOAT_EQ(CloseChases_Controller::close_chases, chases_at_end) << "the counter stands still after the end";
    EXPECT_EQ(chase.seen("Effect_Suspect_Stopped"), 1);
    EXPECT_EQ(chase.seen("Message_Mission_Complete"), 1);
    EXPECT_EQ(chase.seen("Scoretable_Won"), 1) << "the results come up once";
    EXPECT_FALSE(Controller::can_play);

    // None of the bullets fired since burst on the stopped suspect or on traffic.
    EXPECT_EQ(chase.seen("Bullet_Spark"), sparks_at_end);
}

TEST(LevelOne, TheShieldTakesTheKnocksButNotTheSlowdown) {
    // A careless driver ploughs through the traffic with the shield held up the
    // whole way: every knock still costs 14 of speed, none costs life.
    Chase chase("Level_01", Style::Careless, 2);
    ASSERT_TRUE(chase.started());
    chase.watch("Effect_Spark");
    int knocks = 0;
    float last_speed = Player::speed;
    for (int i = 0; i < 110 * 60 && !Chase::ended(); ++i) {
        Shield_Controller::shield = true;
        chase.frame();
        if (last_speed - Player::speed > 10) ++knocks;
        last_speed = Player::speed;
        ASSERT_FLOAT_EQ(LifeBar_Player::life, 1) << "after " << knocks << " knocks";
    }
    EXPECT_GE(chase.seen("Effect_Spark"), 3) << "the car hardly touched the traffic";
    EXPECT_GE(knocks, chase.seen("Effect_Spark") / 2) << "knocks that cost no speed";
}

TEST(LevelOne, AWreckedCarExplodesOnceAndTheOfferComesOnce) {
    // A careless driver on its last scrap of life: the next knocks wreck the car.
    Chase chase("Level_01", Style::Careless, 2);
    ASSERT_TRUE(chase.started());
    while (!Controller::can_play) chase.frame();
    LifeBar_Player::life = 0.05f;
    chase.watch("Effect_Explosion");
    chase.watch("Message_Exploded");
    chase.play_to_the_end();
    ASSERT_TRUE(Player::crashed);
    ASSERT_FLOAT_EQ(LifeBar_Player::life, 0) << "the run ended by the clock, not by the wreck";
    EXPECT_FALSE(Controller::game_finished);
    chase.play_on(5);
    EXPECT_EQ(chase.seen("Effect_Explosion"), 1);
    EXPECT_EQ(chase.seen("Message_Exploded"), 1);
    EXPECT_EQ(count_live(chase.engine(), "Continue"), 1) << "the continue offer, once";
}

TEST(LevelOne, AnEmptyGunClicksOncePerCooldownAndTheStockStaysAtZero) {
    // The heavy gun (60 rounds, one every 0.3 s) held down from the start,
    // with the pickups taken off the road so nothing refills it.
    Chase chase("Level_01", Style::Careless, 1, [] { Controller::item_b = 4; });
    ASSERT_TRUE(chase.started());
    chase.engine().find_path("Pickups/PowerUp_Creator")->set_active(false);
    chase.watch("Bullet_04");
    chase.watch("Audio_No_Bullets");
    chase.play_on(4.8 + 60 * 0.32);
    EXPECT_EQ(chase.seen("Bullet_04"), 60);
    EXPECT_EQ(game::Bullets_Controller::bullets, 0);
    const int clicks_before = chase.seen("Audio_No_Bullets");
    chase.play_on(10);
    EXPECT_EQ(game::Bullets_Controller::bullets, 0);
    EXPECT_EQ(chase.seen("Bullet_04"), 60);
    // A click per cooldown of 0.3 s (18 frames).
    EXPECT_NEAR(chase.seen("Audio_No_Bullets") - clicks_before, 10 * 60 / 18.0, 1.5);
}
