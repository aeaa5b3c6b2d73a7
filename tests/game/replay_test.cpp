// Replays: a recorded run played again ends in the same state to the byte, and
// a replay file that is damaged, cut short or from another build is refused
// with an error that names the line.
#include <gtest/gtest.h>

#include <cmath>

#include "game/register.hpp"
#include "platform/assets/assets.hpp"
#include "platform/backends/headless/headless.hpp"
#include "platform/engine/state_dump.hpp"
#include "platform/replay/replay.hpp"
#include "platform/render/ui_layout.hpp"
#include "sim_support.hpp"

using namespace pursuit;
using namespace pursuit::testing;

namespace {

// Binary mode keeps the line ends as they were written, so searches such as "\nframes 30\n" work
// on the file's exact bytes. A path that cannot be opened gives an empty string and no error, so
// the caller's own checks have to notice it.
std::string read_text(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// No seed, length or script is passed along: whatever the run needs must come out of the file
// itself, and the simulator refuses extra options such as --seed beside --replay.
SimResult replay(const std::filesystem::path& file) { return run_sim({"--replay", file.string()}); }

// Through the menus by taps, a level driven with keys, tilt and the pointer,
// paused and resumed, a static set and time slowed on the way, and a line that
// cannot be applied (its error is part of the log, so it must come back too).
const char* menus_and_level = R"(
4 click Canvas/Button_Play
5 click Canvas/Button_Play
6 click Canvas/Levels_Mode_01/1/Button
9 key down Up
9.5 tilt 0.3 0 -0.95
11 key down Left
11.5 key up Left
12 pointer down
12.1 pointer move 4.5
12.2 pointer up
13 key down X
14 click No_Such_Button
15 set LifeBar_Player.life 1
16 timescale 0.5
18 timescale 1
20 key up X
22 click Pause_Button
24 send Controller Post_Data
)";

}  // namespace

// Each case runs twice through the simulator, once live with --record and once from the file it
// wrote, and the two dumps are compared as text.
TEST(Replay, AScriptedRunRecordedAndReplayedGivesTheSameDump) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* script;
    };
    const std::vector<Case> cases = {
        {"from the start scene through the menus", {"--run", "26", "--seed", "11"}, menus_and_level},
        {"a gunfight on the last level at 30 fps",
         {"--start", "Level_030", "--set", "Controller.level_selected=30", "--run", "40", "--seed", "7", "--fps", "30"},
         "0 key down Up\n1 key down X\n5 set LifeBar_Player.life 1\n20 key up X\n"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        std::vector<std::string> args = c.args;
        args.push_back("--record");
        args.push_back((dir / "run.replay").string());
        const SimResult live = run_sim(args, c.script);
        // The comparison yields 0 or 1, so the expected exit code is 2 for the script that clicks
        // No_Such_Button and 0 for the gunfight. A script line that cannot be applied changes the
        // exit code, yet the run still goes to its end and dumps its state.
        ASSERT_EQ(live.code, 2 * (std::string(c.script).find("No_Such") != std::string::npos)) << c.name << live.err;
        // Two empty dumps would compare equal below and prove nothing.
        ASSERT_FALSE(live.dump_text.empty()) << c.name;
        const SimResult again = replay(dir / "run.replay");
        // A replay that follows its recording exits with 0 even where the live run exited with 2;
        // the failed click comes back in the dump, not in the exit code.
        ASSERT_EQ(again.code, 0) << c.name << ": " << again.err;
        EXPECT_EQ(again.dump_text, live.dump_text) << c.name;
    }
}

TEST(Replay, ASavedGameIsPartOfTheReplay) {
    // The money and levels won in one run are what the next run starts from: its
    // replay brings them along, though the replay keeps no store file.
    TempDir dir;
    // Both simulator runs open this one file, which is how the campaign's winnings reach the
    // second run.
    const std::string store = (dir / "settings.db").string();
    const SimResult first = run_sim({"--store", store, "--campaign", "1"});
    ASSERT_EQ(first.code, 0) << first.err;
    const SimResult live = run_sim({"--store", store, "--run", "26", "--record", (dir / "run.replay").string()},
                                   "4 click Canvas/Button_Play\n5 click Canvas/Button_Play\n");
    ASSERT_EQ(live.code, 0) << live.err;
    const std::string text = read_text(dir / "run.replay");
    // The leading line break ties the match to the start of a line, so the same words inside
    // another line do not count.
    EXPECT_NE(text.find("\nstore \"money\" "), std::string::npos) << "the money the run read is kept";
    // With the database gone, the money can reach the replayed run only through the store lines in
    // run.replay.
    std::filesystem::remove(store);
    const SimResult again = replay(dir / "run.replay");
    ASSERT_EQ(again.code, 0) << again.err;
    EXPECT_EQ(again.dump_text, live.dump_text);
}

