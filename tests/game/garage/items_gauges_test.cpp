// Item tiles and tabs in the mode garages, what each item family does to the car
// in a level, and the upgrade gauges and badges.
#include <gtest/gtest.h>

#include "game/frontend/sound_player.hpp"
#include "game/state/controller.hpp"
#include "game/weapons/weapon.hpp"
#include "game_fixture.hpp"
#include "platform/engine/engine.hpp"

using namespace pursuit;
using namespace pursuit::testing;
using pursuit::game::Controller;
using pursuit::game::Sound_Player;

namespace {

// Gives a raw pointer, null when the path finds nothing. The helpers below and the ASSERT_NE lines
// check for that; the tests that dereference the result directly depend on the path being in the
// scene.
Object* at(GameFixture& g, const std::string& path) { return g.engine().find_path(path).get(); }

// A missing object and an object without a picture both read as "none", so a wrong path fails the
// comparison with a readable message instead of crashing the test.
std::string picture(GameFixture& g, const std::string& path) {
    Object* o = at(g, path);
    return o && o->picture ? o->picture->image : "none";
}

// Which variant children of a display are switched on, as "3" or "" or "1,2".
std::string shown_variants(GameFixture& g, const std::string& display, const char* prefix, int count) {
    // Children are looked up by a two-digit number, so prefix "item_a" and n = 3 give
    // "/item_a_03". A child that does not exist is skipped just like one that is switched off, so
    // an empty result does not prove that the children are there.
    std::string out;
    for (int n = 1; n <= count; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "/%s_%02d", prefix, n);
        Object* o = at(g, display + name);
        if (o && o->active_self()) out += (out.empty() ? "" : ",") + std::to_string(n);
    }
    return out;
}

// No trailing slash: each caller adds "/" before the tab or tile name.
const std::string panels = "Canvas/Shop_Item_Panels";

}  // namespace

TEST(Items, TilePressSelectsOwnedVariantsAndRefusesLockedOnes) {
    struct Case {
        const char* tile;
        int32_t* selection;
        int32_t expected_selection;
        int32_t cue;
    };
    // One game serves all the rows, so selections carry over and the order matters. Panel_A/2 sets
    // item_a to 2, and the refused Panel_A/5 must then leave that 2 in place. The repeated
    // Panel_D/4 row shows that pressing the chosen tile again still plays cue 3, not the refusal
    // cue 2.
    GameFixture g;
    ASSERT_TRUE(g.start("Shop_Mode_01"));
    g.frames(2);
    // Defaults: A owns 1 and 2, C owns 1 and 2, D owns all four.
    for (const Case c : {Case{"Panel_A/2", &Controller::item_a, 2, 3}, Case{"Panel_A/5", &Controller::item_a, 2, 2},
                         Case{"Panel_C/5", &Controller::item_c, 1, 2}, Case{"Panel_C/2", &Controller::item_c, 2, 3},
                         Case{"Panel_D/4", &Controller::item_d, 4, 3},
                         Case{"Panel_D/4", &Controller::item_d, 4, 3}}) {
        SCOPED_TRACE(c.tile);
        // A panel's tiles only run while their tab shows the panel, as on screen.
        g.engine().call(at(g, panels + "/Button_Item_" + std::string(1, c.tile[6])), "Button_Item_A.Button_Press");
        g.frames(1);
        Object* tile = at(g, panels + "/" + c.tile);
        ASSERT_NE(tile, nullptr);
        // The tile's class differs from panel to panel, so the message is built from the first
        // behaviour on the tile. This needs the item behaviour to come first in the tile's list.
        Behaviour* b = tile->behaviours().front().get();
        ASSERT_TRUE(g.engine().call(tile, b->class_name() + ".Button_Press"));
        EXPECT_EQ(Sound_Player::audio, c.cue);
        EXPECT_EQ(*c.selection, c.expected_selection);
        g.frames(1);
    }
    // The last row left tab D open. Panel A has to be showing again before its tiles run and bring
    // their locks up to date.
    g.engine().call(at(g, panels + "/Button_Item_A"), "Button_Item_A.Button_Press");
    g.frames(1);
    EXPECT_TRUE(at(g, panels + "/Panel_A/5/Lock")->active_self());
    EXPECT_FALSE(at(g, panels + "/Panel_A/2/Lock")->active_self());
    // A reward unlocks a variant: the lock goes on the next frame and the press selects.
    Controller::item_a_05 = 1;
    g.frames(1);
    EXPECT_FALSE(at(g, panels + "/Panel_A/5/Lock")->active_self());
}

