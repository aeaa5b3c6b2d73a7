#pragma once
// On-screen buttons under mouse and fingers. Each pointer (the mouse is pointer
// 0, every touch its own id) that goes down on a button presses it; when that
// pointer comes up the button is released, and clicked too if the pointer is
// still over it. Several fingers may hold several buttons at once (steer and
// fire). A mouse that wanders off a held button keeps it until it comes up (a
// held driving button never drops on a wobble); a finger that slides off lets
// go at once (pointer_move), since a thumb that has moved to another button must
// not leave the first one held, and a cancelled touch lets go without a click.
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
    // A finger moved: the button it holds is released (no click) once it is no longer under it.
    void pointer_move(Engine& engine, int id, float rx, float ry);
    // The system took the touch away: its button is released, no click.
    void pointer_cancel(Engine& engine, int id);
    // Lifts every pointer (the window lost focus): each held button gets its release, no click.
    void cancel_all(Engine& engine);
    // Buttons held now, for drawing them pressed.
    std::vector<const Object*> held() const;

private:
    std::map<int, ObjectRef> held_;
};

}  // namespace pursuit::render
