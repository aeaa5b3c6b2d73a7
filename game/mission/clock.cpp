#include "game/mission/clock.hpp"

#include <cstdint>

#include "game/player/player.hpp"
#include "game/state/controller.hpp"
#include "platform/engine/engine.hpp"
#include "platform/core/format.hpp"

namespace pursuit::game {

void Time_Controller::describe(Describe<Time_Controller>& d) {
    d.shared("minutes", &minutes)
        .shared("seconds", &seconds)
        .shared("milliseconds", &milliseconds)
        .shared("minutes_left", &minutes_left)
        .shared("seconds_left", &seconds_left)
        .field("text", &Time_Controller::text)
        .field("message_timesup", &Time_Controller::message_timesup);
}

void Time_Controller::on_create() {
    milliseconds = 0;
    seconds = 59;
    minutes = 1;
}

void Time_Controller::on_start() {
    milliseconds = 0;
    seconds = 30;
    minutes = 1;
}

void Time_Controller::on_physics_step() {
    Object* label = text.get();

    // Once on, the warning stays on for the rest of the mission.
    if (minutes == 0 && seconds < 21 && label && label->animator) label->animator->parameters["time_warning"] = true;

    if (Controller::can_play) {
        milliseconds -= engine().delta_time() * 1000;
        if (milliseconds < 0) {
            milliseconds = 999;
            seconds -= 1;
            if (seconds < 0) {
                seconds = 59;
                minutes -= 1;
            }
        }
    }

    // Another end of the mission may have come first and already cleared can_play;
    // then time has not run out and no second message appears.
    if (minutes == 0 && seconds <= 0 && Controller::can_play) {
        Controller::can_play = false;
        Player::crashed = true;
        minutes = 0;
        seconds = 0;
        milliseconds = 0;
        engine().spawn(message_timesup);
    }

    if (label && label->text)
        label->text->text =
            format_00(static_cast<int32_t>(minutes)) + ":" + format_00(static_cast<int32_t>(seconds)) + "s";

    minutes_left = minutes * 400;
    seconds_left = seconds * 10;
}

}  // namespace pursuit::game
