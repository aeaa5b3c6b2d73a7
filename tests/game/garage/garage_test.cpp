// The car garage: buying at the price boundary, what the screen shows, leaving
// it, the grid chooser, and the chosen car reaching the road.
#include <gtest/gtest.h>

#include <vector>

#include "game/frontend/sound_player.hpp"
#include "game/garage/shop.hpp"
#include "game/state/controller.hpp"
#include "game_fixture.hpp"
#include "platform/engine/engine.hpp"
#include "platform/store/store.hpp"
#include "sim_support.hpp"

using namespace pursuit;
using namespace pursuit::testing;
using pursuit::game::Controller;

namespace {

// The callback given to the store drops whatever text it is handed. The tests open the file only
// after a run has returned, to compare what was stored with the values in the run's dump.
std::unique_ptr<SettingsStore> open_store(const std::string& path) {
    return open_sqlite_store(path, [](const std::string&) {});
}

// The result points into r.dump, so it is good only while that SimResult lives and its dump is
// left alone. It is null when no object has the path, and the first match wins if several share
// it.
const nlohmann::json* object_at(const SimResult& r, const std::string& path) {
    for (const auto& o : r.dump.at("objects"))
        if (o["path"] == path) return &o;
    return nullptr;
}

// A path that is not in the dump counts as not shown. An expectation of false therefore also
// passes for a mistyped path, so check the spelling against the scene when you add one.
bool shown(const SimResult& r, const std::string& path) {
    const auto* o = object_at(r, path);
    return o && (*o)["active"].get<bool>();
}

// Each missing piece gives its own text instead of a crash, so a failed comparison with a name
// such as police_car_01 tells whether the car or its model was absent.
std::string model_of_player(GameFixture& g) {
    Object* car = g.find("Player");
    if (!car) return "no car";
    Object* body = car->find_child("Model");
    return body && body->model ? body->model->name : "no model";
}

}  // namespace

// The main menu opens at 3 s; every run walks from there into the garage, as a player does.
TEST(Garage, BuyingNeedsMoreMoneyThanThePriceAndIsSavedAtOnce) {
    struct Case {
        int money;
        bool bought;
        int money_after;
    };
    // The two amounts sit on either side of the edge for car 2 at 8000: holding exactly the price
    // is refused and leaves 8000, while one more buys and leaves 8001 - 8000 = 1.
    for (const Case c : {Case{8000, false, 8000}, Case{8001, true, 1}}) {
        SCOPED_TRACE(c.money);
        // A new folder for each case keeps the cases apart; with a shared store, the car bought in
        // one could already be owned in the next.
        TempDir dir;
        const std::string store = (dir / "settings.db").string();
        // BUY asks first; the question's yes (there only when the money buys the car) buys.
        const SimResult r = run_sim({"--store", store, "--run", "4.5"},
                                    "3.5 load Shop\n"
                                    "3.6 set Controller.money " + std::to_string(c.money) + "\n"
                                    "3.7 click Canvas/Button_Right\n"
                                    "3.8 click Canvas/Button_Buy\n" +
                                        std::string(c.bought ? "3.9 click Buy_Confirm/Button_Yes\n" : ""));
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.dump["scene"], "Shop");
        EXPECT_EQ(r.stat("Controller.money"), c.money_after);
        EXPECT_EQ(r.stat("Controller.player_02"), c.bought ? 1 : 0);
        EXPECT_EQ(r.stat("Controller.player"), 2) << "buying never changes the car on show";
        // The screen now offers Play for an owned car and Buy for one still for sale.
        EXPECT_EQ(shown(r, "Canvas/Button_Play"), c.bought);
        EXPECT_EQ(shown(r, "Canvas/Button_Buy"), !c.bought);
        // In the refused case the script clicks only the right arrow and BUY, so asking with too
        // little money is by itself enough to bring the NoCash sound.
        EXPECT_EQ(r.has_object(c.bought ? "Shop_Audio_Cash" : "Shop_Audio_NoCash"), true);
        EXPECT_EQ(r.has_object(c.bought ? "Shop_Audio_NoCash" : "Shop_Audio_Cash"), false);
        // Saved whether or not anything was bought.
        EXPECT_EQ(r.count_log("Data Posted"), 1);
        // The checks above read the statics as the run left them; these read the file, which shows
        // that the same values were written out.
        auto s = open_store(store);
        EXPECT_EQ(s->get("money"), c.money_after);
        EXPECT_EQ(s->get("player_02"), c.bought ? 1 : 0);
    }
}

