#pragma once
// The car's life, its shield and the one continue of a run.
#include <string>

#include "platform/core/behaviour.hpp"
#include "platform/reflect/reflect.hpp"

namespace pursuit::game {

// The horizontal life bar of the HUD. It also keeps `life` within 0…1 and
// blows the car up when it runs out.
class LifeBar_Player : public Behaviour {
public:
    static void describe(Describe<LifeBar_Player>& d);
    // 0 destroyed … 1 full.
    static inline float life = 1;

    // Time accumulator for recolouring the bar about ten times a second.
    float counter = 0;
    // The bar whose horizontal scale shows `life`.
    ObjectRef lifebar;
    // The bar's fill, recoloured as life runs low.
    ObjectRef lifebar_fill;
    std::string texture_lifebar_orange;
    std::string texture_lifebar_red;
    // The car; found by the name "Player" whenever empty.
    ObjectRef player;

    void on_create() override;
    void on_frame() override;
};

// On the shield holder of the car: spins the shield model while the shield is up
// and drops the shield after 10 seconds.
class Shield_Controller : public Behaviour {
public:
    static void describe(Describe<Shield_Controller>& d);
    // While up, collisions and suspect bullets cost no life.
    static inline bool shield = false;

    // Degrees per frame; the same for every car, whatever the template says.
    float rotate_speed = 4;
    // The shield model, shown exactly while the shield is up.
    ObjectRef shield_object;
    // How long the current shield has been up, in seconds.
    float timer = 0;

    void on_start() override;
    void on_frame() override;
};

// The continue offer: a screen spawned after a failed mission that gives the
// player 4 seconds to take a second chance, once per run of the app.
class Continue : public Behaviour {
public:
    static void describe(Describe<Continue>& d);
    // The continue of this run of the app was taken.
    static inline bool continued = false;

    // The failed-mission results screen.
    TemplateRef scoretable_restart;
    // A fresh start countdown; play goes live again when it ends.
    TemplateRef object_321GO;

    void on_create() override;
    Routine Coutinue_Destroy();
    void Button_Continue();
    void Button_No();
    void Continue_Game();

private:
    void give_up();
};

// On the car's child "Player_Rigidbody": brings a continued car back into play.
// Without it a car that exploded would stay out of play for good: still
// crashed, its target frozen and its speed running down to nothing.
class Player_Rigidbody : public Behaviour {
public:
    static void describe(Describe<Player_Rigidbody>& d);

    void Continue();
};

// The seconds the continue offer has left, counted down on its own label, so the player
// sees how long the choice stays open.
class Continue_Timer : public Behaviour {
public:
    static void describe(Describe<Continue_Timer>& d);
    // How long the offer stands, seconds; the offer itself keeps the same time.
    float seconds = 4;
    void on_frame() override;

private:
    float shown_for_ = 0;
};

}  // namespace pursuit::game
