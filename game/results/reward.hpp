#pragma once
// The reward screen: opened after the highest unlocked level was won, it grants
// the item variant (or variants) of the newly unlocked level, shows their models
// turning, saves, and leads on to the next level or back to the menu.
#include <cstdint>

#include "platform/core/behaviour.hpp"
#include "platform/reflect/reflect.hpp"

namespace pursuit::game {

// The level whose win grants the item owned through `owned_flag` (a Controller field),
// 0 for an item no level grants. A win of level L opens the reward of level L + 1.
int32_t level_won_for(const int32_t* owned_flag);

class Reward : public Behaviour {
public:
    static void describe(Describe<Reward>& d);

    // One display model per rewardable variant, named after its Controller field;
    // all start switched off.
    ObjectRef item_a_03;
    ObjectRef item_a_04;
    ObjectRef item_a_05;
    ObjectRef item_a_06;
    ObjectRef item_a_07;
    ObjectRef item_a_08;
    ObjectRef item_a_09;
    ObjectRef item_a_10;
    ObjectRef item_a_11;
    ObjectRef item_a_12;
    ObjectRef item_a_13;
    ObjectRef item_a_14;
    ObjectRef item_a_15;
    ObjectRef item_a_16;
    ObjectRef item_a_17;
    ObjectRef item_a_18;
    ObjectRef item_a_19;
    ObjectRef item_a_20;
    ObjectRef item_b_02;
    ObjectRef item_b_03;
    ObjectRef item_b_04;
    ObjectRef item_b_05;
    ObjectRef item_b_06;
    ObjectRef item_c_03;
    ObjectRef item_c_04;
    ObjectRef item_c_05;
    ObjectRef item_c_06;
    ObjectRef item_c_07;
    ObjectRef item_c_08;
    ObjectRef item_c_09;
    ObjectRef item_c_10;

    void on_start() override;
    void Button_Next();
    void MainMenu();

    // Marks owned what reaching `level` brings. The screen does it when it opens;
    // a way off the score table that skips the screen does it too, so the item
    // the player earned is never lost with the screen.
    static void grant(int32_t level);
};

// Turns its display model about its own vertical axis.
class Reward_Object : public Behaviour {
public:
    static void describe(Describe<Reward_Object>& d);

    void on_frame() override;
};

// The name of the item on show, under the title, in the player's language: "GUN 3" for
// item_b_03; two granted at once read as one line, more as their count.
class Reward_Name : public Behaviour {
public:
    static void describe(Describe<Reward_Name>& d);
    ObjectRef display;  // the turntable whose shown children are the granted items
    void on_frame() override;
};

}  // namespace pursuit::game
