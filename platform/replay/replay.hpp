#pragma once
// Replays: everything a player (or a script) does to the game, recorded where it
// enters the engine, so a run can be played again anywhere and end in the same
// state to the bit.
//
// A replay starts when the game starts, not when a level opens: the state a
// level starts from (which object slots are free, the order the physics engine
// meets bodies in, the statics the menus set) is the product of everything
// before it, so only the whole run from the start scene reproduces it. What the
// run began from is in the header: the build, the seed, the platform's name and
// language, the service settings, the log so far, and the values of the saved
// settings the game read (a value read before the game wrote it is the one it
// started with, so these are all of the store that could reach play).
//
// Each frame holds its time step and, before it, what happened to the game
// since the last one: keys, tilt, pointer movement, fingers on the on-screen
// buttons (in the 1280x720 reference frame, as the buttons receive them), focus
// lost, static fields set, lines the backend wrote to the log. Answers the game
// got from services whose contents are outside it (the scores table) are kept in
// the order they were asked for.
//
// The file is text, one item a line; floats are written as their bit patterns
// in hex so they come back exactly. It is read strictly: a file of another
// format version or build is refused, and anything unexpected is an error that
// names the line and what was expected.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input/input.hpp"
#include "platform/render/ui_input.hpp"
#include "platform/services/local_services.hpp"
#include "platform/services/services.hpp"
#include "platform/store/store.hpp"

namespace pursuit {

class Engine;
class Log;

inline constexpr int replay_format_version = 1;

// The build's identity: a hash of the game's code and data, the same for every
// platform built from the same tree.
const char* build_id();

// One thing that happened to the game between two frames.
struct ReplayEvent {
    enum class Kind : uint8_t {
        key_down, key_up, tilt, pointer_held, pointer_move,
        button_down, button_move, button_up, button_cancel, buttons_cancel_all,
        focus_lost,
        use_button,    // text: press|release|click, path: the button (a script's line)
        call,          // path, text: Class.Operation
        send,          // path, text: message
        set_static,    // path: Class.field, text: the value as written
        time_scale,    // x
        load_scene,    // path: the scene's name; empty: the start scene
        log_error,     // text: a line the backend wrote to the log
    };
    Kind kind{};
    Key key = Key::Left;
    int id = 0;
    float x = 0, y = 0, z = 0;
    std::string path{}, text{};
};

struct ReplayFrame {
    double dt = 0;
    std::vector<ReplayEvent> before;  // applied, in order, before the frame's tick
};

struct Replay {
    std::string build;
    uint64_t seed = 1;
    // "sim": the simulator's recording services at a fixed rate; "live": a
    // window's or a page's services (advertising and analytics stand-ins that
    // write to the log, nothing recorded but the game's own events).
    std::string services = "live";
    int fps = 0;  // "sim" only
    std::string platform = "desktop", language = "en";
    std::string start_scene;  // empty: scene 0 of the build
    bool start_fallback = false;  // an unknown start scene opens scene 0 instead (the page does this)
    ServiceSettings settings;  // the service settings in force, one "setting" line each
    std::vector<std::string> log;                       // the log before the start
    std::vector<std::pair<std::string, std::string>> sets;  // statics set before the start
    std::map<std::string, int32_t, std::less<>> store;
    std::vector<std::vector<LeaderboardEntry>> scores;  // the answers of the scores table, in order
    std::vector<ReplayFrame> frames;
};

// What a run can produce, so a replay asking more is refused rather than
// played: the longest frame is the simulator's at 1 frame a second (a window's
// or a page's frames are held to 0.25 s), and the game itself only ever sets
// the time scale to 0 or 1 (a script may slow or speed it within this).
inline constexpr double replay_max_frame_seconds = 1.0;
inline constexpr float replay_max_time_scale = 100.0f;

std::string write_replay(const Replay& replay);
// The header of a window's or a page's run: this build, the service settings in force.
Replay live_replay(uint64_t seed, std::string platform, std::string language, std::string start_scene,
                   bool start_fallback);
// Reads a replay; on a fault, nothing and `error` says what, where and what was expected.
// A replay of another build is refused unless `any_build`.
std::optional<Replay> parse_replay(std::string_view text, std::string& error, bool any_build = false);

// Records a run as it is played: the backend gives it the input, the store and
// the scores table, and asks it for the file.
class ReplayRecorder : public InputListener {
public:
    // A long run stops being recorded past this many frames (about four hours at
    // 60 per second), said once in the log, so memory stays bounded.
    static constexpr size_t max_frames = 1'000'000;

