#pragma once
// The endless road: a trigger ahead of the player lays the next segment and jumps
// forward; pieces remove themselves far behind. Also two small world helpers: a
// self-removal timer and the switch that keeps two physics layers apart.
#include <cstdint>

#include "platform/core/behaviour.hpp"
#include "platform/reflect/reflect.hpp"

namespace pursuit::game {

// The segment trigger, placed across the road.
class Level_Creator : public Behaviour {
public:
    static void describe(Describe<Level_Creator>& d);

    // Which template comes next (1 = level_01, else level_02) and how many
    // segments used it so far. Kept for the whole run, so the pairing carries
    // over from one mission to the next.
    static inline int32_t next_level_to_create = 1;
    static inline int32_t level_counter = 0;

    TemplateRef level_01;
    TemplateRef level_02;

    void on_trigger_enter(Object& other) override;
};

// Removes its road piece once the player is more than 400 units past the piece's origin.
class Levels : public Behaviour {
public:
    static void describe(Describe<Levels>& d);

    ObjectRef player;

    void on_frame() override;
};

// Removes its object 1.4 s after its first frame.
class Destroy_Timer : public Behaviour {
public:
    static void describe(Describe<Destroy_Timer>& d);

    void on_start() override;

private:
    Routine Destroy_Timer_Start();
};

// Stops physics layers 9 and 10 from meeting, for the rest of the run.
class Ignore_Collision : public Behaviour {
public:
    static void describe(Describe<Ignore_Collision>& d);

    // Lane markers of the vehicle sets and the civilian vehicles: the markers
    // are for suspects' steering targets only, and traffic crossing them would
    // cost a trigger contact every step.
    static constexpr int lane_marker_layer = 9;
    static constexpr int vehicle_layer = 10;

    void on_start() override;
};

}  // namespace pursuit::game
