#include "platform/input/devices.hpp"

#include <vector>

namespace pursuit {

namespace {
constexpr Key pad_keys[] = {Key::Left, Key::Right, Key::Up, Key::Down, Key::X, Key::Escape};
}

void PadMapper::follow(Input& input, Held which, bool now) {
    const Key k = pad_keys[which];
    bool& was = held_[which];
    if (now && !was) {
        // A key already held on the keyboard stays the keyboard's to release.
        owned_[which] = !input.key_held(k);
        if (owned_[which]) input.press(k);
    }
    if (!now && was && owned_[which]) {
        if (input.key_held(k)) input.release(k);
        owned_[which] = false;
    }
    was = now;
}

void PadMapper::apply(const PadReading& pad, Input& input) {
    if (!pad.connected) {
        // A pad unplugged (or the window unfocused) lets go of everything it held.
        if (!active_) return;
        for (int h = 0; h < count; ++h) follow(input, static_cast<Held>(h), false);
        input.set_tilt({0, 0, -1});
        active_ = false;
        return;
    }
    active_ = true;
    float x = pad.left_x;
    if (x > -stick_dead_zone && x < stick_dead_zone) x = 0;
    if (x > 1) x = 1;
    if (x < -1) x = -1;
    // Pushing the stick right is tilting the phone to the right.
    input.set_tilt({x, 0, -1});
    follow(input, left, x <= -stick_steer || pad.dpad_left);
    follow(input, right, x >= stick_steer || pad.dpad_right);
    follow(input, up, pad.right_trigger > trigger_pulled);
    follow(input, down, pad.left_trigger > trigger_pulled);
    follow(input, fire, pad.fire);
    follow(input, back, pad.back);
}

}  // namespace pursuit
