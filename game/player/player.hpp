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

    // The steering object "Target"; found by name whenever empty.
    ObjectRef target;
    // Top speed reached by accelerating; each car template sets its own.
    float speed_max = 60;
    // Speed change per second; every car uses the same rate, whatever its template says.
    float acceleration = 20;
    // The visible body, which pitches and rolls while the car itself only turns.
    ObjectRef model_3d;
    // Pitch of the body in degrees: about -2 nose down (accelerating) to 2 nose up (braking).
    float angle_x = 0;
    // Shown when the last suspect is stopped.
    TemplateRef message_mission_complete;
    // Sparks at the contact point of a crash into traffic or a suspect.
    TemplateRef spark;
    // Shown when the car explodes; leads on to the next screen.
    TemplateRef message_exploded;
    // The fireball spawned on the car.
    TemplateRef effect_explosion;

    void on_create() override;
    void on_start() override;
    void on_physics_step() override;
    void on_collision_begin(const Collision& collision) override;
    void Explode();
    void Mission_Complete();
    // A missed checkpoint gate ends the mission as lost.
    TemplateRef message_lost{"CheckPoint_Missed"};
    void Lose();

private:
    void steer_and_drive(float dt);
};

}  // namespace pursuit::game
