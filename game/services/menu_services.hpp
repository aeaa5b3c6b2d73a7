#pragma once
// The small services around the menus: analytics start-up, the promotion
// panel with its cycling pictures and links, the rating prompt, the
// leaderboard button and the leaderboard behind the "GPGS" object.
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/core/behaviour.hpp"
#include "platform/reflect/reflect.hpp"
#include "platform/services/services.hpp"

namespace pursuit::game {

class Analytics : public Behaviour {
public:
    static void describe(Describe<Analytics>& d);
    void on_create() override;
    void on_start() override;
    Routine Start_Analytics();
};

class CrossPromotion : public Behaviour {
public:
    static void describe(Describe<CrossPromotion>& d);

    static inline std::string link;

    void on_create() override;
    void Open();
    void Close();
};

class CrossPromotion_Image : public Behaviour {
public:
    static void describe(Describe<CrossPromotion_Image>& d);

    int32_t url = 1;
    std::string url_image;
    std::string url_text;

    // The addresses of index `n` (1 to 4) under the promotion base address;
    // false for any other index.
    static bool addresses(int32_t n, std::string& image, std::string& text);

    void on_create() override;
    void on_start() override;
    Routine Change_Images();
    Routine GetTexture(std::string address);
    Routine GetText(std::string address);

private:
    // Addresses asked for and not answered yet. A stalled server answers each
    // only when it times out; asking again every turn of the cycle would pile
    // up requests faster than they end.
    std::set<std::string> fetching_;
};

class Like_Check : public Behaviour {
public:
    static void describe(Describe<Like_Check>& d);

    TemplateRef canvas_like;
    int32_t already_liked = 0;
    static inline int32_t mainmenu_time = 0;

    void on_start() override;
    Routine Like_Check_Void();
};

class Canvas_Like : public Behaviour {
public:
    static void describe(Describe<Canvas_Like>& d);
    // The store page the Like button opens on this running platform.
    static std::string store_address(const std::string& platform);
    void Like();
    void Close();
};

class Button_Leaderboard : public Behaviour {
public:
    static void describe(Describe<Button_Leaderboard>& d);
    void Leaderboard();
};

// The leaderboard behind the object "GPGS": posts the last score table's score
// and puts up the table of best scores.
class Leaderboard_Service : public Behaviour {
public:
    static void describe(Describe<Leaderboard_Service>& d);

    TemplateRef leaderboard_panel;
    int32_t rows = 20;

    void on_start() override;
    void Post_Score();
    void Show_All_Leaderboards();

private:
    ObjectRef panel_;
};

// The table of best scores: one row per entry (place, score, level, date), a few
// rows at a time, scrolled with its arrow buttons.
class Leaderboard_Panel : public Behaviour {
public:
    static void describe(Describe<Leaderboard_Panel>& d);
    static constexpr int32_t visible_rows = 5;

    std::vector<LeaderboardEntry> entries;  // best first
    int32_t first = 0;                      // the entry in the top row

    void on_frame() override;
    void Scroll_Up();
    void Scroll_Down();
    void Close();

private:
    int32_t last_first() const;
};

}  // namespace pursuit::game
