#include "platform/input/input.hpp"

namespace pursuit {
namespace {
constexpr const char* names[] = {"Left", "Right", "Up", "Down", "X", "O", "Escape"};
}

std::optional<Key> key_from_name(std::string_view name) {
    for (size_t i = 0; i < static_cast<size_t>(Key::Count); ++i)
        if (name == names[i]) return static_cast<Key>(i);
    return std::nullopt;
}

const char* key_name(Key key) { return names[static_cast<size_t>(key)]; }

void Input::end_frame() {
    down_.fill(false);
    up_.fill(false);
    mouse_x_ = 0;
}

void Input::press(Key k) {
    if (!held_[index(k)]) down_[index(k)] = true;
    held_[index(k)] = true;
}

void Input::release(Key k) {
    if (held_[index(k)]) up_[index(k)] = true;
    held_[index(k)] = false;
}

}  // namespace pursuit