// A window's or a page's run: uneven frame steps, fingers on the real buttons at
// their places on screen, the local stand-ins of the services, and a scores
// table whose answers come from outside the game.
TEST(Replay, ALiveRunWithFingersOnTheButtonsReplaysToTheSameDump) {
    std::vector<std::string> errors;
    const AssetSet assets = AssetSet::load(PURSUIT_GAME_ASSETS_DIR, errors);
    ASSERT_TRUE(errors.empty());
    const Registry& registry = game::registry();
    // Game state such as Controller's money lives in static fields shared by the whole process, so
    // what an earlier test left there would otherwise flow into the live run and not into its
    // replay.
    registry.reset_statics();

    // Answers with two fixed rows, whatever number is asked for, and drops posts. The simulator
    // that replays the file is not given this board, so the same rows can reach it only through
    // the recording.
    struct Board final : Leaderboard {
        void post_score(int32_t) override {}
        void show_all() override {}
        std::vector<LeaderboardEntry> top(int) const override { return {{900, 3, "2026-12-24 10:00"}, {50, 1, "2026-12-25 09:00"}}; }
    } board;
    HeadlessOptions options;
    options.live_services = true;
    options.platform = "web";
    options.seed = 4242;
    HeadlessPlatform p(registry, assets, options);
    // Seed and platform must match the options given to the platform above, since the replay is
    // set up from this header. The recorder also has to exist before the two wrappers below, which
    // report to it.
    ReplayRecorder recorder(live_replay(options.seed, "web", "en", "", true));
    auto store = recorded_store(p.store(), recorder);
    auto scores = recorded_leaderboard(board, recorder);
    // The wrappers take the place of the plain store and board before engine.start(), so that what
    // the first scene reads is recorded too.
    p.use_store(*store);
    p.use_leaderboard(*scores);
    Engine& engine = p.engine();
    engine.log().info("a line from before the start");
    // Replaying frames cannot bring back a line logged before the first of them, so the recorder
    // is handed the log here, after that line and before the start.
    recorder.started(engine.log());
    ASSERT_TRUE(engine.start());
    Controls controls(engine, p.input(), &recorder);

    int n = 0;
    // Plays at least the given time, as the last frame may run past it. The counter n lives
    // outside the lambda, so the uneven rhythm carries on from one call to the next.
    const auto run = [&](double seconds) {
        for (double t = 0; t < seconds;) {
            // The step swings between about 12.7 and 20.7 ms and stays above zero, so the loop
            // ends. The first frame, with sin(0), is exactly 1/60 s.
            const double dt = 1.0 / 60 + 0.004 * std::sin(n++ * 0.7);  // a real display's uneven frames
            p.frame(dt);
            // Gets the very dt the frame ran with, after the frame, so that input given between
            // two calls is recorded between the same two frames.
            controls.frame_ran(dt);
            t += dt;
        }
    };
    // Looks the object up by path in a layout computed afresh for each touch, because scenes and
    // panels change between touches, and presses the middle of its rectangle. Returns false when
    // no such item is laid out.
    const auto finger = [&](int id, const std::string& path, bool lift) {
        for (const render::UiItem& item : render::layout_ui(engine)) {
            if (item.object->path() != path) continue;
            const float x = item.rect.x + item.rect.w / 2, y = item.rect.y + item.rect.h / 2;
            // Without lift the finger stays down under its id. With it, press and release fall
            // between the same two frames, so the recording must keep both and their order.
            controls.button_down(id, x, y);
            if (lift) controls.button_up(id, x, y);
            return true;
        }
        return false;
    };
    run(4);
    for (const char* b : {"Canvas/Notice/Button_OK", "Button_Leaderboard", "Leaderboard_Panel/Button_Close",
                          "Canvas/Button_Play", "Canvas/Button_Play", "Canvas/Levels_Mode_01/1/Button"}) {
        ASSERT_TRUE(finger(2, b, true)) << b << " on " << engine.scene_name();
        run(1);
    }
    // Loading may take longer than the one second after the last tap, so up to ten more are
    // allowed before the check.
    for (int i = 0; i < 10 && engine.scene_name() != "Level_01"; ++i) run(1);
    ASSERT_EQ(engine.scene_name(), "Level_01");
    // Without a recorded answer the run could replay correctly and still say nothing about the
    // scores table.
    ASSERT_FALSE(recorder.replay().scores.empty()) << "the scores table was asked";
    run(2);
    // Two thumbs: the accelerator held while the other taps steering.
    for (const render::UiItem& item : render::layout_ui(engine))
        if (item.object->button && item.object->active()) {
            const std::string& path = item.object->path();
            if (path.find("Accelerat") != std::string::npos || path.find("Gas") != std::string::npos) finger(3, path, false);
        }
    run(2);
    // A thumb on fire that slides off the button lets go of it.
    ASSERT_TRUE(finger(4, "Controls/Buttons/Buttons_01/Shoot", false));
    run(1);
    controls.button_move(4, 640, 700);
    run(1);
    // Finger 3 has had no button_up of its own, so the replay must also reproduce what losing the
    // focus does to a finger still held.
    controls.focus_lost();
    run(1);
    // The comparison is by text, so indent, replacement of invalid UTF-8 and the final line break
    // must all match the way the simulator writes its dump.
    const std::string live = dump_state(engine, p.clock(), p.frames(), &p.events()).dump(1, ' ', false, Json::error_handler_t::replace) + "\n";

    TempDir dir;
    // The unnamed stream closes its file at the end of this statement, so the text is fully
    // written before the replay opens it.
    std::ofstream(dir / "live.replay", std::ios::binary) << recorder.text();
    const SimResult again = replay(dir / "live.replay");
    ASSERT_EQ(again.code, 0) << again.err;
    EXPECT_EQ(again.dump_text, live);
}

