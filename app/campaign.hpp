#pragma once
// The campaign run: the game from its start scene with an empty store, played
// mission after mission by the autopilot through the same screens a player
// taps (main menu, garage, level list, score table, reward screen, loading
// screen). The driver here only watches: it notes each mission's result and
// figures as the screens show them, and never loads a scene itself. The one
// piece of game state it writes is the second family's unlock (see
// CampaignOptions::family).
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace pursuit {

class HeadlessPlatform;
class Autopilot;
class Controls;

struct CampaignOptions {
    int levels = 1;      // levels to get through, from level 1 on
    // The mode family played: 1 (30 levels) or 2 (12 levels). The game keeps
    // the second family's highest open level at 1 (no win raises it), so
    // after each won level of that family the run opens the next one, as
    // the first family's table does for its own; nothing else is written.
    int family = 1;
    int retries = 2;     // retries of a lost level before the run stops
    double mission_seconds = 300;  // game seconds a mission may take before the run is called stuck
};

// One mission played: what the score table showed, and where it left the money.
struct CampaignRow {
    int level = 0;
    std::string scene;
    std::string kind;    // "chase", "checkpoints" or "race"
    int attempt = 1;     // 1 for the first try of the level
    int car = 0;         // the car on the road
    int gun = 0;         // the gun it carries
    bool won = false;
    std::string why;     // why it ended: "suspects stopped", "all gates", "place 1"; "time", "explosion", "gate missed", "place 3", "no end"
    double game_time = 0;  // seconds of game time from the level's start to the score table
    double score = 0;
    // The figures the cash is made of, as the score table read them.
    double distance = 0;
    double stopped_bonus = 0;
    double close_chases = 0;
    double minutes_left = 0;  // already in cash: 400 per minute
    double seconds_left = 0;  // already in cash: 10 per second
    double cash = 0;          // the table's cash figure
    long long cash_paid = 0;  // what went into money: the cash without its fraction
    long long money_before = 0;
    long long money_after = 0;
    std::vector<std::string> items;  // granted on the reward screen that followed
};

struct CampaignRun {
    std::vector<CampaignRow> rows;
    bool finished = false;  // every level asked for was won
    std::string stopped;    // why the run ended early, empty when finished
};

// What a caller adds to each frame of the run: the controls the frames are
// reported to (a recording keeps them), and what it looks at after each frame.
struct CampaignWatch {
    Controls* controls = nullptr;
    std::function<void()> after_frame;
};

// Runs the platform frame by frame (the autopilot playing) until the levels
// asked for are won, a level is lost more often than the retries allow, or a
// mission does not end. The platform must have just started its first scene.
CampaignRun run_campaign(HeadlessPlatform& platform, Autopilot& pilot, const CampaignOptions& options,
                         const CampaignWatch& watch = {});

void print_campaign(const CampaignRun& run, std::ostream& out);

}  // namespace pursuit
