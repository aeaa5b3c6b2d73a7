#pragma once
// Suspects: fleeing cars that drive ahead of the player, dodge civilian traffic
// lane by lane, lose life to bullets and rams, and stop when their bar empties.
// The counters here are read by the score table and the mission flow.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/behaviour.hpp"
#include "platform/reflect/reflect.hpp"

namespace pursuit::game {

// A suspect set (car, steering target, probe row) left with empty references
// wires itself up from its own objects when created: "Target_Suspect" and
// "Model" under the car, "LifeBar/Bar" and "Smoke" under the car for its bar.
// Scene paths name the first object of a path, so two copies of one set in a
// scene cannot point each at its own parts by path.

// The suspect car itself: holds a speed that depends on its lead over the
// player, follows its steering target sideways and leans its body.
class Suspect : public Behaviour {
public:
    static void describe(Describe<Suspect>& d);

    ObjectRef target;
    ObjectRef player;
    float speed = 10;
    float speed_max = 0;
    // Same rate for every suspect, whatever a template says.
    float acceleration = 20;
    ObjectRef model_3d;
    TemplateRef effect_explosion;
    bool crashed = false;
    bool moto = false;

    void on_create() override;
    void on_start() override;
    void on_physics_step() override;

    // Stops the car for good; each life bar sends it at most once.
    void Crash();

private:
    void drive(float dt);
};

// The steering target "Target_Suspect": keeps the chosen lane and which lanes
// traffic blocks, glides to the lane centre, and rides a fixed distance ahead.
class Suspect_Target : public Behaviour {
public:
    static void describe(Describe<Suspect_Target>& d);

    ObjectRef suspect;
    ObjectRef player;
    float distance = 0;
    int32_t position = 1;
    std::string position_01 = "free";
    std::string position_02 = "free";
    std::string position_03 = "free";
    std::string position_04 = "free";

    void on_create() override;
    void on_start() override;
    void on_physics_step() override;

    void Position_01_Blocked() { position_01 = "blocked"; }
    void Position_02_Blocked() { position_02 = "blocked"; }
    void Position_03_Blocked() { position_03 = "blocked"; }
    void Position_04_Blocked() { position_04 = "blocked"; }
    void Position_01_Free() { position_01 = "free"; }
    void Position_02_Free() { position_02 = "free"; }
    void Position_03_Free() { position_03 = "free"; }
    void Position_04_Free() { position_04 = "free"; }
    // Takes the lowest-numbered free lane; keeps the lane when all are blocked.
    void Position_Update();

    // x of the centre line of lane 1..4.
    static float lane_centre(int32_t lane);
};

// The row of four lane probes, riding 10 ahead of the object it follows.
class Suspect_Lane_Detector_Parent : public Behaviour {
public:
    static void describe(Describe<Suspect_Lane_Detector_Parent>& d);

    ObjectRef suspect;
    float distance = 10;

    void on_create() override;
    void on_frame() override;
    void on_trigger_enter(Object& other) override;

private:
    bool followed_ = false;
};

// One lane probe; its object name "1".."4" is the lane it watches.
class Suspect_Lane_Detector_Child : public Behaviour {
public:
    static void describe(Describe<Suspect_Lane_Detector_Child>& d);

    ObjectRef suspect_target;

    void on_create() override;
    void on_trigger_enter(Object& other) override;
    void on_trigger_leave(Object& other) override;
};

// The suspect's life bar: bullets and rams shrink it; empty sends "Crash" to
// the suspect car at the top of the hierarchy.
class LifeBar_Suspect : public Behaviour {
public:
    static void describe(Describe<LifeBar_Suspect>& d);

    float life = 1;
    ObjectRef lifebar;
    bool crashed = false;
    ObjectRef smoke;
    float counter = 0;
    ObjectRef life_bar;
    // Picture names shown on `life_bar` when life runs low and critical.
    std::string texture_lifebar_orange;
    std::string texture_lifebar_red;

    void on_create() override;
    void on_start() override;
    void on_frame() override;
    void on_trigger_enter(Object& other) override;
    void on_collision_begin(const Collision& collision) override;

    // Toughness of the given level; `fallback` for levels outside 1..30.
    static float toughness(int32_t level, float fallback);
    // Bar drop per hit for the given gun, before dividing by toughness.
    static float gun_damage(int32_t weapon);

private:
    void send_crash();
};

// Completes the mission once no suspect is left at large.
class Suspects_Controller : public Behaviour {
public:
    static void describe(Describe<Suspects_Controller>& d);

    // Suspects still at large in this scene.
    static inline int32_t suspects = 0;

    ObjectRef player;

    void on_create() override;
    void on_frame() override;
};

// The head-up display's count of the suspects still at large, in the player's language:
// the chase has no other on-screen count of what is left to stop.
class Suspects_Label : public Behaviour {
public:
    static void describe(Describe<Suspects_Label>& d);
    void on_frame() override;
};

// Counts stopped suspects and their cash bonus for the score table.
class SuspectsStopped_Controller : public Behaviour {
public:
    static void describe(Describe<SuspectsStopped_Controller>& d);

    static inline float suspects_stopped = 0;
    static inline float suspects_stopped_counter = 0;

    void on_start() override;
    void on_frame() override;
};

// Spawns one suspect set; the counter lives for the whole run, so only the
// first creator of the run ever spawns.
class Suspect_Creator : public Behaviour {
public:
    static void describe(Describe<Suspect_Creator>& d);

    static inline int32_t suspects = 0;

    int32_t vehicle = 1;
    std::vector<TemplateRef> vehicle_set;
    int32_t vehicle_qty = 1;

    void on_frame() override;
};

// Shown when a suspect is stopped: adds its score, then brings up the next table.
class Effect_Suspect_Stopped : public Behaviour {
public:
    static void describe(Describe<Effect_Suspect_Stopped>& d);

    TemplateRef scoretable_next;

    void on_create() override;

private:
    Routine Timer();
};

// A road arrow pointing at a far-away suspect, with its distance.
class Arrow : public Behaviour {
public:
    static void describe(Describe<Arrow>& d);

    ObjectRef target;
    ObjectRef player;
    ObjectRef arrow_object;
    ObjectRef text_object;

    void on_frame() override;
};

}  // namespace pursuit::game
