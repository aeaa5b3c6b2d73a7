/*
 * Lays road ahead of the player, one segment per trigger touch, while pieces left behind destroy
 * themselves by distance. The trigger moves itself forward after each spawn, so the player's own
 * progress brings on the next one. The timed self-removal and the layer switch work apart from
 * this.
 */
#include "game/road/road_segments.hpp"

#include "platform/engine/engine.hpp"

namespace pursuit::game {

// ---------------------------------------------------------------- Level_Creator

void Level_Creator::describe(Describe<Level_Creator>& d) {
    d.shared("next_level_to_create", &next_level_to_create)
        .shared("level_counter", &level_counter)
        .field("level_01", &Level_Creator::level_01)
        .field("level_02", &Level_Creator::level_02);
}

void Level_Creator::on_trigger_enter(Object& other) {
    if (other.tag != "Player") return;
    const int32_t n = next_level_to_create;
    Vec3 trigger = object().position();
    // Both offsets start from the trigger's old position, which keeps segments 370.4 apart:
    // touched at z 100, it lays one at 350.4, moves to 470.4 and lays the next at 720.8.
    if (ObjectRef segment = engine().spawn(n == 1 ? level_01 : level_02))
        segment->set_position({0, 1, trigger.z + 250.4f});
    trigger.z += 370.4f;
    object().set_position(trigger);
    level_counter += 1;
    // Each template serves twice in a row: 1, 1, 2, 2 from the initial values.
    if (level_counter > 1) {
        level_counter = 0;
        next_level_to_create = n == 1 ? 2 : 1;
    }
}

// ---------------------------------------------------------------- Levels

void Levels::describe(Describe<Levels>& d) { d.field("player", &Levels::player); }

void Levels::on_frame() {
    // Looked up again each frame until found; without a player the piece stays.
    if (!player) player = engine().find("Player");
    if (player && player->position().z > object().position().z + 400) engine().destroy(&object());
}

// ---------------------------------------------------------------- Destroy_Timer

void Destroy_Timer::describe(Describe<Destroy_Timer>&) {}

void Destroy_Timer::on_start() { start_routine(Destroy_Timer_Start()); }

Routine Destroy_Timer::Destroy_Timer_Start() {
    co_await wait_seconds(1.4f);
    engine().destroy(&object());
}

// ---------------------------------------------------------------- Ignore_Collision

void Ignore_Collision::describe(Describe<Ignore_Collision>&) {}

void Ignore_Collision::on_start() { engine().ignore_layer_collision(lane_marker_layer, vehicle_layer); }

}  // namespace pursuit::game