// Both garages ask before money is spent: BUY (or a locked tile of the grid) opens the
// question with the price and the money held; NO spends nothing, yes buys and announces
// the car, and the announcement goes by itself. With too little money the question says
// so and offers only OK.
TEST(Garage, BuyingAsksFirstThenAnnouncesTheCar) {
    struct Case {
        const char* scene;
        const char* to_car;  // the tap that puts the car on show, if one is needed
        const char* open;    // the tap that asks
        int car, price;
    };
    const std::vector<Case> cases = {
        {"Shop", "Canvas/Button_Right", "Canvas/Button_Buy", 2, 8000},
        {"Shop_Mode_01", nullptr, "Canvas/Shop_Grid/Grid_Car_03/Button", 3, 45000},
    };
    for (const Case& c : cases)
        for (const int language : {0, 1}) {
            SCOPED_TRACE(std::string(c.scene) + (language ? " pt" : " en"));
            GameFixture g;
            // The fixture's constructor resets the registered statics, so the language has to be
            // set after it, and before start so that the scene opens in that language.
            Controller::language = language;
            ASSERT_TRUE(g.start(c.scene));
            g.frames(2);
            // The turntable sells the car on show and opens on car 1, so one step right is needed
            // to reach car 2. A tile of the grid names its own car and needs no such step.
            if (c.to_car) {
                g.click(c.to_car);
                g.frames(2);
            }
            const std::string n = std::to_string(c.car);
            // The money is written before the tap, so the question opens on that amount. Calling
            // this again also puts back anything an earlier round spent.
            auto ask = [&](int money) {
                Controller::money = money;
                g.click(c.open);
                g.frames(2);
            };
            // This hides the file's shown() on purpose: that one reads the dump of a finished run,
            // this one asks the live engine. Here too a missing object counts as not shown.
            auto shown = [&](const char* path) {
                ObjectRef o = g.engine().find_path(path);
                return o && o->active();
            };

            // Holding exactly the price is the largest amount that is still refused, so this round
            // also pins the comparison as strictly greater.
            ask(c.price);
            ASSERT_TRUE(g.find("Buy_Confirm"));
            EXPECT_EQ(g.label("Buy_Confirm/Title"), language ? "DINHEIRO INSUFICIENTE" : "NOT ENOUGH CASH");
            EXPECT_EQ(g.label("Buy_Confirm/Price"), std::to_string(c.price));
            EXPECT_FALSE(shown("Buy_Confirm/Button_Yes"));
            EXPECT_EQ(g.label("Buy_Confirm/Button_No"), "OK");
            // The button that says NO in the other round is the same object with the label OK
            // here, so closing goes through one path in both.
            g.click("Buy_Confirm/Button_No");
            g.frames(1);
            EXPECT_FALSE(g.find("Buy_Confirm"));

            // 100000 is above both prices in the table, 8000 and 45000, so from here on the
            // question offers its yes in both garages.
            ask(100000);
            EXPECT_EQ(g.label("Buy_Confirm/Title"), language ? "COMPRAR O CARRO " + n + "?" : "BUY CAR " + n + "?");
            // The ternary yields a plain char pointer, so the number is made a std::string to let
            // + join the two.
            EXPECT_EQ(g.label("Buy_Confirm/Money"), (language ? "VOC\u00CA TEM " : "YOU HAVE ") + std::string("100000"));
            EXPECT_EQ(Controller::money, 100000) << "asking spends nothing";
            g.click("Buy_Confirm/Button_No");
            g.frames(1);
            EXPECT_FALSE(g.find("Buy_Confirm"));
            EXPECT_EQ(Controller::money, 100000);
            EXPECT_EQ(*game::car_owned_flag(c.car), 0);

            // NO has removed the question, so it must be opened again before there is a yes to
            // click.
            ask(100000);
            g.click("Buy_Confirm/Button_Yes");
            g.frames(1);
            EXPECT_EQ(*game::car_owned_flag(c.car), 1);
            // This leaves 92000 after car 2 and 55000 after car 3, the same sum the announcement
            // must show below.
            EXPECT_EQ(Controller::money, 100000 - c.price);
            EXPECT_TRUE(g.find("Shop_Audio_Cash"));
            // The announcement reuses the question's own object with new texts, which is why the
            // same paths are read again after the purchase.
            EXPECT_EQ(g.label("Buy_Confirm/Title"), language ? "O CARRO " + n + " \u00C9 SEU!" : "CAR " + n + " IS YOURS!");
            EXPECT_EQ(g.label("Buy_Confirm/Money"),
                      (language ? "RESTAM " : "CASH LEFT ") + std::to_string(100000 - c.price));
            EXPECT_FALSE(shown("Buy_Confirm/Button_Yes"));
            EXPECT_FALSE(shown("Buy_Confirm/Button_No"));
            // Both buttons are gone and nothing is clicked here, so only the panel's own timing
            // can remove it. Lengthen this wait if the announcement is made to stay longer.
            g.run(2.1);
            EXPECT_FALSE(g.find("Buy_Confirm"));
        }
}

