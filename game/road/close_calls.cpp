/*
 * Turns trigger contacts into a one-off effect for passing a vehicle fast, and into points for
 * staying in a chase volume. The detectors only flip one shared flag; the controller reads it each
 * frame, adds the points and drives the label. Close calls add nothing to that total.
 */
#include "game/road/close_calls.hpp"

#include "game/player/player.hpp"
#include "game/state/controller.hpp"
#include "platform/engine/engine.hpp"
#include "platform/core/format.hpp"

namespace pursuit::game {
namespace {

// Passing traffic at this speed or slower is no close call.
constexpr float close_call_speed = 50;
constexpr float cool_down = 1;
constexpr float points_per_second = 10;

}  // namespace

// ---------------------------------------------------------------- CloseCall

void CloseCall::describe(Describe<CloseCall>& d) {
    d.field("effect_closecall_right", &CloseCall::effect_closecall_right)
        .field("effect_closecall_left", &CloseCall::effect_closecall_left)
        .field("can_count", &CloseCall::can_count);
}

void CloseCall::on_trigger_enter(Object& other) {
    if (other.tag != "vehicle") return;
    if (!can_count) return;
    if (!(Player::speed > close_call_speed)) return;

    start_routine(Can_Count_Again());
    Object& side = object();
    // The object's name picks the template; any other name leaves this null, so nothing spawns,
    // though the cool-down still starts.
    const TemplateRef* effect = side.name == "CloseCall_Right"  ? &effect_closecall_right
                                : side.name == "CloseCall_Left" ? &effect_closecall_left
                                                                : nullptr;
    // The effect rides along with the car, starting where the volume is.
    if (effect) engine().spawn(*effect, side.position(), side.euler(), side.parent());
}

// A second vehicle within the cool-down is ignored, not counted later.
Routine CloseCall::Can_Count_Again() {
    can_count = false;
    co_await wait_seconds(cool_down);
    can_count = true;
}

// ---------------------------------------------------------------- CloseChases_Controller

void CloseChases_Controller::describe(Describe<CloseChases_Controller>& d) {
    d.shared("close_chases", &close_chases)
        .shared("chasing", &chasing)
        .field("text_object", &CloseChases_Controller::text_object);
}

void CloseChases_Controller::on_start() {
    // Both values are static and outlive this object, so without the reset the last mission's
    // points, or a flag left set, would carry over.
    close_chases = 0;
    chasing = false;
}

void CloseChases_Controller::on_frame() {
    if (text_object && text_object->text) text_object->text->text = "+" + format_f1(close_chases);
    // Returning here freezes the total while play is off, even if the flag is still set.
    if (!Controller::can_play) {
        if (text_object) text_object->set_active(false);
        return;
    }
    if (text_object) text_object->set_active(chasing);
    // Scaled by frame time, so 2.5 s of chasing gives 25 points at any frame rate.
    if (chasing) close_chases += points_per_second * engine().delta_time();
}

// ---------------------------------------------------------------- CloseChases_Detector

void CloseChases_Detector::describe(Describe<CloseChases_Detector>&) {}

void CloseChases_Detector::on_trigger_stay(Object& other) {
    if (other.tag == "Player") CloseChases_Controller::chasing = true;
}

void CloseChases_Detector::on_trigger_leave(Object& other) {
    // All detectors share the flag: leaving one volume clears it even while the car is in another,
    // whose next stay contact sets it again.
    if (other.tag == "Player") CloseChases_Controller::chasing = false;
}

}  // namespace pursuit::game
