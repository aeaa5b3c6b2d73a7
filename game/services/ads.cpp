#include "game/services/ads.hpp"

#include <climits>

#include "game/state/controller.hpp"
#include "platform/engine/engine.hpp"
#include "platform/services/local_services.hpp"
#include "platform/services/services.hpp"

namespace pursuit::game {

void Ads::describe(Describe<Ads>& d) {
    d.field("gameId", &Ads::gameId)
        .field("testMode", &Ads::testMode)
        .field("advert_card", &Ads::advert_card)
        .field("advert_banner", &Ads::advert_banner)
        .message("Show_Interstitial", &Ads::Show_Interstitial)
        .message("Show_Video", &Ads::Show_Video)
        .message("Banner_Show", &Ads::Banner_Show)
        .message("Banner_Hide", &Ads::Banner_Hide)
        .message("Show_Video_Ads", &Ads::Show_Video_Ads);
}

void Ads::on_start() {
    engine().keep_across_scenes(object());
    // The scene holds the values we ship; a build for a store overrides them.
    const ServiceSettings& s = service_settings();
    if (s.ads_game_id_set) gameId = s.ads_game_id;
    if (s.ads_test_mode_set) testMode = s.ads_test_mode;
    if (Advertising* ads = engine().services().ads) ads->initialize(gameId, testMode);
}

void Ads::Show_Interstitial() {
    if (Advertising* ads = engine().services().ads) {
        ads->show();
        if (ads->wants_cards()) card("default");
    }
}

// The continue offer and the extra-cash button grant their reward themselves
// when they ask; the video is shown and the game goes on at once.
void Ads::Show_Video() {
    if (Advertising* ads = engine().services().ads) {
        ads->show("rewardedVideo");
        if (ads->wants_cards()) card("rewardedVideo");
    }
}

void Ads::Banner_Show() {
    Advertising* ads = engine().services().ads;
    if (!ads) return;
    ads->banner_show("Banner");
    ads->banner_set_position("top_center");
    if (!ads->wants_cards()) return;
    if (banner_) banner_->set_active(true);
    else banner_ = engine().spawn(advert_banner, {}, {}, &object());
}

void Ads::Banner_Hide() {
    Advertising* ads = engine().services().ads;
    if (!ads) return;
    ads->banner_hide();
    // Hidden, not destroyed: the next screen that wants it shows the same one.
    if (banner_) banner_->set_active(false);
}

// The free-coins button's video: like any rewarded video the reward does not
// wait for it. The coins are saved at once so a quit right after keeps them.
void Ads::Show_Video_Ads() {
    Show_Video();
    Controller::money = Controller::clamped_sum(Controller::money, free_coins_reward);
    engine().send_to("Controller", "Post_Data");
}

void Ads::card(const std::string& placement) {
    ObjectRef c = engine().spawn(advert_card);
    if (!c) return;
    if (Object* label = c->find_child("Placement"); label && label->text) label->text->text = placement;
}

// ---------------------------------------------------------------- Advert_Card

void Advert_Card::describe(Describe<Advert_Card>& d) {
    d.field("lifetime", &Advert_Card::lifetime).operation("Close", &Advert_Card::Close);
}

void Advert_Card::on_start() { start_routine(Close_Later()); }

void Advert_Card::Close() { engine().destroy(&object()); }

Routine Advert_Card::Close_Later() {
    co_await wait_seconds(lifetime);
    Close();
}

// ---------------------------------------------------------------- Button_FreeCoins

void Button_FreeCoins::describe(Describe<Button_FreeCoins>& d) {
    d.shared("free_coins_rewarded", &free_coins_rewarded).operation("FreeCoins", &Button_FreeCoins::FreeCoins);
}

void Button_FreeCoins::on_frame() {
    if (free_coins_rewarded <= 0) engine().destroy(&object());
}

void Button_FreeCoins::FreeCoins() {
    --free_coins_rewarded;
    engine().send_to("Ads", "Show_Video_Ads");
}

}  // namespace pursuit::game