// Each garage names the campaign it serves, as the main menu's choice names it.
TEST(Garage, TheGarageNamesTheCampaignChosen) {
    struct Case {
        const char* scene;
        int mode, language;
        const char* shown;
    };
    // The mode number is not the campaign number: modes 1 and 3 are campaign 1 and its B form,
    // modes 2 and 4 are campaign 2 and its B form. The four cases cover each mode once and both
    // languages.
    for (const Case c : {Case{"Shop", 1, 0, "CAMPAIGN 1"}, Case{"Shop", 4, 1, "CAMPANHA 2 B"},
                         Case{"Shop_Mode_01", 3, 0, "CAMPAIGN 1 B"}, Case{"Shop_Mode_02", 2, 1, "CAMPANHA 2"}}) {
        SCOPED_TRACE(std::string(c.scene) + " " + c.shown);
        GameFixture g;
        Controller::mode = c.mode;
        Controller::language = c.language;
        ASSERT_TRUE(g.start(c.scene));
        g.frames(1);
        EXPECT_EQ(g.label("Canvas/Campaign"), c.shown);
    }
}

// With nothing stored, the garage itself must put car 1 on show and treat it as owned, or a new
// player would have no car to press Play with.
TEST(Garage, FreshGameOpensOnTheFirstCarReadyToPlay) {
    const SimResult r = run_sim({"--store-memory", "--run", "3.7"}, "3.5 load Shop\n");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.stat("Controller.player"), 1) << "a fresh record holds 0 until the garage opens";
    EXPECT_TRUE(shown(r, "Canvas/Button_Play"));
    EXPECT_FALSE(shown(r, "Canvas/Button_Buy"));
    EXPECT_FALSE(shown(r, "Canvas/Button_Left"));
    EXPECT_TRUE(shown(r, "Canvas/Button_Right"));
    // The next line dereferences the result, so a missing label must end the test here.
    ASSERT_NE(object_at(r, "Canvas/Text_Price"), nullptr);
    // The turntable's label keeps the number even for a car that is owned, unlike the grid's
    // tiles, which change to OWNED.
    EXPECT_EQ((*object_at(r, "Canvas/Text_Price"))["text"], "5000");
    EXPECT_EQ(r.stat("Controller.can_play"), false);
}