namespace {

// A short recorded run to damage, made once.
const std::string& good_replay() {
    // The lambda runs on the first call and its text is kept for later ones. Tests that damage it
    // work on copies.
    static const std::string text = [] {
        TempDir dir;
        // Half a second at 60 frames a second gives the 30 frames the damage cases count on, and
        // the key, tilt and set lines give them events to edit.
        run_sim({"--start", "Level_01", "--run", "0.5", "--record", (dir / "r.replay").string()},
                "0 key down Up\n0.1 tilt 0.2 0 -1\n0.2 set LifeBar_Player.life 1\n");
        return read_text(dir / "r.replay");
    }();
    return text;
}

// Changes the first match only, on its own copy. A pattern that is missing fails the test and
// returns the text as it was; EXPECT is used because ASSERT cannot return from a function with a
// result.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

}  // namespace

TEST(Replay, DamagedFilesAreRefusedSayingWhatWhereAndWhatWasExpected) {
    const std::string good = good_replay();
    ASSERT_NE(good.find("\nframes 30\n"), std::string::npos) << good.substr(0, 600);
    std::string why;
    // The undamaged text has to parse, or the refusals below could have some other cause than the
    // damage.
    ASSERT_TRUE(parse_replay(good, why)) << why;
    // The header's lines: 1 magic, 2 build, ...; the first event follows "frames".
    struct Case {
        std::string text;
        const char* says;
    };
    // Several values sit just past a limit: 2147483648 is one above the 32-bit range,
    // 3ff0000000000001 is the first double above 1 and 42c80001 the first float above 100. Taking
    // off the last 4 characters removes exactly the "end" line, so all 30 frames are there and the
    // file is still refused.
    const std::vector<Case> cases = {
        {"", "line 1: expected 'pursuit-replay 1', got an empty file"},
        {"{\"objects\": []}\n", "line 1: expected 'pursuit-replay VERSION' (this is not a replay file)"},
        {replaced(good, "pursuit-replay 1", "pursuit-replay 2"), "line 1: the replay's format version is 2; this build reads version 1 only"},
        {replaced(good, "build \"", "build \"0f"), "line 2: the replay was recorded by build 0f"},
        {replaced(good, "seed 1\n", "seed -1\n"), "line 3: expected seed N (a whole number from 0 to 2^64-1), got 'seed' ..."},
        {replaced(good, "services sim", "services tv"), "line 4: expected services live|sim"},
        {replaced(good, "fps 60", "fps 0"), "line 5: expected fps N (1 to 10000)"},
        {replaced(good, "\nlanguage \"en\"", "\nlanguage \"en"), "line 7: a string that is not closed"},
        {replaced(good, "\nlanguage \"en\"", "\nlanguage \"\\x\""), "line 7: a string that is not valid JSON text"},
        {replaced(good, "key down Up", "key down Space"), "expected key down|up Left|Right|Up|Down|X|O|Escape, got 'key' ..."},
        {replaced(good, "tilt 3e4ccccd", "tilt 3e4cccc"), "expected tilt X Y Z (each a finite float's 8 hex digits)"},
        {replaced(good, "tilt 3e4ccccd", "tilt 7fc00000"), "expected tilt X Y Z (each a finite float's 8 hex digits)"},
        {replaced(good, "key down Up", "jump"), "expected an event (key, tilt, pointer"},
        {replaced(good, "frame 3f91111111111111", "frame fff0000000000000"), "expected frame DT [COUNT]"},
        {replaced(good, "frames 30", "frames 31"), "the file holds 30 frames; its header says 31"},
        {good.substr(0, good.size() - 4), "of its 30 frames, before its 'end' line (cut short?)"},
        {replaced(good, "frames 30", "frames 29"), "more frames than the header's 29"},
        {good + "key down Up\n", "more after the 'end' line"},
        {replaced(good, "\nend\n", "\nkey down X\nend\n"), "events after the last frame"},
        {replaced(good, "\nframes 30", "\nstore \"money\" 2147483648\nframes 30"), "expected store \"KEY\" N (N a 32-bit whole number)"},
        {replaced(good, "\nframes 30", "\nstore \"a\" 1\nstore \"a\" 2\nframes 30"), "the store key '\"a\"' is given twice"},
        {replaced(good, "\nframes 30", "\nstore \"a\" 1\nlog \"x\"\nframes 30"), "a 'log' line after the header's later lines"},
        {replaced(good, "\nframes 30", "\nscores \"[[1, 2]]\"\nframes 30"), "expected scores"},
        {good.substr(0, good.find("\nframes 30") + 1), "the file ends in its header, expected 'frames N'"},
        // What no run produces: more frames than a recording holds (read as they
        // came, 2^64-1 of them ran out of memory), a frame of 1e300 s, a time
        // scale that makes the score infinite.
        {replaced(replaced(good, "frames 30", "frames 18446744073709551615"), "frame 3f91111111111111",
                  "frame 3f91111111111111 18446744073709551615"),
         "expected frames N (0 to 1000000)"},
        {replaced(good, "frames 30", "frames 1000001"), "expected frames N (0 to 1000000)"},
        {replaced(good, "frame 3f91111111111111", "frame 7e37e43c8800759c"), "expected frame DT [COUNT] (DT a double's 16 hex digits, from 0 to 1 second"},
        {replaced(good, "frame 3f91111111111111", "frame 3ff0000000000001"), "expected frame DT [COUNT]"},
        {replaced(good, "key down Up", "timescale 7f7fffff"), "expected timescale V (a float's 8 hex digits, from 0 to 100)"},
        {replaced(good, "key down Up", "timescale 42c80001"), "expected timescale V"},
    };
    for (const Case& c : cases) {
        // A message left by the case before could otherwise satisfy the searches below.
        why.clear();
        EXPECT_FALSE(parse_replay(c.text, why)) << c.says;
        EXPECT_NE(why.find(c.says), std::string::npos) << "got: " << why;
        // Searching backwards from position 0 can match at the very start only, so this asks
        // whether the message begins with "line ".
        EXPECT_EQ(why.rfind("line ", 0), 0u) << "names the line: " << why;
    }
    // Cut short anywhere (a download stopped, a disk full), the file is refused, never misread.
    for (size_t n = 0; n + 1 < good.size(); ++n) {
        why.clear();
        // The cuts run from the empty text to the one lacking its last two characters; a file that
        // lacks just its final line break is not among them.
        EXPECT_FALSE(parse_replay(std::string_view(good).substr(0, n), why)) << "cut at " << n;
        EXPECT_FALSE(why.empty());
    }
}

