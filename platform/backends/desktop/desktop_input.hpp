#pragma once
// The desktop's keyboard, kept free of window calls so it can be exercised
// without a display; the gamepad and focus handling it shares with the web are
// in platform/input/devices.hpp.
#include <optional>

#include "platform/input/devices.hpp"
#include "platform/input/input.hpp"

namespace pursuit {

// The game key a window-system key code (GLFW_KEY_*) stands for; none for keys the game ignores.
std::optional<Key> desktop_key(int window_key);

}  // namespace pursuit
