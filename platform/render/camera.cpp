#include "platform/render/camera.hpp"

#include <cmath>

#include "platform/engine/engine.hpp"
#include "platform/reflect/reflect.hpp"
#include "platform/render/ui_layout.hpp"

namespace pursuit::render {

float shared_number(const Engine& engine, std::string_view name) {
    const StaticInfo* s = engine.registry().find_static(name);
    if (!s) return 0;
    const Json v = s->write();
    return v.is_number() ? v.get<float>() : 0;
}

namespace {

// How far the view moves at a full shake, in metres.
constexpr float shake_reach = 0.45f;

}  // namespace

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
    // A knock shakes the view, not the camera: the game's camera object stays where the
    // chase puts it, and the drawn eye jitters round it, harder for a harder knock.
    if (const float shake = shared_number(engine, "Impact_Effects.shake"); shake > 0 && v.world) {
        const float t = static_cast<float>(engine.real_time());
        const float k = shake * shake * shake_reach;
        v.eye = v.eye + v.rotation.rotate({k * (std::sin(t * 47.f) + 0.5f * std::sin(t * 83.f)), k * (std::sin(t * 61.f + 1.3f) + 0.5f * std::sin(t * 29.f)), 0});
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
