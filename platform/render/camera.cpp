#include "platform/render/camera.hpp"

#include <cmath>

#include "platform/core/engine.hpp"
#include "platform/render/ui_layout.hpp"

namespace pursuit::render {

View scene_view(const Engine& engine) {
    View v;
    if (ObjectRef cam = engine.find("Main Camera")) {
        v.eye = cam->position();
        v.rotation = cam->rotation();
    } else if (ObjectRef player = engine.find("Player")) {
        v.eye = player->position() + Vec3{0, 4.5f, -9};
    } else {
        v.world = false;
    }
    return v;
}

bool project(const View& view, Vec3 world, float& rx, float& ry) {
    const Vec3 d = view.rotation.inverse().rotate(world - view.eye);
    if (d.z <= 0.01f) return false;
    const float t = 1 / std::tan(view.fov_y * 3.14159265f / 360);
    const float aspect = reference_width / reference_height;
    rx = (d.x * t / aspect / d.z + 1) / 2 * reference_width;
    ry = (d.y * t / d.z + 1) / 2 * reference_height;
    return true;
}

}  // namespace pursuit::render
