#include "platform/input/input.hpp"

namespace pursuit {
namespace {
// In the order of Key, whose values index this list; a new key needs its name here too.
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

// Only changes are recorded: a press of a held key, or the tilt read again
// unchanged, does nothing, so a replay loses nothing by leaving it out.
void Input::press(Key k) {
    if (listener_ && !held_[index(k)]) listener_->key_changed(k, true);
    if (!held_[index(k)]) down_[index(k)] = true;
    held_[index(k)] = true;
}

void Input::release(Key k) {
    if (listener_ && held_[index(k)]) listener_->key_changed(k, false);
    if (held_[index(k)]) up_[index(k)] = true;
    held_[index(k)] = false;
}

void Input::set_tilt(Vec3 t) {
    const auto same = [](float a, float b) { return same_bits<uint32_t>(a) == same_bits<uint32_t>(b); };
    if (listener_ && !(same(t.x, tilt_.x) && same(t.y, tilt_.y) && same(t.z, tilt_.z))) listener_->tilt_changed(t);
    tilt_ = t;
}

void Input::set_pointer_held(bool held) {
    if (listener_ && held != pointer_held_) listener_->pointer_held_changed(held);
    pointer_held_ = held;
}

void Input::move_pointer(float dx) {
    if (listener_ && dx != 0) listener_->pointer_moved(dx);
    mouse_x_ += dx;
}

}  // namespace pursuit
