/*
 * Handles the player's shooting from gun choice to impact. Weapon switches on the gun model that
 * Controller::item_b asks for and refills the shared Bullets_Controller::bullets, which
 * BulletEmitter spends and the label displays. A press of the shoot button makes the emitter spawn
 * a Bullet and a flash, then lock itself until its cooldown has run. The bullet flies level and
 * calls burst() when it touches traffic or a suspect, and flashes and hit sounds remove themselves
 * after a short time.
 */
#include "game/weapons/weapon.hpp"

#include <array>

#include "game/player/buttons.hpp"
#include "game/state/controller.hpp"
#include "game/state/scenes.hpp"
#include "platform/engine/engine.hpp"
#include "platform/core/format.hpp"
#include "platform/input/input.hpp"

namespace pursuit::game {
namespace {

}  // namespace

// The result is a full stock, not an amount to add. The -1 lets Reload tell "leave it alone" from
// a real stock of 0.
int32_t ammunition_for(int32_t weapon) {
    switch (weapon) {
        case 1: return 120;
        case 2: return 140;
        case 3: return 160;
        case 4: return 60;
        case 5: return 180;
        case 6: return 300;
        default: return -1;
    }
}

// The spark is moved to the impact point after spawning, and only if the spawn gave an object. The
// number drawn is returned so that the calling bullet can keep it in its hit field.
int32_t burst(Engine& engine, Vec3 at, const TemplateRef& spark, const TemplateRef& hit_01, const TemplateRef& hit_02,
              const TemplateRef& hit_03) {
    if (ObjectRef s = engine.spawn(spark)) s->set_position(at);
    const int32_t hit = engine.random().random_int(1, 4);
    if (hit == 1) engine.spawn(hit_01);
    if (hit == 2) engine.spawn(hit_02);
    if (hit == 3) engine.spawn(hit_03);
    return hit;
}

// ---------------------------------------------------------------- the gun holder

void Weapon::describe(Describe<Weapon>& d) {
    d.shared("weapon", &weapon)
        .field("weapon_01", &Weapon::weapon_01)
        .field("weapon_02", &Weapon::weapon_02)
        .field("weapon_03", &Weapon::weapon_03)
        .field("weapon_04", &Weapon::weapon_04)
        .field("weapon_05", &Weapon::weapon_05)
        .field("weapon_06", &Weapon::weapon_06)
        .message("Weapon_Update", &Weapon::Weapon_Update)
        .message("Reload", &Weapon::Reload);
}

// References already filled in are kept, and only empty ones are looked up by name: index 0 gives
// "Weapon_01", index 5 "Weapon_06". A child that isn't found leaves its reference empty, which
// Weapon_Update allows for.
void Weapon::on_create() {
    const std::array<ObjectRef*, 6> guns = {&weapon_01, &weapon_02, &weapon_03, &weapon_04, &weapon_05, &weapon_06};
    for (size_t i = 0; i < guns.size(); ++i) {
        if (*guns[i]) continue;
        if (Object* child = object().find_child("Weapon_0" + std::to_string(i + 1))) *guns[i] = child->ref();
    }
}

void Weapon::on_start() {
    weapon = 1;
    Weapon_Update();
}

void Weapon::on_frame() {
    if (engine().input().key_down(Key::O)) {
        Controller::level = Controller::clamped_sum(Controller::level, 1);
        Weapon_Update();
    }
}

// The choice is read from Controller::item_b each time, so code that changes the item has to have
// this called before the new gun shows. A number outside 1 to 6, say 9, leaves all six models off
// and the stock as it was.
void Weapon::Weapon_Update() {
    weapon = Controller::item_b;
    if (weapon == 0) weapon = 1;
    const std::array<ObjectRef*, 6> guns = {&weapon_01, &weapon_02, &weapon_03, &weapon_04, &weapon_05, &weapon_06};
    // Switching every model off first means the previous gun needn't be known, and at most one is
    // on afterwards.
    for (ObjectRef* gun : guns)
        if (Object* g = gun->get()) g->set_active(false);
    if (weapon >= 1 && weapon <= 6)
        if (Object* g = guns[static_cast<size_t>(weapon - 1)]->get()) g->set_active(true);
    Reload();
}

// The stock is replaced, not topped up: gun 4 with 20 bullets left goes to 60, not 80. The sound
// doesn't depend on whether the stock changed.
void Weapon::Reload() {
    if (const int32_t stock = ammunition_for(weapon); stock >= 0) Bullets_Controller::bullets = stock;
    // In the garage, choosing a gun refills it without a sound.
    if (!scenes::open(engine(), scenes::garage)) engine().play(object());
}

// ---------------------------------------------------------------- the ammunition label

void Bullets_Controller::describe(Describe<Bullets_Controller>& d) { d.shared("bullets", &bullets); }

// The text is rewritten every frame from the shared count, so code that changes bullets has no
// label to notify.
void Bullets_Controller::on_frame() {
    if (object().text) object().text->text = format_plain(bullets);
}

// ---------------------------------------------------------------- a gun

void BulletEmitter::describe(Describe<BulletEmitter>& d) {
    d.field("bullet", &BulletEmitter::bullet)
        .field("muzzle", &BulletEmitter::muzzle)
        .field("wait", &BulletEmitter::wait)
        .field("interval", &BulletEmitter::interval)
        .field("timer", &BulletEmitter::timer)
        .field("audio_no_bullets", &BulletEmitter::audio_no_bullets);
}

// A gun starts ready to fire, with no cooldown pending.
void BulletEmitter::on_create() {
    wait = false;
    timer = 0;
}

// wait is the lock between shots: it closes on a press and opens once timer passes interval. With
// the default 0.4 s and frames of 0.15 s the timer reads 0.15, 0.30, 0.45, so it opens at the end
// of the third frame and a held button fires again on the fourth.
void BulletEmitter::on_frame() {
    Object& gun = object();
    if (Buttons::shoot && !wait) {
        wait = true;
        // An empty gun takes the same cooldown, so holding the button repeats the empty sound at
        // the firing rate instead of every frame. Testing before the subtraction keeps the stock
        // from going below 0.
        if (Bullets_Controller::bullets < 1) {
            engine().spawn(audio_no_bullets);
        } else {
            engine().spawn(bullet, gun.position(), gun.euler());
            Bullets_Controller::bullets -= 1;
            engine().spawn(muzzle, gun.position(), gun.euler(), gun.parent());
            if (gun.sound) gun.sound->pitch = engine().random().random_float(0.8f, 1.2f);
            engine().play(gun);
        }
    }
    // The shot's own frame already counts toward the cooldown.
    if (wait) timer += engine().delta_time();
    // The timer restarts from 0 and the overshoot is dropped, so the real gap between shots is the
    // interval rounded up to whole frames.
    if (timer > interval) {
        wait = false;
        timer = 0;
    }
}

// ---------------------------------------------------------------- the bullet

void Bullet::describe(Describe<Bullet>& d) {
    d.field("speed", &Bullet::speed)
        .field("spark", &Bullet::spark)
        .field("hit", &Bullet::hit)
        .field("audio_hit_01", &Bullet::audio_hit_01)
        .field("audio_hit_02", &Bullet::audio_hit_02)
        .field("audio_hit_03", &Bullet::audio_hit_03)
        .field("timer", &Bullet::timer);
}

void Bullet::on_physics_step() {
    Object& b = object();
    const float dt = engine().delta_time();
    b.set_position(b.position() + b.forward() * (speed * dt));
    timer += dt;
    // Destruction waits until the end of the step, so b can still be used in the lines below.
    if (timer > 10) engine().destroy(&b);
    // Level at one height whatever the gun's tilt, so it meets cars at body height.
    Vec3 p = b.position();
    // The height is set after the move, which cancels whatever climb or drop the forward direction
    // gave in this step.
    p.y = 1.2f;
    b.set_position(p);
}

// Other tags are ignored, so the bullet passes through them without bursting, as it does through
// everything while play is stopped.
void Bullet::on_trigger_enter(Object& other) {
    if (!Controller::can_play) return;
    if (other.tag != "vehicle" && other.tag != "suspect") return;
    speed = 0;
    hit = burst(engine(), object().position(), spark, audio_hit_01, audio_hit_02, audio_hit_03);
    // Removed at the end of the step, so a life bar touched in this step still counts it.
    engine().destroy(&object());
}

// ---------------------------------------------------------------- flash and sounds

void Muzzle::describe(Describe<Muzzle>& d) { d.field("timer", &Muzzle::timer); }

// With frames of 0.04 s the timer reads 0.04, 0.08, 0.12, so the flash goes on its third frame.
void Muzzle::on_frame() {
    timer += engine().delta_time();
    if (timer > 0.1f) engine().destroy(&object());
}

void audio_hit::describe(Describe<audio_hit>&) {}

// A routine does the waiting here, so the class needs no counter field and no work per frame.
void audio_hit::on_create() { start_routine(Timer()); }

Routine audio_hit::Timer() {
    co_await wait_seconds(1.0f);
    engine().destroy(&object());
}

}  // namespace pursuit::game
