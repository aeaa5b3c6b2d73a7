// The player's gun: choosing the gun and its stock, the firing cadence, empty
// clicks, the bullets' flight and what they burst on.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/player/buttons.hpp"
#include "game/state/controller.hpp"
#include "game/weapons/weapon.hpp"
#include "weapons_support.hpp"

using namespace pursuit;
using namespace pursuit::testing;
using namespace pursuit::testing::weapons;
using pursuit::game::Bullet;
using pursuit::game::Bullets_Controller;
using pursuit::game::Buttons;
using pursuit::game::Controller;
using pursuit::game::Weapon;

namespace {

Json holder_scene() {
    return scene_of({{{"template", "Weapon_Controller"}},
                     {{"name", "Ammo_Label"}, {"text", {{"text", ""}}}, {"behaviours", {{{"class", "Bullets_Controller"}}}}}});
}

std::vector<bool> guns_on(GameFixture& game) {
    std::vector<bool> on;
    for (int i = 1; i <= 6; ++i)
        on.push_back(game.engine().find_path("Weapon_Controller/Weapon_0" + std::to_string(i))->active_self());
    return on;
}

// One gun on its own, with a cooldown that divides the 0.02 s frames cleanly.
Json single_gun_scene(float interval) {
    return scene_of({{{"name", "Gun"},
                      {"position", {0, 1.5, 0}},
                      {"sound", {{"clip", "gun_test_shot"}}},
                      {"behaviours",
                       {{{"class", "BulletEmitter"},
                         {"bullet", "Bullet_01"},
                         {"muzzle", "Muzzle"},
                         {"interval", interval},
                         {"audio_no_bullets", "Audio_No_Bullets"}}}}}});
}

}  // namespace

TEST(PlayerGun, SelectsTheShopGunAndFillsItsStock) {
    struct Case {
        int item_b;
        int weapon;
        int bullets;  // after selection; 33 means the earlier stock was kept
        int gun_on;   // 0: none
    };
    const std::vector<Case> cases = {{0, 1, 120, 1}, {1, 1, 120, 1}, {2, 2, 140, 2}, {3, 3, 160, 3},
                                     {4, 4, 60, 4},  {5, 5, 180, 5}, {6, 6, 300, 6}, {7, 7, 33, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item_b);
        GameFixture game{{{"Gun_Test", holder_scene()}}};
        ASSERT_TRUE(game.start("Gun_Test"));
        Bullets_Controller::bullets = 33;
        Controller::item_b = c.item_b;
        Weapon::weapon = 5;
        // The first frame runs the start-up selection.
        game.frames(1);
        EXPECT_EQ(Weapon::weapon, c.weapon);
        EXPECT_EQ(Bullets_Controller::bullets, c.bullets);
        std::vector<bool> expected(6, false);
        if (c.gun_on) expected[static_cast<size_t>(c.gun_on - 1)] = true;
        EXPECT_EQ(guns_on(game), expected);
        game.frames(1);
        EXPECT_EQ(game.find("Ammo_Label")->text->text, std::to_string(c.bullets));
    }
}

TEST(PlayerGun, FollowsTheItemOnWeaponUpdateAndReloadRefillsTheCurrentGun) {
    GameFixture game{{{"Gun_Test", holder_scene()}}};
    ASSERT_TRUE(game.start("Gun_Test"));
    game.frames(1);
    ASSERT_EQ(Weapon::weapon, 1);

    Controller::item_b = 4;
    game.engine().send_to("Weapon_Controller", "Weapon_Update");
    EXPECT_EQ(Weapon::weapon, 4);
    EXPECT_EQ(guns_on(game), (std::vector<bool>{false, false, false, true, false, false}));
    EXPECT_EQ(Bullets_Controller::bullets, 60);

    // Gun 4's refill brings the stock down to 60 even from more.
    Bullets_Controller::bullets = 100;
    EXPECT_EQ(game.engine().send_required(game.engine().find("Weapon_Controller"), "Reload"), 1);
    EXPECT_EQ(Bullets_Controller::bullets, 60);
    // Reload does not look at the item: the choice only changes on Weapon_Update.
    Controller::item_b = 6;
    game.engine().send_to("Weapon_Controller", "Reload");
    EXPECT_EQ(Weapon::weapon, 4);
}