TEST(Replay, TheSimulatorRefusesWhatItCannotPlayAndDumpsNothing) {
    TempDir dir;
    const auto file = [&](const std::string& name, const std::string& text) {
        std::ofstream(dir / name, std::ios::binary) << text;
        return (dir / name).string();
    };
    struct Case {
        std::vector<std::string> args;
        std::string says;
    };
    const std::string bad = file("bad.replay", replaced(good_replay(), "pursuit-replay 1", "pursuit-replay 9"));
    // This file is well formed, so the refusal comes while playing. In a scripted run a click on a
    // missing object is a logged error and the run goes on; in a replay it means the run has left
    // the recorded path, and it stops.
    const std::string wrong_way = file("way.replay", replaced(good_replay(), "key down Up", "use click \"No_Such_Button\""));
    // The case with --seed uses the damaged file too, yet must be told about the option.
    const std::vector<Case> cases = {
        {{"--replay", bad}, "pursuit-sim: replay " + bad + ": line 1: the replay's format version is 9"},
        {{"--replay", (dir / "none.replay").string()}, "cannot read the replay"},
        {{"--replay", wrong_way}, "frame 1 went another way than the recorded run: no object 'No_Such_Button' to click"},
        {{"--replay", bad, "--seed", "3"}, "--replay plays the run as it was recorded; leave out --seed"},
        {{"--autopilot", "--record", (dir / "x.replay").string()}, "leave out --autopilot"},
    };
    for (const Case& c : cases) {
        const SimResult r = run_sim(c.args);
        EXPECT_EQ(r.code, 2) << c.says;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        // A refused run leaves no dump at all, so a half-played state cannot be taken for a
        // result.
        EXPECT_TRUE(r.dump.is_null());
    }
}
