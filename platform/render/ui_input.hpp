#pragma once
// On-screen buttons under mouse and fingers. Each pointer (the mouse is pointer
// 0, every touch its own id) that goes down on a button presses it; when that
// pointer comes up the button is released, and clicked too if the pointer is
// still over it. Several fingers may hold several buttons at once (steer and
// fire), and one finger sliding off a button releases nothing until it lifts,
// so a held driving button never sticks or drops on a wobble.
#include <map>
#include <vector>

#include "platform/core/object_ref.hpp"
#include "platform/render/ui_layout.hpp"

namespace pursuit {
class Engine;
}

namespace pursuit::render {

class ButtonInput {
public:
    // Positions in the 1280x720 reference frame (y up); Viewport::to_reference maps window pixels.
    void pointer_down(Engine& engine, int id, float rx, float ry);
    void pointer_up(Engine& engine, int id, float rx, float ry);
    // Lifts every pointer (the window lost focus): each held button gets its release, no click.
    void cancel_all(Engine& engine);
    // Buttons held now, for drawing them pressed.
    std::vector<const Object*> held() const;

private:
    std::map<int, ObjectRef> held_;
};

}  // namespace pursuit::render
