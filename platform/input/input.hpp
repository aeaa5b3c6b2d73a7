#pragma once
// What the player does this frame. Backends (a window, a browser, a script) feed
// events in before the frame; behaviours read them during the frame.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.hpp"

namespace pursuit {

enum class Key : uint8_t { Left, Right, Up, Down, X, O, Escape, Count };

// Hears every change fed in: a recorder of the run.
class InputListener {
public:
    virtual ~InputListener() = default;
    virtual void key_changed(Key k, bool down) = 0;
    virtual void tilt_changed(Vec3 t) = 0;
    virtual void pointer_held_changed(bool held) = 0;
    virtual void pointer_moved(float dx) = 0;
};

std::optional<Key> key_from_name(std::string_view name);
const char* key_name(Key key);

struct Touch {
    int id = 0;
    float x = 0, y = 0;  // screen position in the 1280x720 reference frame
    enum class Phase { began, moved, stationary, ended } phase = Phase::began;
};

class Input {
public:
    // ---- read by behaviours ----
    bool key_down(Key k) const { return down_[index(k)]; }  // went down this frame
    bool key_up(Key k) const { return up_[index(k)]; }      // came up this frame
    bool key_held(Key k) const { return held_[index(k)]; }
    // Device tilt as an acceleration vector in g; (0, 0, -1) lies flat.
    Vec3 tilt() const { return tilt_; }
    bool pointer_held() const { return pointer_held_; }
    // Horizontal pointer movement this frame ("Mouse X").
    float mouse_x() const { return mouse_x_; }
    const std::vector<Touch>& touches() const { return touches_; }

    // ---- fed by backends ----
    // Called by the engine when a frame ends: clears the one-frame edges (and the
    // pointer movement); held state carries over.
    void end_frame();
    void press(Key k);
    void release(Key k);
    void set_tilt(Vec3 t);
    void set_pointer_held(bool held);
    void move_pointer(float dx);
    void set_touches(std::vector<Touch> t) { touches_ = std::move(t); }
    // Every change fed in from now on is also told to this listener (none: not heard).
    void record_to(InputListener* listener) { listener_ = listener; }

private:
    static size_t index(Key k) { return static_cast<size_t>(k); }
    static constexpr size_t key_count = static_cast<size_t>(Key::Count);
    std::array<bool, key_count> down_{}, up_{}, held_{};
    Vec3 tilt_{0, 0, -1};
    bool pointer_held_ = false;
    float mouse_x_ = 0;
    std::vector<Touch> touches_;
    InputListener* listener_ = nullptr;
};

}  // namespace pursuit