// A tap on a locked item says, for a moment, which level's win brings it; in the second
// campaign's garage it names the first campaign, where items are won. Owned items say nothing.
TEST(Items, ALockedItemTellsWhichWinUnlocksIt) {
    struct Case {
        const char* scene;
        int mode, language;
        const char* tab;
        const char* tile;
        const char* hint;  // "" for none
    };
    for (const Case c : {Case{"Shop_Mode_01", 1, 0, "A", "Panel_A/7", "WIN LEVEL 10 TO UNLOCK IT"},
                         Case{"Shop_Mode_01", 3, 1, "B", "Panel_B/3", "VEN\u00C7A A FASE 7 PARA LIBERAR"},
                         Case{"Shop_Mode_02", 2, 0, "C", "Panel_C/10", "WIN LEVEL 24 OF CAMPAIGN 1 TO UNLOCK IT"},
                         Case{"Shop_Mode_01", 1, 0, "A", "Panel_A/2", ""}}) {
        SCOPED_TRACE(c.tile);
        GameFixture g;
        // Mode and language are set before start, so the scene comes up with them already in
        // place.
        Controller::mode = c.mode;
        Controller::language = c.language;
        ASSERT_TRUE(g.start(c.scene));
        g.frames(2);
        g.click(panels + "/Button_Item_" + c.tab);
        g.frames(1);
        g.click(panels + "/" + c.tile);
        g.frames(1);
        Object* hint = at(g, "Item_Hint/Text");
        // A missing hint object reads as "", so the owned tile in the last row passes without any
        // hint having been created.
        EXPECT_EQ(hint && hint->text ? hint->text->text : "", c.hint);
        g.run(2.6);
        EXPECT_FALSE(g.find("Item_Hint")) << "the hint goes by itself";
    }
}

TEST(Items, GunTilesSwitchTheGunAfterEveryPress) {
    GameFixture g;
    ASSERT_TRUE(g.start("Shop_Mode_01"));
    g.engine().call(at(g, panels + "/Button_Item_B"), "Button_Item_A.Button_Press");
    g.frames(2);
    Object* tile3 = at(g, panels + "/Panel_B/3");
    ASSERT_NE(tile3, nullptr);
    g.engine().call(tile3, "Item_B.Button_Press");
    EXPECT_EQ(Controller::item_b, 1) << "gun 3 is not owned yet";
    EXPECT_EQ(Sound_Player::audio, 2);
    Controller::item_b_03 = 1;
    // The tile needs a frame to notice the new ownership before the next press, as with the locks
    // in the other panels.
    g.frames(1);
    g.engine().call(tile3, "Item_B.Button_Press");
    EXPECT_EQ(Controller::item_b, 3);
    EXPECT_EQ(game::Weapon::weapon, 3) << "the press told the gun holder";
    // Pressing the chosen gun again still refills it.
    game::Bullets_Controller::bullets = 2;
    g.engine().call(tile3, "Item_B.Button_Press");
    EXPECT_GT(game::Bullets_Controller::bullets, 2);
}

TEST(Items, GunTileOutsideTheRangeSelectsNothingButStillReloads) {
    // Bare tiles with no Lock child, numbered only by their object names: "7" is a number with no
    // gun to select, and "x" is no number at all.
    const Json scene = Json::parse(R"({"objects": [
        {"template": "Weapon_Controller"},
        {"name": "7", "behaviours": [{"class": "Item_B"}]},
        {"name": "x", "behaviours": [{"class": "Item_A"}]}]})");
    GameFixture g({{"Item_Fixture", scene}});
    ASSERT_TRUE(g.start("Item_Fixture"));
    g.frames(2);
    game::Bullets_Controller::bullets = 2;
    ASSERT_TRUE(g.engine().call(g.find("7"), "Item_B.Button_Press"));
    EXPECT_EQ(Controller::item_b, 1);
    EXPECT_EQ(Sound_Player::audio, 3) << "no lock on show, so the tune";
    EXPECT_GT(game::Bullets_Controller::bullets, 2);
    // A tile named "x" keeps variant 1.
    Controller::item_a = 2;
    g.engine().call(g.find("x"), "Item_A.Button_Press");
    EXPECT_EQ(Controller::item_a, 1);
}

