/*
 * Translates GLFW key codes into the game's keys with one stateless switch, using only the
 * header's constants.
 */
#include "platform/backends/desktop/desktop_input.hpp"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

namespace pursuit {

std::optional<Key> desktop_key(int window_key) {
    switch (window_key) {
        case GLFW_KEY_LEFT: return Key::Left;
        case GLFW_KEY_RIGHT: return Key::Right;
        case GLFW_KEY_UP: return Key::Up;
        case GLFW_KEY_DOWN: return Key::Down;
        case GLFW_KEY_X: return Key::X;
        case GLFW_KEY_O: return Key::O;
        case GLFW_KEY_ESCAPE: return Key::Escape;
        // Two window keys share Key::Escape, so a release of one can arrive while the other is
        // held.
        case GLFW_KEY_BACKSPACE: return Key::Escape;  // the phone's Back key
        default: return std::nullopt;
    }
}

}  // namespace pursuit
