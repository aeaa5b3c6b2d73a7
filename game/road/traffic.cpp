#include "game/road/traffic.hpp"

#include <string>

#include "game/player/player.hpp"
#include "platform/engine/engine.hpp"

namespace pursuit::game {
namespace {

// The list entry at `index`, or nothing when the draw fell outside the list (a
// quantity set larger than its list, or no quantity at all).
const TemplateRef* entry(const std::vector<TemplateRef>& list, int32_t index) {
    if (index < 0 || static_cast<size_t>(index) >= list.size()) return nullptr;
    return &list[static_cast<size_t>(index)];
}

// Spawns `tpl` with its own rotation, moved to `position`, with no parent.
void place(Engine& engine, const TemplateRef* tpl, Vec3 position) {
    if (!tpl) return;
    if (ObjectRef copy = engine.spawn(*tpl)) copy->set_position(position);
}

bool hit_by(const std::string& tag) { return tag == "Player" || tag == "suspect" || tag == "bullet"; }

}  // namespace

// ---------------------------------------------------------------- Vehicle_Creator

void Vehicle_Creator::describe(Describe<Vehicle_Creator>& d) {
    d.field("player", &Vehicle_Creator::player)
        .field("vehicle", &Vehicle_Creator::vehicle)
        .field("vehicle_set", &Vehicle_Creator::vehicle_set)
        .field("vehicle_qty", &Vehicle_Creator::vehicle_qty)
        .field("position_actual", &Vehicle_Creator::position_actual)
        .field("position_target", &Vehicle_Creator::position_target);
}

void Vehicle_Creator::on_frame() {
    if (!player) player = engine().find("Player");
    if (!player) return;
    const float player_z = player->position().z;
    object().set_position({0, 6, player_z + 140});
    position_actual = player_z;
    if (player_z > position_target) {
        position_target = player_z + 100;
        Create();
    }
}

void Vehicle_Creator::Create() {
    if (!(Player::speed > 20)) return;
    // [0, 0) holds nothing: a quantity of 0 means no traffic, not the first set
    // (the engine's draw would hand back its lower bound).
    if (vehicle_qty <= 0) return;
    vehicle = engine().random().random_int(0, vehicle_qty);
    place(engine(), entry(vehicle_set, vehicle), object().position());
}

// ---------------------------------------------------------------- spawn points

void Vehicle_Creator_Single::describe(Describe<Vehicle_Creator_Single>& d) {
    d.field("player", &Vehicle_Creator_Single::player)
        .field("vehicle_number", &Vehicle_Creator_Single::vehicle_number)
        .field("vehicle", &Vehicle_Creator_Single::vehicle)
        .field("vehicle_qty", &Vehicle_Creator_Single::vehicle_qty);
}

void Vehicle_Creator_Single::on_start() {
    if (vehicle_qty > 0) {
        vehicle_number = engine().random().random_int(0, vehicle_qty);
        place(engine(), entry(vehicle, vehicle_number), object().position());
    }
    engine().destroy(&object());
}

void Vehicle_Set::describe(Describe<Vehicle_Set>& d) { d.field("vehicle_01", &Vehicle_Set::vehicle_01); }

void Vehicle_Set::on_start() {
    place(engine(), &vehicle_01, object().position());
    start_routine(Destroy_Parent());
}

Routine Vehicle_Set::Destroy_Parent() {
    co_await wait_seconds(0.2f);
    engine().destroy(&object());
}

// ---------------------------------------------------------------- Vehicle_Set_Position

void Vehicle_Set_Position::describe(Describe<Vehicle_Set_Position>& d) {
    d.field("position", &Vehicle_Set_Position::position);
}

void Vehicle_Set_Position::on_trigger_enter(Object& other) {
    if (other.name != "Target_Suspect") return;
    static constexpr const char* messages[] = {"Position_01", "Position_02", "Position_03", "Position_04"};
    if (position < 1 || position > 4) return;
    engine().send(&other, messages[position - 1]);
}

// ---------------------------------------------------------------- Vehicles

void Vehicles::describe(Describe<Vehicles>& d) {
    d.field("speed", &Vehicles::speed).field("player", &Vehicles::player).field("crashed", &Vehicles::crashed);
}

void Vehicles::on_start() {
    crashed = false;
    speed = 10;
    Vec3 p = object().position();
    p.z += engine().random().random_float(-8, 8);
    object().set_position(p);
}

void Vehicles::on_physics_step() {
    const float dt = engine().delta_time();
    object().set_position(object().position() + object().forward() * (speed * dt));
    if (crashed && speed > 0) speed -= 10 * dt;
    if (speed < 0) speed = 0;
    if (!player) player = engine().find("Player");
    if (player && object().position().z < player->position().z - 40) engine().destroy(&object());
}

void Vehicles::on_collision_begin(const Collision& collision) {
    // The car's colliders may sit on children of its tagged body, so the body's
    // tag counts as well as the collider's.
    const Object* other = collision.other.get();
    const Object* other_body = collision.other_body.get();
    if ((other && hit_by(other->tag)) || (other_body && hit_by(other_body->tag))) crashed = true;
}

void Vehicles::on_trigger_enter(Object& other) {
    // Bullets are trigger volumes, so their hits arrive here rather than as collisions.
    if (other.tag == "bullet") crashed = true;
}

}  // namespace pursuit::game
