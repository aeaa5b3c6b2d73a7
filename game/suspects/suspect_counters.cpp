// Counting suspects at large and stopped, completing the chase, the stopped-
// suspect bonus and the one-off suspect spawner.
#include <algorithm>

#include "game/mission/counters.hpp"
#include "game/state/controller.hpp"
#include "game/suspects/suspects.hpp"
#include "platform/engine/engine.hpp"
#include "platform/core/format.hpp"

namespace pursuit::game {
namespace {

constexpr float stop_bonus_cash = 1000;
constexpr float stop_bonus_score = 1000;

}  // namespace

// ---------------------------------------------------------------- Suspects_Controller

void Suspects_Controller::describe(Describe<Suspects_Controller>& d) {
    d.shared("suspects", &suspects).field("player", &Suspects_Controller::player);
}

// Created before any suspect of the scene starts, so every one of them is counted.
void Suspects_Controller::on_create() { suspects = 0; }

void Suspects_Controller::on_frame() {
    if (!player) player = engine().find("Player");
    // Sent every such frame: the car's handler clears can_play on the first.
    if (Controller::can_play && suspects == 0) engine().send(player, "Mission_Complete");
}

// ---------------------------------------------------------------- Suspects_Label

void Suspects_Label::describe(Describe<Suspects_Label>&) {}

void Suspects_Label::on_frame() {
    if (!object().text) object().text.emplace();
    const char* word = Controller::language == 1 ? "SUSPEITOS " : "SUSPECTS ";
    object().text->text = word + format_plain(std::max<int32_t>(0, Suspects_Controller::suspects));
}

// ---------------------------------------------------------------- SuspectsStopped_Controller

void SuspectsStopped_Controller::describe(Describe<SuspectsStopped_Controller>& d) {
    d.shared("suspects_stopped", &suspects_stopped).shared("suspects_stopped_counter", &suspects_stopped_counter);
}

void SuspectsStopped_Controller::on_start() { suspects_stopped = 0; }

void SuspectsStopped_Controller::on_frame() { suspects_stopped_counter = suspects_stopped * stop_bonus_cash; }

// ---------------------------------------------------------------- Suspect_Creator

void Suspect_Creator::describe(Describe<Suspect_Creator>& d) {
    d.shared("suspects", &suspects)
        .field("vehicle", &Suspect_Creator::vehicle)
        .field("vehicle_set", &Suspect_Creator::vehicle_set)
        .field("vehicle_qty", &Suspect_Creator::vehicle_qty);
}

void Suspect_Creator::on_frame() {
    if (suspects != 0) return;
    // An empty draw range [0, 0) has nothing in it; the run's one spawn is not
    // spent on a creator with nothing to spawn.
    if (vehicle_qty <= 0) return;
    vehicle = engine().random().random_int(0, vehicle_qty);
    if (vehicle >= 0 && static_cast<size_t>(vehicle) < vehicle_set.size()) {
        if (ObjectRef copy = engine().spawn(vehicle_set[static_cast<size_t>(vehicle)]))
            copy->set_position(object().position());
    }
    suspects += 1;
}

// ---------------------------------------------------------------- Effect_Suspect_Stopped

void Effect_Suspect_Stopped::describe(Describe<Effect_Suspect_Stopped>& d) {
    d.field("scoretable_next", &Effect_Suspect_Stopped::scoretable_next);
}

void Effect_Suspect_Stopped::on_create() { start_routine(Timer()); }

Routine Effect_Suspect_Stopped::Timer() {
    co_await wait_seconds(0.4f);
    Score_Controller::score += stop_bonus_score;
    co_await wait_seconds(1.6f);
    engine().spawn(scoretable_next);
    engine().destroy(&object());
}

}  // namespace pursuit::game
