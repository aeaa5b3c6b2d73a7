#pragma once
// The car's life, its shield and the one continue of a run.
#include "platform/core/behaviour.hpp"
#include "platform/reflect/reflect.hpp"

namespace pursuit::game {

class LifeBar_Player : public Behaviour {
public:
    static void describe(Describe<LifeBar_Player>& d);
    // 0 destroyed … 1 full.
    static inline float life = 1;
};

class Shield_Controller : public Behaviour {
public:
    static void describe(Describe<Shield_Controller>& d);
    // While up, collisions and suspect bullets cost no life.
    static inline bool shield = false;
};

class Continue : public Behaviour {
public:
    static void describe(Describe<Continue>& d);
    // The continue of this run of the app was taken.
    static inline bool continued = false;
};

}  // namespace pursuit::game
