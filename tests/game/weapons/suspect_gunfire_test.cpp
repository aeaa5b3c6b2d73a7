// A suspect's gunman: the pause between bursts by level, the burst cycle, the
// detection zone and what a suspect bullet costs the player's car.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/player/health.hpp"
#include "game/state/controller.hpp"
#include "game/weapons/suspect_gunfire.hpp"
#include "weapons_support.hpp"

using namespace pursuit;
using namespace pursuit::testing;
using namespace pursuit::testing::weapons;
using pursuit::game::BulletEmitter_Suspect;
using pursuit::game::Controller;
using pursuit::game::LifeBar_Player;
using pursuit::game::Shield_Controller;

namespace {

// A gunman riding at z = 50, facing back toward a player at `player_z`.
Json gunman_scene(float player_z) {
    return scene_of({stand_in_player(player_z), {{"template", "Gunman"}, {"position", {0, 0.9, 50}}}});
}

// The scene must still hold a Gunman with its Gun child, because the result of the lookup is used
// directly.
BulletEmitter_Suspect& gun(GameFixture& game) {
    return *game.engine().find_path("Gunman/Gun")->get<BulletEmitter_Suspect>();
}

bool anim(GameFixture& game, const std::string& clip) {
    return game.find("Gunman")->animator->parameters.at(clip);
}

// Only z changes, so whether the player is in the zone depends on the distance alone.
void move_player(GameFixture& game, float z) {
    Object* p = game.find("Player");
    Vec3 at = p->position();
    at.z = z;
    p->set_position(at);
}

}  // namespace

TEST(SuspectGunfire, PauseBetweenBurstsFollowsTheLevel) {
    // Levels 0 and 31, on either side of 1 to 30, give no pause. Level 1 has its own 2 s, shorter
    // than level 2's 2.94, and the later rows come down to 1.2 at level 30.
    const std::vector<std::pair<int, float>> cases = {{0, 0},     {1, 2},     {2, 2.94f}, {10, 2.42f},
                                                      {15, 2.14f}, {29, 1.3f}, {30, 1.2f}, {31, 0}};
    for (const auto& [level, pause] : cases) {
        SCOPED_TRACE(level);
        GameFixture game{{{"Gunman_Test", gunman_scene(-100)}}};
        // The level has to be set before the start, since the gun's pause is checked right after
        // it with no frame run between.
        Controller::level_selected = level;
        ASSERT_TRUE(game.start("Gunman_Test"));
        EXPECT_FLOAT_EQ(gun(game).waiting_time, pause);
        EXPECT_FALSE(gun(game).can_shoot);
    }
}

TEST(SuspectGunfire, BurstsOfAFifthOfASecondAlternateWithTheLevelsPause) {
    for (const int level : {0, 1, 30}) {
        SCOPED_TRACE(level);
        GameFixture game{{{"Gunman_Test", gunman_scene(-100)}}, one_step_per_frame()};
        Controller::level_selected = level;
        ASSERT_TRUE(game.start("Gunman_Test"));
        const float pause = game::suspect_pause_for(level);
        std::vector<int> starts, ends;
        bool was = false;
        // Taken before the first burst, so the difference at the end counts the routines that the
        // bursts leave.
        const size_t routines_before = game.engine().routine_count();
        // 500 frames of 0.02 s are 10 s, enough for about four cycles even at the longest pause
        // here, 2 s plus a burst.
        for (int f = 1; f <= 500; ++f) {
            game.frames(1);
            const bool now = gun(game).shooting;
            // Comparing with the frame before turns the flag into edges: a start is the first
            // frame seen firing, an end the first frame seen quiet again.
            if (now && !was) starts.push_back(f);
            if (!now && was) ends.push_back(f);
            was = now;
        }
        ASSERT_GE(starts.size(), 2u);
        // The pause counts from the first frame after a burst; the burst lasts
        // until its counter passes 0.2 s.
        const float frame = 0.02f;
        // At level 1 this is 2 + 0.02 = 2.02 s, which is frame 101, give or take a frame and a
        // half for rounding in the counters.
        EXPECT_NEAR(starts[0] * frame, pause + frame, 1.5 * frame);
        // The last start is left out because the pause after its burst has no next start to be
        // measured to.
        for (size_t i = 0; i + 1 < starts.size() && i < ends.size(); ++i) {
            EXPECT_NEAR((ends[i] - starts[i]) * frame, 0.2 + frame, 1.5 * frame);
            EXPECT_NEAR((starts[i + 1] - ends[i]) * frame, pause, 1.5 * frame);
        }
        // Every burst leaves one more firing routine behind.
        EXPECT_EQ(game.engine().routine_count() - routines_before, starts.size());
        // No one in the zone: no shots, whatever the cycle does.
        EXPECT_EQ(count_live(game.engine(), "Bullet_Suspect"), 0);
    }
}

