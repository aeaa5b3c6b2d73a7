#pragma once
// The advertising bridge and the free-coins button. Every request for an
// advert is a named message to the long-lived "Ads" object; only the bridge
// talks to the advertising service.
#include <cstdint>
#include <string>

#include "platform/core/behaviour.hpp"
#include "platform/reflect/reflect.hpp"

namespace pursuit::game {

class Ads : public Behaviour {
public:
    static void describe(Describe<Ads>& d);

    std::string gameId = "pursuit-local";
    bool testMode = true;
    // What a service that asks for cards shows in place of an advert (a test's, to
    // see what an advert covers): a card the player closes, and the banner strip
    // (kept under this object, so it rides along across screens).
    TemplateRef advert_card;
    TemplateRef advert_banner;

    // Coins a free-coins press grants.
    static constexpr int32_t free_coins_reward = 1000;

    void on_start() override;
    void Show_Interstitial();
    void Show_Video();
    void Banner_Show();
    void Banner_Hide();
    void Show_Video_Ads();

private:
    void card(const std::string& placement);
    ObjectRef banner_;
};

// The short card put up for a service that asks for cards: "Advert" and the
// placement. It never holds up the game: it closes on its button, or by itself.
class Advert_Card : public Behaviour {
public:
    static void describe(Describe<Advert_Card>& d);

    float lifetime = 5;

    void on_start() override;
    void Close();
    Routine Close_Later();
};

class Button_FreeCoins : public Behaviour {
public:
    static void describe(Describe<Button_FreeCoins>& d);

    static inline int32_t free_coins_rewarded = 3;

    void on_frame() override;
    void FreeCoins();
};

}  // namespace pursuit::game