TEST(Garage, EveryWayOutWithACarNotOwnedOnShowSavesTheFirstCar) {
    struct Case {
        const char* garage;
        const char* way_out;  // the script line(s) that leave
        const char* scene;
        // True makes the test look into the store as well. False makes no claim about the file; it
        // only skips that check.
        bool saved;
    };
    for (const Case c : {Case{"Shop", "3.8 click Canvas/Button_Back\n", "MainMenu", true},
                         Case{"Shop", "3.8 click Canvas/Player_Selection\n", "MainMenu", true},
                         Case{"Shop", "3.8 key down Escape\n3.85 key up Escape\n", "MainMenu", true},
                         Case{"Shop_Mode_01", "3.8 click Canvas/Button_Mode_01\n", "Shop", false},
                         Case{"Shop_Mode_01", "3.8 key down Escape\n3.85 key up Escape\n", "Shop", false}}) {
        SCOPED_TRACE(std::string(c.garage) + ": " + c.way_out);
        TempDir dir;
        const std::string store = (dir / "settings.db").string();
        // The script writes car 3 straight into the choice after the garage has opened, which puts
        // a car on show that the empty store does not own. Each way out must then bring the choice
        // back to 1.
        const SimResult r = run_sim({"--store", store, "--run", "4.2"},
                                    "3.5 load " + std::string(c.garage) + "\n3.6 set Controller.player 3\n" +
                                        c.way_out);
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.dump["scene"], c.scene);
        EXPECT_EQ(r.stat("Controller.player"), 1);
        if (c.saved) {
            EXPECT_EQ(open_store(store)->get("player"), 1);
        }
        EXPECT_EQ(r.stat("Sound_Player.audio"), 0) << "any click cue was played and cleared";
    }
}

// The level list's Back returns to the garage whose Play led there, by button or Back key.
TEST(Garage, TheLevelListsBackReturnsToTheGarageItCameFrom) {
    for (const char* garage : {"Shop", "Shop_Mode_01"})
        for (const char* back : {"4.3 click Canvas/Button_Back\n", "4.3 key down Escape\n4.35 key up Escape\n"}) {
            // The press at 4.3 is meant for the level list. If Play had not left the turntable
            // garage, the same press would have gone on to MainMenu, and the scene check would
            // fail.
            SCOPED_TRACE(std::string(garage) + ": " + back);
            const SimResult r = run_sim({"--run", "4.8"}, "3.5 load " + std::string(garage) +
                                                              "\n3.8 click Canvas/Button_Play\n" + back);
            ASSERT_EQ(r.code, 0) << r.err;
            EXPECT_EQ(r.dump["scene"], garage);
        }
}

// The level makes its own ownership check and does not rely on the garage having put car 1 back.
// The test writes an unowned choice directly, which no garage exit would leave behind.
TEST(Garage, NoLevelStartsWithACarNotOwned) {
    for (const char* level : {"Level_01", "level_01_mode_02"}) {
        SCOPED_TRACE(level);
        GameFixture g;
        Controller::player = 4;
        Controller::player_04 = 0;
        ASSERT_TRUE(g.start(level));
        g.frames(1);
        EXPECT_EQ(model_of_player(g), "police_car_01");
        // The stored choice is corrected too, not just the model on the road, so later readers of
        // Controller::player agree with what is driven.
        EXPECT_EQ(Controller::player, 1);
    }
}

TEST(Garage, ArrowsStopAtTheEndsButStillRefreshTheCar) {
    GameFixture g;
    ASSERT_TRUE(g.start("Shop"));
    g.frames(2);
    Object* shop = g.find("Shop");
    ASSERT_NE(shop, nullptr);
    EXPECT_EQ(model_of_player(g), "police_car_01");
    // Writing the number directly leaves car 1's model standing, so police_car_10 can appear only
    // if the arrow call refreshed the car although it had no further car to step to.
    Controller::player = 10;
    ASSERT_TRUE(g.engine().call(shop, "Shop.Right"));
    g.frames(1);
    EXPECT_EQ(Controller::player, 10);
    EXPECT_EQ(model_of_player(g), "police_car_10") << "the refresh ran although the number did not move";
    // The refresh has to replace the old car; a second live Player would make lookups by that name
    // ambiguous.
    EXPECT_EQ(count_live(g.engine(), "Player"), 1);
    EXPECT_FALSE(g.find("Canvas/Button_Right")) << "no right arrow at the last car";
    Controller::player = 1;
    ASSERT_TRUE(g.engine().call(shop, "Shop.Left"));
    g.frames(1);
    EXPECT_EQ(Controller::player, 1);
    EXPECT_EQ(model_of_player(g), "police_car_01");
}

TEST(Garage, CarFourCostsMoreInTheGarageThanInTheGrid) {
    // The two screens get their prices from separate functions, so a change to one screen's price
    // has to be checked against the other.
    EXPECT_EQ(game::garage_price(4), 125000);
    EXPECT_EQ(game::Button_Player_Selection::grid_price(4), 52000);
    EXPECT_EQ(game::garage_price(13), 0) << "the garage sells cars 1 to 12 only";
}