TEST(SuspectGunfire, FiresOnlyInsideBurstsWhileThePlayerIsInTheZone) {
    GameFixture game{{{"Gunman_Test", gunman_scene(-100)}}, one_step_per_frame()};
    Controller::level_selected = 30;
    ASSERT_TRUE(game.start("Gunman_Test"));
    game.frames(1);
    move_player(game, 35);  // 15 behind the gunman
    game.frames(2);
    ASSERT_TRUE(gun(game).can_shoot);
    EXPECT_FALSE(anim(game, "Shoot"));  // entering alone does not change the figure

    int shots = 0, first_burst_shots = -1, bursts = 0;
    bool was = false;
    for (int f = 0; f < 600; ++f) {
        const int before = shots;
        game.frames(1);
        // A new bullet's timer is still at zero in the frame it appears, so it is counted once and
        // later frames pass it over.
        for (const ObjectRef& r : game.engine().objects())
            if (r->name == "Bullet_Suspect" && r->get<game::Bullet_Suspect>()->timer <= 0) ++shots;
        const bool now = gun(game).shooting;
        if (shots > before) {
            EXPECT_TRUE(now) << "a shot outside a burst at frame " << f;
        }
        // The order of the conditions matters: bursts goes up only when a burst has just ended,
        // and the first time that happens the shot total is kept.
        if (!now && was && ++bursts == 1) first_burst_shots = shots;
        was = now;
    }
    EXPECT_EQ(first_burst_shots, 1);  // one routine, whose next tick falls after its burst
    EXPECT_GT(shots, bursts);         // older routines join in later bursts
    EXPECT_TRUE(anim(game, "Shoot"));
    EXPECT_FALSE(anim(game, "Idle"));

    // Leaving the zone turns the figure idle at once and stops the fire.
    move_player(game, -100);
    game.frames(2);
    EXPECT_FALSE(gun(game).can_shoot);
    EXPECT_TRUE(anim(game, "Idle"));
    EXPECT_FALSE(anim(game, "Shoot"));
}

TEST(SuspectGunfire, NoFireBeforePlayIsAllowed) {
    // The player is in the zone from the start and level 0 has no pause, so can_play is what holds
    // the fire. Out of play a bullet passes through the car and lives four seconds, so one fired
    // during the 3 s would still be there to count.
    GameFixture game{{{"Gunman_Test", gunman_scene(35)}}, one_step_per_frame()};
    Controller::level_selected = 0;
    ASSERT_TRUE(game.start("Gunman_Test"));
    Controller::can_play = false;
    game.run(3);
    EXPECT_TRUE(gun(game).can_shoot);
    EXPECT_EQ(count_live(game.engine(), "Bullet_Suspect"), 0);
}

