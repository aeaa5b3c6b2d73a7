#pragma once
// Civilian traffic: a creator riding ahead of the player drops vehicle sets, the
// sets' spawn points place single vehicles and go, and the vehicles drive slowly
// ahead until they are hit or left behind.
#include <cstdint>
#include <vector>

#include "platform/core/behaviour.hpp"
#include "platform/reflect/reflect.hpp"

namespace pursuit::game {

// One per mission scene: drops a vehicle set 140 ahead for every 100 units the
// player covers faster than 20.
class Vehicle_Creator : public Behaviour {
public:
    static void describe(Describe<Vehicle_Creator>& d);

    ObjectRef player;
    int32_t vehicle = 1;
    std::vector<TemplateRef> vehicle_set;
    int32_t vehicle_qty = 1;
    float position_actual = 0;
    float position_target = 0;

    void on_frame() override;

private:
    void Create();
};

// A spawn point that places one vehicle drawn from a list.
class Vehicle_Creator_Single : public Behaviour {
public:
    static void describe(Describe<Vehicle_Creator_Single>& d);

    ObjectRef player;
    int32_t vehicle_number = 1;
    std::vector<TemplateRef> vehicle;
    int32_t vehicle_qty = 1;

    void on_start() override;
};

// A spawn point for one fixed vehicle.
class Vehicle_Set : public Behaviour {
public:
    static void describe(Describe<Vehicle_Set>& d);

    TemplateRef vehicle_01;

    void on_start() override;

private:
    Routine Destroy_Parent();
};

// A lane marker in a vehicle set: tells a suspect's steering target which lane it crossed.
class Vehicle_Set_Position : public Behaviour {
public:
    static void describe(Describe<Vehicle_Set_Position>& d);

    int32_t position = 1;

    void on_trigger_enter(Object& other) override;
};

// Every civilian vehicle.
class Vehicles : public Behaviour {
public:
    static void describe(Describe<Vehicles>& d);

    float speed = 10;
    ObjectRef player;
    bool crashed = false;

    void on_start() override;
    void on_physics_step() override;
    void on_collision_begin(const Collision& collision) override;
    void on_trigger_enter(Object& other) override;
};

}  // namespace pursuit::game
