#pragma once
// Road pickups: ammunition, life and shield. One creator per play scene drops
// them ahead of the car as it covers distance; each drifts slowly along its own
// facing until the car drives into it.
#include <cstdint>
#include <vector>

#include "platform/core/behaviour.hpp"
#include "platform/reflect/reflect.hpp"

namespace pursuit::game {

class PowerUp_Creator : public Behaviour {
public:
    static void describe(Describe<PowerUp_Creator>& d);

    // The car; found by the name "Player" whenever empty.
    ObjectRef player;
    // Index of the last pickup spawned.
    int32_t powerup = 1;
    std::vector<TemplateRef> powerup_set;
    // How many of the first entries of `powerup_set` may spawn.
    int32_t powerup_qty = 1;
    float position_actual = 0;
    // The car's z at which the next pickup is due.
    float position_target = 0;

    void on_frame() override;

private:
    void try_spawn();
};

// What every pickup does alike: it lands at a random spot across the road,
// drifts, and is taken when the car touches it.
class Pickup : public Behaviour {
public:
    float speed = 0;

    void on_start() override;
    void on_physics_step() override;
    void on_trigger_enter(Object& other) override;

protected:
    virtual void taken() = 0;

private:
    ObjectRef player_;
};

// Ammunition: refills the current gun.
class PowerUp : public Pickup {
public:
    static void describe(Describe<PowerUp>& d);

    // The gun holder; found by the name "Weapon_Controller" before the first frame.
    ObjectRef weapon_controller;

    void on_start() override;

protected:
    void taken() override;
};

class PowerUp_Life : public Pickup {
public:
    static void describe(Describe<PowerUp_Life>& d);

    TemplateRef audio_life;

protected:
    void taken() override;
};

class PowerUp_Shield : public Pickup {
public:
    static void describe(Describe<PowerUp_Shield>& d);

    TemplateRef audio_shield;

protected:
    void taken() override;
};

}  // namespace pursuit::game
