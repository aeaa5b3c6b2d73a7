#include "game/road/weather.hpp"

#include "platform/engine/engine.hpp"

namespace pursuit::game {

void Rain_Effect::describe(Describe<Rain_Effect>& d) {
    d.field("rain_drop", &Rain_Effect::rain_drop).field("timer", &Rain_Effect::timer);
}

void Rain_Effect::on_create() {
    // Without a camera the effect rains where the scene put it.
    ObjectRef camera = engine().find("Main Camera");
    if (!camera) return;
    object().set_parent(camera.get());
    object().local_position = {0, 1.6f, 4.6f};
}

void Rain_Effect::on_frame() {
    timer += engine().delta_time();
    // The timer restarts from 0 rather than keeping the overshoot, so fast frame
    // rates get fewer streaks than one per 0.01 s.
    if (!(timer > 0.01f)) return;
    timer = 0;
    ObjectRef drop = engine().spawn(rain_drop);
    if (!drop) return;
    drop->set_parent(&object());
    const float r = engine().random().random_float(-10, 10);
    drop->local_position = {r, object().local_position.y, object().local_position.z};
}

void Rain_Drop::describe(Describe<Rain_Drop>& d) { d.field("timer", &Rain_Drop::timer); }

void Rain_Drop::on_frame() {
    const float dt = engine().delta_time();
    object().local_position.y -= 20 * dt;
    timer += dt;
    if (timer > 0.6f) engine().destroy(&object());
}

}  // namespace pursuit::game
