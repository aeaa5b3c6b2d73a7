#pragma once
// Teaching in play on the first levels: one short prompt at a time, in the player's
// language, each gone as soon as the player has done what it asks (speed up, steer,
// hit the suspect), so a first chase needs no manual and a practised player sees them
// only for a moment.
#include <cstdint>

#include "platform/core/behaviour.hpp"
#include "platform/reflect/reflect.hpp"

namespace pursuit::game {

class Driving_Tips : public Behaviour {
public:
    static void describe(Describe<Driving_Tips>& d);

    // Levels up to this one teach; later ones show nothing.
    int32_t last_level = 3;
    // The prompt's label (a child, shown only while a prompt stands and play is live) and
    // the backing under it, sized to the words.
    ObjectRef label;
    ObjectRef backing;

    enum Step : int32_t { speed_up, steer, hit, praise, done };

    // What the player has shown they know in this run of the game. A retry or the next
    // level starts at the first prompt not yet learnt, so a player who lost Level 1 is
    // not taught to hold the pedal again; a new launch teaches afresh.
    static bool speed_up_learnt, steer_learnt, hit_learnt;

    void on_start() override;
    void on_frame() override;
    Step step() const { return step_; }

private:
    Step step_ = speed_up;
    float held_ = 0;        // seconds the asked-for control has been held in this step
    float praised_ = 0;     // seconds the praise has stood
    float target_x_ = 0;    // the steering target's place when the steering prompt came
    float suspects_life_ = -1;  // what the suspects' life bars showed, summed, last frame
    void next(Step s);
    void learn(Step s);
    float suspects_life() const;
};

}  // namespace pursuit::game
