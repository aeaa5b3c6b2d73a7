/*
 * Turns a raw sideways tilt into a steering value and runs the settings rows that tune it, along
 * with effects volume and language. The settings are static values that load fills from the store
 * and save writes back. Button operations change only those values, and on_frame redraws the panel
 * from them. Load may override Controller::language, so it has to run after the device's language
 * has been set, as Controller::on_start does.
 */
#include "game/settings/tuning.hpp"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <string>

#include "game/frontend/sound_player.hpp"
#include "game/state/controller.hpp"
#include "platform/engine/engine.hpp"
#include "platform/input/input.hpp"
#include "platform/store/store.hpp"

namespace pursuit::game {
namespace {

// Indexed by step minus one, so step 3 gives 1. Raising the step count without adding a value here
// would leave a 0 at the end, and that step would not steer at all.
constexpr std::array<float, Tilt_Tuning::sensitivity_steps> sensitivities = {0.4f, 0.7f, 1.f, 1.4f, 2.f};
// In g across: 0.03 is a little under 2 degrees, enough to hold a lane with a hand that
// is not quite still.
constexpr std::array<float, Tilt_Tuning::dead_zone_steps> dead_zones = {0.f, 0.03f, 0.06f, 0.1f};

constexpr const char* key_sensitivity = "tilt_sensitivity";
constexpr const char* key_dead_zone = "tilt_dead_zone";
constexpr const char* key_level = "tilt_level";
// Stored one above the volume, so that 0 (never written) means the default, not silence.
constexpr const char* key_volume = "sound_volume";
constexpr const char* key_language = "language_choice";

// A value out of range becomes the fallback, not the nearest limit: a stored sensitivity of 9
// reads as 3, not 5.
int32_t in_range(int32_t v, int32_t lo, int32_t hi, int32_t fallback) { return v >= lo && v <= hi ? v : fallback; }

void set_label(Object* o, const std::string& text) {
    if (!o) return;
    if (!o->text) o->text.emplace();
    o->text->text = text;
}

}  // namespace

// With level 100, dead zone step 2 and sensitivity step 4, a reading of 0.25 becomes 0.15 off
// level, 0.12 past the zone, and steers 0.168. The result is not capped here.
float Tilt_Tuning::steer(float raw) {
    if (!std::isfinite(raw)) return 0;
    // The steps are public statics, so they are checked again before they index the tables; a step
    // of 0 would otherwise index far outside them.
    const int32_t s = in_range(sensitivity, 1, sensitivity_steps, default_sensitivity);
    const int32_t d = in_range(dead_zone, 1, dead_zone_steps, default_dead_zone);
    const float v = raw - static_cast<float>(in_range(level, -max_level, max_level, 0)) / 1000.f;
    const float zone = dead_zones[static_cast<size_t>(d - 1)];
    const float past = std::abs(v) - zone;
    if (past <= 0) return 0;
    return std::copysign(past, v) * sensitivities[static_cast<size_t>(s - 1)];
}

void Tilt_Tuning::load(SettingsStore& store) {
    sensitivity = in_range(store.get(key_sensitivity), 1, sensitivity_steps, default_sensitivity);
    dead_zone = in_range(store.get(key_dead_zone), 1, dead_zone_steps, default_dead_zone);
    level = in_range(store.get(key_level), -max_level, max_level, 0);
    // Stored one up, so 0 (never saved) reads as the default; the lowest int
    // has no one-down, so it is no step either.
    const int32_t stored_volume = store.get(key_volume);
    // A stored 1 is silence and 11 is full volume; 0 becomes -1, out of range, and so gives the
    // default.
    volume = stored_volume == INT32_MIN ? default_volume : in_range(stored_volume - 1, 0, volume_steps, default_volume);
    language_choice = in_range(store.get(key_language), 0, 2, 0);
    // With no choice stored, the language already set stays.
    if (language_choice != 0) Controller::language = language_choice - 1;
}

// Changes only these values: the store, Controller::language and the engine's current volume stay
// as they are.
void Tilt_Tuning::reset() {
    sensitivity = default_sensitivity;
    dead_zone = default_dead_zone;
    level = 0;
    volume = default_volume;
    language_choice = 0;
}

void Tilt_Tuning::save(SettingsStore& store) {
    store.set_many({{key_sensitivity, sensitivity}, {key_dead_zone, dead_zone}, {key_level, level}, {key_volume, volume + 1},
                    {key_language, language_choice}});
}

void Tuning::describe(Describe<Tuning>& d) {
    d.operation("Sensitivity_Down", &Tuning::Sensitivity_Down)
        .operation("Sensitivity_Up", &Tuning::Sensitivity_Up)
        .operation("Dead_Zone_Down", &Tuning::Dead_Zone_Down)
        .operation("Dead_Zone_Up", &Tuning::Dead_Zone_Up)
        .operation("Volume_Down", &Tuning::Volume_Down)
        .operation("Volume_Up", &Tuning::Volume_Up)
        .operation("Calibrate", &Tuning::Calibrate)
        .operation("Language_English", &Tuning::Language_English)
        .operation("Language_Portuguese", &Tuning::Language_Portuguese);
}

void Tuning::on_frame() {
    set_label(object().find_child("Value_Sensitivity"), std::to_string(Tilt_Tuning::sensitivity));
    set_label(object().find_child("Value_Dead_Zone"), std::to_string(Tilt_Tuning::dead_zone));
    set_label(object().find_child("Value_Volume"), std::to_string(Tilt_Tuning::volume));
    const bool portuguese = Controller::language == 1;
    // The meter stands half full with the phone held level, and fills or empties as far
    // as the car would steer, so the player sees what the settings make of a tilt.
    if (Object* meter = object().find_child("Tilt_Meter")) {
        const float steer = Tilt_Tuning::steer(engine().input().tilt().x);
        // Steering of 0.2 fills the meter to 0.7; the floor of 0.02 keeps a sliver showing at full
        // tilt the other way.
        meter->local_scale.x = std::clamp(0.5f + steer, 0.02f, 1.f);
    }
    if (Object* done = object().find_child("Calibrated")) {
        confirm_left_ = std::max(0.f, confirm_left_ - engine().delta_time());
        done->set_active(confirm_left_ > 0);
    }
    if (Object* marker = object().find_child("Selector_Language")) {
        const char* chosen = portuguese ? "Button_Portuguese" : "Button_English";
        if (const Object* button = object().find_child(chosen)) marker->local_position = button->local_position;
    }
    static constexpr const char* schemes[2][3] = {{"BUTTONS", "NO STEERING", "TILT"}, {"BOTÕES", "SEM DIREÇÃO", "INCLINAR"}};
    // The stored control may be 0, which names no scheme; the caption then keeps its text and the
    // table is not read out of bounds.
    if (Controller::control >= 1 && Controller::control <= 3)
        if (Object* caption = object().parent() ? object().parent()->find_child("Caption_Control") : nullptr)
            set_label(caption, schemes[portuguese ? 1 : 0][Controller::control - 1]);
}

// Call it after the new value is written, since the volume sent is worked out from the static.
void Tuning::changed() {
    Sound_Player::audio = 1;
    // Heard at once, so the player can judge the volume by the click of the button.
    engine().set_effects_volume(Tilt_Tuning::effects_volume());
}

void Tuning::Sensitivity_Down() {
    Tilt_Tuning::sensitivity = std::max(1, Tilt_Tuning::sensitivity - 1);
    changed();
}
void Tuning::Sensitivity_Up() {
    Tilt_Tuning::sensitivity = std::min(Tilt_Tuning::sensitivity_steps, Tilt_Tuning::sensitivity + 1);
    changed();
}
void Tuning::Dead_Zone_Down() {
    Tilt_Tuning::dead_zone = std::max(1, Tilt_Tuning::dead_zone - 1);
    changed();
}
void Tuning::Dead_Zone_Up() {
    Tilt_Tuning::dead_zone = std::min(Tilt_Tuning::dead_zone_steps, Tilt_Tuning::dead_zone + 1);
    changed();
}
void Tuning::Volume_Down() {
    Tilt_Tuning::volume = std::max(0, Tilt_Tuning::volume - 1);
    changed();
}
void Tuning::Volume_Up() {
    Tilt_Tuning::volume = std::min(Tilt_Tuning::volume_steps, Tilt_Tuning::volume + 1);
    changed();
}

void Tuning::Calibrate() {
    const float x = engine().input().tilt().x;
    // Uses the raw reading, so a second calibration replaces the first instead of adding to it. A
    // reading of 0.25 stores 250, and 0.9 is held to 700.
    Tilt_Tuning::level = std::isfinite(x) ? std::clamp(static_cast<int32_t>(std::lround(x * 1000)), -Tilt_Tuning::max_level, Tilt_Tuning::max_level) : 0;
    confirm_left_ = confirm_seconds;
    changed();
}

void Tuning::choose_language(int32_t language) {
    Sound_Player::audio = 1;
    Controller::language = language;
    // Stored one up so that English, language 0, differs from no choice.
    Tilt_Tuning::language_choice = language + 1;
}

void Tuning::Language_English() { choose_language(0); }
void Tuning::Language_Portuguese() { choose_language(1); }

}  // namespace pursuit::game