TEST(PlayerGun, KeyORaisesTheLevelAndReselects) {
    GameFixture game{{{"Gun_Test", holder_scene()}}};
    ASSERT_TRUE(game.start("Gun_Test"));
    game.frames(1);
    const int level = Controller::level;
    Controller::item_b = 2;
    Bullets_Controller::bullets = 5;
    game.input().press(Key::O);
    game.frames(1);
    EXPECT_EQ(Controller::level, level + 1);
    EXPECT_EQ(Weapon::weapon, 2);
    EXPECT_EQ(Bullets_Controller::bullets, 140);
    // Held down, the key counts once.
    game.frames(3);
    EXPECT_EQ(Controller::level, level + 1);

    // At the top of the range the level stays there instead of wrapping negative.
    Controller::level = INT32_MAX;
    game.input().release(Key::O);
    game.frames(1);
    game.input().press(Key::O);
    game.frames(1);
    EXPECT_EQ(Controller::level, INT32_MAX);
}

TEST(PlayerGun, RefillSoundsEverywhereButTheGarage) {
    GameFixture level{{{"Gun_Test", holder_scene()}}};
    ASSERT_TRUE(level.start("Gun_Test"));
    level.frames(1);
    EXPECT_EQ(clips_played(level.platform(), "Weapon_Controller"), std::vector<std::string>{"gun_reload"});

    GameFixture garage;
    ASSERT_TRUE(garage.start("Shop"));
    ASSERT_EQ(garage.engine().scene_number(), 2);
    garage.engine().spawn(TemplateRef{"Weapon_Controller"});
    Controller::item_b = 3;
    garage.frames(2);
    garage.engine().send_to("Weapon_Controller", "Weapon_Update");
    EXPECT_EQ(Bullets_Controller::bullets, 160);
    EXPECT_TRUE(clips_played(garage.platform(), "Weapon_Controller").empty());
}

TEST(PlayerGun, FiresOncePerCooldownAndTheCooldownRunsOutWithTheButtonUp) {
    // 0.05 s at 0.02 s frames: the shot's frame counts 0.02, the third frame
    // passes 0.05 and ends the cooldown, the fourth fires again.
    GameFixture game{{{"Gun_Test", single_gun_scene(0.05f)}}, one_step_per_frame()};
    ASSERT_TRUE(game.start("Gun_Test"));
    Bullets_Controller::bullets = 10;
    Buttons::shoot = true;
    std::vector<int> stock;
    for (int i = 0; i < 7; ++i) {
        game.frames(1);
        stock.push_back(Bullets_Controller::bullets);
    }
    EXPECT_EQ(stock, (std::vector<int>{9, 9, 9, 8, 8, 8, 7}));
    EXPECT_EQ(count_live(game.engine(), "Bullet_01"), 3);
    EXPECT_EQ(clips_played(game.platform(), "Gun").size(), 3u);

    // Letting go right after a shot does not cut the cooldown short, and the
    // cooldown keeps counting while the button is up.
    Buttons::shoot = false;
    game.frames(2);
    Buttons::shoot = true;
    game.frames(1);
    EXPECT_EQ(Bullets_Controller::bullets, 6);  // the cooldown ran out while up
    Buttons::shoot = false;
    game.frames(1);
    Buttons::shoot = true;
    game.frames(1);
    EXPECT_EQ(Bullets_Controller::bullets, 6);  // still cooling down
    game.frames(2);
    EXPECT_EQ(Bullets_Controller::bullets, 5);
}

TEST(PlayerGun, EmptyGunClicksOncePerCooldownAndNeverGoesNegative) {
    GameFixture game{{{"Gun_Test", single_gun_scene(0.05f)}}, one_step_per_frame()};
    ASSERT_TRUE(game.start("Gun_Test"));
    Bullets_Controller::bullets = 1;
    Buttons::shoot = true;
    game.frames(30);  // 10 cooldowns: one shot, then nine clicks
    EXPECT_EQ(Bullets_Controller::bullets, 0);
    EXPECT_EQ(count_live(game.engine(), "Bullet_01"), 1);
    EXPECT_EQ(count_live(game.engine(), "Audio_No_Bullets"), 9);
    EXPECT_EQ(clips_played(game.platform(), "Gun").size(), 1u);
    // The click sounds go away on their own.
    Buttons::shoot = false;
    game.run(1.1);
    EXPECT_EQ(count_live(game.engine(), "Audio_No_Bullets"), 0);
}

