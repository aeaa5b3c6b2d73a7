#pragma once
// What makes the player's car look and sound alive: skid marks and squeal, brake
// and night lights, spinning wheels, damage smoke, the siren and its button, the
// light bar, the engine hum, crash sounds and the speed read-outs. None of them
// changes game state except the siren toggle.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/behaviour.hpp"
#include "platform/reflect/reflect.hpp"

namespace pursuit::game {

// Skid marks under the wheels while braking hard or at the start of a fast turn,
// and the tyre squeal that swells while braking.
class Skid : public Behaviour {
public:
    static void describe(Describe<Skid>& d);
    ObjectRef skid_right;
    ObjectRef skid_left;
    // How long a fast turn has lasted, in tenths of a second.
    float right_count = 0;
    float left_count = 0;

    void on_frame() override;
};

class Brake_Light : public Behaviour {
public:
    static void describe(Describe<Brake_Light>& d);
    ObjectRef light_01;
    ObjectRef light_02;
    void on_frame() override;
};

class Wheels : public Behaviour {
public:
    static void describe(Describe<Wheels>& d);
    void on_frame() override;
};

class Lights : public Behaviour {
public:
    static void describe(Describe<Lights>& d);
    ObjectRef head_lights;
    ObjectRef rear_lights;
    void on_start() override;
};

// Shown once life runs low and never hidden again in that mission.
class Smoke : public Behaviour {
public:
    static void describe(Describe<Smoke>& d);
    ObjectRef smoke;
    void on_frame() override;
};

// The car's shadow is left out in the garage, whose floor has its own.
class Shadow : public Behaviour {
public:
    static void describe(Describe<Shadow>& d);
    void on_start() override;
};

class Siren : public Behaviour {
public:
    static void describe(Describe<Siren>& d);
    // Shared by every car: one toggle switches them all.
    static inline bool siren_bool = false;
    // This object drives the siren's lights and sound (a car may carry several sirens).
    bool siren_object = false;
    ObjectRef siren_blue;
    ObjectRef siren_red;

    void on_start() override;
    void on_frame() override;
};

class Button_Siren : public Behaviour {
public:
    static void describe(Describe<Button_Siren>& d);
    void Button_Siren_Void();
};

class LightbarDemo : public Behaviour {
public:
    static void describe(Describe<LightbarDemo>& d);
    std::vector<ObjectRef> rotor;
    std::vector<ObjectRef> lights;
    bool Lightbar = false;
    bool lightOn = false;
    int32_t speed = 2;

    void on_start() override;
    void on_frame() override;

private:
    void show_lights(bool on);
};

class Sound_Engine : public Behaviour {
public:
    static void describe(Describe<Sound_Engine>& d);
    void on_frame() override;
};

// Random crash sounds when the car hits traffic or a suspect.
class Sounds : public Behaviour {
public:
    static void describe(Describe<Sounds>& d);
    std::string audio_01;
    std::string audio_02;
    std::string audio_03;
    std::string audio_04;
    // The clip last chosen, 1…4.
    int32_t audio_number = 1;

    void on_collision_begin(const Collision& collision) override;
};

class Speedometer_Controller : public Behaviour {
public:
    static void describe(Describe<Speedometer_Controller>& d);
    // The displayed speed: Player.speed × 2.8.
    static inline float speed = 0;
    ObjectRef speed_text;
    void on_frame() override;
};

// The dashboard's 3D read-out of Speedometer_Controller.speed.
class Speedometer : public Behaviour {
public:
    static void describe(Describe<Speedometer>& d);
    void on_frame() override;
};

}  // namespace pursuit::game
