#pragma once
// Driving input: the on-screen buttons and the keyboard set these shared flags,
// and the car, the steering target, the gun and the car effects read them.
#include "platform/core/behaviour.hpp"
#include "platform/reflect/reflect.hpp"

namespace pursuit::game {

class Buttons : public Behaviour {
public:
    static void describe(Describe<Buttons>& d);

    static inline bool right = false;
    static inline bool left = false;
    static inline bool brake = false;
    static inline bool turbo = false;
    // Held while the accelerator or fire is held: firing also drives forward.
    static inline bool accelerate = false;
    static inline bool shoot = false;
    // Sideways rate factor of the button scheme (0.6, -0.6 or 0); only the target uses it.
    static inline float turn = 0;

    void on_create() override;
    // The keyboard mapping: arrows steer and drive, X fires.
    void on_frame() override;

    // Presses are ignored before play begins, except the accelerator; releases always count.
    void Right_Start();
    void Right_Stop();
    void Left_Start();
    void Left_Stop();
    void Accelerate_Start();
    void Accelerate_Stop();
    void Brake_Start();
    void Brake_Stop();
    void Turbo_Start();
    void Turbo_Stop();
    void Shoot_Start();
    void Shoot_Stop();

private:
    // Which of the two controls that accelerate is down, so letting go of one
    // keeps the car accelerating while the other is still held.
    bool accelerator_held_ = false;
    bool fire_held_ = false;
};

// Shows the on-screen button set of the chosen control scheme.
class Buttons_Update : public Behaviour {
public:
    static void describe(Describe<Buttons_Update>& d);

    ObjectRef buttons_01;
    ObjectRef buttons_02;
    ObjectRef buttons_03;

    void on_start() override;
};

}  // namespace pursuit::game
