#pragma once
// The player's tilt tuning (sensitivity, dead zone, the hold angle taken as level) and
// sound-effects volume. They are kept in the settings store under keys of their own,
// beside the progress record but never part of it: the record's saves and loads are
// untouched by them.
#include <cstdint>

#include "platform/core/behaviour.hpp"
#include "platform/reflect/reflect.hpp"

namespace pursuit {
class SettingsStore;
}

namespace pursuit::game {

struct Tilt_Tuning {
    // Steps as the settings panel shows them. 0, what a key never written reads as, is
    // no step, so a fresh store (or a damaged value) gives the defaults.
    static constexpr int32_t sensitivity_steps = 5, dead_zone_steps = 4, volume_steps = 10;
    static constexpr int32_t default_sensitivity = 3, default_dead_zone = 2, default_volume = 10;
    // The furthest a hold angle may be from flat to be taken as level, in thousandths of
    // g: beyond about 45 degrees the phone is held upright, not tilted.
    static constexpr int32_t max_level = 700;

    static inline int32_t sensitivity = default_sensitivity;  // 1 … 5
    static inline int32_t dead_zone = default_dead_zone;      // 1 (none) … 4
    static inline int32_t level = 0;                          // thousandths of g across
    static inline int32_t volume = default_volume;            // 0 (silent) … 10
    // The language the player chose on the panel: 0 none (the device's), 1 English,
    // 2 Portuguese. A choice overrides the device's language from the next start on too.
    static inline int32_t language_choice = 0;

    // The sideways tilt that steers: the reading less the level hold, less the dead zone
    // (so steering starts from nothing at its edge), times the sensitivity.
    static float steer(float raw);
    // Reads the keys back; each value out of its range falls back to its default. A stored
    // language choice is applied to Controller::language.
    static void load(SettingsStore& store);
    static void save(SettingsStore& store);
    // Back to the defaults, as a fresh store reads.
    static void reset();
    static float effects_volume() { return static_cast<float>(volume) / volume_steps; }
};

// The tilt, sound and language rows of the settings panel: a button pair per setting, its
// value shown on the child label named Value_Sensitivity, Value_Dead_Zone or Value_Volume;
// a live meter of the tilt (Tilt_Meter) with the calibration's confirmation (Calibrated);
// the two language buttons with their marker (Selector_Language); and the name of the
// chosen control scheme on the panel's Caption_Control.
class Tuning : public Behaviour {
public:
    static void describe(Describe<Tuning>& d);
    // How long "level set" shows after a calibration, in seconds.
    static constexpr float confirm_seconds = 2.5f;
    void on_frame() override;
    void Sensitivity_Down();
    void Sensitivity_Up();
    void Dead_Zone_Down();
    void Dead_Zone_Up();
    void Volume_Down();
    void Volume_Up();
    // The way the phone is held now becomes level.
    void Calibrate();
    void Language_English();
    void Language_Portuguese();

private:
    void changed();
    void choose_language(int32_t language);
    float confirm_left_ = 0;
};

}  // namespace pursuit::game
