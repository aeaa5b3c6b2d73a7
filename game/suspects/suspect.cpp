#include <string>

#include "game/road/road_geometry.hpp"
#include "game/suspects/suspects.hpp"
#include "platform/engine/engine.hpp"
#include "platform/core/math.hpp"

namespace pursuit::game {
namespace {

// A new suspect pulls away from the player from this speed.
constexpr float start_speed = 10;
constexpr float fixed_acceleration = 20;
// Beyond this lead the suspect eases off so the player can catch up.
constexpr float far_lead = 60;
constexpr float far_speed = 30;
// A stopped suspect coasts down at this rate.
constexpr float coast_rate = 30;
// Sideways glide toward the target per physics step.
constexpr float follow_factor = 0.1f;
// A rider leans the other way from a car's turn (road::turn_per_offset), and harder.
constexpr float moto_lean_per_offset = 10;
constexpr float rest_height = 0.193f;

struct Profile {
    float near_speed;  // within the lead limit below, flat out
    float near_limit;
    float mid_speed;   // closer than far_lead
};

// The two suspect models the game knows; other suspect-driving cars (race
// challengers) keep the top speed their scene gives them.
const Profile* profile_of(const std::string& name) {
    static constexpr Profile sedan{80, 4, 55};
    static constexpr Profile bike{80, 10, 58};
    if (name == "Suspect") return &sedan;
    if (name == "Suspect_02") return &bike;
    return nullptr;
}

}  // namespace

void Suspect::describe(Describe<Suspect>& d) {
    d.field("target", &Suspect::target)
        .field("player", &Suspect::player)
        .field("speed", &Suspect::speed)
        .field("speed_max", &Suspect::speed_max)
        .field("acceleration", &Suspect::acceleration)
        .field("model_3d", &Suspect::model_3d)
        .field("effect_explosion", &Suspect::effect_explosion)
        .field("crashed", &Suspect::crashed)
        .field("moto", &Suspect::moto)
        .message("Crash", &Suspect::Crash);
}

void Suspect::on_create() {
    if (!target)
        if (Object* t = object().find_child("Target_Suspect")) target = t->ref();
    if (!model_3d)
        if (Object* m = object().find_child("Model")) model_3d = m->ref();
}

void Suspect::on_start() {
    crashed = false;
    speed = start_speed;
    acceleration = fixed_acceleration;
    Suspects_Controller::suspects += 1;
}

void Suspect::on_physics_step() {
    const float dt = engine().delta_time();
    if (!crashed) drive(dt);

    if (!player) player = engine().find("Player");
    if (player && object().position().z < player->position().z - road::behind_limit) {
        engine().destroy(&object());
        return;
    }
    if (crashed) {
        if (speed > 0) speed -= coast_rate * dt;
        if (speed < 0) speed = 0;
    }
}

void Suspect::drive(float dt) {
    if (!player) player = engine().find("Player");
    Object& car = object();

    if (player) {
        if (const Profile* p = profile_of(car.name)) {
            const float z = car.position().z;
            const float pz = player->position().z;
            if (z < pz + far_lead) speed_max = p->mid_speed;
            if (z > pz + far_lead) speed_max = far_speed;
            if (z < pz + p->near_limit) speed_max = p->near_speed;
        }
    }

    car.set_position(car.position() + car.forward() * (speed * dt));

    if (speed < speed_max) speed += acceleration * dt;
    if (speed > speed_max + 1) speed -= acceleration * dt;

    Vec3 pos = car.position();
    // Without a target there is nothing to follow: the car holds its line.
    const float target_x = target ? target->position().x : pos.x;
    pos.x = lerp(pos.x, target_x, follow_factor);
    car.set_position(pos);

    const float dx = car.position().x - target_x;
    car.set_euler({0, road::turn_per_offset * dx, 0});

    if (Object* body = model_3d.get()) {
        const float lean = moto ? moto_lean_per_offset * dx : road::turn_per_offset * dx;
        body->set_euler({0, body->euler().y, lean});
    }

    pos = car.position();
    if (pos.y > road::ride_height) {
        pos.y = rest_height;
        car.set_position(pos);
    }
}

void Suspect::Crash() {
    SuspectsStopped_Controller::suspects_stopped += 1;
    speed = 0;
    crashed = true;
    engine().spawn(effect_explosion, object().position(), object().euler(), &object());
    Suspects_Controller::suspects -= 1;
}

}  // namespace pursuit::game
