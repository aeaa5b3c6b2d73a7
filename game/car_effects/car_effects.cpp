#include "game/car_effects/car_effects.hpp"

#include <algorithm>
#include <cmath>

#include "game/player/buttons.hpp"
#include "game/player/health.hpp"
#include "game/player/player.hpp"
#include "game/state/controller.hpp"
#include "game/state/scenes.hpp"
#include "platform/engine/engine.hpp"
#include "platform/core/format.hpp"

namespace pursuit::game {
namespace {

void show(const ObjectRef& ref, bool on) {
    if (Object* o = ref.get()) o->set_active(on);
}

// Hides only the model and leaves the object active, unlike show().
void show_mesh(const ObjectRef& ref, bool on) {
    if (Object* o = ref.get(); o && o->model) o->model->visible = on;
}

// fmod keeps the sign of its input, so negative angles need the extra turn: 725 gives 5, and -30
// gives 330.
float wrap_degrees(float a) {
    a = std::fmod(a, 360.0f);
    return a < 0 ? a + 360.0f : a;
}

// Turns an object about one of its own axes. With the other angles at 0 that is
// just the one angle growing, which keeps the dumped angles readable.
void rotate_own_axis(Object& o, Vec3 axis_degrees) {
    Vec3& e = o.local_euler;
    // A turn about x needs only z at 0, so a wheel that also has a y angle still takes the short
    // way. Callers pass a turn about a single axis; the short branches ignore the other
    // components.
    const bool only_x = axis_degrees.x != 0 && e.z == 0;
    const bool only_y = axis_degrees.y != 0 && e.x == 0 && e.z == 0;
    if (only_x) {
        e.x = wrap_degrees(e.x + axis_degrees.x);
    } else if (only_y) {
        e.y = wrap_degrees(e.y + axis_degrees.y);
    } else {
        // The new turn stands on the right of the product, which makes it a turn about the
        // object's own axes rather than its parent's.
        e = (Quat::from_euler(e) * Quat::from_euler(axis_degrees)).to_euler();
    }
}

}  // namespace

// ---- Skid ----

void Skid::describe(Describe<Skid>& d) {
    d.field("skid_right", &Skid::skid_right)
        .field("skid_left", &Skid::skid_left)
        .field("right_count", &Skid::right_count)
        .field("left_count", &Skid::left_count);
}

void Skid::on_frame() {
    const float dt = engine().delta_time();
    if (Buttons::brake) {
        // Braking decides both marks by itself and leaves the turn counts as they are.
        const bool hard = Player::speed > 20;
        show(skid_right, hard);
        show(skid_left, hard);
    } else {
        // A fast turn marks the outer wheel for its first 0.3 seconds.
        if (Buttons::right) {
            // The count grows by 10 a second, so it passes 3 after 0.3 s. A turn that never
            // exceeds 55 keeps it at 0, which is why 0 shows no mark. Once begun, it holds its
            // value while the speed is 55 or less, and only letting go of the button resets it.
            if (Player::speed > 55) right_count += 10 * dt;
            if (right_count < 3 && right_count != 0) show(skid_left, true);
            if (right_count > 3) show(skid_left, false);
        } else {
            right_count = 0;
            show(skid_left, false);
        }
        if (Buttons::left) {
            if (Player::speed > 55) left_count += 10 * dt;
            if (left_count < 3 && left_count != 0) show(skid_right, true);
            if (left_count > 3) show(skid_right, false);
        } else {
            left_count = 0;
            show(skid_right, false);
        }
    }
    if (object().sound) {
        float& volume = object().sound->volume;
        // The limit is tested before the step, so the volume can end above 0.4: at 60 frames a
        // second a step is about 0.17, giving 0.17, 0.33 and then 0.5, where it stops.
        if (Buttons::brake && volume < 0.4f) volume += 10 * dt;
        if (!Buttons::brake && volume > 0) volume -= 10 * dt;
        // A sound source's volume lives in 0…1; the last step down would
        // otherwise leave it just below silence.
        volume = std::clamp(volume, 0.0f, 1.0f);
    }
}

// ---- Brake_Light ----

void Brake_Light::describe(Describe<Brake_Light>& d) {
    d.field("light_01", &Brake_Light::light_01).field("light_02", &Brake_Light::light_02);
}

void Brake_Light::on_frame() {
    show(light_01, Buttons::brake);
    show(light_02, Buttons::brake);
}

// ---- Wheels ----

void Wheels::describe(Describe<Wheels>&) {}

void Wheels::on_frame() {
    // The garage shows the car standing.
    if (scenes::open(engine(), scenes::garage)) return;
    rotate_own_axis(object(), {2000 * engine().delta_time(), 0, 0});
}

// ---- Lights ----

void Lights::describe(Describe<Lights>& d) {
    d.field("head_lights", &Lights::head_lights).field("rear_lights", &Lights::rear_lights);
}

void Lights::on_start() {
    // Night is read just once, so it must be settled before this runs. At night the lights keep
    // the state they came with.
    if (!GamePlay_Controller::night) {
        show(head_lights, false);
        show(rear_lights, false);
    }
}

// ---- Smoke ----

void Smoke::describe(Describe<Smoke>& d) { d.field("smoke", &Smoke::smoke); }

void Smoke::on_frame() {
    if (LifeBar_Player::life < 0.2f && !scenes::open(engine(), scenes::main_menu) && !scenes::open(engine(), scenes::garage))
        show(smoke, true);
}

// ---- Shadow ----

void Shadow::describe(Describe<Shadow>&) {}

void Shadow::on_start() {
    if (object().model) object().model->visible = !scenes::open(engine(), scenes::garage);
}

// ---- Siren ----

void Siren::describe(Describe<Siren>& d) {
    d.shared("siren_bool", &siren_bool)
        .field("siren_object", &Siren::siren_object)
        .field("siren_blue", &Siren::siren_blue)
        .field("siren_red", &Siren::siren_red);
}

void Siren::on_start() { siren_bool = !scenes::open(engine(), scenes::garage); }

void Siren::on_frame() {
    if (!siren_object) return;
    show_mesh(siren_blue, siren_bool);
    show_mesh(siren_red, siren_bool);
    // Silenced by volume, without stopping the sound source.
    if (object().sound) object().sound->volume = siren_bool ? 0.14f : 0.0f;
}

// ---- Button_Siren ----

void Button_Siren::describe(Describe<Button_Siren>& d) {
    d.operation("Button_Siren_Void", &Button_Siren::Button_Siren_Void);
}

void Button_Siren::Button_Siren_Void() { Siren::siren_bool = !Siren::siren_bool; }

// ---- LightbarDemo ----

void LightbarDemo::describe(Describe<LightbarDemo>& d) {
    d.field("rotor", &LightbarDemo::rotor)
        .field("lights", &LightbarDemo::lights)
        .field("Lightbar", &LightbarDemo::Lightbar)
        .field("lightOn", &LightbarDemo::lightOn)
        .field("speed", &LightbarDemo::speed);
}

void LightbarDemo::show_lights(bool on) {
    for (const ObjectRef& l : lights) show(l, on);
    lightOn = on;
}

void LightbarDemo::on_start() {
    if (!Lightbar) show_lights(false);
}

// Lightbar is the wanted state and lightOn the one last applied, so the lights are switched only
// when the two differ. The rotors turn only while Lightbar is set.
void LightbarDemo::on_frame() {
    if (Lightbar) {
        if (!lightOn) show_lights(true);
        // Speed counts eighths of a turn per second: 8 gives 360 degrees a second, or 6 a frame at
        // 60 frames a second.
        const float angle = engine().delta_time() * static_cast<float>(speed * 45);
        for (const ObjectRef& r : rotor)
            if (Object* o = r.get()) rotate_own_axis(*o, {0, angle, 0});
    } else if (lightOn) {
        show_lights(false);
    }
}

// ---- Sound_Engine ----

void Sound_Engine::describe(Describe<Sound_Engine>&) {}

void Sound_Engine::on_frame() {
    // Pitch is 1 at speed 50 and 0 at a standstill.
    if (object().sound) object().sound->pitch = Player::speed * 0.02f;
}

// ---- Sounds ----

void Sounds::describe(Describe<Sounds>& d) {
    d.field("audio_01", &Sounds::audio_01)
        .field("audio_02", &Sounds::audio_02)
        .field("audio_03", &Sounds::audio_03)
        .field("audio_04", &Sounds::audio_04)
        .field("audio_number", &Sounds::audio_number);
}

void Sounds::on_collision_begin(const Collision& collision) {
    const Object* other = collision.other.get();
    if (!other || (other->tag != "vehicle" && other->tag != "suspect")) return;
    // Numbers count from 1, so 1 picks audio_01 and 4 picks audio_04. The index below relies on
    // random_int leaving out its upper bound, 5.
    audio_number = engine().random().random_int(1, 5);
    const std::string* clips[] = {&audio_01, &audio_02, &audio_03, &audio_04};
    Object& self = object();
    if (!self.sound) self.sound.emplace();
    self.sound->clip = *clips[audio_number - 1];
    engine().play(self);
}

// ---- Speed read-outs ----

void Speedometer_Controller::describe(Describe<Speedometer_Controller>& d) {
    d.shared("speed", &speed).field("speed_text", &Speedometer_Controller::speed_text);
}

void Speedometer_Controller::on_frame() {
    // The read-outs show a scaled speed: 50 becomes 140.
    speed = Player::speed * 2.8f;
    if (Object* t = speed_text.get(); t && t->text) t->text->text = format_f0(speed);
}

void Speedometer::describe(Describe<Speedometer>&) {}

void Speedometer::on_frame() {
    // If this runs before Speedometer_Controller in a frame, it prints the previous frame's value.
    if (object().text) object().text->text = format_f0(Speedometer_Controller::speed);
}

}  // namespace pursuit::game
