/*
 * Lets the player change controls and music, and keeps the menu's markers, labels and notices in
 * step. The choices live in Controller's statics: the panel writes `control` directly, while its
 * music buttons send messages to "Music_Player", which changes playback and then records `music`.
 * Markers and translated labels poll those statics every frame, so no change has to be announced.
 * Closing the panel is what asks for the choices to be saved.
 */
#include "game/settings/settings.hpp"
#include "game/settings/tuning.hpp"

#include "game/frontend/sound_player.hpp"
#include "game/state/controller.hpp"
#include "platform/engine/engine.hpp"
#include "platform/services/services.hpp"
#include "platform/store/store.hpp"

namespace pursuit::game {

// ---------------------------------------------------------------- settings panel

void Config::describe(Describe<Config>& d) {
    d.operation("Control_01", &Config::Control_01)
        .operation("Control_02", &Config::Control_02)
        .operation("Control_03", &Config::Control_03)
        .operation("Music_On", &Config::Music_On)
        .operation("Music_Off", &Config::Music_Off)
        .operation("Close", &Config::Close);
}

// The main menu looks for this name to open the panel only once.
void Config::on_start() { object().name = "Config"; }

void Config::Control_01() {
    Sound_Player::audio = 1;
    Controller::control = 1;
}

void Config::Control_02() {
    Sound_Player::audio = 1;
    Controller::control = 2;
}

void Config::Control_03() {
    Sound_Player::audio = 1;
    Controller::control = 3;
}

// Controller::music is not touched here: Music_Player's handler sets it, so the flag changes along
// with the playback.
void Config::Music_On() {
    Sound_Player::audio = 1;
    engine().send_to("Music_Player", "Music_On");
}

void Config::Music_Off() {
    Sound_Player::audio = 1;
    engine().send_to("Music_Player", "Music_Off");
}

void Config::Close() {
    Sound_Player::audio = 1;
    // Choices count at once but are kept only from here.
    engine().send_to("Controller", "Post_Data");
    // The tilt tuning is written to the store by its own call, separately from the Controller's
    // data.
    Tilt_Tuning::save(engine().store());
    engine().destroy(&object());
}

// ---------------------------------------------------------------- markers

void Selector_Control::describe(Describe<Selector_Control>&) {}

// Puts the marker at x -100, 0 or 100 for controls 1, 2 and 3; any other value leaves it where it
// was.
void Selector_Control::on_frame() {
    switch (Controller::control) {
    case 1: object().local_position = {-100, 29, 0}; break;
    case 2: object().local_position = {0, 29, 0}; break;
    case 3: object().local_position = {100, 29, 0}; break;
    default: break;
    }
}

void Selector_Music::describe(Describe<Selector_Music>&) {}

// Music uses 0 for on and 1 for off throughout, so the marker sits on the left while music is on.
void Selector_Music::on_frame() {
    if (Controller::music == 0) object().local_position = {-84, -127, 0};
    else if (Controller::music == 1) object().local_position = {84, -127, 0};
}

void Button_Music::describe(Describe<Button_Music>& d) {
    d.field("image_01", &Button_Music::image_01).field("image_02", &Button_Music::image_02);
}

void Button_Music::on_frame() {
    if (!object().picture) object().picture.emplace();
    if (Controller::music == 0) object().picture->image = image_01;
    else if (Controller::music == 1) object().picture->image = image_02;
}

// ---------------------------------------------------------------- music player

void Music_Player::describe(Describe<Music_Player>& d) {
    d.message("Music_On", &Music_Player::Music_On).message("Music_Off", &Music_Player::Music_Off);
}

void Music_Player::on_start() {
    engine().keep_across_scenes(object());
    start_routine(Check_Music());
}

// Reads the flag after the wait, so a value set during that second is the one applied. Music_On
// and Music_Off write the same value back; anything but 0 or 1 leaves playback alone.
Routine Music_Player::Check_Music() {
    co_await wait_seconds(1.0f);
    if (Controller::music == 0) Music_On();
    else if (Controller::music == 1) Music_Off();
}

void Music_Player::on_frame() {
    if (!object().sound) return;
    // Sinks from the starting volume at 1 per second to about 0.4 and holds there.
    float& volume = object().sound->volume;
    const float dt = engine().delta_time();
    // Both steps run in one frame: at dt 0.02 a volume of 1.0 drops to 0.96 and rises to 0.98.
    // Near the floor only the second step applies, so 0.39 becomes 0.41, and the next frame brings
    // it back to 0.39.
    if (volume > 0.4f) volume -= 2 * dt;
    if (volume < 1) volume += 1 * dt;
}

void Music_Player::Music_On() {
    // Playing the source's own clip replaces what it played: the music starts over.
    engine().play(object());
    Controller::music = 0;
}

// The source is stopped by its object path. The flag is set even when there is no audio output, so
// the markers still show music as off.
void Music_Player::Music_Off() {
    if (AudioOutput* audio = engine().services().audio) audio->stop(object().path());
    Controller::music = 1;
}

// ---------------------------------------------------------------- labels

void All_Texts::describe(Describe<All_Texts>& d) {
    d.field("text_english", &All_Texts::text_english).field("text_portuguese", &All_Texts::text_portuguese);
}

// Polled each frame, so a language switch shows without reloading the screen. A language other
// than 0 or 1 keeps the text already there.
void All_Texts::on_frame() {
    if (!object().text) object().text.emplace();
    if (Controller::language == 0) object().text->text = text_english;
    else if (Controller::language == 1) object().text->text = text_portuguese;
}

void Button_Text::describe(Describe<Button_Text>&) {}

// The label copies its parent's name once, at start: renaming the parent changes the caption, but
// a rename after that does not show. Without a parent the label is blank.
void Button_Text::on_start() {
    if (!object().text) object().text.emplace();
    const Object* parent = object().parent();
    object().text->text = parent ? parent->name : std::string();
}

// ---------------------------------------------------------------- fade and notice

void FadeIn::describe(Describe<FadeIn>& d) { d.message("FadeIn_Destroy", &FadeIn::FadeIn_Destroy); }

// The four seconds run from the object's start; FadeIn_Destroy can also be reached as a message.
void FadeIn::on_start() { start_routine(FadeIn_Destroy()); }

Routine FadeIn::FadeIn_Destroy() {
    co_await wait_seconds(4.0f);
    engine().destroy(&object());
}

void Updates::describe(Describe<Updates>& d) {
    d.shared("message_already_shown", &message_already_shown).operation("Button_OK", &Updates::Button_OK);
}

// Two guards decide whether the notice stays: the static flag covers the current run, and the
// stored key covers later launches. A notice left without pressing OK is therefore not repeated in
// this run but returns at the next launch.
void Updates::on_start() {
    if (message_already_shown != 0 || engine().store().get(key_seen) != 0) {
        engine().destroy(&object());
        return;
    }
    message_already_shown = 1;
}

// News told once is old news: once the player has seen it out, later launches skip it.
void Updates::Button_OK() {
    engine().store().set(key_seen, 1);
    engine().destroy(&object());
}

}  // namespace pursuit::game
