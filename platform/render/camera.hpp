#pragma once
// The view the world is drawn through: the scene's camera, where the renderer and
// the layout checks both read it, so a test can tell where a car falls on the screen.
#include "platform/core/math.hpp"

namespace pursuit {
class Engine;
}

namespace pursuit::render {

struct View {
    Vec3 eye{0, 4.5f, -9};
    Quat rotation = Quat::from_euler({12, 0, 0});
    float fov_y = 60;  // degrees, top to bottom of the frame
    bool world = true;  // false on menus: no camera and no player, only a backdrop
    // 0..1: how fast the chase feels. The view widens, trembles and streaks with it.
    float rush = 0;
};

// The rush of a car at `speed` world units a second: none up to a town pace, all of it
// near the fastest cars' top speed.
float rush_at(float speed);

// Through the scene's camera (the first active object with one), else from behind what
// the game says it chases, shaken as the game says; with neither, no world at all.
// A knock's shake runs on `shake_time` (seconds), the clock the world's effects are shown on.
View scene_view(Engine& engine, double shake_time);

// Where a world point falls in the 1280x720 reference frame (origin bottom left, y up);
// false when it lies behind the camera.
bool project(const View& view, Vec3 world, float& rx, float& ry);

}  // namespace pursuit::render
