#pragma once
// How a knock feels from the driving seat: the view shakes when the car is hit, crashes
// or explodes, the screen flashes on a hit, and an exploded car looks burnt out. The
// camera object itself stays where the chase camera puts it: the renderer reads the shake
// and the flash and moves only what it draws.
#include <cstdint>
#include <vector>

#include "platform/core/behaviour.hpp"
#include "platform/reflect/reflect.hpp"

namespace pursuit::game {

class Impact_Effects : public Behaviour {
public:
    static void describe(Describe<Impact_Effects>& d);
    static inline float shake = 0;  // 0..1: how hard the view shakes now
    static inline float flash = 0;  // 0..1: the hit flash over the screen
    void on_start() override;
    void on_frame() override;

private:
    float last_life_ = 1;
    bool wrecked_ = false;
    std::vector<ObjectRef> burnt_;  // the car's parts this behaviour darkened
    void wreck(bool on);
};

}  // namespace pursuit::game
