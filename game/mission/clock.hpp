#pragma once
// The mission clock: counts down from 1:30 while play is live and ends the
// mission when it reaches zero. Its shared fields stay frozen after any end so
// the results screen can pay for the time left.
#include "platform/core/behaviour.hpp"
#include "platform/reflect/reflect.hpp"

namespace pursuit::game {

class Time_Controller : public Behaviour {
public:
    static void describe(Describe<Time_Controller>& d);

    static inline float minutes = 0;
    static inline float seconds = 0;
    static inline float milliseconds = 0;
    // Cash for the time left: 400 a minute, 10 a second.
    static inline float minutes_left = 0;
    static inline float seconds_left = 0;

    // The clock's label; the same object carries the animator with "time_warning".
    ObjectRef text;
    TemplateRef message_timesup;

    void on_create() override;
    void on_start() override;
    void on_physics_step() override;
};

}  // namespace pursuit::game
