#pragma once
// The chase camera: keeps its own height and sideways place and follows the car
// along the road only.
#include "platform/core/behaviour.hpp"
#include "platform/reflect/reflect.hpp"

namespace pursuit::game {

class Camera_Follow : public Behaviour {
public:
    static void describe(Describe<Camera_Follow>& d);

    // The car; found by the name "Player" whenever empty.
    ObjectRef player;
    // Offset along z from the car; negative sits behind it.
    float distance = -9;

    // After every other update, so the camera sees where the car ended the frame.
    void on_late_frame() override;
};

}  // namespace pursuit::game
