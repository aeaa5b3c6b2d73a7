#include "game/frontend/sound_player.hpp"

#include "platform/engine/engine.hpp"

namespace pursuit::game {

void Sound_Player::describe(Describe<Sound_Player>& d) {
    d.field("audio_click", &Sound_Player::audio_click)
        .field("audio_click_denied", &Sound_Player::audio_click_denied)
        .field("audio_tune", &Sound_Player::audio_tune)
        .field("audio_cash", &Sound_Player::audio_cash)
        .operation("Play_Audio_Click", &Sound_Player::Play_Audio_Click)
        .shared("audio", &audio);
}

void Sound_Player::on_start() {
    engine().keep_across_scenes(object());
    audio = 0;
}

void Sound_Player::on_frame() {
    // Codes are checked in order and the slot is emptied by the first match, so at
    // most one cue sounds per frame; an unknown code stays until replaced.
    const std::string* clips[] = {&audio_click, &audio_click_denied, &audio_tune, &audio_cash};
    for (int32_t code = 1; code <= 4; ++code) {
        if (audio == code) {
            audio = 0;
            engine().play_one_shot(object(), *clips[code - 1]);
        }
    }
}

void Sound_Player::Play_Audio_Click() { engine().play_one_shot(object(), audio_click); }

}  // namespace pursuit::game
