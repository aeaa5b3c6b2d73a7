#pragma once
// Interface sound cues: buttons write a code into one shared slot and the single
// long-lived sound player plays it on its next frame.
#include <cstdint>
#include <string>

#include "platform/core/behaviour.hpp"
#include "platform/reflect/reflect.hpp"

namespace pursuit::game {

class Sound_Player : public Behaviour {
public:
    static void describe(Describe<Sound_Player>& d);

    // 0 none, 1 click, 2 denied click, 3 tune, 4 cash. Anyone sets it; only the player clears it.
    static inline int32_t audio = 0;

    std::string audio_click;
    std::string audio_click_denied;
    std::string audio_tune;
    std::string audio_cash;

    void on_start() override;
    void on_frame() override;
    void Play_Audio_Click();
};

}  // namespace pursuit::game