TEST(PlayerGun, FiringIgnoresWhetherPlayIsAllowed) {
    GameFixture game{{{"Gun_Test", single_gun_scene(0.05f)}}, one_step_per_frame()};
    ASSERT_TRUE(game.start("Gun_Test"));
    Controller::can_play = false;
    Bullets_Controller::bullets = 10;
    Buttons::shoot = true;
    game.frames(4);
    EXPECT_EQ(Bullets_Controller::bullets, 8);
}

TEST(PlayerBullet, FliesLevelAlongItsFacingAndExpires) {
    GameFixture game{{{"Empty", scene_of({})}}, one_step_per_frame()};
    ASSERT_TRUE(game.start("Empty"));
    // Tilted down and turned a quarter to the right, from up high.
    ObjectRef b = game.engine().spawn(TemplateRef{"Bullet_01"}, {0, 4, 0}, {10, 90, 0});
    ASSERT_TRUE(b);
    const float speed = b->get<Bullet>()->speed;
    game.frames(10);
    ASSERT_TRUE(b);
    EXPECT_FLOAT_EQ(b->position().y, 1.2f);
    EXPECT_NEAR(b->position().z, 0, 1e-3);
    EXPECT_GT(b->position().x, 0.9f * speed * 0.2f);
    game.run(9.7);
    EXPECT_TRUE(b);
    game.run(0.2);
    EXPECT_FALSE(b);
}

TEST(PlayerBullet, BurstsOnTrafficAndSuspectsOnlyWhilePlayIsAllowed) {
    struct Case {
        std::string tag;
        bool can_play;
        bool bursts;
    };
    const std::vector<Case> cases = {{"vehicle", true, true},  {"suspect", true, true},  {"Player", true, false},
                                     {"", true, false},        {"vehicle", false, false}, {"suspect", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag + (c.can_play ? " in play" : " after the mission"));
        const Json box = {{"name", "Box"},
                          {"tag", c.tag},
                          {"position", {0, 0, 20}},
                          {"collider", {{"size", {2, 2, 4}}}},
                          {"body", {{"mass", 1000}}}};
        GameFixture game{{{"Hit_Test", scene_of({box})}}, one_step_per_frame()};
        ASSERT_TRUE(game.start("Hit_Test"));
        Controller::can_play = c.can_play;
        ObjectRef b = game.engine().spawn(TemplateRef{"Bullet_01"}, {0, 1.2f, 0}, {0, 0, 0});
        // Frame by frame, so the short-lived spark is still there when the bullet goes.
        for (int i = 0; i < 25 && b; ++i) game.frames(1);
        EXPECT_EQ(!b, c.bursts);
        EXPECT_EQ(count_live(game.engine(), "Bullet_Spark"), c.bursts ? 1 : 0);
        int sounds = 0;
        for (const char* s : {"Audio_Hit_01", "Audio_Hit_02", "Audio_Hit_03"}) sounds += count_live(game.engine(), s);
        EXPECT_EQ(sounds, c.bursts ? 1 : 0);
        if (!c.bursts) {
            ASSERT_TRUE(b);
            EXPECT_GT(b->position().z, 30);  // flew through
        }
    }
}

TEST(PlayerBullet, HitSoundsAreDrawnEvenly) {
    GameFixture game{{{"Empty", scene_of({})}}};
    ASSERT_TRUE(game.start("Empty"));
    int seen[4] = {0, 0, 0, 0};
    for (int i = 0; i < 600; ++i)
        ++seen[game::burst(game.engine(), {}, {}, {}, {}, {})];
    EXPECT_EQ(seen[0], 0);
    for (int h = 1; h <= 3; ++h) EXPECT_GT(seen[h], 150) << h;
}
