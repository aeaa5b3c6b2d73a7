#pragma once
// A suspect's gunman: bursts of fire at the player's car while it is inside the
// suspect's detection zone, and the bullets that cost the car life.
#include <cstdint>

#include "platform/core/behaviour.hpp"
#include "platform/reflect/reflect.hpp"

namespace pursuit::game {

// The pause between bursts for a level; 0 outside levels 1 to 30.
float suspect_pause_for(int32_t level);

// On the suspect's gun; its object's sound source is the firing sound.
class BulletEmitter_Suspect : public Behaviour {
public:
    static void describe(Describe<BulletEmitter_Suspect>& d);

    TemplateRef bullet;
    TemplateRef muzzle;
    bool can_shoot = false;
    bool shooting = false;
    float shooting_duration = 0.2f;
    float shooting_duration_counter = 0;
    float waiting_time = 0;
    float waiting_time_counter = 0;
    // The gunman figure whose animator has the "Idle" and "Shoot" parameters.
    ObjectRef suspect_shooter;
    float bullets_interval = 0.4f;

    void on_create() override;
    void on_frame() override;
    // One per burst; each keeps ticking for as long as the gun exists.
    Routine Shoot();

    void Can_Shoot();
    void Cant_Shoot();

private:
    void play_clip(const char* clip);
};

class Bullet_Suspect : public Behaviour {
public:
    static void describe(Describe<Bullet_Suspect>& d);

    float speed = 0;
    TemplateRef spark;
    int32_t hit = 1;
    TemplateRef audio_hit_01, audio_hit_02, audio_hit_03;
    float timer = 0;

    void on_frame() override;
    void on_trigger_enter(Object& other) override;

private:
    void finish();
};

// On the suspect's detection-zone trigger: tells the gun when the player's car
// is in range.
class Suspect_Player_Detector : public Behaviour {
public:
    static void describe(Describe<Suspect_Player_Detector>& d);

    ObjectRef weapon;

    void on_trigger_enter(Object& other) override;
    void on_trigger_leave(Object& other) override;
};

}  // namespace pursuit::game
