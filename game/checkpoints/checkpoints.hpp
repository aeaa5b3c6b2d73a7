#pragma once
// Goals counted on the road itself: checkpoint gates, the lap display and the
// race place. A checkpoint mission is won by driving through every gate and
// lost by leaving one 40 units behind; a race ends at its finish line.
#include <cstdint>

#include "platform/core/behaviour.hpp"
#include "platform/reflect/reflect.hpp"

namespace pursuit::game {

// The gate counter and its "2 / 5" label; brings up the results once every gate is passed.
class CheckPoints : public Behaviour {
public:
    static void describe(Describe<CheckPoints>& d);

    static inline int32_t checkpoints_total = 1;
    static inline int32_t checkpoints_passed = 0;
    ObjectRef checkpoints_text;
    bool mission_complete = false;
    TemplateRef scoretable_next;

    void on_create() override;
    void on_frame() override;
};

// One gate across the road. It registers itself with the counter as it starts,
// so gates can be placed in the scene or arrive inside spawned templates.
class CheckPoint : public Behaviour {
public:
    static void describe(Describe<CheckPoint>& d);

    TemplateRef audio_checkpoint;
    ObjectRef player;

    void on_start() override;
    void on_frame() override;
    void on_trigger_enter(Object& other) override;
};

class Laps_Controller : public Behaviour {
public:
    static void describe(Describe<Laps_Controller>& d);

    // Nothing advances the laps yet; both stay 1, which keeps overtakes counting.
    static inline int32_t lap = 1;
    ObjectRef lap_object_a;
    ObjectRef lap_object_b;
    static inline int32_t challengers_lap = 1;
    static inline int32_t number_of_laps = 4;
    int32_t number_of_laps_set = 4;
    ObjectRef number_of_laps_object;

    void on_start() override;
    void on_frame() override;
};

// The player's race place, shown as "3" and "/ 6". Not clamped.
class Position_Controller : public Behaviour {
public:
    static void describe(Describe<Position_Controller>& d);

    static inline int32_t position = 0;
    ObjectRef position_object_a;
    ObjectRef position_object_b;
    int32_t number_of_racers = 1;
    ObjectRef number_of_racers_object;
    TemplateRef scoretable;

    void on_start() override;
    void on_frame() override;
    void Scoretable();
};

// The state of one challenger's front/back trigger pair. Left empty, the
// triggers are its children "Front_Trigger" and "Back_Trigger", so several
// copies of one challenger in a scene each find their own.
class Position_Center : public Behaviour {
public:
    static void describe(Describe<Position_Center>& d);

    ObjectRef front_object;
    ObjectRef back_object;
    bool second_time_passing = false;

    void on_create() override;
    void on_start() override;
    void Player_Passed_Front_Object();
    void Player_Passed_Back_Object();

private:
    static bool counting();
};

// A front or back trigger of a challenger; reports the player's car to the
// centre object (its parent when left empty).
class Position_Trigger : public Behaviour {
public:
    static void describe(Describe<Position_Trigger>& d);

    bool front = false;
    bool back = false;
    ObjectRef center_object;

    void on_create() override;
    void on_trigger_enter(Object& other) override;
};

// The end of a race. The game itself never calls Position_Controller.Scoretable,
// so without this a race would run until the clock ran out. Crossing is judged
// by z rather than by a trigger, so a fast car cannot skip over a thin line.
class Finish_Line : public Behaviour {
public:
    static void describe(Describe<Finish_Line>& d);

    // The object with the race's Position_Controller; its table is the won one.
    ObjectRef race;
    TemplateRef scoretable_lost;
    ObjectRef player;
    bool finished = false;

    void on_physics_step() override;
};

}  // namespace pursuit::game
