/*
 * Turns the car's progress along z into chances to drop a pickup ahead of it, and runs each pickup
 * until it is touched or left behind. The creator moves itself ahead of the car every frame, then
 * uses its own position as the drop point. A pickup's shared start, drift and touch handling sit
 * in the base class, which calls the subclass's `taken()` for the effect.
 */
#include "game/weapons/powerups.hpp"

#include "game/player/health.hpp"
#include "game/player/player.hpp"
#include "game/road/road_geometry.hpp"
#include "platform/engine/engine.hpp"

namespace pursuit::game {
namespace {

// Pickups appear this far ahead of the car, at this height.
constexpr float spawn_ahead = 140;
constexpr float spawn_height = 6;
// Distance between chances, [min, max) units.
constexpr int32_t gap_min = 200;
constexpr int32_t gap_max = 300;
// A car slower than this gets no pickup: the chance is lost, not kept.
constexpr float min_speed = 20;
// Pickups land at the height the car can touch them.
constexpr float pickup_height = 1.2f;
constexpr float drift_speed = 10;

}  // namespace

// ---------------------------------------------------------------- PowerUp_Creator

void PowerUp_Creator::describe(Describe<PowerUp_Creator>& d) {
    d.field("player", &PowerUp_Creator::player)
        .field("powerup", &PowerUp_Creator::powerup)
        .field("powerup_set", &PowerUp_Creator::powerup_set)
        .field("powerup_qty", &PowerUp_Creator::powerup_qty)
        .field("position_actual", &PowerUp_Creator::position_actual)
        .field("position_target", &PowerUp_Creator::position_target);
}

void PowerUp_Creator::on_frame() {
    if (!player) player = engine().find("Player");
    if (!player) return;
    const float z = player->position().z;
    object().set_position({0, spawn_height, z + spawn_ahead});
    position_actual = z;
    if (z > position_target) {
        // Counted from where the car is now, not from the old target: at z 500 a draw of 250 makes
        // the next chance due past 750. The target moves before the try, so a refused try still
        // uses up the chance.
        position_target = z + static_cast<float>(engine().random().random_int(gap_min, gap_max));
        try_spawn();
    }
}

void PowerUp_Creator::try_spawn() {
    if (Player::speed <= min_speed) return;
    if (powerup_qty <= 0) return;
    // The draw excludes `powerup_qty` itself: with 3 it gives 0, 1 or 2, and 2 is past the end of
    // a set of two.
    powerup = engine().random().random_int(0, powerup_qty);
    // A quantity larger than the set draws past its end: nothing spawns.
    if (powerup >= static_cast<int32_t>(powerup_set.size())) return;
    ObjectRef copy = engine().spawn(powerup_set[static_cast<size_t>(powerup)]);
    if (copy) copy->set_position(object().position());
}

// ---------------------------------------------------------------- the pickups

void Pickup::on_start() {
    speed = drift_speed;
    const float x = engine().random().random_float(-road::pickup_half_width, road::pickup_half_width);
    // Only z is kept; x and the height are replaced here.
    object().set_position({x, pickup_height, object().position().z});
}

void Pickup::on_physics_step() {
    Object& o = object();
    o.set_position(o.position() + o.forward() * (speed * engine().delta_time()));
    if (!player_) player_ = engine().find("Player");
    // A missed pickup removes itself once it is far enough behind the car.
    if (player_ && o.position().z < player_->position().z - road::behind_limit) engine().destroy(&o);
}

void Pickup::on_trigger_enter(Object& other) {
    if (other.tag != "Player") return;
    taken();
    engine().destroy(&object());
}

void PowerUp::describe(Describe<PowerUp>& d) {
    d.field<float>("speed", &PowerUp::speed).field("weapon_controller", &PowerUp::weapon_controller);
}

void PowerUp::on_start() {
    // This override hides the shared start, so without this call the pickup would get no drift
    // speed or landing spot.
    Pickup::on_start();
    weapon_controller = engine().find("Weapon_Controller");
}

void PowerUp::taken() { engine().send_required(weapon_controller, "Reload"); }

void PowerUp_Life::describe(Describe<PowerUp_Life>& d) {
    d.field<float>("speed", &PowerUp_Life::speed).field("audio_life", &PowerUp_Life::audio_life);
}

void PowerUp_Life::taken() {
    engine().spawn(audio_life);
    // Set outright, not added to: 0.3 and 0.9 both become 1.
    LifeBar_Player::life = 1;
}

void PowerUp_Shield::describe(Describe<PowerUp_Shield>& d) {
    d.field<float>("speed", &PowerUp_Shield::speed).field("audio_shield", &PowerUp_Shield::audio_shield);
}

void PowerUp_Shield::taken() {
    engine().spawn(audio_shield);
    Shield_Controller::shield = true;
}

}  // namespace pursuit::game
