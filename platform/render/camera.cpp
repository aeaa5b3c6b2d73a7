#include "platform/render/camera.hpp"

#include <algorithm>
#include <cmath>

#include "platform/engine/engine.hpp"
#include "platform/render/ui_layout.hpp"

namespace pursuit::render {

namespace {

// How far the view moves at a full shake, in metres.
constexpr float shake_reach = 0.45f;
// The chase's own feel: the view widens from its resting angle as the car speeds up, and
// at full tilt the road's roughness comes through as a fine tremble.
constexpr float rush_fov = 10;         // degrees added at full rush
constexpr float rush_tremble = 0.035f; // metres at full rush
constexpr float rush_from = 22, rush_to = 64;  // world units a second (about 60 and 180 km/h)

}  // namespace

float rush_at(float speed) {
    const float x = std::clamp((speed - rush_from) / (rush_to - rush_from), 0.f, 1.f);
    return x * x * (3 - 2 * x);
}

View scene_view(Engine& engine, double shake_time) {
    View v;
    v.world = false;
    engine.for_each_object([&](Object& o) {
        if (v.world || !o.camera || o.destroyed() || !o.active()) return;
        v.eye = o.position();
        v.rotation = o.rotation();
        v.fov_y = o.camera->fov;
        v.world = true;
    });
    const Presentation& shown = engine.presentation();
    const Object* chased = shown.chased.get();
    if (chased && (chased->destroyed() || !chased->active())) chased = nullptr;
    if (!v.world && chased) {
        // No camera: a chase view behind what the game chases (a car in the garage).
        v.eye = chased->position() + Vec3{0, 4.5f, -9};
        v.world = true;
    }
    if (v.world) {
        v.rush = rush_at(shown.speed);
        const float rest = v.fov_y;
        v.fov_y += rush_fov * v.rush;
        // The eye closes in as the view widens, so the car keeps its size while the
        // roadside rushes out to the edges.
        if (chased && v.rush > 0) {
            const Vec3 to = chased->position() - v.eye;
            const float reach = std::sqrt(to.x * to.x + to.y * to.y + to.z * to.z);
            const float closer = reach * (1 - std::tan(rest * 3.14159265f / 360) / std::tan(v.fov_y * 3.14159265f / 360));
            v.eye = v.eye + v.rotation.rotate({0, 0, closer});
        }
        // Game time, so a paused chase holds still.
        const float t = static_cast<float>(engine.game_time());
        const float k = v.rush * v.rush * rush_tremble;
        v.eye = v.eye + v.rotation.rotate({k * std::sin(t * 71.f), k * (std::sin(t * 53.f + 0.7f) + 0.6f * std::sin(t * 97.f)), 0});
    }
    // A knock shakes the view, not the camera: the game's camera object stays where the
    // chase puts it, and the drawn eye jitters round it, harder for a harder knock.
    if (const float shake = engine.presentation().shake; shake > 0 && v.world) {
        const float t = static_cast<float>(shake_time);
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