TEST(Garage, BarsFollowTheCarAndKeepTheirValuesPastCarEight) {
    GameFixture g;
    ASSERT_TRUE(g.start("Shop"));
    // Car 8 has to be shown first. The bar holds the last value written, so going straight from
    // car 1 to car 9 would leave car 1's length instead of 0.82.
    Controller::player = 8;
    g.frames(2);
    Object* top = g.engine().find_path("Canvas/Statistics/Stat_TopSpeed/Bar").get();
    ASSERT_NE(top, nullptr);
    EXPECT_FLOAT_EQ(top->local_scale.x, 0.82f);
    Controller::player = 9;
    g.frames(3);
    EXPECT_FLOAT_EQ(top->local_scale.x, 0.82f) << "car 9 has no bars of its own";
}

TEST(Garage, TurntableTurnsOnlyAfterAHoldLongerThanATap) {
    struct Case {
        int frames_held;
        bool turns;
    };
    // Both cases drag by 2 in each frame, so the speed is equal and the length of the hold is what
    // differs: 6 frames move the pointer 12 in all, 30 frames move it 60.
    for (const Case c : {Case{6, false}, Case{30, true}}) {
        SCOPED_TRACE(c.frames_held);
        GameFixture g;
        ASSERT_TRUE(g.start("Shop"));
        Object* pivot = g.find("Shop_Camera_Pivot");
        ASSERT_NE(pivot, nullptr);
        g.input().set_pointer_held(true);
        for (int i = 0; i < c.frames_held; ++i) {
            g.input().move_pointer(2);
            g.frames(1);
        }
        g.input().set_pointer_held(false);
        g.frames(1);
        // The comparison with zero is exact because a tap must leave the angle untouched, not
        // nearly so. The direction of the turn is not checked.
        EXPECT_EQ(pivot->local_euler.y != 0, c.turns) << pivot->local_euler.y;
    }
}

// This takes the strict price edge to the grid, where car 3 costs 45000, and follows a purchase
// through the statics, the store and the tile's own look.
TEST(Garage, GridBuysAboveThePriceOnlyAndDoesNotChooseTheCar) {
    struct Case {
        int money;
        bool bought;
    };
    for (const Case c : {Case{45000, false}, Case{45001, true}}) {
        SCOPED_TRACE(c.money);
        TempDir dir;
        const std::string store = (dir / "settings.db").string();
        const std::string button = "Canvas/Shop_Grid/Grid_Car_03/Button";
        const SimResult r = run_sim({"--store", store, "--run", "4.6"},
                                    "3.5 load Shop_Mode_01\n"
                                    "3.6 set Controller.money " + std::to_string(c.money) + "\n"
                                    "3.7 click " + button + "\n" +
                                        std::string(c.bought ? "3.9 click Buy_Confirm/Button_Yes\n" : ""));
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.stat("Controller.player_03"), c.bought ? 1 : 0);
        EXPECT_EQ(r.stat("Controller.money"), c.bought ? 1 : c.money);
        EXPECT_EQ(shown(r, "Canvas/Shop_Grid/Grid_Car_03/Locker"), !c.bought);
        EXPECT_EQ(open_store(store)->get("player_03"), c.bought ? 1 : 0);
        EXPECT_EQ((*object_at(r, "Canvas/Shop_Grid/Grid_Car_03/Price"))["text"], c.bought ? "OWNED" : "45000");
        // A purchase does not choose the car: car 1 stays the choice, and its tile the one ringed.
        EXPECT_EQ(r.stat("Controller.player"), 1);
        EXPECT_TRUE(shown(r, "Canvas/Shop_Grid/Grid_Car_01/Highlight"));
        EXPECT_FALSE(shown(r, "Canvas/Shop_Grid/Grid_Car_03/Highlight"));
    }
}