TEST(Items, TabsShowOnePanelEach) {
    GameFixture g;
    ASSERT_TRUE(g.start("Shop_Mode_01"));
    g.frames(1);
    // The order ends on A and never repeats a tab, so each press has to change the panel. The
    // panels are checked before any frame runs, which means the switch must happen within the
    // press itself.
    for (const char f : {'C', 'B', 'D', 'A'}) {
        SCOPED_TRACE(f);
        ASSERT_TRUE(g.engine().call(at(g, panels + "/Button_Item_" + f), "Button_Item_A.Button_Press"));
        EXPECT_EQ(Sound_Player::audio, 1);
        for (const char p : {'A', 'B', 'C', 'D'})
            EXPECT_EQ(at(g, panels + "/Panel_" + p)->active_self(), p == f) << p;
        g.frames(1);
    }
}

TEST(Items, SelectionsShowOnTheCarInALevel) {
    struct Case {
        int32_t a, c, d;
        const char* a_shown;
        const char* c_shown;
        float height;
        int32_t a_after;
    };
    // A zero counts as variant 1 and is stored back as 1, while 21 lies past the 20 accessories,
    // so nothing shows and the value stays. Heights fall by 0.05 a step: d = 2 gives 0.10, 3 gives
    // 0.05 and 4 gives 0, and d = 0 gives 0.15, where 1 would fall on the same scale.
    for (const Case k : {Case{3, 4, 4, "3", "4", 0.0f, 3}, Case{0, 0, 0, "1", "1", 0.15f, 1},
                         Case{21, 2, 2, "", "2", 0.10f, 21}, Case{20, 10, 3, "20", "10", 0.05f, 20}}) {
        SCOPED_TRACE(k.a);
        GameFixture g;
        Controller::item_a = k.a;
        Controller::item_c = k.c;
        Controller::item_d = k.d;
        ASSERT_TRUE(g.start("Level_01"));
        g.frames(3);
        const std::string body = "Garage_Level/Item_Car_Items/Body";
        EXPECT_EQ(shown_variants(g, body + "/Accessories", "item_a", 20), k.a_shown);
        EXPECT_EQ(shown_variants(g, body + "/Bumpers", "item_c", 10), k.c_shown);
        EXPECT_EQ(Controller::item_a, k.a_after) << "only a never-set 0 is written back";
        Object* b = at(g, body);
        ASSERT_NE(b, nullptr);
        EXPECT_FLOAT_EQ(b->local_position.y, k.height);
        EXPECT_FLOAT_EQ(b->local_position.x, 0) << "height only";
        // The items ride with the car's body.
        Object* car = g.find("Player");
        ASSERT_NE(car, nullptr);
        // These are world positions, unlike the local ones above. Only x and z are compared, so a
        // difference in height between mount and model does not matter.
        const Vec3 mount = at(g, "Garage_Level/Item_Car_Items")->position();
        const Vec3 model = car->find_child("Model")->position();
        EXPECT_NEAR(mount.x, model.x, 1e-4);
        EXPECT_NEAR(mount.z, model.z, 1e-4);
    }
}

TEST(Items, ItemsFollowTheCarAcrossAGarageRefresh) {
    GameFixture g;
    ASSERT_TRUE(g.start("Shop_Mode_01"));
    g.frames(2);
    Controller::player = 3;
    g.engine().send_to("Player_Update", "Player_Update_Void");
    g.frames(2);
    // Exactly one, so a refresh that left a second set beside the first would fail here too.
    EXPECT_EQ(count_live(g.engine(), "Item_Car_Items"), 1) << "the items are not lost with the old car";
    EXPECT_NEAR(g.find("Item_Car_Items")->position().x, g.find("Player")->position().x, 1e-4);
}

