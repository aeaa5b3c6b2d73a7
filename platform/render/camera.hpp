#pragma once
// The view the world is drawn through: the scene's camera, where the renderer and
// the layout checks both read it, so a test can tell where a car falls on the screen.
#include <string_view>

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

// A number the game shares by name ("Class.field"), 0 when there is none: the view reads
// the game's knocks this way and stays free of game code.
float shared_number(const Engine& engine, std::string_view name);

// The scene's "Main Camera", else a chase view behind the player, else no world at all.
View scene_view(const Engine& engine);

// Where a world point falls in the 1280x720 reference frame (origin bottom left, y up);
// false when it lies behind the camera.
bool project(const View& view, Vec3 world, float& rx, float& ry);

}  // namespace pursuit::render
