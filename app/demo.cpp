#include "app/demo.hpp"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <ostream>

#include "app/autopilot.hpp"
#include "platform/backends/headless/headless.hpp"
#include "platform/engine/engine.hpp"
#include "platform/core/object.hpp"
#include "platform/core/utf8.hpp"
#include "platform/replay/replay.hpp"

namespace pursuit {
namespace {

// Game seconds between two lines of the chase, and when its pictures are taken
// (from the level's opening: the countdown takes the first five).
constexpr double progress_every = 10;
constexpr double chase_pictures[] = {15, 35};
// The score table is read and pictured once it has come up (the autopilot
// reads it for half a second before it taps on).
constexpr double table_picture_after = 0.25;

// What a label on screen shows; empty when it is not shown.
std::string shown_text(Engine& e, const char* path) {
    ObjectRef r = e.find_path(path);
    if (!r || !r->active() || !r->text) return {};
    return r->text->text;
}

bool is_level(const std::string& scene) {
    return scene.rfind("Level_", 0) == 0 || scene.rfind("level_", 0) == 0;
}

// The table on screen: the won or the lost one.
ObjectRef table_shown(Engine& e) {
    for (const char* name : {"Scoretable_Won", "Scoretable_Lost"})
        if (ObjectRef r = e.find(name); r && r->active()) return r;
    return {};
}

}  // namespace

DemoRun run_demo(HeadlessPlatform& p, Controls& controls, const std::string& folder, const DemoPicture& picture,
                 std::ostream& out, std::ostream& err) {
    Engine& e = p.engine();
    DemoRun demo;
    std::error_code made;
    std::filesystem::create_directories(folder, made);
    bool pictures_on = static_cast<bool>(picture);
    if (made) {
        err << "demo: cannot make the folder '" << folder << "' for the pictures (" << made.message()
            << "); the demo goes on without them\n";
        pictures_on = false;
    }
    const auto take = [&](const std::string& name) {
        if (!pictures_on) return;
        const std::string file = (std::filesystem::path(folder) / name).string();
        std::string why;
        if (picture(file, why)) {
            demo.pictures.push_back(file);
            out << "demo: picture " << file << "\n";
        } else {
            err << "demo: no picture " << file << ": " << why << "; the demo goes on without pictures\n";
            pictures_on = false;
        }
    };

    std::string scene;
    double level_opened = 0, next_line = 0, table_seen = -1;
    size_t next_picture = 0;
    std::optional<float> road_start;
    bool table_done = false;
    const auto line = [&](double t) {
        // The HUD as the player reads it, and how far the car has come along the road.
        std::string life = "-";
        if (ObjectRef bar = e.find_path("LifeBar_Player/Frame/Bar"); bar && bar->active())
            life = std::to_string(static_cast<int>(std::lround(std::clamp(bar->local_scale.x, 0.0f, 1.0f) * 100))) + "%";
        long road = 0;
        if (ObjectRef car = e.find("Player")) {
            if (!road_start) road_start = car->position().z;
            road = std::lround(car->position().z - *road_start);
        }
        std::string suspects = shown_text(e, "Chase/Suspects_Label");
        char text[256];
        std::snprintf(text, sizeof text, "demo: %s %2d:%02d  clock %-7s %4s km/h  road %5ld m  %s  life %s  score %s\n",
                      scene.c_str(), static_cast<int>(std::lround(t)) / 60, static_cast<int>(std::lround(t)) % 60,
                      shown_text(e, "Mission/HUD/Clock").c_str(), shown_text(e, "Speedometer/Speed_Text").c_str(), road,
                      suspects.empty() ? "suspects -" : suspects.c_str(), life.c_str(),
                      shown_text(e, "Mission/HUD/Score").c_str());
        out << text << std::flush;
    };
    const auto watch = [&]() {
        if (e.scene_name() != scene) {
            scene = e.scene_name();
            out << "demo: screen " << scene << "\n" << std::flush;
            if (is_level(scene)) {
                level_opened = e.game_time();
                next_line = 0;
                next_picture = 0;
                road_start.reset();
                table_seen = -1;
                table_done = false;
            }
        }
        if (!is_level(scene)) return;
        const double t = e.game_time() - level_opened;
        ObjectRef table = table_shown(e);
        if (!table) {
            if (t + 1e-9 >= next_line) {
                line(t);
                next_line += progress_every;
            }
            if (next_picture < std::size(chase_pictures) && t + 1e-9 >= chase_pictures[next_picture])
                take("chase-" + std::to_string(++next_picture) + ".png");
            return;
        }
        if (table_done) return;
        if (table_seen < 0) {
            table_seen = t;
            line(t);
        }
        if (t - table_seen + 1e-9 < table_picture_after) return;
        table_done = true;
        // Its rows as they read: a caption and the value under it.
        const std::string title = shown_text(e, (table->name + "/Title").c_str());
        out << "demo: the score table" << (title.empty() ? "" : ": " + title) << "\n";
        for (const ObjectRef& row : table->children()) {
            if (!row || !row->active() || !row->text) continue;
            ObjectRef value = e.find_path(row->path() + "/Value");
            if (!value || !value->active() || !value->text) continue;
            // Padded by characters, not bytes: the captions are UTF-8 ("DISTÂNCIA").
            const std::string& caption = row->text->text;
            const size_t width = utf8_length(caption);
            out << "  " << caption << std::string(width < 18 ? 18 - width : 0, ' ') << " " << value->text->text << "\n";
        }
        out << std::flush;
        take("score-table.png");
    };

    out << "demo: the autopilot plays Level_01 from the start screen, tapping through the menus and driving with the "
           "keys as a player does; the game runs at full speed\n";
    Autopilot pilot(e);
    pilot.tap_through(&controls);
    watch();
    demo.campaign = run_campaign(p, pilot, {.levels = 1, .family = 1, .retries = 0}, {&controls, watch});
    return demo;
}

}  // namespace pursuit