TEST(Gauges, FreshGameInModeOneShowsFirstPicturesAndWritesBackTheZeroRule) {
    GameFixture g;
    Controller::mode = 1;
    ASSERT_TRUE(g.start("Shop_Mode_01"));
    // Read before the first frame, while the tank level is still 0. The same badge is expected to
    // be on after one frame, once the gauge has written back 1.
    EXPECT_FALSE(at(g, "Canvas/Shop_Gauges/Gauge_Tank/New/Badge")->active_self());
    g.frames(1);
    EXPECT_EQ(picture(g, "Canvas/Shop_Gauges/Gauge_Tank"), "gauge_tank_01");
    EXPECT_EQ(picture(g, "Canvas/Shop_Gauges/Gauge_Handle"), "gauge_handle_01");
    // For the mirror, 0 is a level with its own picture, so it is shown as 00 and not raised to 1
    // like the tank and the handle.
    EXPECT_EQ(picture(g, "Canvas/Shop_Gauges/Gauge_Mirror"), "gauge_mirror_00");
    EXPECT_EQ(Controller::tank, 1);
    EXPECT_EQ(Controller::handle, 1);
    EXPECT_EQ(Controller::mirror, 0);
    // The tank badge (number 1) shows once the zero became 1; the mirror badge does not.
    EXPECT_TRUE(at(g, "Canvas/Shop_Gauges/Gauge_Tank/New/Badge")->active_self());
    EXPECT_FALSE(at(g, "Canvas/Shop_Gauges/Gauge_Mirror/New/Badge")->active_self());
}

TEST(Gauges, EachModeFamilyReadsOnlyItsOwnLevels) {
    struct Case {
        int32_t mode;
        const char* scene;
        const char* tank, *handle, *mirror;
    };
    for (const Case c : {Case{4, "Shop_Mode_02", "gauge_tank_07", "gauge_handle_03", "gauge_mirror_14"},
                         Case{3, "Shop_Mode_01", "gauge_tank_02", "gauge_handle_10", "gauge_mirror_05"}}) {
        SCOPED_TRACE(c.mode);
        GameFixture g;
        Controller::mode = c.mode;
        // Both sets of levels are filled with different numbers, so a gauge reading the wrong set
        // shows the wrong picture: in mode 4 the tank must show 07, not 02.
        Controller::tank = 2, Controller::handle = 10, Controller::mirror = 5;
        Controller::tank_mode_02 = 7, Controller::handle_mode_02 = 3, Controller::mirror_mode_02 = 14;
        ASSERT_TRUE(g.start(c.scene));
        g.frames(1);
        EXPECT_EQ(picture(g, "Canvas/Shop_Gauges/Gauge_Tank"), c.tank);
        EXPECT_EQ(picture(g, "Canvas/Shop_Gauges/Gauge_Handle"), c.handle);
        EXPECT_EQ(picture(g, "Canvas/Shop_Gauges/Gauge_Mirror"), c.mirror);
        // A level past the row leaves the picture as it was.
        Controller::tank = Controller::tank_mode_02 = 13;
        g.frames(1);
        EXPECT_EQ(picture(g, "Canvas/Shop_Gauges/Gauge_Tank"), c.tank);
    }
}

TEST(Gauges, OutsideTheModeGaragesAGaugeShowsOnceAtStart) {
    // Pictures are given for levels 1 and 5 only, the two levels this test uses.
    const Json scene = Json::parse(R"({"objects": [
        {"name": "Gauge", "behaviours": [{"class": "Tank_Update", "tank_01": "t1", "tank_05": "t5"}]}]})");
    GameFixture g({{"Gauge_Fixture", scene}});
    Controller::mode = 1;
    ASSERT_TRUE(g.start("Gauge_Fixture"));
    g.frames(1);
    EXPECT_EQ(picture(g, "Gauge"), "t1");
    // Level 5 has a picture here, so "t1" staying on show means the gauge did not read the level
    // again, not that there was nothing to show.
    Controller::tank = 5;
    g.frames(3);
    EXPECT_EQ(picture(g, "Gauge"), "t1");
}
