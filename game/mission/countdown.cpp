/*
 * Timed on-screen messages, each driven by a routine that on_start launches. A routine waits,
 * spawns what comes next and then destroys its own object. Two of the three also release play
 * through the shared can_play flag, which the clock, counters and buttons check.
 */
#include "game/mission/countdown.hpp"

#include "game/state/controller.hpp"
#include "platform/engine/engine.hpp"
#include "platform/core/format.hpp"

namespace pursuit::game {

void Go::describe(Describe<Go>& d) {
    d.field("object_3", &Go::object_3)
        .field("object_2", &Go::object_2)
        .field("object_1", &Go::object_1)
        .field("object_GO", &Go::object_GO)
        .field("object_VAI", &Go::object_VAI);
}

void Go::on_start() {
    // can_play is not touched here, so the clock and counters stand still during the count only if
    // it is already false.
    Controller::game_started = false;
    start_routine(Go_Counter());
}

// The waits add up: 3 appears at 1.2 s, 2 at 2.4 s, 1 at 3.6 s, and play opens at 4.8 s.
Routine Go::Go_Counter() {
    co_await wait_seconds(1.2f);
    engine().spawn(object_3);
    co_await wait_seconds(1.2f);
    engine().spawn(object_2);
    co_await wait_seconds(1.2f);
    engine().spawn(object_1);
    co_await wait_seconds(1.2f);
    // Any other language value spawns no word, yet play still starts.
    if (Controller::language == 0) engine().spawn(object_GO);
    if (Controller::language == 1) engine().spawn(object_VAI);
    Controller::can_play = true;
    Controller::game_started = true;
    engine().destroy(&object());
}

void Message_Mission::describe(Describe<Message_Mission>& d) { d.field("object_go", &Message_Mission::object_go); }

void Message_Mission::on_start() { start_routine(Timer()); }

void Message_Mission::on_frame() {
    if (object().text) object().text->text = "MISSION " + format_f0(static_cast<float>(Controller::level_selected));
}

Routine Message_Mission::Timer() {
    co_await wait_seconds(2.0f);
    Controller::can_play = true;
    Controller::game_started = true;
    engine().spawn(object_go);
    // The banner sits inside a container that goes with it; a banner placed on
    // its own still has to leave the screen.
    Object* parent = object().parent();
    engine().destroy(parent ? parent : &object());
}

void Messages::describe(Describe<Messages>& d) { d.field("scoretable", &Messages::scoretable); }

void Messages::on_start() { start_routine(Timer()); }

// Leaves can_play alone; the clock, for one, clears it before spawning its message.
Routine Messages::Timer() {
    co_await wait_seconds(2.0f);
    engine().spawn(scoretable);
    engine().destroy(&object());
}

}  // namespace pursuit::game
