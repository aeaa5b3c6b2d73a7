#pragma once
// The steering object "Target": held a fixed distance ahead of the car and moved
// across the road by the driving input; the car glides toward its x.
#include "platform/core/behaviour.hpp"
#include "platform/reflect/reflect.hpp"

namespace pursuit::game {

class Target : public Behaviour {
public:
    static void describe(Describe<Target>& d);

    // The car; found by the name "Player" whenever empty.
    ObjectRef player;
    // How far ahead of the car (along z) the target is held.
    float distance = 12;

    void on_physics_step() override;
};

}  // namespace pursuit::game
