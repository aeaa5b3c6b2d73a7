/*
 * Runs the suspects' side of the gunfight. Suspect_Player_Detector sends the gun a message by name
 * when the player's car enters or leaves its trigger, which sets can_shoot. The gun's on_frame
 * meanwhile alternates pauses and bursts through the shooting flag, and Shoot spawns a bullet and
 * a flash when can_shoot, shooting and Controller::can_play all hold. Each Bullet_Suspect then
 * moves itself until it meets a car or runs out of time, and a hit on an unshielded player lowers
 * the shared LifeBar_Player::life.
 */
#include "game/weapons/suspect_gunfire.hpp"

#include <array>
#include <string>

#include "game/player/health.hpp"
#include "game/state/controller.hpp"
#include "game/weapons/weapon.hpp"
#include "platform/engine/engine.hpp"

namespace pursuit::game {
namespace {

// Life a suspect bullet takes from the player's car, whatever the level.
constexpr float bullet_damage = 0.01f;
// A suspect bullet that meets nothing is gone after this long.
constexpr float bullet_life = 4;

// Pause in seconds for levels 1 to 30: from level 2 on it shortens steadily;
// level 1's 2 s is below level 2's as tuned.
constexpr std::array<float, 30> pauses = {2.0f,  2.94f, 2.88f, 2.82f, 2.76f, 2.7f,  2.64f, 2.58f, 2.48f, 2.42f,
                                          2.36f, 2.3f,  2.24f, 2.18f, 2.14f, 2.1f,  2.04f, 2.0f,  1.96f, 1.9f,
                                          1.84f, 1.8f,  1.72f, 1.64f, 1.6f,  1.5f,  1.42f, 1.34f, 1.3f,  1.2f};

}  // namespace

// The check keeps the index inside the table, whose entry 0 belongs to level 1: level 5 reads
// pauses[4], 2.76 s. A result of 0 makes the next burst start on the first frame with any time in
// it.
float suspect_pause_for(int32_t level) {
    if (level < 1 || level > 30) return 0;
    return pauses[static_cast<size_t>(level - 1)];
}

// ---------------------------------------------------------------- the gun

void BulletEmitter_Suspect::describe(Describe<BulletEmitter_Suspect>& d) {
    d.field("bullet", &BulletEmitter_Suspect::bullet)
        .field("muzzle", &BulletEmitter_Suspect::muzzle)
        .field("can_shoot", &BulletEmitter_Suspect::can_shoot)
        .field("shooting", &BulletEmitter_Suspect::shooting)
        .field("shooting_duration", &BulletEmitter_Suspect::shooting_duration)
        .field("shooting_duration_counter", &BulletEmitter_Suspect::shooting_duration_counter)
        .field("waiting_time", &BulletEmitter_Suspect::waiting_time)
        .field("waiting_time_counter", &BulletEmitter_Suspect::waiting_time_counter)
        .field("suspect_shooter", &BulletEmitter_Suspect::suspect_shooter)
        .field("bullets_interval", &BulletEmitter_Suspect::bullets_interval)
        .message("Can_Shoot", &BulletEmitter_Suspect::Can_Shoot)
        .message("Cant_Shoot", &BulletEmitter_Suspect::Cant_Shoot);
}

// The pause is looked up once here, so a gun keeps it for its whole life even if level_selected
// changes later.
void BulletEmitter_Suspect::on_create() {
    can_shoot = false;
    waiting_time = 0;
    waiting_time = suspect_pause_for(Controller::level_selected);
}

// The cycle runs whether or not the player is in range, so a car that enters the zone during a
// pause is first shot at in the next burst.
void BulletEmitter_Suspect::on_frame() {
    const float dt = engine().delta_time();
    // The pause counts only between bursts.
    if (!shooting) waiting_time_counter += dt;
    if (waiting_time_counter > waiting_time) {
        shooting = true;
        waiting_time_counter = 0;
        start_routine(Shoot());
    }
    // The starting frame already counts toward the burst. With the default 0.2 s and frames of
    // 0.08 s the counter reads 0.08, 0.16, 0.24, so the burst ends on its third frame.
    if (shooting) {
        shooting_duration_counter += dt;
        if (shooting_duration_counter > shooting_duration) {
            shooting_duration_counter = 0;
            shooting = false;
        }
    }
}

// The loop has no exit, so the flags, tested afresh on every tick, are what hold the fire between
// bursts, outside the zone and while play is stopped.
Routine BulletEmitter_Suspect::Shoot() {
    for (;;) {
        if (Controller::can_play && can_shoot && shooting) {
            Object& gun = object();
            engine().spawn(bullet, gun.position(), gun.euler());
            // The flash is given the gun's parent so that it goes along with the car, while the
            // bullet gets none and flies on its own.
            engine().spawn(muzzle, gun.position(), gun.euler(), gun.parent());
            if (gun.sound) gun.sound->pitch = engine().random().random_float(0.8f, 1.2f);
            engine().play(gun);
            play_clip("Shoot");
        }
        co_await wait_seconds(bullets_interval);
    }
}

void BulletEmitter_Suspect::Can_Shoot() { can_shoot = true; }

// This is the one place that asks for "Idle", so the shooting pose stays on through the pauses
// until the player leaves the zone.
void BulletEmitter_Suspect::Cant_Shoot() {
    can_shoot = false;
    play_clip("Idle");
}

// The animator's clips are driven by one flag each: the clip to show is the one set.
void BulletEmitter_Suspect::play_clip(const char* clip) {
    Object* shooter = suspect_shooter.get();
    if (!shooter || !shooter->animator) return;
    // A std::string makes the comparison below go by text; two char pointers would be compared by
    // address.
    const std::string wanted = clip;
    for (const char* name : {"Idle", "Shoot"}) shooter->animator->parameters[name] = wanted == name;
}

// ---------------------------------------------------------------- its bullet

void Bullet_Suspect::describe(Describe<Bullet_Suspect>& d) {
    d.field("speed", &Bullet_Suspect::speed)
        .field("spark", &Bullet_Suspect::spark)
        .field("hit", &Bullet_Suspect::hit)
        .field("audio_hit_01", &Bullet_Suspect::audio_hit_01)
        .field("audio_hit_02", &Bullet_Suspect::audio_hit_02)
        .field("audio_hit_03", &Bullet_Suspect::audio_hit_03)
        .field("timer", &Bullet_Suspect::timer);
}

void Bullet_Suspect::on_frame() {
    Object& b = object();
    const float dt = engine().delta_time();
    // Movement is scaled by frame time: at speed 20 a 0.05 s frame moves the bullet 1 unit along
    // its own forward direction.
    b.set_position(b.position() + b.forward() * (speed * dt));
    timer += dt;
    if (timer > bullet_life) engine().destroy(&b);
}

// Traffic stops a bullet at no cost to the player, so other cars work as cover. A shield spares
// the life but the bullet still bursts, and with play stopped the contact is ignored and the
// bullet flies on.
void Bullet_Suspect::on_trigger_enter(Object& other) {
    if (!Controller::can_play) return;
    if (other.tag == "vehicle") {
        speed = 0;
        finish();
    } else if (other.tag == "Player") {
        speed = 0;
        if (!Shield_Controller::shield) LifeBar_Player::life -= bullet_damage;
        finish();
    }
}

// The burst takes its position from this object, so it comes before the destroy call. The number
// kept in hit tells which sound was drawn.
void Bullet_Suspect::finish() {
    hit = burst(engine(), object().position(), spark, audio_hit_01, audio_hit_02, audio_hit_03);
    engine().destroy(&object());
}

// ---------------------------------------------------------------- the detection zone

void Suspect_Player_Detector::describe(Describe<Suspect_Player_Detector>& d) {
    d.field("weapon", &Suspect_Player_Detector::weapon);
}

// The message text has to match the name registered in BulletEmitter_Suspect::describe, since the
// two classes are linked by nothing else.
void Suspect_Player_Detector::on_trigger_enter(Object& other) {
    if (other.tag == "Player") engine().send(weapon, "Can_Shoot");
}

void Suspect_Player_Detector::on_trigger_leave(Object& other) {
    if (other.tag == "Player") engine().send(weapon, "Cant_Shoot");
}

}  // namespace pursuit::game
