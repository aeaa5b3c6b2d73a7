#pragma once
// Scene flow: the two loading screens, level selection for both mode families,
// the main menu, the mode choice, the pause panel and the ending screen.
#include <cstdint>
#include <string>

#include "platform/core/behaviour.hpp"
#include "platform/reflect/reflect.hpp"

namespace pursuit::game {

// "Level_0" + N for levels 1 to 30 of the first family ("Level_010" keeps the zero);
// empty for any other number, which loads nothing.
std::string first_family_scene(int32_t level);
// "level_0" + N + "_mode_02" for levels 1 to 12 of the second family; empty otherwise.
std::string second_family_scene(int32_t level);

class Canvas_Loading : public Behaviour {
public:
    static void describe(Describe<Canvas_Loading>& d);
    bool menu = false;  // true on the screen of "Loading_MainMenu"

    void on_start() override;
    Routine Load();
    Routine Load_MainMenu();
};

class MainMenu : public Behaviour {
public:
    static void describe(Describe<MainMenu>& d);
    TemplateRef config;  // the settings panel

    void on_create() override;
    void on_start() override;
    void on_frame() override;
    void MainMenu_Play();
    void Config();
};

class Mode_Selection : public Behaviour {
public:
    static void describe(Describe<Mode_Selection>& d);
    // Rings the button of the campaign chosen last (its child Selector_Mode).
    void on_frame() override;
    void Mode_01();
    void Mode_02();
    void Mode_03();
    void Mode_04();
    void Back();
};

class Button_Mode_01 : public Behaviour {
public:
    static void describe(Describe<Button_Mode_01>& d);
    void on_frame() override;
    void Back();
};

class Button_Mode_02 : public Behaviour {
public:
    static void describe(Describe<Button_Mode_02>& d);
    int32_t level = 1;
    ObjectRef locker;
    bool locked = true;

    void on_frame() override;
    void Button_Click();

private:
    int32_t target() const;
};

class Button_Levels : public Behaviour {
public:
    static void describe(Describe<Button_Levels>& d);
    int32_t level = 1;  // taken from the parent's name every frame
    ObjectRef locker;
    bool locked = true;

    void on_start() override;
    void on_frame() override;
    void Button_Click();

private:
    bool parent_checked_ = false;
};

class Button_Pause : public Behaviour {
public:
    static void describe(Describe<Button_Pause>& d);
    TemplateRef pause;  // the pause panel
    void Button();
};

class Pause : public Behaviour {
public:
    static void describe(Describe<Pause>& d);
    void on_start() override;
    void Play();
    void MainMenu();
};

class Canvas_Ending : public Behaviour {
public:
    static void describe(Describe<Canvas_Ending>& d);
    void on_start() override;
    void MainMenu();
};

class Player_Selection : public Behaviour {
public:
    static void describe(Describe<Player_Selection>& d);
    void on_frame() override;
    void Back();
};

}  // namespace pursuit::game
