/*
 * Hands out what a newly reached level unlocks and presents it on the reward screen. One table
 * ties each level to ownership flags in Controller and to the display models of those items. When
 * the screen starts, the flags for `Controller::level` are set first, then the matching models are
 * switched on, and last the Controller object is told to save, so the save comes after the grant.
 * The label works from the active models rather than the table, and the same table read backwards
 * tells which level wins a given item.
 */
#include "game/results/reward.hpp"

#include <cstdlib>
#include <string>

#include <cmath>
#include <cstdint>
#include <vector>

#include "game/frontend/sound_player.hpp"
#include "game/state/controller.hpp"
#include "platform/engine/engine.hpp"

namespace pursuit::game {
namespace {

constexpr int32_t cue_click = 1;
constexpr float turn_degrees_per_second = 100;

// Holds addresses rather than values: the flag is a static of Controller, while the model is a
// pointer to member, so one shared table can serve whichever Reward object applies it with
// `this->*`.
struct Grant {
    int32_t* owned;             // the Controller ownership flag
    ObjectRef Reward::*model;   // its display model
};

// The grants are a list because a level may bring several items, as level 30 does with three.
struct LevelReward {
    int32_t level;
    std::vector<Grant> grants;
};

// What the newly unlocked level (Controller.level when the screen opens) brings.
const std::vector<LevelReward>& reward_table() {
    // Each level from 2 to 30 has exactly one row. Level 1 and levels above 30 have none, so they
    // grant nothing and show no model.
    static const std::vector<LevelReward> table = {
        {2, {{&Controller::item_a_03, &Reward::item_a_03}}},
        {3, {{&Controller::item_b_02, &Reward::item_b_02}}},
        {4, {{&Controller::item_c_03, &Reward::item_c_03}}},
        {5, {{&Controller::item_a_04, &Reward::item_a_04}}},
        {6, {{&Controller::item_c_04, &Reward::item_c_04}}},
        {7, {{&Controller::item_a_05, &Reward::item_a_05}}},
        {8, {{&Controller::item_b_03, &Reward::item_b_03}}},
        {9, {{&Controller::item_a_06, &Reward::item_a_06}}},
        {10, {{&Controller::item_c_05, &Reward::item_c_05}}},
        {11, {{&Controller::item_a_07, &Reward::item_a_07}}},
        {12, {{&Controller::item_c_06, &Reward::item_c_06}}},
        {13, {{&Controller::item_a_08, &Reward::item_a_08}}},
        {14, {{&Controller::item_c_07, &Reward::item_c_07}}},
        {15, {{&Controller::item_b_04, &Reward::item_b_04}}},
        {16, {{&Controller::item_c_08, &Reward::item_c_08}}},
        {17, {{&Controller::item_a_09, &Reward::item_a_09}}},
        {18, {{&Controller::item_a_10, &Reward::item_a_10}}},
        {19, {{&Controller::item_a_11, &Reward::item_a_11}}},
        {20, {{&Controller::item_c_09, &Reward::item_c_09}}},
        {21, {{&Controller::item_b_05, &Reward::item_b_05}}},
        {22, {{&Controller::item_a_12, &Reward::item_a_12}}},
        {23, {{&Controller::item_a_13, &Reward::item_a_13}}},
        {24, {{&Controller::item_b_06, &Reward::item_b_06}}},
        {25, {{&Controller::item_c_10, &Reward::item_c_10}}},
        {26, {{&Controller::item_a_14, &Reward::item_a_14}}},
        {27, {{&Controller::item_a_15, &Reward::item_a_15}}},
        {28, {{&Controller::item_a_16, &Reward::item_a_16}}},
        {29, {{&Controller::item_a_17, &Reward::item_a_17}}},
        {30, {{&Controller::item_a_18, &Reward::item_a_18}, {&Controller::item_a_19, &Reward::item_a_19}, {&Controller::item_a_20, &Reward::item_a_20}}},
    };
    return table;
}

}  // namespace

// Compares addresses, not the flag's value, so pass a pointer to the Controller field itself and
// not to a copy. The result is the level to win, one below the level it unlocks: item_a_07 sits in
// row 11, so the answer is 10. A flag that no row holds gives 0.
int32_t level_won_for(const int32_t* owned_flag) {
    for (const LevelReward& r : reward_table())
        for (const Grant& g : r.grants)
            if (g.owned == owned_flag) return r.level - 1;
    return 0;
}

void Reward::describe(Describe<Reward>& d) {
    d.field("item_a_03", &Reward::item_a_03)
        .field("item_a_04", &Reward::item_a_04)
        .field("item_a_05", &Reward::item_a_05)
        .field("item_a_06", &Reward::item_a_06)
        .field("item_a_07", &Reward::item_a_07)
        .field("item_a_08", &Reward::item_a_08)
        .field("item_a_09", &Reward::item_a_09)
        .field("item_a_10", &Reward::item_a_10)
        .field("item_a_11", &Reward::item_a_11)
        .field("item_a_12", &Reward::item_a_12)
        .field("item_a_13", &Reward::item_a_13)
        .field("item_a_14", &Reward::item_a_14)
        .field("item_a_15", &Reward::item_a_15)
        .field("item_a_16", &Reward::item_a_16)
        .field("item_a_17", &Reward::item_a_17)
        .field("item_a_18", &Reward::item_a_18)
        .field("item_a_19", &Reward::item_a_19)
        .field("item_a_20", &Reward::item_a_20)
        .field("item_b_02", &Reward::item_b_02)
        .field("item_b_03", &Reward::item_b_03)
        .field("item_b_04", &Reward::item_b_04)
        .field("item_b_05", &Reward::item_b_05)
        .field("item_b_06", &Reward::item_b_06)
        .field("item_c_03", &Reward::item_c_03)
        .field("item_c_04", &Reward::item_c_04)
        .field("item_c_05", &Reward::item_c_05)
        .field("item_c_06", &Reward::item_c_06)
        .field("item_c_07", &Reward::item_c_07)
        .field("item_c_08", &Reward::item_c_08)
        .field("item_c_09", &Reward::item_c_09)
        .field("item_c_10", &Reward::item_c_10)
        .operation("Button_Next", &Reward::Button_Next)
        .operation("MainMenu", &Reward::MainMenu);
}

// Sets flags to 1 and nothing else, so repeating it is harmless, but showing models and saving are
// left to the caller. It covers the given level alone, not the ones below it.
void Reward::grant(int32_t level) {
    for (const LevelReward& r : reward_table())
        if (r.level == level)
            for (const Grant& g : r.grants) *g.owned = 1;
}

void Reward::on_start() {
    if (ObjectRef ads = engine().find("Ads")) engine().send(ads, "Banner_Show");
    grant(Controller::level);
    // Models are switched on here and none are switched off, so an item already active under the
    // label's `display` would be named as new too.
    for (const LevelReward& r : reward_table()) {
        if (r.level != Controller::level) continue;
        for (const Grant& g : r.grants)
            if (Object* model = (this->*g.model).get()) model->set_active(true);
    }
    // Saves the granted variants and the cash the score table just paid.
    if (ObjectRef controller = engine().find("Controller")) engine().send(controller, "Post_Data");
}

// "Loading" starts level_selected, which the score table already moved on.
void Reward::Button_Next() {
    Sound_Player::audio = cue_click;
    engine().load_scene("Loading");
}

void Reward::MainMenu() {
    Sound_Player::audio = cue_click;
    engine().load_scene("Loading_MainMenu");
}

void Reward_Object::describe(Describe<Reward_Object>&) {}

void Reward_Object::on_frame() {
    // Kept within one turn so the angle never loses precision on a long stay.
    Object& o = object();
    // At 100 degrees per second a full turn takes 3.6 seconds. From 359 degrees, a frame of 0.02
    // seconds reaches 361, which is stored as 1.
    o.local_euler.y = std::fmod(o.local_euler.y + turn_degrees_per_second * engine().delta_time(), 360.0f);
}

void Reward_Name::describe(Describe<Reward_Name>& d) { d.field("display", &Reward_Name::display); }

// Rebuilt each frame, so it doesn't matter whether the models are switched on before or after the
// label first runs. With no active item the text becomes empty.
void Reward_Name::on_frame() {
    if (!object().text || !display) return;
    const bool pt = Controller::language == 1;
    std::string names;
    int shown = 0;
    for (const ObjectRef& c : display->children()) {
        if (!c || !c->active_self()) continue;
        const std::string& n = c->name;  // item_a_07: family a, number 7
        // Nine characters is the length of "item_a_07", so this check also keeps the reads at
        // positions 5 and 7 inside the name.
        if (n.size() < 9 || n.compare(0, 5, "item_") != 0) continue;
        const char family = n[5];
        const char* word = family == 'a' ? (pt ? "ACESSÓRIO " : "ACCESSORY ")
                           : family == 'b' ? (pt ? "ARMA " : "GUN ")
                           : family == 'c' ? (pt ? "PARA-CHOQUE " : "BUMPER ")
                                           : (pt ? "ALTURA " : "HEIGHT ");
        if (!names.empty()) names += ", ";
        // Reading from position 7 skips the family letter and the underscore, and `atoi` drops the
        // leading zero, so item_a_07 becomes "ACCESSORY 7".
        names += word + std::to_string(std::atoi(n.c_str() + 7));
        // Counts the names joined so far. Level 30 brings three, so its list gives way to "3 NEW
        // ITEMS".
        ++shown;
    }
    // More than two names would run past the frame: the count says it instead.
    if (shown > 2) names = std::to_string(shown) + (pt ? " ITENS NOVOS" : " NEW ITEMS");
    object().text->text = names;
}

}  // namespace pursuit::game
