/*
 * Runs the platform frame by frame with the autopilot at the controls and turns what it observes
 * into one row per ended mission, then prints those rows as a table. A change of scene name starts
 * or abandons a mission. While one is under way, the last end message seen is remembered until a
 * score table appears, and the table then closes the row with the figures the game's controllers
 * hold. Wins and attempts decide whether the loop goes on, winds up on the reward screen or stops
 * with a reason. The helpers read scene names and scene objects and change nothing.
 */
#include "app/campaign.hpp"

#include <cstdio>
#include <ostream>

#include "app/autopilot.hpp"
#include "game/checkpoints/checkpoints.hpp"
#include "game/mission/clock.hpp"
#include "game/mission/counters.hpp"
#include "game/road/close_calls.hpp"
#include "game/results/scoretable.hpp"
#include "game/state/controller.hpp"
#include "game/suspects/suspects.hpp"
#include "platform/backends/headless/headless.hpp"
#include "platform/engine/engine.hpp"
#include "platform/core/object.hpp"
#include "platform/replay/replay.hpp"

namespace pursuit {
namespace {

// The level number of a level scene of either family ("Level_07", "level_010_mode_02"), or 0.
int level_of(const std::string& scene) {
    // Both prefixes include one zero, so "Level_07" leaves "7" and gives 7, while
    // "level_010_mode_02" leaves "10_mode_02" and gives 10, the digits ending at the underscore. A
    // name such as "Levels" matches neither prefix and gives 0.
    for (const char* prefix : {"Level_0", "level_0"}) {
        const std::string p = prefix;
        if (scene.rfind(p, 0) != 0) continue;
        int n = 0;
        size_t i = p.size();
        for (; i < scene.size() && scene[i] >= '0' && scene[i] <= '9'; ++i) n = n * 10 + (scene[i] - '0');
        if (i == p.size()) return 0;
        return n;
    }
    return 0;
}

std::string kind_of(Engine& e) {
    std::string kind = "chase";
    e.for_each_object([&](Object& o) {
        // A race outranks checkpoints whatever order the objects come in: it overwrites any
        // earlier kind, and the branch below never replaces it.
        if (o.behaviour("Position_Controller")) kind = "race";
        else if (o.behaviour("CheckPoints") && kind != "race") kind = "checkpoints";
    });
    return kind;
}

// What the player sees of the game's end messages, latest first.
const char* end_message_seen(Engine& e) {
    // The order of the tests decides when several messages are up at once. Null means none is
    // showing now, not that none was shown, so the caller keeps the last answer.
    if (e.find("CheckPoint_Missed")) return "gate missed";
    if (e.find("Message_Exploded") || e.find("Continue_Offer")) return "explosion";
    if (e.find("Message_TimesUp")) return "time";
    return nullptr;
}

// The item models the reward screen turns on its display: what was granted.
std::vector<std::string> shown_rewards(Engine& e) {
    std::vector<std::string> items;
    // Without a display the list stays empty, which the caller cannot tell from a display with
    // nothing switched on.
    if (ObjectRef display = e.find_path("Reward_Screen/Display"))
        for (const ObjectRef& child : display->children())
            if (child && child->active()) items.push_back(child->name);
    return items;
}

std::string won_why(const std::string& kind) {
    if (kind == "race") return "place 1";
    if (kind == "checkpoints") return "all gates";
    return "suspects stopped";
}

}  // namespace

CampaignRun run_campaign(HeadlessPlatform& p, Autopilot& pilot, const CampaignOptions& o, const CampaignWatch& watch) {
    Engine& e = p.engine();
    // The waiting loops before a return call this without the pilot's frame, so no key or button
    // changes while the game saves.
    const auto frame = [&]() {
        p.frame();
        if (watch.controls) watch.controls->frame_ran(1.0 / p.fps());
        if (watch.after_frame) watch.after_frame();
    };
    CampaignRun run;
    pilot.play_through_screens(true);
    pilot.play_family(o.family);

    std::string last_scene;
    // The mission under way, once its level scene is open.
    bool in_mission = false;
    // Keeps a table that stays on screen for many frames from adding its row more than once.
    bool recorded = false;
    int panel_frames = 0;
    double mission_start = 0;
    CampaignRow row;
    std::string last_end;
    int won_levels = 0;
    int attempts_of_level = 0;
    int attempt_level = 0;
    // After the last level asked for: wait for the reward screen to show its items.
    bool winding_up = false;
    // Allows every attempt its full time plus 60 seconds for the screens around it, and 60 more
    // for the start. With 1 level, 2 retries and 300 seconds that is 360 * 3 + 60 = 1140 seconds
    // of game time.
    const double run_limit = (o.mission_seconds + 60) * (o.levels * (o.retries + 1)) + 60;

    while (e.game_time() < run_limit && !p.app().quit_requested()) {
        pilot.frame();
        frame();

        const std::string& scene = e.scene_name();
        // Only a change of name counts. A retry is noticed because the pilot returns to the menu
        // after a loss, so other scenes come in between.
        const bool entered = scene != last_scene;
        last_scene = scene;

        if (winding_up) {
            if (scene == "Reward") {
                if (entered) continue;  // its items are switched on as the screen starts
                // There is always a last row here, and it is a won one: winding up starts only
                // just after such a row was added.
                run.rows.back().items = shown_rewards(e);
                run.finished = true;
                // The record is saved a moment after the screen opens; let that happen, untouched.
                for (int i = 0; i < p.fps(); ++i) frame();
                return run;
            }
            // A won level that unlocked nothing opens no reward screen.
            if (scene == "Loading" || scene == "Loading_MainMenu") {
                run.finished = true;
                for (int i = 0; i < p.fps(); ++i) frame();
                return run;
            }
            continue;
        }

        // Between missions the items go to the win just recorded. An empty list is read again each
        // frame until something shows, and a filled one is left alone.
        if (scene == "Reward" && !run.rows.empty() && run.rows.back().won && run.rows.back().items.empty() && !entered) {
            run.rows.back().items = shown_rewards(e);
        }

        const int level = level_of(scene);
        // A level left before its table appears gets no row, though it has already counted as an
        // attempt.
        if (entered) in_mission = false;
        if (level == 0) continue;
        if (entered) {
            in_mission = true;
            recorded = false;
            panel_frames = 0;
            last_end.clear();
            mission_start = e.game_time();
            if (level != attempt_level) {
                attempt_level = level;
                attempts_of_level = 0;
            }
            ++attempts_of_level;
            // Car, gun and money are taken on entry, because the table later pays into the same
            // money figure.
            row = CampaignRow{};
            row.level = level;
            row.scene = scene;
            row.kind = kind_of(e);
            row.attempt = attempts_of_level;
            row.car = game::Controller::player;
            row.gun = game::Controller::item_b;
            row.money_before = game::Controller::money;
            continue;
        }
        if (!in_mission || recorded) continue;

        // Kept across frames, since the message may be gone by the time the table is read.
        if (const char* seen = end_message_seen(e)) last_end = seen;
        ObjectRef won = e.find("Scoretable_Won");
        ObjectRef lost = e.find("Scoretable_Lost");
        if (!won && !lost) {
            if (e.game_time() - mission_start > o.mission_seconds) {
                // This row keeps its zero score and cash, as no table was there to read.
                row.why = "no end";
                row.game_time = e.game_time() - mission_start;
                run.rows.push_back(row);
                run.stopped = row.scene + " did not end within " + std::to_string(static_cast<int>(o.mission_seconds)) +
                              " s of game time";
                return run;
            }
            continue;
        }
        // The table pays as it starts; read it a frame after it appeared.
        if (++panel_frames < 2) continue;
        recorded = true;
        row.won = static_cast<bool>(won);
        // A race lost with no end message is explained by its place, such as "place 3". One that
        // ended in an explosion keeps that reason instead.
        if (row.won) {
            row.why = won_why(row.kind);
        } else if (row.kind == "race" && last_end.empty()) {
            row.why = "place " + std::to_string(game::Position_Controller::position);
        } else {
            row.why = last_end.empty() ? "lost" : last_end;
        }
        row.game_time = e.game_time() - mission_start;
        row.score = game::Score_Controller::score;
        row.distance = game::Distance_Controller::distance;
        row.stopped_bonus = game::SuspectsStopped_Controller::suspects_stopped_counter;
        row.close_chases = game::CloseChases_Controller::close_chases;
        row.minutes_left = game::Time_Controller::minutes_left;
        row.seconds_left = game::Time_Controller::seconds_left;
        row.cash = game::Scoretable_Cash::cash;
        row.cash_paid = static_cast<long long>(row.cash);
        row.money_after = game::Controller::money;
        run.rows.push_back(row);

        // With 2 retries the first and second losses pass (1 and 2 are not above 2), and the third
        // stops the run. A win never reaches that test.
        if (row.won) {
            if (++won_levels >= o.levels) winding_up = true;
        } else if (attempts_of_level > o.retries) {
            run.stopped = row.scene + " lost " + std::to_string(attempts_of_level) + " times";
            // The table saves a moment after it appears; let that happen, untouched.
            for (int i = 0; i < p.fps(); ++i) frame();
            return run;
        }
    }
    run.stopped = p.app().quit_requested() ? "the game ended itself" : "the run took too long";
    return run;
}

void print_campaign(const CampaignRun& run, std::ostream& out) {
    char line[512];
    // The column widths here must match those of the row format below, or the headings drift from
    // their figures.
    std::snprintf(line, sizeof line, "%-5s %-18s %-11s %-3s %-3s %-3s %-24s %7s %8s %8s %10s  %s\n", "level", "scene",
                  "kind", "try", "car", "gun", "result", "time", "score", "cash", "money", "items");
    out << line;
    for (const CampaignRow& r : run.rows) {
        std::string items;
        for (const std::string& i : r.items) items += (items.empty() ? "" : " ") + i;
        // Gives texts such as "won (all gates)" or "lost (time)".
        const std::string result = std::string(r.won ? "won" : "lost") + " (" + r.why + ")";
        std::snprintf(line, sizeof line, "%-5d %-18s %-11s %-3d %-3d %-3d %-24s %7.1f %8.0f %8lld %10lld  %s\n", r.level,
                      r.scene.c_str(), r.kind.c_str(), r.attempt, r.car, r.gun, result.c_str(), r.game_time, r.score,
                      r.cash_paid, r.money_after, items.empty() ? "-" : items.c_str());
        out << line;
    }
    if (run.finished) {
        out << "campaign finished: " << run.rows.size() << " missions played\n";
    } else {
        out << "campaign stopped: " << run.stopped << "\n";
    }
}

}  // namespace pursuit
