#include <algorithm>
#include "game/flow/scene_flow.hpp"

#include <charconv>

#include "game/frontend/sound_player.hpp"
#include "game/garage/shop.hpp"
#include "game/state/controller.hpp"
#include "platform/engine/engine.hpp"
#include "platform/input/input.hpp"
#include "platform/services/services.hpp"

namespace pursuit::game {

// The zero is a fixed part of the name, not padding: 7 gives "Level_07" and 12 gives "Level_012".
// Outside 1 to 30 the result is empty, which the caller takes as nothing to load.
std::string first_family_scene(int32_t level) {
    if (level < 1 || level > 30) return {};
    return "Level_0" + std::to_string(level);
}

// Follows the same pattern with a small "l" and a suffix: 12 gives "level_012_mode_02".
std::string second_family_scene(int32_t level) {
    if (level < 1 || level > 12) return {};
    return "level_0" + std::to_string(level) + "_mode_02";
}

namespace {

// The whole name must be a decimal number: "12" is level 12, "12b" is no level.
bool parse_level(const std::string& name, int32_t& out) {
    const char* first = name.data();
    const char* last = first + name.size();
    int32_t value = 0;
    // from_chars stops at the first character that is not part of the number, so for "12b" end
    // points at the "b" and differs from last. Leading spaces and a plus sign are refused, a minus
    // is accepted, and a number too big for 32 bits sets ec. On failure out keeps its old value.
    auto [end, ec] = std::from_chars(first, last, value);
    if (ec != std::errc() || end != last || name.empty()) return false;
    out = value;
    return true;
}

}  // namespace

// ---------------------------------------------------------------- loading screens

void Canvas_Loading::describe(Describe<Canvas_Loading>& d) {
    d.field("menu", &Canvas_Loading::menu)
        .message("Load", &Canvas_Loading::Load)
        .message("Load_MainMenu", &Canvas_Loading::Load_MainMenu);
}

void Canvas_Loading::on_start() { start_routine(menu ? Load_MainMenu() : Load()); }

Routine Canvas_Loading::Load() {
    engine().send_to("Ads", "Show_Interstitial");
    co_await wait_seconds(1.0f);
    if (Controller::level == 0) Controller::level = 1;
    // A number outside the campaign loads nothing: the loading screen stays up.
    // The second family's score table goes on (or retries) through here too.
    const std::string scene = Controller::second_family() ? second_family_scene(Controller::level_selected_mode_02)
                                                          : first_family_scene(Controller::level_selected);
    if (!scene.empty()) engine().load_scene(scene);
}

Routine Canvas_Loading::Load_MainMenu() {
    engine().send_to("Ads", "Show_Interstitial");
    co_await wait_seconds(1.0f);
    engine().load_scene("MainMenu");
}

// ---------------------------------------------------------------- main menu

void MainMenu::describe(Describe<MainMenu>& d) {
    d.field("config", &MainMenu::config)
        .operation("MainMenu_Play", &MainMenu::MainMenu_Play)
        .operation("Config", &MainMenu::Config);
}

void MainMenu::on_create() { engine().send_to("Ads", "Banner_Show"); }

void MainMenu::on_start() { engine().send_to("Ads", "Banner_Show"); }

void MainMenu::on_frame() {
    if (!engine().input().key_down(Key::Escape)) return;
    // Without an application service the key does nothing.
    if (Application* app = engine().services().app) app->quit();
}

void MainMenu::MainMenu_Play() {
    Sound_Player::audio = 1;
    engine().load_scene("Shop");
}

void MainMenu::Config() {
    Sound_Player::audio = 1;
    // The panel renames itself "Config" before its first frame, so a second press
    // while it is open finds it and spawns nothing.
    if (!engine().find("Config")) engine().spawn(config);
}

// ---------------------------------------------------------------- mode choice

void Mode_Selection::describe(Describe<Mode_Selection>& d) {
    d.operation("Mode_01", &Mode_Selection::Mode_01)
        .operation("Mode_02", &Mode_Selection::Mode_02)
        .operation("Mode_03", &Mode_Selection::Mode_03)
        .operation("Mode_04", &Mode_Selection::Mode_04)
        .operation("Back", &Mode_Selection::Back);
}

void Mode_Selection::Mode_01() {
    Controller::mode = 1;
    engine().load_scene("Shop_Mode_01");
}

void Mode_Selection::Mode_02() {
    Controller::mode = 2;
    engine().load_scene("Shop_Mode_02");
}

void Mode_Selection::Mode_03() {
    // Modes 1 and 3 share one garage scene, and 2 and 4 the other, so Controller::mode is the only
    // thing set here that tells the pair apart.
    Controller::mode = 3;
    engine().load_scene("Shop_Mode_01");
}

void Mode_Selection::Mode_04() {
    Controller::mode = 4;
    engine().load_scene("Shop_Mode_02");
}

void Mode_Selection::Back() { engine().load_scene("MainMenu"); }

void Mode_Selection::on_frame() {
    Object* marker = object().find_child("Selector_Mode");
    if (!marker) return;
    const Object* chosen = nullptr;
    if (Controller::mode >= 1 && Controller::mode <= 4)
        chosen = object().find_child("Button_Mode_0" + std::to_string(Controller::mode));
    marker->set_active(chosen != nullptr);
    if (chosen) marker->local_position = chosen->local_position;
}

void Button_Mode_01::describe(Describe<Button_Mode_01>& d) { d.operation("Back", &Button_Mode_01::Back); }

void Button_Mode_01::on_frame() {
    if (engine().input().key_down(Key::Escape)) Back();
}

void Button_Mode_01::Back() {
    Sound_Player::audio = 1;
    keep_owned_car();
    // From the level list, back is the garage the player came from (either garage's Play
    // leads there); from anywhere else it is the main garage.
    engine().load_scene(engine().scene_name() == "Levels" ? Shop::last_garage : std::string("Shop"));
}

void Player_Selection::describe(Describe<Player_Selection>& d) { d.operation("Back", &Player_Selection::Back); }

void Player_Selection::on_frame() {
    if (engine().input().key_down(Key::Escape)) Back();
}

void Player_Selection::Back() {
    // Keep this order: the message goes out after keep_owned_car has run and before the scene is
    // replaced.
    keep_owned_car();
    engine().send_to("Controller", "Post_Data");
    engine().load_scene("MainMenu");
}

// ---------------------------------------------------------------- level buttons

void Button_Mode_02::describe(Describe<Button_Mode_02>& d) {
    d.field("level", &Button_Mode_02::level)
        .field("locker", &Button_Mode_02::locker)
        .field("locked", &Button_Mode_02::locked)
        .operation("Button_Click", &Button_Mode_02::Button_Click);
}

// Level 0 is the garage's PLAY: the furthest level reached, the one a player goes on with.
int32_t Button_Mode_02::target() const {
    // The clamp keeps the garage button on an existing level: a stored 0 becomes 1, 7 stays 7 and
    // 15 becomes 12. A button with its own level is not clamped.
    return level > 0 ? level : std::clamp(Controller::level_mode_02, 1, 12);
}

void Button_Mode_02::on_frame() {
    // With level 4 reached, button 5 is locked because 4 < 5, and it opens at 5. Recomputed on
    // each frame, so the lock follows progress without a reload.
    locked = Controller::level_mode_02 < target();
    if (Object* l = locker.get()) l->set_active(locked);
}

void Button_Mode_02::Button_Click() {
    // Relies on the value from the latest frame rather than testing progress again.
    if (locked) return;
    const int32_t chosen = target();
    Controller::level_selected_mode_02 = chosen;
    // The second family goes straight into its level: no loading screen, no advert.
    const std::string scene = second_family_scene(chosen);
    // A button given a level above 12 gets an empty name and loads nothing, though the choice
    // above is already stored.
    if (!scene.empty()) engine().load_scene(scene);
}

void Button_Levels::describe(Describe<Button_Levels>& d) {
    d.field("level", &Button_Levels::level)
        .field("locker", &Button_Levels::locker)
        .field("locked", &Button_Levels::locked)
        .operation("Button_Click", &Button_Levels::Button_Click);
}

void Button_Levels::on_start() {
    // A parent not named with its level number is a mistake in the scene: say which
    // button once, and keep the button locked so it can never open a wrong level.
    const Object* parent = object().parent();
    int32_t parsed = 0;
    if (!parent || !parse_level(parent->name, parsed)) {
        engine().log().error("Button_Levels on '" + object().path() +
                             "': the parent must be named with its level number (a decimal integer), not '" +
                             (parent ? parent->name : std::string("(no parent)")) + "'");
    } else {
        // Set only here, so a parent that gets a proper number after the start does not unlock the
        // button.
        parent_checked_ = true;
    }
}

void Button_Levels::on_frame() {
    const Object* parent = object().parent();
    int32_t parsed = 0;
    // The name is read again on each frame, so a renamed parent changes the button's level, and
    // one that stops being a number locks it. The shown number then stays at the last good level.
    const bool named = parent_checked_ && parent && parse_level(parent->name, parsed);
    if (named) level = parsed;
    if (object().text) object().text->text = std::to_string(level);
    // With Controller::level at 4, button 4 is open and button 5 is locked.
    locked = !named || Controller::level < level;
    if (Object* l = locker.get()) l->set_active(locked);
}

void Button_Levels::Button_Click() {
    const Object* l = locker.get();
    // Chosen before the lock test so that a refused press is heard too: 2 while the locker is
    // showing, 1 otherwise.
    Sound_Player::audio = (l && l->active_self()) ? 2 : 1;
    if (locked) return;
    // Canvas_Loading::Load picks the scene from this number, so it has to be stored before
    // "Loading" is opened.
    Controller::level_selected = level;
    engine().load_scene("Loading");
}

// ---------------------------------------------------------------- pause

void Button_Pause::describe(Describe<Button_Pause>& d) {
    d.field("pause", &Button_Pause::pause).operation("Button", &Button_Pause::Button);
}

void Button_Pause::Button() {
    // An ended mission stays ended: no pause under its table, so no resume restarts it.
    if (Controller::mission_over()) return;
    Sound_Player::audio = 1;
    engine().spawn(pause);
}

void Pause::describe(Describe<Pause>& d) {
    d.operation("Play", &Pause::Play).operation("MainMenu", &Pause::MainMenu);
}

void Pause::on_start() {
    engine().set_time_scale(0);
    Controller::can_play = false;
    Controller::paused = true;
    engine().presentation().paused = true;
}

void Pause::Play() {
    Sound_Player::audio = 1;
    engine().set_time_scale(1);
    Controller::can_play = true;
    Controller::paused = false;
    engine().presentation().paused = false;
    engine().destroy(&object());
}

void Pause::MainMenu() {
    Sound_Player::audio = 1;
    // Time runs again before the switch, or the loading screen's wait would never end.
    engine().set_time_scale(1);
    Controller::can_play = true;
    Controller::paused = false;
    engine().presentation().paused = false;
    engine().load_scene("Loading_MainMenu");
}

// ---------------------------------------------------------------- ending

void Canvas_Ending::describe(Describe<Canvas_Ending>& d) { d.operation("MainMenu", &Canvas_Ending::MainMenu); }

void Canvas_Ending::on_start() { engine().send_to("Controller", "Post_Data"); }

void Canvas_Ending::MainMenu() { engine().load_scene("MainMenu"); }

}  // namespace pursuit::game
