#pragma once
// The player's gun: the gun holder that picks one of six guns and refills it,
// the guns' emitters, their bullets, muzzle flashes and hit sounds, and the
// ammunition label.
#include <cstdint>

#include "platform/core/behaviour.hpp"
#include "platform/reflect/reflect.hpp"

namespace pursuit::game {

// Bullets a refill gives gun 1 … 6; any other number leaves the stock alone.
// Returns -1 for "unchanged".
int32_t ammunition_for(int32_t weapon);

// On the object named "Weapon_Controller"; its sound source is the reload sound.
class Weapon : public Behaviour {
public:
    static void describe(Describe<Weapon>& d);
    // The current gun, 1 to 6.
    static inline int32_t weapon = 1;

    // The six gun models. Left empty, each is the holder's child of the same
    // name ("Weapon_01" …), so the holder works wherever a car carries it.
    ObjectRef weapon_01, weapon_02, weapon_03, weapon_04, weapon_05, weapon_06;

    void on_create() override;
    void on_start() override;
    // The O key: next level and a fresh gun (a tester's shortcut).
    void on_frame() override;

    // Picks the gun of Controller::item_b (0 means gun 1) and refills it.
    void Weapon_Update();
    // Refills the current gun; silent in the garage.
    void Reload();
};

class Bullets_Controller : public Behaviour {
public:
    static void describe(Describe<Bullets_Controller>& d);
    // Bullets left; never below 0.
    static inline int32_t bullets = 80;

    // Shows the stock in the text of its own object.
    void on_frame() override;
};

// On each gun model: fires while the shoot button is held, one shot per cooldown.
// Its object's sound source is the firing sound.
class BulletEmitter : public Behaviour {
public:
    static void describe(Describe<BulletEmitter>& d);

    TemplateRef bullet;
    TemplateRef muzzle;
    bool wait = false;
    float interval = 0.4f;
    float timer = 0;
    TemplateRef audio_no_bullets;

    void on_create() override;
    void on_frame() override;
};

// The player's bullet (tag "bullet"): flies level and bursts on traffic and suspects.
class Bullet : public Behaviour {
public:
    static void describe(Describe<Bullet>& d);

    float speed = 0;
    TemplateRef spark;
    int32_t hit = 1;
    TemplateRef audio_hit_01, audio_hit_02, audio_hit_03;
    float timer = 0;

    void on_physics_step() override;
    void on_trigger_enter(Object& other) override;
};

class Muzzle : public Behaviour {
public:
    static void describe(Describe<Muzzle>& d);
    float timer = 0;
    void on_frame() override;
};

// A short-lived sound object: gone one second after it appears.
class audio_hit : public Behaviour {
public:
    static void describe(Describe<audio_hit>& d);
    void on_create() override;
    Routine Timer();
};

// What a bullet leaves where it bursts: the spark and one of the three hit
// sounds, drawn at random. Shared by the player's and the suspects' bullets.
int32_t burst(Engine& engine, Vec3 at, const TemplateRef& spark, const TemplateRef& hit_01, const TemplateRef& hit_02,
              const TemplateRef& hit_03);

}  // namespace pursuit::game