// The ring and the car on show follow the choice. In the turntable garage a tile is a
// shortcut for the arrows, so any tile, owned or not, puts its car on show (leaving puts car
// 1 back in place of one not owned); in the item garage's grid only an owned car's tile
// chooses, and a locked one with too little money changes nothing.
TEST(Garage, TheRingAndTheCarOnShowFollowTheChosenTile) {
    struct Case {
        const char* scene;
        const char* click;
        std::vector<int> taps;
        std::vector<int> chosen;  // Controller.player after each tap
    };
    const std::vector<Case> cases = {
        {"Shop", "Shop_Tile.Button_Click", {7, 2, 1}, {7, 2, 1}},
        {"Shop_Mode_01", "Button_Player_Selection.Button_Click", {7, 2, 1}, {1, 2, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        GameFixture g;
        ASSERT_TRUE(g.start(c.scene));
        g.frames(2);
        // No money rules out a purchase, and car 2 is given by hand. In the grid, tapping 7, 2, 1
        // must therefore choose 1, 2, 1: the locked 7 changes nothing, the other two are owned.
        Controller::money = 0;
        Controller::player_02 = 1;
        // It gathers every lit ring instead of asking about one, so comparing with a single car
        // catches both a missing ring and an old one left on.
        auto ringed = [&] {
            std::vector<int> cars;
            for (int n = 1; n <= 10; ++n) {
                char path[64];
                // The tile names pad the number to two digits, so 7 gives Grid_Car_07 and 10 gives
                // Grid_Car_10.
                std::snprintf(path, sizeof path, "Canvas/Shop_Grid/Grid_Car_%02d/Highlight", n);
                ObjectRef h = g.engine().find_path(path);
                if (h && h->active()) cars.push_back(n);
            }
            return cars;
        };
        g.frames(1);
        EXPECT_EQ(ringed(), std::vector<int>{1});
        for (size_t i = 0; i < c.taps.size(); ++i) {
            char path[64];
            std::snprintf(path, sizeof path, "Canvas/Shop_Grid/Grid_Car_%02d/Button", c.taps[i]);
            ObjectRef tile = g.engine().find_path(path);
            ASSERT_TRUE(tile);
            // The handler is called by name because the tiles of the two screens use different
            // classes. This goes past the button's own click bindings, so they are not tested
            // here.
            EXPECT_TRUE(g.engine().call(tile.get(), c.click));
            g.frames(2);
            const int car = c.chosen[i];
            EXPECT_EQ(Controller::player, car) << "after tapping " << c.taps[i];
            EXPECT_EQ(ringed(), std::vector<int>{car});
            char model[32];
            std::snprintf(model, sizeof model, "police_car_%02d", car);
            EXPECT_EQ(model_of_player(g), model);
            EXPECT_EQ(count_live(g.engine(), "Player"), 1);
        }
        EXPECT_EQ(Controller::player_07, 0) << "no money: looking is not buying";
    }
}

// The choice is followed in three stages: a run that makes it, a second run on the same store that
// reads it back, and a level started in-process with the same values.
TEST(Garage, TheCarChosenInTheGridIsKeptAndDrivenInTheLevel) {
    TempDir dir;
    const std::string store = (dir / "settings.db").string();
    const SimResult chosen = run_sim({"--store", store, "--run", "4.2"},
                                     "3.5 load Shop_Mode_01\n"
                                     "3.55 set Controller.player_05 1\n"
                                     "3.6 click Canvas/Shop_Grid/Grid_Car_05/Button\n");
    ASSERT_EQ(chosen.code, 0) << chosen.err;
    // The script ends on the tile, with no Play or Back after it, so the choice is stored without
    // the player leaving the garage.
    EXPECT_EQ(open_store(store)->get("player"), 5);

    // A new run reads the choice back; the level swaps its placeholder for that car.
    const SimResult next = run_sim({"--store", store, "--run", "3.5"});
    EXPECT_EQ(next.stat("Controller.player"), 5);

    GameFixture g;
    Controller::player = 5;
    // The fixture is not given the store of the earlier runs, so both values are set by hand.
    // Without the owned flag the level would fall back to car 1.
    Controller::player_05 = 1;
    ASSERT_TRUE(g.start("Level_01"));
    g.frames(1);
    EXPECT_EQ(model_of_player(g), "police_car_05");
    EXPECT_EQ(count_live(g.engine(), "Player"), 1);
    Object* car = g.find("Player");
    EXPECT_NEAR(car->position().x, 2.6f, 1e-4) << "the car stands where the placeholder stood";
}
