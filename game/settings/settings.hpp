#pragma once
// The settings panel (control scheme, music), the long-lived music player, the
// two-language labels and three small screen helpers.
#include <cstdint>
#include <string>

#include "platform/core/behaviour.hpp"
#include "platform/reflect/reflect.hpp"

namespace pursuit::game {

class Config : public Behaviour {
public:
    static void describe(Describe<Config>& d);
    void on_start() override;
    void Control_01();
    void Control_02();
    void Control_03();
    void Music_On();
    void Music_Off();
    void Close();
};

class Selector_Control : public Behaviour {
public:
    static void describe(Describe<Selector_Control>& d);
    void on_frame() override;
};

class Selector_Music : public Behaviour {
public:
    static void describe(Describe<Selector_Music>& d);
    void on_frame() override;
};

class Button_Music : public Behaviour {
public:
    static void describe(Describe<Button_Music>& d);
    std::string image_01;  // shown while the music is on
    std::string image_02;  // shown while it is off
    void on_frame() override;
};

class Music_Player : public Behaviour {
public:
    static void describe(Describe<Music_Player>& d);
    void on_start() override;
    void on_frame() override;
    Routine Check_Music();
    void Music_On();
    void Music_Off();
};

class All_Texts : public Behaviour {
public:
    static void describe(Describe<All_Texts>& d);
    std::string text_english;
    std::string text_portuguese;
    void on_frame() override;
};

class Button_Text : public Behaviour {
public:
    static void describe(Describe<Button_Text>& d);
    void on_start() override;
};

class FadeIn : public Behaviour {
public:
    static void describe(Describe<FadeIn>& d);
    void on_start() override;
    Routine FadeIn_Destroy();
};

class Updates : public Behaviour {
public:
    static void describe(Describe<Updates>& d);
    // Shown once a run at most, and never again once the player has pressed OK
    // (kept in the settings store under key_seen).
    static inline int32_t message_already_shown = 0;
    static constexpr const char* key_seen = "notice_seen";
    void on_start() override;
    void Button_OK();
};

}  // namespace pursuit::game
