#include "game/player/player.hpp"

#include <algorithm>

#include "game/player/buttons.hpp"
#include "game/player/health.hpp"
#include "game/road/road_geometry.hpp"
#include "game/state/controller.hpp"
#include "game/state/scenes.hpp"
#include "platform/engine/engine.hpp"
#include "platform/core/math.hpp"

namespace pursuit::game {
namespace {

// Below this a released accelerator or the brake no longer slows the car.
constexpr float cruise_speed = 10;
// Pitch change rate of the body, degrees per second, and its limit.
constexpr float pitch_rate = 20;
constexpr float pitch_limit = 2;
// How quickly an out-of-play car coasts down, units per second squared.
constexpr float coast_rate = 30;
// Physics layers whose contents must never collide with each other.
constexpr int ignored_layer_a = 11;
constexpr int ignored_layer_b = 12;
// What a crash into traffic or a suspect costs.
constexpr float crash_speed_loss = 14;
constexpr float crash_life_loss = 0.02f;

}  // namespace

void Player::describe(Describe<Player>& d) {
    d.shared("speed", &speed)
        .shared("crashed", &crashed)
        .field("target", &Player::target)
        .field("speed_max", &Player::speed_max)
        .field("acceleration", &Player::acceleration)
        .field("model_3d", &Player::model_3d)
        .field("angle_x", &Player::angle_x)
        .field("message_mission_complete", &Player::message_mission_complete)
        .field("spark", &Player::spark)
        .field("message_exploded", &Player::message_exploded)
        .field("effect_explosion", &Player::effect_explosion)
        .message("Explode", &Player::Explode)
        .message("Mission_Complete", &Player::Mission_Complete)
        .field("message_lost", &Player::message_lost)
        .message("Lose", &Player::Lose);
}

void Player::on_create() {
    object().name = "Player";
    // The car is what the view chases, on a screen without a camera of its own too (the garage).
    Presentation& shown = engine().presentation();
    if (!shown.chased || shown.chased->destroyed() || !shown.chased->active()) shown.chased = object().ref();
}

void Player::on_start() {
    speed = cruise_speed;
    acceleration = 20;
    crashed = false;
    engine().ignore_layer_collision(ignored_layer_a, ignored_layer_b);
}

void Player::on_physics_step() {
    if (scenes::open(engine(), scenes::garage)) return;  // on show in the garage, standing still
    if (!target) target = engine().find("Target");
    const float dt = engine().delta_time();
    Object& car = object();

    car.set_position(car.position() + car.forward() * (speed * dt));
    Vec3 p = car.position();
    // Without a target the car has nothing to glide toward and keeps its lane.
    const float target_x = target ? target->position().x : p.x;
    p.x = lerp(p.x, target_x, 0.1f);
    car.set_position(p);

    if (Controller::can_play) steer_and_drive(dt);

    // A crashed car after mission complete slows by both amounts.
    if (crashed && speed > 0) speed -= coast_rate * dt;
    if (Controller::game_finished && speed > 0) speed -= coast_rate * dt;
    if (speed < 0) speed = 0;

    p = car.position();
    if (p.y > road::ride_height) {
        p.y = road::ride_height;
        car.set_position(p);
    }
}

void Player::steer_and_drive(float dt) {
    Object& car = object();
    const float target_x = target ? target->position().x : car.position().x;
    const float turn = (car.position().x - target_x) * road::turn_per_offset;
    car.set_euler({0, turn, 0});
    if (model_3d) model_3d->set_euler({angle_x, turn, turn});

    // Each rule reads what the one before left, so holding both pedals settles
    // the nose where the last two rules meet.
    if (Buttons::accelerate && angle_x > -pitch_limit) angle_x -= pitch_rate * dt;
    if (!Buttons::accelerate && angle_x < 0) angle_x += pitch_rate * dt;
    if (Buttons::brake && angle_x < pitch_limit) angle_x += pitch_rate * dt;
    if (!Buttons::brake && angle_x > 0) angle_x -= pitch_rate * dt;

    if (Buttons::accelerate && speed < speed_max) speed += acceleration * dt;
    if (!Buttons::accelerate && speed > cruise_speed) speed -= acceleration * dt;
    if (Buttons::brake && speed > cruise_speed) speed -= 2 * acceleration * dt;
}

// Crashes count whether or not play is live, so a wreck shoved by traffic still sparks.
void Player::on_collision_begin(const Collision& collision) {
    const Object* other = collision.other.get();
    if (!other || (other->tag != "vehicle" && other->tag != "suspect")) return;
    Object& car = object();
    engine().spawn(spark, collision.point, car.euler(), &car);
    // Held at zero here rather than at the next step: the counters, the
    // speedometer and the next move all read the speed in between, and a car
    // pinned behind a wreck rams it several times a second.
    speed = std::max(0.0f, speed - crash_speed_loss);
    if (!Shield_Controller::shield) LifeBar_Player::life -= crash_life_loss;
}

void Player::Explode() {
    crashed = true;
    Object& car = object();
    engine().spawn(effect_explosion, car.position(), car.euler(), &car);
    engine().spawn(message_exploded);
}

void Player::Mission_Complete() {
    // Whichever end came first wins; a late completion changes nothing.
    if (!Controller::can_play) return;
    Controller::can_play = false;
    Controller::game_finished = true;
    engine().spawn(message_mission_complete);
}

// The gate that was missed has already cleared can_play; it sends again each
// time play resumes, and only the first one ends the mission.
void Player::Lose() {
    if (Controller::game_finished) return;
    Controller::can_play = false;
    Controller::game_finished = true;
    engine().spawn(message_lost);
}

}  // namespace pursuit::game
