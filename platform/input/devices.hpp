#pragma once
// How a device's controls become the game's input, shared by every backend that
// has them and kept free of window or browser calls so it can be exercised
// without either: a gamepad's state.
#include "platform/input/input.hpp"

namespace pursuit {

// One poll of the first gamepad, in the window system's ranges: sticks -1..1,
// triggers -1 (released) .. 1 (pulled fully).
struct PadReading {
    bool connected = false;
    float left_x = 0;
    float left_trigger = -1, right_trigger = -1;
    bool fire = false;                       // the bottom face button
    bool dpad_left = false, dpad_right = false;
    bool back = false;                       // the Back / Select button: the phone's Back key
};

// Turns pad readings into key presses and tilt. The left stick both tilts (the
// tilt control scheme) and, pushed well over, holds the steering keys (the button
// schemes); the right trigger accelerates, the left one brakes, the bottom face
// button fires. The pad presses and releases only the keys it pressed itself, so
// a key held on the keyboard is not dropped when the pad lets go of it.
class PadMapper {
public:
    static constexpr float stick_dead_zone = 0.15f;  // sticks rest a little off centre
    static constexpr float stick_steer = 0.5f;       // stick push that holds a steering key
    static constexpr float trigger_pulled = 0.0f;    // half way

    void apply(const PadReading& pad, Input& input);
    bool active() const { return active_; }

private:
    enum Held { left, right, up, down, fire, back, count };
    void follow(Input& input, Held which, bool now);
    bool held_[count] = {};   // the pad's control is held
    bool owned_[count] = {};  // and the pad pressed its key
    bool active_ = false;
};

}  // namespace pursuit