TEST(SuspectBullet, CostsLifeOnlyWithoutTheShieldAndOnlyInPlay) {
    struct Case {
        std::string target_tag;
        bool shield;
        bool can_play;
        float life_after;
        bool bursts;
    };
    // Bursting and costing life are separate: a shielded player or a civilian vehicle stops the
    // bullet at no cost, while the suspect tag lets it through.
    const std::vector<Case> cases = {{"Player", false, true, 0.99f, true},  {"Player", true, true, 1.0f, true},
                                     {"Player", false, false, 1.0f, false}, {"vehicle", false, true, 1.0f, true},
                                     {"suspect", false, true, 1.0f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target_tag + (c.shield ? " shielded" : "") + (c.can_play ? "" : " after the mission"));
        // Only the tag and name change, so each row offers the bullet the same shape in the same
        // place.
        Json target = stand_in_player(0);
        target["tag"] = c.target_tag;
        target["name"] = "Target_Car";
        GameFixture game{{{"Bullet_Test", scene_of({target})}}};
        ASSERT_TRUE(game.start("Bullet_Test"));
        Shield_Controller::shield = c.shield;
        Controller::can_play = c.can_play;
        ObjectRef b = game.engine().spawn(TemplateRef{"Bullet_Suspect"}, {0, 1.2f, 15}, {0, 180, 0});
        ASSERT_TRUE(b);
        for (int i = 0; i < 40 && b; ++i) game.frames(1);
        EXPECT_FLOAT_EQ(LifeBar_Player::life, c.life_after);
        EXPECT_EQ(!b, c.bursts);
        EXPECT_EQ(count_live(game.engine(), "Bullet_Spark"), c.bursts ? 1 : 0);
        if (!c.bursts) {
            ASSERT_TRUE(b);
            // The target reaches back to -2.3, so a bullet beyond -5 has passed right through it.
            EXPECT_LT(b->position().z, -5);
        }
    }
}

TEST(SuspectBullet, EachHitCostsAHundredthAndAMissExpiresAfterFourSeconds) {
    GameFixture game{{{"Bullet_Test", scene_of({stand_in_player(0)})}}};
    ASSERT_TRUE(game.start("Bullet_Test"));
    // Starting at 10, 13, 16, 19 and 22 spreads the hits out, and five hits of 0.01 take the life
    // from 1 to 0.95.
    for (int i = 0; i < 5; ++i) game.engine().spawn(TemplateRef{"Bullet_Suspect"}, {0, 1.2f, 10.0f + 3 * i}, {0, 180, 0});
    game.run(1);
    EXPECT_NEAR(LifeBar_Player::life, 0.95f, 1e-5);

    ObjectRef miss = game.engine().spawn(TemplateRef{"Bullet_Suspect"}, {0, 1.2f, 10}, {0, 0, 0});
    game.run(3.9);
    EXPECT_TRUE(miss);
    game.run(0.2);
    EXPECT_FALSE(miss);
}

TEST(SuspectGunfire, GunmanVariantsShootAtACarFollowingBehind) {
    for (const std::string variant : {"Suspect_Gunman", "Suspect_02_Gunman"}) {
        SCOPED_TRACE(variant);
        GameFixture game{{{"Chase_Test", scene_of({stand_in_player(0), {{"template", variant}, {"position", {2.6, 0.193, 20}}}})}},
                         one_step_per_frame()};
        Controller::level_selected = 30;
        ASSERT_TRUE(game.start("Chase_Test"));
        // The template's root object carries the plain car name, not the template's.
        const std::string root = variant == "Suspect_Gunman" ? "Suspect" : "Suspect_02";
        Object* suspect = game.find(root);
        ASSERT_NE(suspect, nullptr);
        for (int f = 0; f < 400; ++f) {
            // The car keeps 15 behind in the suspect's lane.
            Object* p = game.find("Player");
            // Set anew every frame because the suspect drives on; 15 behind is also the distance
            // that puts the player in the zone in the burst test.
            p->set_position({suspect->position().x, 0.194f, suspect->position().z - 15});
            game.frames(1);
        }
        // One hit leaves 0.99, so going below it takes at least a second one.
        EXPECT_LT(LifeBar_Player::life, 0.99f);
        // Its own bullets leave the suspect's life bar alone.
        EXPECT_FLOAT_EQ(game.engine().find_path(root + "/LifeBar/Bar")->local_scale.x, 1);
    }
}
