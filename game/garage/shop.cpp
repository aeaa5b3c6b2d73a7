/*
 * Runs the garage: browsing cars, pricing and buying them, and showing the chosen one. The pieces
 * meet in Controller, which holds the chosen car, the money and one ownership flag per car. Code
 * that changes the choice sends Player_Update_Void, and Player_Update then swaps the car on show.
 * A purchase goes through ask_to_buy to a Buy_Confirm panel, whose Yes calls the buyer's own Buy;
 * that method checks the money again and sets the flag. A car may be looked at without being
 * owned, so leaving the garage first falls back to an owned one.
 */
#include "game/garage/shop.hpp"

#include <array>
#include <charconv>
#include <string>

#include "game/frontend/sound_player.hpp"
#include "game/state/controller.hpp"
#include "platform/engine/engine.hpp"
#include "platform/core/format.hpp"
#include "platform/input/input.hpp"

namespace pursuit::game {
namespace {

// Sound_Player matches this code to audio_click, so the two must stay in step.
constexpr int32_t cue_click = 1;
// Cars the garage prices and sells.
constexpr int32_t garage_cars = 12;
// Index 0 is car 1, so car 2 costs 8000. The tile grid has a separate price list, read through
// grid_price.
constexpr std::array<int32_t, garage_cars> garage_prices = {5000,   8000,  11000, 125000, 14000, 16000,
                                                            16500, 18000, 20000, 23000,  26000, 30000};
// A hold shorter than this (in hundredths of a second) is a tap and never turns the car.
constexpr float rotate_after = 15;
constexpr float rotate_degrees = 300;

void show(const ObjectRef& o, bool on) {
    if (o) o->set_active(on);
}

// The text part is created on first use, so a label object may start without one.
void set_label(Object* o, const std::string& text) {
    if (!o) return;
    if (!o->text) o->text.emplace();
    o->text->text = text;
}

void save_progress(Engine& e) { e.send_to("Controller", "Post_Data"); }

// A car tile's number is its button's own label; a label that is not one leaves the
// last number in place (a scene-building error the asset check should catch).
void read_tile_car(const Object& button, int32_t& player) {
    if (!button.text) return;
    const std::string& s = button.text->text;
    int32_t n = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
    // The number must take up the whole label: "7" selects car 7, while "7b", " 7" or an empty
    // label changes nothing.
    if (ec == std::errc{} && end == s.data() + s.size()) player = n;
}

// A tile's part the scene left unset: the button's sibling of that name.
void find_sibling(Object& button, const char* name, ObjectRef& part) {
    // A part already assigned in the scene is kept, and a button without a parent has no siblings
    // to search.
    if (part || !button.parent()) return;
    if (Object* o = button.parent()->find_child(name)) part = o->ref();
}

// Statistics uses these values directly as horizontal scale, so 0.45 draws a bar at 45% of its
// unscaled length.
struct Bars {
    float topspeed, acceleration, brakes;
};
// Row 0 is car 1. Cars from 9 up have no row, and Statistics then keeps the values it last held.
constexpr std::array<Bars, 8> car_bars = {{{0.45f, 0.6f, 0.52f},
                                           {0.53f, 0.74f, 0.58f},
                                           {0.58f, 0.78f, 0.61f},
                                           {0.64f, 0.81f, 0.63f},
                                           {0.675f, 0.845f, 0.662f},
                                           {0.7f, 0.9f, 0.694f},
                                           {0.77f, 0.94f, 0.728f},
                                           {0.82f, 0.98f, 0.8f}}};

}  // namespace

// Gives a pointer into Controller so that callers can both read and set ownership, with 1 meaning
// owned. Numbers outside 1 to 20 give null, which callers must rule out by a null test or by a
// range check of their own.
int32_t* car_owned_flag(int32_t car) {
    static const std::array<int32_t*, 20> flags = {
        &Controller::player_01, &Controller::player_02, &Controller::player_03, &Controller::player_04,
        &Controller::player_05, &Controller::player_06, &Controller::player_07, &Controller::player_08,
        &Controller::player_09, &Controller::player_10, &Controller::player_11, &Controller::player_12,
        &Controller::player_13, &Controller::player_14, &Controller::player_15, &Controller::player_16,
        &Controller::player_17, &Controller::player_18, &Controller::player_19, &Controller::player_20};
    if (car < 1 || car > 20) return nullptr;
    return flags[static_cast<size_t>(car - 1)];
}

// Falls back to car 1 when the chosen number has no flag or its flag is not 1. Leaving while
// looking at an unowned car 7 therefore selects car 1.
void keep_owned_car() {
    const int32_t* owned = car_owned_flag(Controller::player);
    if (!owned || *owned != 1) Controller::player = 1;
}

// A price of 0 means the garage does not sell the car. Cars 13 to 20 have ownership flags but no
// price here.
int32_t garage_price(int32_t car) {
    if (car < 1 || car > garage_cars) return 0;
    return garage_prices[static_cast<size_t>(car - 1)];
}

// ---------------------------------------------------------------- Shop

void Shop::describe(Describe<Shop>& d) {
    d.shared("last_garage", &last_garage);
    d.field("button_right", &Shop::button_right)
        .field("button_left", &Shop::button_left)
        .field("button_buy", &Shop::button_buy)
        .field("button_play", &Shop::button_play)
        .field("text_price", &Shop::text_price)
        .field("locked", &Shop::locked)
        .field("number_of_players", &Shop::number_of_players)
        .field("audio_cash", &Shop::audio_cash)
        .field("audio_nocash", &Shop::audio_nocash)
        .field("player_selected", &Shop::player_selected)
        .field("player_price", &Shop::player_price)
        .operation("Right", &Shop::Right)
        .operation("Left", &Shop::Left)
        .field("confirm", &Shop::confirm)
        .operation("Ask_Buy", &Shop::Ask_Buy)
        .operation("Buy", &Shop::Buy)
        .operation("Button_Play", &Shop::Button_Play)
        .operation("Back", &Shop::Back);
}

void Shop::on_start() {
    // Button_Mode_01::Back loads this scene when the player returns from the level list, so it
    // must be stored before Play leads there.
    last_garage = engine().scene_name();
    Controller::can_play = false;
    Controller::finished = false;
    locked = false;
}

void Shop::on_frame() {
    const int32_t c = Controller::player;
    if (c >= 1 && c <= garage_cars) {
        // No null test is needed: the range 1 to 12 lies inside the 1 to 20 that car_owned_flag
        // covers. A car beyond 12, or a flag other than 0 or 1, leaves locked as it was.
        const int32_t owned = *car_owned_flag(c);
        if (owned == 0) locked = true;
        if (owned == 1) locked = false;
    }
    show(button_buy, locked);
    show(button_play, !locked);
    // The arrows disappear at the ends of the range, matching the limits in Left and Right.
    show(button_left, c > 1);
    show(button_right, c < number_of_players);
    // Whole numbers already: the plain integer is the "f0" text, without a float
    // round trip that would blur sums past 16 million.
    set_label(text_price.get(), format_plain(player_price));
    // Ask_Buy and Buy work from this pair, not from Controller::player, so a purchase applies to
    // the car seen by the last frame. The label above used the earlier price, so a new car's price
    // appears one frame later. Beyond car 12 the old price stays, but Buy refuses such a car.
    player_selected = c;
    if (c >= 1 && c <= garage_cars) player_price = garage_price(c);
}

void Shop::Right() {
    Sound_Player::audio = cue_click;
    if (Controller::player < number_of_players) ++Controller::player;
    // Sent even when the number did not move; the car on show is then replaced by the same model.
    engine().send_to("Player_Update", "Player_Update_Void");
}

void Shop::Left() {
    Sound_Player::audio = cue_click;
    if (Controller::player > 1) --Controller::player;
    engine().send_to("Player_Update", "Player_Update_Void");
}

void Shop::Ask_Buy() {
    // The money must exceed the price: holding exactly 8000 does not buy an 8000 car. Buy,
    // Buy_Confirm and the tile grid use the same strict comparison.
    if (Controller::money > player_price) {
        Sound_Player::audio = cue_click;
        ask_to_buy(engine(), confirm, object(), "Shop.Buy", player_selected, player_price);
        return;
    }
    // Refused as Buy refuses it (its sound, progress saved), and the panel says why.
    Buy();
    ask_to_buy(engine(), confirm, object(), "Shop.Buy", player_selected, player_price);
}

void Shop::Buy() {
    // This is null outside 1 to 20. The range test in for_sale comes first and stops the
    // evaluation before the pointer is read.
    int32_t* owned = car_owned_flag(player_selected);
    // Only a car the garage sells and the player does not own yet can be bought:
    // anything else would take the money and hand over nothing.
    const bool for_sale = player_selected >= 1 && player_selected <= garage_cars && *owned == 0;
    // With 8001 in hand, an 8000 car leaves 1.
    if (for_sale && Controller::money > player_price) {
        Controller::money -= player_price;
        *owned = 1;
        engine().spawn(audio_cash);
    } else {
        engine().spawn(audio_nocash);
    }
    save_progress(engine());
}

// The order matters: the choice is corrected before Post_Data is sent and before the scene
// changes, so neither carries on with a car that was merely being looked at.
void Shop::leave(const char* scene) {
    Sound_Player::audio = cue_click;
    keep_owned_car();
    save_progress(engine());
    engine().load_scene(scene);
}

void Shop::Button_Play() { leave("Levels"); }
void Shop::Back() { leave("MainMenu"); }

// ---------------------------------------------------------------- Button_Player_Selection

void Button_Player_Selection::describe(Describe<Button_Player_Selection>& d) {
    d.field("player", &Button_Player_Selection::player)
        .field("locker", &Button_Player_Selection::locker)
        .field("highlight", &Button_Player_Selection::highlight)
        .field("locked", &Button_Player_Selection::locked)
        .field("audio_cash", &Button_Player_Selection::audio_cash)
        .field("confirm", &Button_Player_Selection::confirm)
        .shared("player_02_price", &Button_Player_Selection::player_02_price)
        .shared("player_03_price", &Button_Player_Selection::player_03_price)
        .shared("player_04_price", &Button_Player_Selection::player_04_price)
        .shared("player_05_price", &Button_Player_Selection::player_05_price)
        .shared("player_06_price", &Button_Player_Selection::player_06_price)
        .shared("player_07_price", &Button_Player_Selection::player_07_price)
        .shared("player_08_price", &Button_Player_Selection::player_08_price)
        .shared("player_09_price", &Button_Player_Selection::player_09_price)
        .shared("player_10_price", &Button_Player_Selection::player_10_price)
        .operation("Button_Click", &Button_Player_Selection::Button_Click)
        .operation("Buy", &Button_Player_Selection::Buy);
}

int32_t Button_Player_Selection::grid_price(int32_t car) {
    // The array is rebuilt from the shared prices on each call, so a changed price takes effect at
    // once; making it static would freeze the first values.
    const std::array<int32_t, 9> prices = {player_02_price, player_03_price, player_04_price,
                                           player_05_price, player_06_price, player_07_price,
                                           player_08_price, player_09_price, player_10_price};
    if (car < 2 || car > 10) return 0;
    // The list starts at car 2, hence the offset: car 2 reads index 0 and car 10 reads index 8.
    return prices[static_cast<size_t>(car - 2)];
}

void Button_Player_Selection::on_create() {
    find_sibling(object(), "Locker", locker);
    find_sibling(object(), "Highlight", highlight);
}

void Button_Player_Selection::on_frame() {
    // The car number is read before the highlight and lock are worked out, so a changed label
    // moves the tile to its new car within the same frame.
    read_tile_car(object(), player);
    show(highlight, Controller::player == player);
    // The grid covers cars 1 to 10. For other numbers the lock keeps its last state.
    if (player < 1 || player > 10) return;
    const int32_t owned = *car_owned_flag(player);
    if (owned == 1) {
        locked = false;
        show(locker, false);
    } else if (owned == 0) {
        locked = true;
        show(locker, true);
    }
}

void Button_Player_Selection::Button_Click() {
    if (!locked) {
        // Must be set before the message below, because Player_Update_Void reads the choice from
        // Controller.
        Controller::player = player;
        if (object().sound) engine().play(object());
        // The ring and the car on show follow the choice at once.
        engine().send_to("Player_Update", "Player_Update_Void");
    } else if (player >= 2 && player <= 10) {
        // Too little money opens the panel too: it says what the car costs and what is held.
        ask_to_buy(engine(), confirm, object(), "Button_Player_Selection.Buy", player, grid_price(player));
    }
    // When the panel has just opened nothing is bought yet; Buy sends this message again once the
    // player has answered.
    save_progress(engine());
}

void Button_Player_Selection::Buy() {
    // Everything is checked again because this runs when the panel is answered, possibly well
    // after the click. A refusal makes no sound, unlike Shop::Buy.
    if (locked && player >= 2 && player <= 10 && Controller::money > grid_price(player)) {
        // A purchase does not choose the car: the next tap on the now open tile does.
        *car_owned_flag(player) = 1;
        Controller::money -= grid_price(player);
        engine().spawn(audio_cash);
    }
    save_progress(engine());
}

// ---------------------------------------------------------------- Buy_Confirm

void ask_to_buy(Engine& engine, const TemplateRef& confirm, Object& buyer, const char* buy_call, int32_t car,
                int32_t price) {
    // Without a panel template, or with one that has no Buy_Confirm, the purchase goes ahead
    // unasked; the buyer's own checks still apply. A panel that cannot ask is removed first.
    ObjectRef panel = confirm.empty() ? ObjectRef{} : engine.spawn(confirm);
    Buy_Confirm* question = panel ? panel->get<Buy_Confirm>() : nullptr;
    if (!question) {
        if (panel) engine.destroy(panel.get());
        engine.call(&buyer, buy_call);
        return;
    }
    // These are filled in after the panel is spawned, so on_create does not use them. Car and
    // price are copies for the panel's texts and checks; the buyer charges its own price.
    question->buyer = buyer.ref();
    question->buy_call = buy_call;
    question->car = car;
    question->price = price;
}

void Buy_Confirm::describe(Describe<Buy_Confirm>& d) {
    d.field("buyer", &Buy_Confirm::buyer)
        .field("buy_call", &Buy_Confirm::buy_call)
        .field("car", &Buy_Confirm::car)
        .field("price", &Buy_Confirm::price)
        .field("title", &Buy_Confirm::title)
        .field("price_label", &Buy_Confirm::price_label)
        .field("money_label", &Buy_Confirm::money_label)
        .field("button_yes", &Buy_Confirm::button_yes)
        .field("button_no", &Buy_Confirm::button_no)
        .field("celebrate_seconds", &Buy_Confirm::celebrate_seconds)
        .operation("Yes", &Buy_Confirm::Yes)
        .operation("No", &Buy_Confirm::No);
}

void Buy_Confirm::on_create() {
    // Parts assigned in the scene are kept. A missing child leaves its reference empty, which show
    // and set_label skip.
    auto child = [&](const char* name, ObjectRef& part) {
        if (!part)
            if (Object* o = object().find_child(name)) part = o->ref();
    };
    child("Title", title);
    child("Price", price_label);
    child("Money", money_label);
    child("Button_Yes", button_yes);
    child("Button_No", button_no);
}

void Buy_Confirm::on_frame() {
    const bool pt = Controller::language == 1;
    const std::string n = format_plain(car);
    const bool affordable = Controller::money > price;
    // Tested before affordable because paying may drop the money below the price. With 10000 in
    // hand and a price of 8000, 2000 is left, and the panel would otherwise announce a lack of
    // cash right after the purchase.
    if (bought_) {
        set_label(title.get(), pt ? "O CARRO " + n + " \u00C9 SEU!" : "CAR " + n + " IS YOURS!");
        if (Object* t = title.get(); t && t->text) t->text->color = {1, 0.85f, 0.1f};
        // The brackets are needed: without them the sum would belong to the English text alone and
        // the Portuguese one would lose its amount.
        set_label(money_label.get(), (pt ? "RESTAM " : "CASH LEFT ") + format_plain(Controller::money));
    } else if (affordable) {
        set_label(title.get(), pt ? "COMPRAR O CARRO " + n + "?" : "BUY CAR " + n + "?");
        set_label(money_label.get(), (pt ? "VOC\u00CA TEM " : "YOU HAVE ") + format_plain(Controller::money));
        set_label(button_yes.get(), pt ? "COMPRAR" : "BUY");
        set_label(button_no.get(), pt ? "N\u00C3O" : "NO");
    } else {
        set_label(title.get(), pt ? "DINHEIRO INSUFICIENTE" : "NOT ENOUGH CASH");
        set_label(money_label.get(), (pt ? "VOC\u00CA TEM " : "YOU HAVE ") + format_plain(Controller::money));
        set_label(button_no.get(), "OK");
    }
    set_label(price_label.get(), format_plain(price));
    // Alone, OK stands in the middle where BUY and NO share the row.
    if (Object* no = button_no.get()) no->local_position.x = affordable ? 150 : 0;
    // After a purchase the title and the remaining money are what is left on the panel; without
    // enough money, the price and the OK button stay.
    show(price_label, !bought_);
    show(button_yes, !bought_ && affordable);
    show(button_no, !bought_);
}

void Buy_Confirm::Yes() {
    // The bought_ test ignores a second press while the announcement is showing.
    if (bought_ || !(Controller::money > price)) return;
    // Buy reports no result, so success is read from the ownership flag just below. That needs the
    // call to have completed the purchase by the time it returns.
    if (Object* b = buyer.get()) engine().call(b, buy_call);
    const int32_t* owned = car_owned_flag(car);
    // A refused purchase closes the panel without an announcement.
    if (!owned || *owned != 1) {
        engine().destroy(&object());
        return;
    }
    // The cash sound is the garage's own; the panel shrinks to the announcement, a
    // short card over the middle, and the car is on show again once it goes.
    bought_ = true;
    if (Object* t = title.get()) t->local_position = {0, 40, 0};
    if (Object* m = money_label.get()) m->local_position = {0, -40, 0};
    // Redraws at once, so the moved labels do not appear with the old question in them.
    on_frame();
    start_routine(Close_Later());
}

void Buy_Confirm::No() {
    // Close_Later is already going to remove the panel, so a late press neither clicks nor closes
    // it early.
    if (bought_) return;
    Sound_Player::audio = cue_click;
    engine().destroy(&object());
}

// Yes and No both return early once bought_ is set, so after a purchase this routine is what
// closes the panel.
Routine Buy_Confirm::Close_Later() {
    co_await wait_seconds(celebrate_seconds);
    engine().destroy(&object());
}

// ---------------------------------------------------------------- Shop_Tile

void Shop_Tile::describe(Describe<Shop_Tile>& d) {
    d.field("player", &Shop_Tile::player)
        .field("locker", &Shop_Tile::locker)
        .field("highlight", &Shop_Tile::highlight)
        .field("price_label", &Shop_Tile::price_label)
        .operation("Button_Click", &Shop_Tile::Button_Click);
}

void Shop_Tile::on_create() {
    find_sibling(object(), "Locker", locker);
    find_sibling(object(), "Highlight", highlight);
    find_sibling(object(), "Price", price_label);
}

void Shop_Tile::on_frame() {
    read_tile_car(object(), player);
    show(highlight, Controller::player == player);
    const int32_t* owned = car_owned_flag(player);
    // The null test comes first: a number outside 1 to 20 has no flag, so its lock is hidden and
    // its price reads 0.
    show(locker, owned && *owned == 0);
    if (owned && *owned == 1) set_label(price_label.get(), Controller::language == 1 ? "SEU" : "OWNED");
    else set_label(price_label.get(), format_plain(garage_price(player)));
}

void Shop_Tile::Button_Click() {
    Sound_Player::audio = cue_click;
    // Selects the car even if it is not owned, so that it can be viewed and bought through Shop;
    // Shop::leave undoes the choice if it stays unowned.
    Controller::player = player;
    engine().send_to("Player_Update", "Player_Update_Void");
}

// ---------------------------------------------------------------- Campaign_Name

void Campaign_Name::describe(Describe<Campaign_Name>&) {}

void Campaign_Name::on_frame() {
    std::string name = Controller::language == 1 ? "CAMPANHA " : "CAMPAIGN ";
    // The digit comes from the family and the suffix from the mode, so mode 3 in the first family
    // reads "CAMPAIGN 1 B".
    name += Controller::second_family() ? "2" : "1";
    if (Controller::mode == 3 || Controller::mode == 4) name += " B";
    set_label(&object(), name);
}

// ---------------------------------------------------------------- Price

void Price::describe(Describe<Price>& d) { d.field("price", &Price::price).field("player", &Price::player); }

void Price::on_start() {
    // Cars 2 to 10 take the grid price, replacing the value set in the scene; other cars keep that
    // value. It is read once, so later changes to the grid prices do not reach this label.
    if (player >= 2 && player <= 10) price = Button_Player_Selection::grid_price(player);
}

void Price::on_frame() {
    const int32_t* owned = car_owned_flag(player);
    if (owned && *owned == 1) set_label(&object(), Controller::language == 1 ? "SEU" : "OWNED");
    else set_label(&object(), format_plain(price));
}

// ---------------------------------------------------------------- Player_Update

void Player_Update::describe(Describe<Player_Update>& d) {
    d.field("player_old", &Player_Update::player_old)
        .field("player_new", &Player_Update::player_new)
        .field("owned_only", &Player_Update::owned_only)
        .field("player_01", &Player_Update::player_01)
        .field("player_02", &Player_Update::player_02)
        .field("player_03", &Player_Update::player_03)
        .field("player_04", &Player_Update::player_04)
        .field("player_05", &Player_Update::player_05)
        .field("player_06", &Player_Update::player_06)
        .field("player_07", &Player_Update::player_07)
        .field("player_08", &Player_Update::player_08)
        .field("player_09", &Player_Update::player_09)
        .field("player_10", &Player_Update::player_10)
        .field("player_11", &Player_Update::player_11)
        .field("player_12", &Player_Update::player_12)
        .field("player_13", &Player_Update::player_13)
        .field("player_14", &Player_Update::player_14)
        .field("player_15", &Player_Update::player_15)
        .field("player_16", &Player_Update::player_16)
        .field("player_17", &Player_Update::player_17)
        .field("player_18", &Player_Update::player_18)
        .field("player_19", &Player_Update::player_19)
        .field("player_20", &Player_Update::player_20)
        .message("Player_Update_Void", &Player_Update::Player_Update_Void);
}

// Returns a pointer to a field of this object, or null outside 1 to 20, in which case no car is
// put on show.
const TemplateRef* Player_Update::car_template(int32_t car) const {
    const std::array<const TemplateRef*, 20> cars = {
        &player_01, &player_02, &player_03, &player_04, &player_05, &player_06, &player_07,
        &player_08, &player_09, &player_10, &player_11, &player_12, &player_13, &player_14,
        &player_15, &player_16, &player_17, &player_18, &player_19, &player_20};
    if (car < 1 || car > 20) return nullptr;
    return cars[static_cast<size_t>(car - 1)];
}

void Player_Update::on_start() { Player_Update_Void(); }

// Swaps the car on show: removes the object named "Player", remembers where it stood and spawns
// the chosen model there.
void Player_Update::Player_Update_Void() {
    player_old = engine().find("Player");
    if (player_old) {
        stand_ = player_old->position();
        // Stays set from then on, so if one call spawns nothing, the next still knows the place
        // although there is no old car to measure.
        has_stand_ = true;
        engine().destroy(player_old);
    }
    if (Controller::player == 0) Controller::player = 1;
    if (owned_only) keep_owned_car();
    // Cleared first, so the early returns below do not leave a reference to an earlier car.
    player_new = {};
    const TemplateRef* tpl = car_template(Controller::player);
    if (!tpl) return;
    player_new = engine().spawn(*tpl);
    if (!player_new) return;
    if (has_stand_) player_new->set_position(stand_);
    // The next swap finds the car by this name; without it, the old model would stay standing
    // beside the new one.
    player_new->name = "Player";
}

// ---------------------------------------------------------------- Shop_Camera

void Shop_Camera::describe(Describe<Shop_Camera>& d) { d.field("can_rotate", &Shop_Camera::can_rotate); }

void Shop_Camera::on_frame() {
    const Input& in = engine().input();
    if (!in.pointer_held()) {
        // Releasing the pointer restarts the count, so several short taps do not add up to a hold.
        can_rotate = 0;
        return;
    }
    const float dt = engine().delta_time();
    // Counts the hold in hundredths of a second: 0.1 s gives 10 and does not turn, 0.2 s gives 20
    // and passes the limit of 15.
    can_rotate += dt * 100;
    // With mouse_x at 0.5 and a frame of 0.02 s, the angle grows by 0.5 * 300 * 0.02 = 3.
    if (can_rotate > rotate_after) object().local_euler.y += in.mouse_x() * rotate_degrees * dt;
}

// ---------------------------------------------------------------- Money

void Money::describe(Describe<Money>&) {}

void Money::on_frame() { set_label(&object(), format_plain(Controller::money)); }

// ---------------------------------------------------------------- Statistics

void Statistics::describe(Describe<Statistics>& d) {
    d.field("acceleration", &Statistics::acceleration)
        .field("topspeed", &Statistics::topspeed)
        .field("brakes", &Statistics::brakes)
        .field("acceleration_object", &Statistics::acceleration_object)
        .field("topspeed_object", &Statistics::topspeed_object)
        .field("brakes_object", &Statistics::brakes_object);
}

void Statistics::on_frame() {
    // The bars are scaled before the values are looked up, so a newly chosen car shows its figures
    // on the following frame.
    if (acceleration_object) acceleration_object->local_scale = {acceleration, 1, 1};
    if (topspeed_object) topspeed_object->local_scale = {topspeed, 1, 1};
    if (brakes_object) brakes_object->local_scale = {brakes, 1, 1};
    if (Controller::player == 0) Controller::player = 1;
    const int32_t c = Controller::player;
    if (c < 1 || c > static_cast<int32_t>(car_bars.size())) return;
    const Bars& b = car_bars[static_cast<size_t>(c - 1)];
    topspeed = b.topspeed;
    acceleration = b.acceleration;
    brakes = b.brakes;
}

}  // namespace pursuit::game
