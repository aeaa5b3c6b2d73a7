#pragma once
// The garage: the car on the turntable with its arrows, Buy and Play, the grid
// chooser of cars 2 to 10, the price, money and performance labels, and the car
// refresh that also puts the chosen car on the road in a level.
#include <cstdint>
#include <string>

#include "platform/core/behaviour.hpp"
#include "platform/reflect/reflect.hpp"

namespace pursuit::game {

// The ownership flag of car 1 … 20 in the global record, or null for any other number.
int32_t* car_owned_flag(int32_t car);
// What the garage charges for car 1 … 12; 0 for cars it does not sell.
int32_t garage_price(int32_t car);
// Puts car 1 in place of a chosen car the player does not own. Every way out of a
// garage and every level start applies it, so an unowned car on show is never driven.
void keep_owned_car();

class Shop : public Behaviour {
public:
    static void describe(Describe<Shop>& d);

    // The garage scene shown last, where the level list's Back returns.
    static inline std::string last_garage = "Shop";

    ObjectRef button_right, button_left, button_buy, button_play;
    ObjectRef text_price;
    bool locked = false;
    int32_t number_of_players = 10;
    TemplateRef audio_cash, audio_nocash;
    int32_t player_selected = 0;
    int32_t player_price = 0;
    // The question BUY opens before money is spent (a Buy_Confirm).
    TemplateRef confirm{"Buy_Confirm"};

    void on_start() override;
    void on_frame() override;
    void Right();
    void Left();
    // BUY: asks first when the money buys the car on show; too little money is refused
    // at once, as Buy refuses it, with the question's panel saying why.
    void Ask_Buy();
    void Buy();
    void Button_Play();
    void Back();

private:
    void leave(const char* scene);
};

class Button_Player_Selection : public Behaviour {
public:
    static void describe(Describe<Button_Player_Selection>& d);

    static inline int32_t player_02_price = 30000, player_03_price = 45000, player_04_price = 52000,
                          player_05_price = 60000, player_06_price = 65000, player_07_price = 73000,
                          player_08_price = 75000, player_09_price = 80000, player_10_price = 100000;
    // The grid price of car 2 … 10; 0 for any other car.
    static int32_t grid_price(int32_t car);

    int32_t player = 1;
    // Left empty, the button's sibling "Locker", so a grid built from copies needs no paths.
    ObjectRef locker;
    // The ring shown while this tile's car is the chosen one; left empty, the sibling "Highlight".
    ObjectRef highlight;
    bool locked = true;
    TemplateRef audio_cash;
    // The question a tap on a locked tile opens before money is spent (a Buy_Confirm).
    TemplateRef confirm{"Buy_Confirm"};

    void on_create() override;
    void on_frame() override;
    void Button_Click();
    // The purchase itself, once the player has said yes.
    void Buy();
};

// The question asked before a car is bought ("BUY CAR 5?" with its price and the money
// held, BUY and NO), then, once bought, the car announced as the player's with the money
// left, for a moment. One tap spending a fortune with no way back and no sign of what it
// bought was the garage's worst surprise. The purchase itself stays the garage's own
// operation (`buy_call` on `buyer`), so the rules of what a car costs live in one place.
class Buy_Confirm : public Behaviour {
public:
    static void describe(Describe<Buy_Confirm>& d);

    // Filled by the garage that asks.
    ObjectRef buyer;
    std::string buy_call;
    int32_t car = 0;
    int32_t price = 0;
    // Left empty: the children "Title", "Price", "Money", "Button_Yes" and "Button_No".
    ObjectRef title, price_label, money_label, button_yes, button_no;
    float celebrate_seconds = 2;

    void on_create() override;
    void on_frame() override;
    void Yes();
    void No();
    bool bought() const { return bought_; }

private:
    bool bought_ = false;
    Routine Close_Later();
};

// Opens the question of `confirm` for `car` at `price`; its yes calls `buy_call` on `buyer`.
// Without such a template the purchase is made at once, as it was before the question.
void ask_to_buy(Engine& engine, const TemplateRef& confirm, Object& buyer, const char* buy_call, int32_t car,
                int32_t price);

// A car tile of the turntable garage: a shortcut for its arrows. Tapping it puts its car
// on show, the car Buy and Play act on, as stepping there would; the garage's Buy sells it
// at the garage's price, which the tile's sibling "Price" label shows (or that it is owned).
class Shop_Tile : public Behaviour {
public:
    static void describe(Describe<Shop_Tile>& d);

    // The tile's car number, read from the button's own label as the grid's buttons do.
    int32_t player = 1;
    // Left empty: the siblings "Locker", "Highlight" and "Price".
    ObjectRef locker, highlight, price_label;

    void on_create() override;
    void on_frame() override;
    void Button_Click();
};

class Price : public Behaviour {
public:
    static void describe(Describe<Price>& d);

    int32_t price = 10000;
    int32_t player = 2;

    void on_start() override;
    void on_frame() override;
};

class Player_Update : public Behaviour {
public:
    static void describe(Describe<Player_Update>& d);

    ObjectRef player_old, player_new;
    // Set where the car goes on the road: a car not owned is replaced by car 1.
    bool owned_only = false;
    TemplateRef player_01, player_02, player_03, player_04, player_05, player_06, player_07, player_08,
        player_09, player_10, player_11, player_12, player_13, player_14, player_15, player_16, player_17,
        player_18, player_19, player_20;

    void on_start() override;
    void Player_Update_Void();

private:
    const TemplateRef* car_template(int32_t car) const;
    // Where the car stands. Remembered so that after a car number with no car
    // (nothing on the turntable) the next car still comes back to the same spot.
    Vec3 stand_{};
    bool has_stand_ = false;
};

// The campaign the garage serves, named as the main menu's choice names it ("CAMPAIGN 1",
// "CAMPAIGN 2 B"), so a player who came through Play knows whose cars and items these are.
class Campaign_Name : public Behaviour {
public:
    static void describe(Describe<Campaign_Name>& d);
    void on_frame() override;
};

class Shop_Camera : public Behaviour {
public:
    static void describe(Describe<Shop_Camera>& d);

    float can_rotate = 0;

    void on_frame() override;
};

class Money : public Behaviour {
public:
    static void describe(Describe<Money>& d);
    void on_frame() override;
};

class Statistics : public Behaviour {
public:
    static void describe(Describe<Statistics>& d);

    float acceleration = 0, topspeed = 0, brakes = 0;
    ObjectRef acceleration_object, topspeed_object, brakes_object;

    void on_frame() override;
};

}  // namespace pursuit::game
