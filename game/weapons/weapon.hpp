#pragma once
// The player's gun: the chosen gun and what is left in it.
#include <cstdint>

#include "platform/core/behaviour.hpp"
#include "platform/reflect/reflect.hpp"

namespace pursuit::game {

class Weapon : public Behaviour {
public:
    static void describe(Describe<Weapon>& d);
    // The current gun, 1 to 6.
    static inline int32_t weapon = 1;
};

class Bullets_Controller : public Behaviour {
public:
    static void describe(Describe<Bullets_Controller>& d);
    // Bullets left; never below 0.
    static inline int32_t bullets = 80;
};

}  // namespace pursuit::game
