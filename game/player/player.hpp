#pragma once
// The player's police car: rolls forward by itself, glides toward the steering
// target, speeds up, coasts and brakes. Every car template carries it; its
// object renames itself "Player" so everyone else finds it by that name.
#include "platform/core/behaviour.hpp"
#include "platform/reflect/reflect.hpp"

namespace pursuit::game {

class Player : public Behaviour {
public:
    static void describe(Describe<Player>& d);

    // Forward speed in world units per second; never negative after a step.
    static inline float speed = 0;
    // Out of play: coasts to a stop and no longer steers.
    static inline bool crashed = false;

    ObjectRef target;
    float speed_max = 60;
    float acceleration = 20;
    ObjectRef model_3d;
    float angle_x = 0;

    void on_create() override;
    void on_start() override;
    void on_physics_step() override;
};

}  // namespace pursuit::game
