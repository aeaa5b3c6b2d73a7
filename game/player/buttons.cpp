#include "game/player/buttons.hpp"

#include "game/state/controller.hpp"
#include "platform/engine/engine.hpp"
#include "platform/input/input.hpp"

namespace pursuit::game {

void Buttons::describe(Describe<Buttons>& d) {
    d.shared("right", &right)
        .shared("left", &left)
        .shared("brake", &brake)
        .shared("turbo", &turbo)
        .shared("accelerate", &accelerate)
        .shared("shoot", &shoot)
        .shared("turn", &turn)
        .operation("Right_Start", &Buttons::Right_Start)
        .operation("Right_Stop", &Buttons::Right_Stop)
        .operation("Left_Start", &Buttons::Left_Start)
        .operation("Left_Stop", &Buttons::Left_Stop)
        .operation("Accelerate_Start", &Buttons::Accelerate_Start)
        .operation("Accelerate_Stop", &Buttons::Accelerate_Stop)
        .operation("Brake_Start", &Buttons::Brake_Start)
        .operation("Brake_Stop", &Buttons::Brake_Stop)
        .operation("Turbo_Start", &Buttons::Turbo_Start)
        .operation("Turbo_Stop", &Buttons::Turbo_Stop)
        .operation("Shoot_Start", &Buttons::Shoot_Start)
        .operation("Shoot_Stop", &Buttons::Shoot_Stop);
}

void Buttons::on_create() {
    // A level opens with nothing held; shoot and turn are left as they are.
    right = false;
    left = false;
    brake = false;
    turbo = false;
    accelerate = false;
    accelerator_held_ = false;
    fire_held_ = false;
}

void Buttons::on_frame() {
    struct Mapping {
        Key key;
        void (Buttons::*start)();
        void (Buttons::*stop)();
    };
    static constexpr Mapping keys[] = {
        {Key::Left, &Buttons::Left_Start, &Buttons::Left_Stop},
        {Key::Right, &Buttons::Right_Start, &Buttons::Right_Stop},
        {Key::Up, &Buttons::Accelerate_Start, &Buttons::Accelerate_Stop},
        {Key::Down, &Buttons::Brake_Start, &Buttons::Brake_Stop},
        {Key::X, &Buttons::Shoot_Start, &Buttons::Shoot_Stop},
    };
    const Input& in = engine().input();
    for (const Mapping& m : keys) {
        if (in.key_down(m.key)) (this->*m.start)();
        if (in.key_up(m.key)) (this->*m.stop)();
    }
}

void Buttons::Right_Start() {
    if (Controller::can_play) right = true;
}
void Buttons::Right_Stop() { right = false; }

void Buttons::Left_Start() {
    if (Controller::can_play) left = true;
}
void Buttons::Left_Stop() { left = false; }

// Accelerating during the countdown is allowed, so the car leaves the line at once.
void Buttons::Accelerate_Start() {
    accelerator_held_ = true;
    accelerate = true;
}
void Buttons::Accelerate_Stop() {
    accelerator_held_ = false;
    accelerate = fire_held_;
}

void Buttons::Brake_Start() {
    if (Controller::can_play) brake = true;
}
void Buttons::Brake_Stop() { brake = false; }

void Buttons::Turbo_Start() {
    if (Controller::can_play) turbo = true;
}
void Buttons::Turbo_Stop() { turbo = false; }

// Firing keeps the car on the suspect's tail: it also holds the accelerator.
// Letting go of fire must not let go of an accelerator the player still holds
// (a thumb on the accelerator and a tap on fire is the usual grip on a phone).
void Buttons::Shoot_Start() {
    if (!Controller::can_play) return;
    shoot = true;
    fire_held_ = true;
    accelerate = true;
}
void Buttons::Shoot_Stop() {
    shoot = false;
    fire_held_ = false;
    accelerate = accelerator_held_;
}

void Buttons_Update::describe(Describe<Buttons_Update>& d) {
    d.field("buttons_01", &Buttons_Update::buttons_01)
        .field("buttons_02", &Buttons_Update::buttons_02)
        .field("buttons_03", &Buttons_Update::buttons_03);
}

void Buttons_Update::on_start() {
    if (buttons_01) buttons_01->set_active(false);
    // An empty settings store has no scheme yet: the buttons are the default.
    if (Controller::control == 0) Controller::control = 1;
    // Sets 2 and 3 start hidden in the scene, so only set 1 needs hiding here.
    const ObjectRef* shown = Controller::control == 1   ? &buttons_01
                             : Controller::control == 2 ? &buttons_02
                             : Controller::control == 3 ? &buttons_03
                                                        : nullptr;
    if (shown && *shown) (*shown)->set_active(true);
}

}  // namespace pursuit::game
