#pragma once
// Risky driving: a close call is a civilian vehicle brushing past one side of the
// car at speed; a close chase is time spent inside a volume that trails a
// suspect, counted as points while play is live.
#include "platform/core/behaviour.hpp"
#include "platform/reflect/reflect.hpp"

namespace pursuit::game {

// On each side volume of the car, "CloseCall_Right" and "CloseCall_Left".
class CloseCall : public Behaviour {
public:
    static void describe(Describe<CloseCall>& d);

    TemplateRef effect_closecall_right;
    TemplateRef effect_closecall_left;
    // False during the second after a close call of this side.
    bool can_count = true;

    void on_trigger_enter(Object& other) override;
    Routine Can_Count_Again();
};

// The close-chase counter of a mission and its HUD label.
class CloseChases_Controller : public Behaviour {
public:
    static void describe(Describe<CloseChases_Controller>& d);

    // Points of this mission, 10 a second spent chasing; the results read it
    // after the mission, so it keeps its value until the next counter starts.
    static inline float close_chases = 0;
    // The car is inside a close-chase volume.
    static inline bool chasing = false;

    ObjectRef text_object;

    void on_start() override;
    void on_frame() override;
};

// On each close-chase trigger volume.
class CloseChases_Detector : public Behaviour {
public:
    static void describe(Describe<CloseChases_Detector>& d);

    void on_trigger_stay(Object& other) override;
    void on_trigger_leave(Object& other) override;
};

}  // namespace pursuit::game