    explicit ReplayRecorder(Replay header);
    // Called right before the first scene opens: keeps the log written so far.
    void started(const Log& log);
    void event(ReplayEvent e);
    // What Input hears fed in, as events.
    void key_changed(Key k, bool down) override;
    void tilt_changed(Vec3 t) override;
    void pointer_held_changed(bool held) override;
    void pointer_moved(float dx) override;
    void frame(double dt, Log& log);
    void store_read(std::string_view key, int32_t value, bool known);
    void scores(std::vector<LeaderboardEntry> answer);
    const Replay& replay() const { return r_; }
    std::string text() const { return write_replay(r_); }

private:
    Replay r_;
    std::vector<ReplayEvent> pending_;
    bool full_ = false;
};

// The settings store as the recorder sees it: every read of a value the game has
// not written itself in this run goes into the header.
std::unique_ptr<SettingsStore> recorded_store(SettingsStore& inner, ReplayRecorder& recorder);
// The scores table's answers, recorded.
std::unique_ptr<Leaderboard> recorded_leaderboard(Leaderboard& inner, ReplayRecorder& recorder);
// A replay's scores table: its recorded answers, in order (then none).
std::unique_ptr<Leaderboard> replayed_leaderboard(const Replay& replay);

// Losing the player's attention (the window's focus, the page hidden): every held key and pointer is let go (their key-up
// edges reach the game, so no control sticks on), and, unless the game is paused
// already, the on-screen pause button's click is sent as if the player had pressed
// it (the button whose data says it pauses). Resuming stays the player's choice. The pause is sent at most once until a
// frame has run, since the pause takes hold only in the pause panel's first frame.
class FocusPause {
public:
    // True when the pause was sent.
    bool focus_lost(Engine& engine, Input& input);
    // Called after each game frame.
    void frame_done() { sent_this_frame_ = false; }

private:
    bool sent_this_frame_ = false;
};

// The one door through which a backend's controls reach the game: keys, tilt and
// the pointer go to Input (which records them itself), fingers and the mouse to
// the on-screen buttons, focus lost to the pause, and a test's or script's
// direct requests to the engine. Each is recorded, when recording, and applied;
// a replay applies its events through the same calls.
class Controls {
public:
    Controls(Engine& engine, Input& input, ReplayRecorder* recorder = nullptr);
    ~Controls();
    Controls(const Controls&) = delete;
    Controls& operator=(const Controls&) = delete;

    void button_down(int id, float rx, float ry);
    void button_move(int id, float rx, float ry);
    void button_up(int id, float rx, float ry);
    void button_cancel(int id);
    void buttons_cancel_all();
    bool focus_lost();
    // The script's and the test hook's requests: empty when done, else why not
    // (nothing was done then).
    std::string use_button(const std::string& path, const std::string& how);
    std::string call(const std::string& path, const std::string& operation);
    std::string send(const std::string& path, const std::string& message);
    std::string set_static(const std::string& qualified, const std::string& value);
    void time_scale(float scale);
    std::string load_scene(const std::string& name);  // empty: the start scene
    // A backend's line in the log (a script line that could not be applied).
    void log_error(const std::string& line);
    // One frame of the game, or (for a backend that ticks the engine itself)
    // what follows the frame it ran.
    void tick(double dt);
    void frame_ran(double dt);

    // Applies a replay's event: empty, or why it could not be (the replay has
    // gone another way than the recorded run).
    std::string apply(const ReplayEvent& e);
    const render::ButtonInput& buttons() const { return buttons_; }
    Engine& engine() { return engine_; }

private:
    void record(const ReplayEvent& e);
    Engine& engine_;
    Input& input_;
    ReplayRecorder* recorder_;
    render::ButtonInput buttons_;
    FocusPause focus_pause_;
};

}  // namespace pursuit
