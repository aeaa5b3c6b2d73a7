#include "game/checkpoints/checkpoints.hpp"

#include <string>
#include <utility>

#include "game/road/road_geometry.hpp"
#include "game/state/controller.hpp"
#include "platform/engine/engine.hpp"
#include "platform/core/format.hpp"

namespace pursuit::game {
namespace {

// A label that is unset, gone or without a text part is skipped, so scenes may leave labels out.
void show(const ObjectRef& label, std::string s) {
    if (Object* o = label.get(); o && o->text) o->text->text = std::move(s);
}

}  // namespace

// ---------------------------------------------------------------- CheckPoints

void CheckPoints::describe(Describe<CheckPoints>& d) {
    d.shared("checkpoints_total", &checkpoints_total)
        .shared("checkpoints_passed", &checkpoints_passed)
        .field("checkpoints_text", &CheckPoints::checkpoints_text)
        .field("mission_complete", &CheckPoints::mission_complete)
        .field("scoretable_next", &CheckPoints::scoretable_next);
}

// Runs before any gate starts, so the scene's gates count on top of this reset.
void CheckPoints::on_create() {
    // The two counts are static and outlive a scene; without this reset a new mission would start
    // with the previous one's gates.
    checkpoints_passed = 0;
    checkpoints_total = 0;
    mission_complete = false;
}

void CheckPoints::on_frame() {
    show(checkpoints_text, format_f0(static_cast<float>(checkpoints_passed)) + " / " +
                               format_f0(static_cast<float>(checkpoints_total)));
    // A total of 0 passes this test as well, so the gates must have registered before play opens.
    // mission_complete keeps the table from being spawned again if can_play is later set back to
    // true.
    if (checkpoints_passed >= checkpoints_total && Controller::can_play && !mission_complete) {
        Controller::can_play = false;
        mission_complete = true;
        engine().spawn(scoretable_next);
    }
}

// ---------------------------------------------------------------- CheckPoint

void CheckPoint::describe(Describe<CheckPoint>& d) {
    d.field("audio_checkpoint", &CheckPoint::audio_checkpoint).field("player", &CheckPoint::player);
}

void CheckPoint::on_start() {
    // The total only grows: passing a gate raises the other count and leaves this one alone, so a
    // gate spawned during play moves the goal further away.
    CheckPoints::checkpoints_total += 1;
    // Gates often ride in a group that moves or goes away; the gate stays where it was put.
    object().set_parent(nullptr, true);
}

void CheckPoint::on_frame() {
    if (!player) player = engine().find("Player");
    Object* car = player.get();
    if (!car) return;
    if (object().position().z < car->position().z - road::behind_limit && Controller::can_play) {
        Controller::can_play = false;
        engine().send(car, "Lose");
    }
}

void CheckPoint::on_trigger_enter(Object& other) {
    if (other.tag != "Player") return;
    CheckPoints::checkpoints_passed += 1;
    engine().spawn(audio_checkpoint);
    // Once counted, the gate goes away, so it is neither counted twice nor judged as missed when
    // the car drives on.
    engine().destroy(&object());
}

// ---------------------------------------------------------------- Laps_Controller

void Laps_Controller::describe(Describe<Laps_Controller>& d) {
    d.shared("lap", &lap)
        .shared("challengers_lap", &challengers_lap)
        .shared("number_of_laps", &number_of_laps)
        .field("lap_object_a", &Laps_Controller::lap_object_a)
        .field("lap_object_b", &Laps_Controller::lap_object_b)
        .field("number_of_laps_set", &Laps_Controller::number_of_laps_set)
        .field("number_of_laps_object", &Laps_Controller::number_of_laps_object);
}

void Laps_Controller::on_start() {
    // Both lap numbers must start equal, because Position_Center ignores overtakes while they
    // differ.
    lap = 1;
    challengers_lap = 1;
    number_of_laps = number_of_laps_set;
}

void Laps_Controller::on_frame() {
    const std::string shown = format_f0(static_cast<float>(lap));
    show(lap_object_a, shown);
    show(lap_object_b, shown);
    show(number_of_laps_object, "/ " + format_f0(static_cast<float>(number_of_laps)));
}

// ---------------------------------------------------------------- Position_Controller

void Position_Controller::describe(Describe<Position_Controller>& d) {
    d.shared("position", &position)
        .field("position_object_a", &Position_Controller::position_object_a)
        .field("position_object_b", &Position_Controller::position_object_b)
        .field("number_of_racers", &Position_Controller::number_of_racers)
        .field("number_of_racers_object", &Position_Controller::number_of_racers_object)
        .field("scoretable", &Position_Controller::scoretable)
        .operation("Scoretable", &Position_Controller::Scoretable);
}

// The player starts last.
void Position_Controller::on_start() { position = number_of_racers; }

// The place is shown exactly as counted, so it reads whatever the triggers have made of it, even
// below 1.
void Position_Controller::on_frame() {
    const std::string shown = format_f0(static_cast<float>(position));
    show(position_object_a, shown);
    show(position_object_b, shown);
    show(number_of_racers_object, "/ " + format_f0(static_cast<float>(number_of_racers)));
}

void Position_Controller::Scoretable() { engine().spawn(scoretable); }

// ---------------------------------------------------------------- Position_Center

void Position_Center::describe(Describe<Position_Center>& d) {
    d.field("front_object", &Position_Center::front_object)
        .field("back_object", &Position_Center::back_object)
        .field("second_time_passing", &Position_Center::second_time_passing)
        .message("Player_Passed_Front_Object", &Position_Center::Player_Passed_Front_Object)
        .message("Player_Passed_Back_Object", &Position_Center::Player_Passed_Back_Object);
}

// Runs while the fields may already hold objects chosen in the scene; those are kept, and only
// empty ones are filled from the children.
void Position_Center::on_create() {
    if (!front_object)
        if (Object* f = object().find_child("Front_Trigger")) front_object = f->ref();
    if (!back_object)
        if (Object* b = object().find_child("Back_Trigger")) back_object = b->ref();
}

void Position_Center::on_start() { second_time_passing = false; }

bool Position_Center::counting() { return Controller::can_play && Laps_Controller::lap == Laps_Controller::challengers_lap; }

void Position_Center::Player_Passed_Front_Object() {
    if (!counting()) return;
    // From here on, falling behind costs a place. In a race of six the first overtake turns 6 into
    // 5, and dropping back past the same challenger makes it 6 again.
    second_time_passing = true;
    Position_Controller::position -= 1;
    // Swapping the active trigger pairs each gain with a later loss: the front one cannot fire
    // again until the back one has been reached.
    if (Object* f = front_object.get()) f->set_active(false);
    if (Object* b = back_object.get()) b->set_active(true);
}

void Position_Center::Player_Passed_Back_Object() {
    if (!counting()) return;
    // Before the first overtake the player is already counted behind this challenger, so touching
    // the back trigger must not lower the place further. The triggers are still swapped, which
    // arms the front one.
    if (second_time_passing) Position_Controller::position += 1;
    if (Object* f = front_object.get()) f->set_active(true);
    if (Object* b = back_object.get()) b->set_active(false);
}

// ---------------------------------------------------------------- Position_Trigger

void Position_Trigger::describe(Describe<Position_Trigger>& d) {
    d.field("front", &Position_Trigger::front)
        .field("back", &Position_Trigger::back)
        .field("center_object", &Position_Trigger::center_object);
}

void Position_Trigger::on_create() {
    if (!center_object)
        if (Object* p = object().parent()) center_object = p->ref();
}

void Position_Trigger::on_trigger_enter(Object& other) {
    if (other.tag != "Player") return;
    // A trigger with both flags set reports both, the back message first.
    if (back) engine().send(center_object, "Player_Passed_Back_Object");
    if (front) engine().send(center_object, "Player_Passed_Front_Object");
}

// ---------------------------------------------------------------- Finish_Line

void Finish_Line::describe(Describe<Finish_Line>& d) {
    d.field("race", &Finish_Line::race)
        .field("scoretable_lost", &Finish_Line::scoretable_lost)
        .field("player", &Finish_Line::player)
        .field("finished", &Finish_Line::finished);
}

void Finish_Line::on_physics_step() {
    if (finished) return;
    if (!player) player = engine().find("Player");
    Object* car = player.get();
    // Reaching the line's own z counts as crossing.
    if (!car || car->position().z < object().position().z) return;
    // Crossing after another end (clock, explosion) changes nothing; crossing
    // during a pause is judged when play resumes.
    if (!Controller::can_play) return;
    finished = true;
    Controller::can_play = false;
    Controller::game_finished = true;
    Position_Controller* controller = race ? race->get<Position_Controller>() : nullptr;
    // With six racers, five overtakes give 6 - 5 = 1 and the won table; four leave 2 and the lost
    // one. Places below 1 also win. If race is empty or has no Position_Controller, the lost table
    // appears whatever the place.
    if (Position_Controller::position <= 1 && controller)
        controller->Scoretable();
    else
        engine().spawn(scoretable_lost);
}

}  // namespace pursuit::game
