#pragma once
// The running counters of a mission and the small head-up labels. Score and
// distance are static so the results screen still reads them after play ends;
// each is reset only when the next mission's counter starts.
#include <cstdint>

#include "platform/core/behaviour.hpp"
#include "platform/reflect/reflect.hpp"

namespace pursuit::game {

class Score_Controller : public Behaviour {
public:
    static void describe(Describe<Score_Controller>& d);

    static inline float score = 0;
    float score_counter = 0;  // kept for scene data; nothing reads it
    ObjectRef text_object;

    void on_start() override;
    void on_frame() override;
};

// Distance in units of 5 world units; shown and paid out by the results screen.
class Distance_Controller : public Behaviour {
public:
    static void describe(Describe<Distance_Controller>& d);

    static inline float distance = 0;

    void on_start() override;
    void on_frame() override;
};

// On an effect object: 100 points half a second after it appears, even after play ended.
class Effect_Score : public Behaviour {
public:
    static void describe(Describe<Effect_Score>& d);

    void on_start() override;
    Routine Timer();
};

// "Level 7" for the selected level.
class Level : public Behaviour {
public:
    static void describe(Describe<Level>& d);

    int32_t level = 1;

    void on_start() override;
    void on_frame() override;
};

// "Level 05" for the highest unlocked level, numbered like the level scenes.
class Level_Show : public Behaviour {
public:
    static void describe(Describe<Level_Show>& d);

    void on_frame() override;
};

class Money_Controller : public Behaviour {
public:
    static void describe(Describe<Money_Controller>& d);

    void on_frame() override;
};

}  // namespace pursuit::game
