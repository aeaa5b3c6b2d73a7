/*
 * Runs the game without a display from a list of command-line arguments and reports the outcome as
 * an exit code. The arguments are parsed and checked first, then static fields and service
 * settings are put in place, and the platform and engine are built on top of them. From there
 * control goes one way: a recorded replay, the demo, an autopilot campaign, or a plain frame loop
 * fed by a timed script. Script lines are parsed as a whole before the platform exists and applied
 * one by one as simulated time reaches them. Static fields and service settings are process-wide,
 * so a run resets the first and restores the second.
 */
#include "app/sim.hpp"

#include "app/autopilot.hpp"
#include "app/campaign.hpp"
#include "app/demo.hpp"

#include <CLI/CLI.hpp>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <optional>
#include <sstream>

#include "game/register.hpp"
#include "platform/assets/assets.hpp"
#include "platform/backends/headless/headless.hpp"
#include "platform/engine/instantiate.hpp"
#include "platform/engine/state_dump.hpp"
#include "platform/replay/replay.hpp"
#if PURSUIT_SCREENSHOTS
#include "platform/render/screenshot.hpp"
#else
namespace pursuit::render {
// Screenshots are drawn through an offscreen GL context, which only the host's
// build has (the simulator under node has none): asking for one is an error.
struct Screenshooter {
    // Takes a size as the drawing version does, so the callers below compile unchanged in both
    // builds.
    Screenshooter(int, int) {}
    // Fails on each call, so a run with --screenshot ends with this message, while the demo
    // reports it once and goes on without pictures. A run that asks for no picture does not reach
    // it.
    bool save(Engine&, const std::string&, std::string& error) {
        error = "this build draws no pictures (the native pursuit-sim does)";
        return false;
    }
};
}  // namespace pursuit::render
#endif
#include "platform/services/local_services.hpp"

#ifndef PURSUIT_ASSETS_DIR
// Fallback when the build defines no folder. It is relative, so it resolves against the working
// directory, and --assets overrides it.
#define PURSUIT_ASSETS_DIR "assets"
#endif

namespace pursuit {
namespace {

// One script line that passed parse_script. words keeps the whole line, so words[0] is the time as
// text, words[1] the command and the arguments start at words[2]; apply relies on these positions.
struct Command {
    double time;
    // Kept with the command because sorting by time moves it away from its place in the file, and
    // apply names this line in its errors.
    int line;
    std::vector<std::string> words;  // the command and its arguments
    std::vector<float> numbers;      // the numeric arguments of tilt, pointer move and timescale
};

// Splits at runs of whitespace, so no word is empty and a blank line gives an empty vector.
std::vector<std::string> split(const std::string& s) {
    std::istringstream in(s);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// The whole string must be one finite number. std::stod stops at the first character it cannot
// use, so "5x" gives 5 with used = 1 and is refused by the size check; "inf" and "nan" convert but
// fail isfinite. Empty text and values out of double's range throw, which counts as a refusal. out
// may have been written even when the result is false.
bool parse_number(const std::string& s, double& out) {
    try {
        size_t used = 0;
        out = std::stod(s, &used);
        return used == s.size() && std::isfinite(out);
    } catch (...) {
        return false;
    }
}

// A number the game holds as a float: 0, or a normal float's magnitude. Anything
// else (1e39, 1e-50) is refused rather than rounded to infinity or to zero.
bool parse_float(const std::string& s, float& out) {
    double d;
    if (!parse_number(s, d)) return false;
    const double m = std::fabs(d);
    // The limits are compared as doubles before the cast, so the conversion below cannot overflow.
    // min() is the smallest normal float, not the most negative one, which is why zero needs its
    // own exemption.
    if (m != 0 && (m > std::numeric_limits<float>::max() || m < std::numeric_limits<float>::min())) return false;
    out = static_cast<float>(d);
    return true;
}

// A token of the script quoted in a message, cut so a huge one cannot flood the log.
std::string token_text(const std::string& token) {
    // The limit is in bytes: a token of 64 is quoted whole, one of 70 shows its first 64 followed
    // by "... (70 characters)".
    constexpr size_t longest = 64;
    if (token.size() <= longest) return "'" + token + "'";
    return "'" + token.substr(0, longest) + "...' (" + std::to_string(token.size()) + " characters)";
}

// Parses the whole script first so a bad line stops the run before anything happens.
bool parse_script(std::istream& in, std::vector<Command>& out, std::ostream& err, const std::string& name) {
    // The grammar in one table: the argument count is checked from here, and usage is the text
    // shown when a line does not fit. A new command needs a row here, a branch in apply and a
    // mention in the unknown-command message.
    struct Form {
        const char* word;
        // Counts the words after the command. Commands marked -1 get no count check from the
        // table, so their branches below test nargs themselves before reading arguments.
        int args;  // fixed count, -1: one or more words
        const char* usage;
    };
    static const Form forms[] = {
        {"key", 2, "key down|up Left|Right|Up|Down|X|O|Escape"},
        {"tilt", 3, "tilt X Y Z"},
        {"pointer", -1, "pointer down | pointer up | pointer move DX"},
        {"press", 1, "press OBJECT"},
        {"release", 1, "release OBJECT"},
        {"click", 1, "click OBJECT"},
        {"call", 2, "call OBJECT Class.Operation"},
        {"send", 2, "send OBJECT Message"},
        {"set", -1, "set Class.field VALUE"},
        {"timescale", 1, "timescale V"},
        {"load", 1, "load SCENE"},
        {"dump", 1, "dump FILE"},
    };
    bool ok = true;
    int line_no = 0;
    for (std::string line; std::getline(in, line);) {
        // Counted before blank and comment lines are skipped, so the numbers in messages match the
        // file.
        ++line_no;
        // A '#' starts a comment wherever it stands, even inside a word, so a value in a script
        // cannot contain one.
        if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::vector<std::string> words = split(line);
        if (words.empty()) continue;
        // Marks the script as failed but lets the loop go on, so one run reports the bad lines
        // together instead of stopping at the first.
        auto bad = [&](const std::string& why) {
            err << name << ":" << line_no << ": " << why << "\n";
            ok = false;
        };
        double t;
        if (!parse_number(words[0], t) || t < 0) {
            bad("expected a time in seconds (a number >= 0) first, got " + token_text(words[0]));
            continue;
        }
        if (words.size() < 2) {
            bad("expected a command after the time");
            continue;
        }
        const std::string& cmd = words[1];
        const Form* form = nullptr;
        for (const Form& f : forms)
            if (cmd == f.word) form = &f;
        if (!form) {
            bad("unknown command " + token_text(cmd) + " (expected key, tilt, pointer, press, release, click, call, send, "
                "set, timescale, load or dump)");
            continue;
        }
        // Leaves out the time and the command: "1.5 key down Left" is four words, so nargs is 2,
        // with words[2] = "down" and words[3] = "Left".
        const int nargs = static_cast<int>(words.size()) - 2;
        const std::string usage = std::string("expected: T ") + form->usage;
        // This check must come before the branches below, which index words[2] and words[3] of the
        // fixed-count commands without testing the size again.
        if (form->args >= 0 && nargs != form->args) {
            bad(usage);
            continue;
        }
        std::vector<float> numbers;
        const std::string in_range = " (numbers within float range: 0, or magnitudes 1.2e-38 to 3.4e38)";
        // Appends to numbers in argument order, which is the order apply reads them in: after
        // "tilt X Y Z" they are n[0], n[1] and n[2]. It stops at the first word that is not a
        // usable float.
        const auto floats = [&](size_t first, size_t count) {
            for (size_t i = first; i < first + count; ++i) {
                float f;
                if (!parse_float(words[i], f)) return false;
                numbers.push_back(f);
            }
            return true;
        };
        if (cmd == "key") {
            // The key name is resolved here only to check it; apply looks it up again and
            // dereferences the result without a test, so this check must stay.
            if ((words[2] != "down" && words[2] != "up") || !key_from_name(words[3])) {
                bad(usage);
                continue;
            }
        } else if (cmd == "tilt") {
            if (!floats(2, 3)) {
                bad(usage + in_range);
                continue;
            }
        } else if (cmd == "pointer") {
            // nargs is tested before words[2] is read, since a bare "pointer" has no such word.
            // The number is parsed last, so numbers is filled only for a move.
            const bool fine = (nargs == 1 && (words[2] == "down" || words[2] == "up")) ||
                              (nargs == 2 && words[2] == "move" && floats(3, 1));
            if (!fine) {
                bad(usage + (nargs == 2 ? in_range : ""));
                continue;
            }
        } else if (cmd == "set") {
            // The value may be several words, so there is a lower bound and no upper one; apply
            // joins them again.
            if (nargs < 2 || words[2].find('.') == std::string::npos) {
                bad(usage);
                continue;
            }
        } else if (cmd == "timescale") {
            // Bounded as a replay's is, so every scripted run can be replayed.
            if (!floats(2, 1) || numbers[0] < 0 || numbers[0] > replay_max_time_scale) {
                bad(usage + " (V a number from 0 to 100)");
                continue;
            }
        } else if (cmd == "call" && words[3].find('.') == std::string::npos) {
            bad(usage);
            continue;
        }
        // Moving words also empties what cmd refers to, so nothing may use cmd after this point.
        out.push_back({t, line_no, std::move(words), std::move(numbers)});
    }
    // out may hold the good lines of a script that failed; the caller drops the run in that case.
    return ok;
}

// The qualified name selects the four-argument function of the enclosing namespace rather than
// this wrapper.
Json dump_state(HeadlessPlatform& p) { return pursuit::dump_state(p.engine(), p.clock(), p.frames(), &p.events()); }

bool write_dump(HeadlessPlatform& p, const std::string& where, std::ostream& out, std::ostream& err) {
    // Strings from files and scripts may hold bytes that are not UTF-8: they are
    // replaced, so the dump is always written.
    const std::string text = dump_state(p).dump(1, ' ', false, Json::error_handler_t::replace) + "\n";
    // "-" sends the dump to the caller's output stream. Other names are opened in binary mode, so
    // line ends are the same on each platform.
    if (where == "-") {
        out << text;
        return true;
    }
    std::ofstream f(where, std::ios::binary);
    if (!f || !(f << text)) {
        err << "pursuit-sim: cannot write the dump to '" << where << "'\n";
        return false;
    }
    return true;
}

// Applies one line when its time comes, through the controls (so a recording
// keeps it). Names are checked now, against the scene as it is then; returns
// false (and logs why, naming the line) when the line could not do what it says.
bool apply(HeadlessPlatform& p, Controls& controls, const Command& c, const std::string& script_name, std::ostream& out,
           std::ostream& err) {
    Input& in = p.input();
    const auto& w = c.words;
    const auto& n = c.numbers;
    const std::string& cmd = w[1];
    // Stays empty while the line succeeds; the controls' calls below return their reason for
    // failing, or an empty string. One test at the end then covers all commands.
    std::string why;
    if (cmd == "key") {
        const Key k = *key_from_name(w[3]);
        if (w[2] == "down") {
            in.press(k);
        } else {
            in.release(k);
        }
    } else if (cmd == "tilt") {
        in.set_tilt({n[0], n[1], n[2]});
    } else if (cmd == "pointer") {
        // A "down" or "up" line carries no number, so n[0] may be read only in the move case.
        if (w[2] == "down") in.set_pointer_held(true);
        if (w[2] == "up") in.set_pointer_held(false);
        if (w[2] == "move") in.move_pointer(n[0]);
    } else if (cmd == "press" || cmd == "release" || cmd == "click") {
        // The three commands share one call, and the command word itself tells use_button which of
        // them is meant.
        why = controls.use_button(w[2], cmd);
    } else if (cmd == "call") {
        why = controls.call(w[2], w[3]);
    } else if (cmd == "send") {
        why = controls.send(w[2], w[3]);
    } else if (cmd == "set") {
        std::string value;
        // Rebuilds the value from words[3] onwards with one space between words, so "set A.b one
        // two" sets "one two": runs of blanks in the script are not kept.
        for (size_t i = 3; i < w.size(); ++i) value += (i > 3 ? " " : "") + w[i];
        why = controls.set_static(w[2], value);
    } else if (cmd == "timescale") {
        controls.time_scale(n[0]);
    } else if (cmd == "load") {
        why = controls.load_scene(w[2]);
    } else if (cmd == "dump") {
        if (!write_dump(p, w[2], out, err)) why = "the dump to " + token_text(w[2]) + " was not written";
    }
    if (why.empty()) return true;
    controls.log_error(script_name + ":" + std::to_string(c.line) + ": " + why);
    return false;
}

// A screen size written WIDTHxHEIGHT.
bool parse_screen(const std::string& v, int& w, int& h) {
    // Cuts at the first 'x': "1280x720" gives "1280" and "720". In "1280x720x2" the second part is
    // "720x2", which parse_number refuses.
    const size_t x = v.find('x');
    if (x == std::string::npos) return false;
    double dw = 0, dh = 0;
    if (!parse_number(v.substr(0, x), dw) || !parse_number(v.substr(x + 1), dh)) return false;
    // Whole numbers from 16 to 8192, both ends included. w and h are written only after this test,
    // so on failure the caller's defaults stand.
    if (dw != std::floor(dw) || dh != std::floor(dh) || dw < 16 || dh < 16 || dw > 8192 || dh > 8192) return false;
    w = static_cast<int>(dw);
    h = static_cast<int>(dh);
    return true;
}

// Draws every screenshot whose time has come (each once); false when one cannot be made.
bool take_screenshots(Engine& engine, double clock, const std::vector<std::string>& files, std::vector<double>& times,
                      render::Screenshooter& shooter, std::ostream& err) {
    for (size_t i = 0; i < files.size(); ++i) {
        // A negative time marks a picture already dealt with; --at accepts no negative value, so
        // the mark cannot clash with a real time. The small slack lets a clock that is a rounding
        // error short of the time still count as having reached it.
        if (times[i] < 0 || times[i] > clock + 1e-9) continue;
        times[i] = -1;
        std::string why;
        if (!shooter.save(engine, files[i], why)) {
            err << "pursuit-sim: screenshot '" << files[i] << "': " << why << "\n";
            return false;
        }
    }
    return true;
}

// An empty file is a success with empty text: streaming nothing sets the fail flag of s, not of f,
// and the result looks only at f. False means the file could not be opened or a read broke.
bool read_whole(const std::string& path, std::string& text) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    std::ostringstream s;
    s << f.rdbuf();
    text = s.str();
    return !f.bad();
}

// The flush pushes buffered bytes out before the result is decided, so a write that fails late,
// such as on a full disk, still returns false.
bool write_whole(const std::string& path, const std::string& text) {
    std::ofstream f(path, std::ios::binary);
    return f && (f << text) && f.flush();
}

// Plays a replay from its first frame to its last and dumps the state it ends in.
int play_replay(const std::string& file, const std::string& dump_file, bool quiet, const Registry& registry,
                const AssetSet& assets, std::ostream& out, std::ostream& err) {
    std::string text, why;
    if (!read_whole(file, text)) {
        err << "pursuit-sim: cannot read the replay '" << file << "'\n";
        return 2;
    }
    const std::optional<Replay> r = parse_replay(text, why);
    if (!r) {
        err << "pursuit-sim: replay " << file << ": " << why << "\n";
        return 2;
    }
    // Applied before the platform is built, as run_simulator does with --set, on static fields it
    // has already reset. The first field that is refused ends the replay.
    for (const auto& [field, value] : r->sets)
        if (!set_static(registry, field, value, why)) {
            err << "pursuit-sim: replay " << file << ": its header sets " << field << ": " << why << "\n";
            return 2;
        }
    // Saves the process-wide settings when constructed, so it must stand before
    // set_service_settings below. Being declared before the platform, it is destroyed after it,
    // and the recorded settings stay in force for the platform's whole life.
    struct RestoreServiceSettings {
        ServiceSettings saved = service_settings();
        ~RestoreServiceSettings() { set_service_settings(saved); }
    } restore_service_settings;
    set_service_settings(r->settings);

    // A "live" replay brings a length for each frame and a recorded leaderboard; the other kind
    // ran at a fixed rate, which the platform needs to know up front.
    const bool live = r->services == "live";
    HeadlessOptions options;
    options.seed = r->seed;
    options.fps = live ? 60 : r->fps;
    options.platform = r->platform;
    options.language = r->language;
    options.live_services = live;
    HeadlessPlatform p(registry, assets, options);
    // The recorded entries go into a store in memory, so the game starts from the settings the
    // recorded run had. This has to happen before engine.start.
    std::unique_ptr<SettingsStore> store = make_memory_store();
    StoreEntries entries(r->store.begin(), r->store.end());
    store->set_many(entries);
    p.use_store(*store);
    std::unique_ptr<Leaderboard> board;
    if (live) {
        board = replayed_leaderboard(*r);
        p.use_leaderboard(*board);
    }
    Engine& engine = p.engine();
    // Puts back the log lines recorded before the first scene opened. A line with the error prefix
    // goes in through error() with the prefix cut off, the rest as info. The echo is attached only
    // afterwards, so these lines are not printed.
    for (const std::string& line : r->log) {
        if (line.rfind(Log::error_prefix, 0) == 0) {
            engine.log().error(line.substr(std::string_view(Log::error_prefix).size()));
        } else {
            engine.log().info(line);
        }
    }
    if (!quiet) engine.log().echo = [&err](const std::string& line) { err << line << "\n"; };
    // The recorded start scene is tried first. Only if that fails, the replay allows a fallback
    // and a scene was named is the default start tried in its place.
    if (!engine.start(r->start_scene) && !(r->start_fallback && !r->start_scene.empty() && engine.start())) {
        err << "pursuit-sim: replay " << file << ": could not open the first scene\n";
        return 2;
    }
    Controls controls(engine, p.input());
    // The recording loop reports its frames with the same quotient, so the test below compares for
    // exact equality and needs no tolerance. At 60 frames a second both sides are 1.0 / 60.
    const double step = live ? 0 : 1.0 / r->fps;
    for (size_t i = 0; i < r->frames.size(); ++i) {
        const ReplayFrame& f = r->frames[i];
        // Events go in before the frame they were recorded for. A non-empty answer means the event
        // turned out differently from the recording, so playing on would end in another state and
        // the replay stops.
        for (const ReplayEvent& e : f.before)
            if (std::string no = controls.apply(e); !no.empty()) {
                err << "pursuit-sim: replay " << file << ": frame " << i + 1 << " went another way than the recorded run: "
                    << no << "\n";
                return 2;
            }
        if (live) {
            p.frame(f.dt);
        } else if (f.dt != step) {
            err << "pursuit-sim: replay " << file << ": frame " << i + 1 << " lasts " << f.dt << " s; the simulator's run at "
                << r->fps << " frames a second had 1/" << r->fps << "\n";
            return 2;
        } else {
            p.frame();
        }
        // Reported after the frame has run, in the same order as the scripted loop in
        // run_simulator.
        controls.frame_ran(f.dt);
    }
    if (!dump_file.empty() && !write_dump(p, dump_file, out, err)) return 2;
    if (!quiet)
        err << "pursuit-sim: replayed " << p.frames() << " frames, " << p.clock() << " s, scene '" << engine.scene_name()
            << "'\n";
    return 0;
}

}  // namespace

// Returns 0 on success, 1 when --check-assets finds errors, and 2 for bad arguments, unreadable or
// unwritable files and runs that did not do what was asked. With preloaded assets the --assets
// folder is not read. Option conflicts are settled before the platform is built, so a refused
// command line does not start the game.
int run_simulator(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                  const AssetSet* preloaded) {
    CLI::App cli{"pursuit-sim: runs the game headless, driven by a script, and dumps its state as JSON"};
    std::string start, store_path, language = "en", platform = "desktop", script_file, dump_file;
    std::string assets_dir = PURSUIT_ASSETS_DIR;
    uint64_t seed = 1;
    int fps = 60;
    double run_seconds = 10;
    bool store_memory = false, check = false, quiet = false;
    bool autopilot = false;
    int campaign_levels = 0, campaign_retries = 2, campaign_family = 1;
    // Optional, because leaving an option out differs from giving it empty: without --promo-base
    // the current setting stays, while an empty one replaces it and turns the promotion panel off.
    std::optional<std::string> promo_base, ads_game_id;
    std::optional<bool> ads_test_mode;
    std::vector<std::string> sets;
    std::vector<std::string> shot_files;
    std::string screen = "1280x720";
    std::vector<double> shot_times;
    cli.add_option("--start", start, "scene to open first (default: scene 0 of the build)");
    cli.add_option("--seed", seed, "seed of the random source")->capture_default_str();
    cli.add_option("--fps", fps, "frames per simulated second")->capture_default_str()->check(CLI::Range(1, 10000));
    auto* store_opt = cli.add_option("--store", store_path, "settings store file (SQLite)");
    cli.add_flag("--store-memory", store_memory, "keep the settings store in memory (the default)")->excludes(store_opt);
    cli.add_option("--language", language, "device language tag")->capture_default_str();
    cli.add_option("--platform", platform, "running platform name")->capture_default_str();
    cli.add_option("--set", sets, "Class.field=VALUE, a static field set before the first frame (repeatable)");
    cli.add_option("--script", script_file, "script file, or - for standard input");
    cli.add_option("--run", run_seconds, "simulated seconds to run")->capture_default_str()->check(CLI::NonNegativeNumber);
    cli.add_option("--dump", dump_file, "write the final state as JSON to FILE, or - for standard output");
    cli.add_option("--assets", assets_dir, "assets folder")->capture_default_str();
    cli.add_flag("--check-assets", check, "validate every scene and template, list every error");
    cli.add_flag("--quiet", quiet, "do not echo the log to standard error");
    cli.add_option("--screenshot", shot_files, "draw the frame offscreen into this PNG (repeatable, one per --at)");
    cli.add_option("--screen", screen, "the screenshots' size in pixels, WIDTHxHEIGHT (a phone's CSS size times its pixel ratio: 2532x1170, 2380x1071)")
        ->capture_default_str()
        ->check([](const std::string& v) { int w = 0, h = 0; return parse_screen(v, w, h) ? std::string() : std::string("want WIDTHxHEIGHT, each 16 to 8192"); });
    cli.add_option("--at", shot_times, "simulated second of the matching --screenshot (repeatable)")->check(CLI::NonNegativeNumber);
    cli.add_option("--promo-base", promo_base, "promotion server base address, scheme and host included (empty: no promotion panel)");
    cli.add_option("--ads-game-id", ads_game_id, "advertising game identifier given to the service");
    cli.add_option("--ads-test-mode", ads_test_mode, "ask the advertising service for test adverts: true or false");
    std::string replay_file, record_file;
    auto* replay_opt = cli.add_option("--replay", replay_file, "play a replay (a recorded run of the game, the simulator's or a window's or page's) and dump the state it ends in (with --dump); other options of the run do not apply");
    cli.add_option("--record", record_file, "write the run's replay to FILE when it ends")->excludes(replay_opt);
    cli.add_flag("--autopilot", autopilot, "let the autopilot drive: it plays through the keys and on-screen buttons");
    auto* campaign_opt = cli.add_option("--campaign", campaign_levels, "from the start scene and an empty store, let the autopilot play levels 1 to N of a mode family through the real screens, calling at the garages between missions, and print one row per mission (--start, --script and --run do not apply)")->check(CLI::Range(1, 30));
    cli.add_option("--family", campaign_family, "with --campaign: the mode family played, 1 (levels 1-30) or 2 (levels 1-12)")->capture_default_str()->check(CLI::Range(1, 2))->needs(campaign_opt);
    std::string demo_dir;
    auto* demo_opt = cli.add_option("--demo", demo_dir, "the headless demo: from the start scene and an empty store, the autopilot plays Level_01 through the real screens, with a line of the chase every few seconds and the score table's figures; pictures of the chase and the table go into DIR, and the run's replay too (DIR/last-mission.replay, unless --record) (--screen sets their size; --start, --script, --run and --autopilot do not apply)")->excludes(campaign_opt);
    cli.add_option("--retries", campaign_retries, "with --campaign: retries of a lost level before the run stops")->capture_default_str()->check(CLI::Range(0, 100))->needs(campaign_opt);

    // CLI11 takes arguments from the back of the vector it is handed, so they go in reversed.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    try {
        cli.parse(reversed);
    } catch (const CLI::ParseError& e) {
        // CLI11 reports --help as an exception too, with exit code 0: the help goes to out and
        // counts as success. Its various other codes are folded into 2.
        const int code = e.get_exit_code();
        (code == 0 ? out : err) << (code == 0 ? cli.help() : std::string(e.what()) + "\nRun with --help for the options.\n");
        return code == 0 ? 0 : 2;
    }

    const Registry& registry = game::registry();
    // Static fields outlive a run, so values left by an earlier one in the same process are
    // cleared here. It must come before --set and a replay's own fields, or it would wipe them.
    registry.reset_statics();

    std::vector<std::string> asset_errors;
    AssetSet loaded;
    if (!preloaded) loaded = AssetSet::load(assets_dir, asset_errors);
    const AssetSet& assets = preloaded ? *preloaded : loaded;
    if (check) {
        // Errors from loading and from checking are listed and counted together.
        auto more = check_assets(assets, registry);
        asset_errors.insert(asset_errors.end(), more.begin(), more.end());
        for (const auto& e : asset_errors) err << "error: " << e << "\n";
        out << "checked " << assets.scenes().size() << " scenes and " << assets.templates().size()
            << " templates: " << asset_errors.size() << (asset_errors.size() == 1 ? " error" : " errors") << "\n";
        return asset_errors.empty() ? 0 : 1;
    }

    if (!replay_file.empty()) {
        // Options that would change the recorded run. --dump, --quiet and --assets stay allowed,
        // and the parser already rules out --record.
        for (const char* other : {"--start", "--seed", "--fps", "--store", "--store-memory", "--language", "--platform",
                                  "--set", "--script", "--run", "--screenshot", "--screen", "--at", "--promo-base", "--ads-game-id",
                                  "--ads-test-mode", "--autopilot", "--campaign", "--demo"})
            if (cli.count(other) > 0) {
                err << "pursuit-sim: --replay plays the run as it was recorded; leave out " << other << "\n";
                return 2;
            }
        return play_replay(replay_file, dump_file, quiet, registry, assets, out, err);
    }
    if (!record_file.empty() && (autopilot || campaign_levels > 0)) {
        err << "pursuit-sim: --record keeps a script's run; the autopilot's taps are not recorded, so leave out "
            << (autopilot ? "--autopilot" : "--campaign") << "\n";
        return 2;
    }

    // Pictures and times are matched by position: the first --at belongs to the first
    // --screenshot, wherever the two stand on the command line.
    if (shot_files.size() != shot_times.size()) {
        err << "pursuit-sim: give one --at T for each --screenshot FILE (" << shot_files.size() << " screenshots, "
            << shot_times.size() << " times)\n";
        return 2;
    }
    std::vector<Command> script;
    const std::string script_name = script_file == "-" ? "<stdin>" : script_file;
    if (!script_file.empty()) {
        bool ok;
        if (script_file == "-") {
            ok = parse_script(std::cin, script, err, "<stdin>");
        } else {
            std::ifstream f(script_file);
            if (!f) {
                err << "pursuit-sim: cannot read the script '" << script_file << "'\n";
                return 2;
            }
            ok = parse_script(f, script, err, script_file);
        }
        if (!ok) return 2;
    }
    // Script lines may be out of order, but the frame loop walks them once from the front, so they
    // must be sorted. The sort is stable so that lines with the same time keep their order, such
    // as a "key down" and a "key up" both at 2.
    std::stable_sort(script.begin(), script.end(), [](const Command& a, const Command& b) { return a.time < b.time; });

    for (const std::string& s : sets) {
        // Splits at the first '=', so the value may hold more of them: "A.b=x=y" sets A.b to
        // "x=y".
        const size_t eq = s.find('=');
        std::string why;
        if (eq == std::string::npos) {
            err << "pursuit-sim: --set " << s << ": expected Class.field=VALUE\n";
            return 2;
        }
        if (!set_static(registry, s.substr(0, eq), s.substr(eq + 1), why)) {
            err << "pursuit-sim: --set " << s << ": " << why << "\n";
            return 2;
        }
    }

    // The options win over the environment, for this run only (the
    // settings are process-wide and the tests run the simulator in-process).
    struct RestoreServiceSettings {
        ServiceSettings saved = service_settings();
        ~RestoreServiceSettings() { set_service_settings(saved); }
    } restore_service_settings;
    {
        ServiceSettings s = service_settings();
        if (promo_base) s.promotion_base = *promo_base;
        // The advertising values carry a flag of their own that marks them as given, so it has to
        // be set together with the value.
        if (ads_game_id) s.ads_game_id = *ads_game_id, s.ads_game_id_set = true;
        if (ads_test_mode) s.ads_test_mode = *ads_test_mode, s.ads_test_mode_set = true;
        set_service_settings(s);
    }
    if (demo_opt->count() > 0) {
        if (!start.empty() || !script.empty() || autopilot || !shot_files.empty()) {
            err << "pursuit-sim: --demo starts from the start scene, plays by itself and takes its own pictures; leave out "
                << (!start.empty() ? "--start" : !script.empty() ? "--script" : autopilot ? "--autopilot" : "--screenshot")
                << "\n";
            return 2;
        }
        if (demo_dir.empty()) {
            err << "pursuit-sim: --demo needs a folder for its pictures and replay\n";
            return 2;
        }
        // Naming a file here is what turns recording on further down. The demo can be recorded
        // although --autopilot cannot, because run_demo sends the pilot's taps through the
        // recording controls.
        if (record_file.empty()) record_file = (std::filesystem::path(demo_dir) / "last-mission.replay").string();
        // Its own lines tell the run; the log's few lines would only break them up.
        quiet = true;
    }
    if (campaign_levels > 0 && (!start.empty() || !script.empty())) {
        err << "pursuit-sim: --campaign starts from the start scene and plays by itself; leave out --start and --script\n";
        return 2;
    }
    if (campaign_family == 2 && campaign_levels > 12) {
        err << "pursuit-sim: --campaign " << campaign_levels << " --family 2: the second family has 12 levels\n";
        return 2;
    }
    HeadlessOptions options;
    options.seed = seed;
    options.fps = fps;
    options.platform = platform;
    options.language = language;
    if (!store_path.empty()) options.store_path = store_path;
    HeadlessPlatform p(registry, assets, options);
    Engine& engine = p.engine();
    if (!quiet) engine.log().echo = [&err](const std::string& line) { err << line << "\n"; };
    // Asset errors do not stop the run. They are logged after the echo is attached, so they are
    // printed unless --quiet is given.
    for (const auto& e : asset_errors) engine.log().error(e);

    std::optional<ReplayRecorder> recorder;
    std::unique_ptr<SettingsStore> recorded;
    if (!record_file.empty()) {
        // A window's header (this build, the service settings in force), played by the
        // simulator's recording services at its fixed rate.
        Replay header = live_replay(seed, platform, language, start, false);
        header.services = "sim";
        header.fps = fps;
        // The loop over sets above has already refused entries without '=', so eq is valid here.
        for (const std::string& set : sets) {
            const size_t eq = set.find('=');
            header.sets.emplace_back(set.substr(0, eq), set.substr(eq + 1));
        }
        recorder.emplace(std::move(header));
        // The recording store wraps the platform's own and takes its place before the first scene
        // opens. started() is handed the log at that same moment, with asset errors already in it;
        // play_replay puts the recorded lines back at the matching point.
        recorded = recorded_store(p.store(), *recorder);
        p.use_store(*recorded);
        recorder->started(engine.log());
    }
    Controls controls(engine, p.input(), recorder ? &*recorder : nullptr);
    const auto save_record = [&]() {
        // Also true when nothing is being recorded, so callers need not test for that.
        if (!recorder || write_whole(record_file, recorder->text())) return true;
        err << "pursuit-sim: cannot write the replay to '" << record_file << "'\n";
        return false;
    };

    if (!engine.start(start)) {
        err << "pursuit-sim: could not open the first scene\n";
        // The dump is still written, to show the state of the failed start; its own result does
        // not matter, as the run returns 2 either way.
        if (!dump_file.empty()) write_dump(p, dump_file, out, err);
        return 2;
    }

    if (demo_opt->count() > 0) {
        int demo_w = 1280, demo_h = 720;
        // The result can be ignored: the option's check ran the same function, and the default
        // size is valid.
        parse_screen(screen, demo_w, demo_h);
        render::Screenshooter demo_shooter(demo_w, demo_h);
        const DemoPicture picture = [&](const std::string& file, std::string& why) {
            return demo_shooter.save(engine, file, why);
        };
        const DemoRun demo = run_demo(p, controls, demo_dir, picture, out, err);
        if (!dump_file.empty() && !write_dump(p, dump_file, out, err)) return 2;
        if (!save_record()) return 2;
        // Tested after the dump and the replay are written, so both exist for looking into a
        // mission that did not finish.
        if (demo.campaign.rows.empty() || demo.campaign.rows.back().why == "no end") {
            err << "demo: the mission did not reach its score table"
                << (demo.campaign.stopped.empty() ? "" : " (" + demo.campaign.stopped + ")") << "\n";
            return 2;
        }
        // Reported for information; errors in the log do not change the demo's exit code.
        if (engine.log().error_count() > 0)
            err << "demo: " << engine.log().error_count() << " errors in the game's log\n";
        out << "demo: the run's replay: " << record_file << " (pursuit-sim --replay " << record_file
            << " --dump state.json plays it again, to the same state)\n";
        out << "demo: to play it yourself: scripts/web builds the game for a browser and serves it on "
               "http://127.0.0.1:8080/; on a machine with a display, scripts/play opens it in a window\n";
        return 0;
    }
    // Nothing about the campaign's outcome reaches the exit code: it is 0 unless the dump cannot
    // be written.
    if (campaign_levels > 0) {
        Autopilot campaign_pilot(engine);
        const CampaignRun run = run_campaign(p, campaign_pilot, {.levels = campaign_levels, .family = campaign_family, .retries = campaign_retries});
        print_campaign(run, out);
        if (!dump_file.empty() && !write_dump(p, dump_file, out, err)) return 2;
        return 0;
    }
    // Rounded, not cut: 0.29 s at 100 frames a second multiplies to just under 29, which
    // truncation would turn into 28 frames.
    const uint64_t frames = static_cast<uint64_t>(std::llround(run_seconds * fps));
    size_t next = 0;
    int failed_lines = 0;
    int shot_w = 1280, shot_h = 720;
    parse_screen(screen, shot_w, shot_h);
    render::Screenshooter shooter(shot_w, shot_h);
    // Takes the pictures due at time 0. The loop draws only after a frame has run, so without this
    // call they would show the state after the first one.
    if (!take_screenshots(engine, 0, shot_files, shot_times, shooter, err)) return 2;
    std::optional<Autopilot> pilot;
    if (autopilot) pilot.emplace(engine);
    while (p.frames() < frames && !p.app().quit_requested()) {
        // Computed from the frame count, so rounding errors do not add up. At 60 frames a second a
        // line at 2.001 misses the frame starting at 2.0 and is applied before the next, at about
        // 2.017. With --run 10 the last frame starts at about 9.983, so a line at 10 is not
        // applied.
        const double now = static_cast<double>(p.frames()) / fps;  // the start of the coming frame
        while (next < script.size() && script[next].time <= now + 1e-9)
            failed_lines += apply(p, controls, script[next++], script_name, out, err) ? 0 : 1;
        // Comes after the script lines and before the frame, so the pilot acts on what they
        // changed and its keys count in the coming frame.
        if (pilot) pilot->frame();
        p.frame();
        controls.frame_ran(1.0 / fps);
        if (!take_screenshots(engine, p.clock(), shot_files, shot_times, shooter, err)) return 2;
    }
    // Times still not negative belong to pictures that were not drawn, which also happens when the
    // game asks to quit before they are due.
    for (size_t i = 0; i < shot_times.size(); ++i)
        if (shot_times[i] >= 0) {
            err << "pursuit-sim: screenshot '" << shot_files[i] << "' was not taken: --at " << shot_times[i]
                << " is past the end of the run (--run " << run_seconds << ")\n";
            return 2;
        }
    if (!dump_file.empty() && !write_dump(p, dump_file, out, err)) return 2;
    if (!save_record()) return 2;
    if (!quiet)
        err << "pursuit-sim: " << p.frames() << " frames, " << p.clock() << " s, scene '" << engine.scene_name()
            << "' (" << engine.scene_number() << "), " << engine.objects().size() << " objects, "
            << engine.log().error_count() << " errors in the log\n";
    // A line that fails does not stop the run. The failures are added up and turned into exit code
    // 2 only here, after the dump and the replay are written.
    if (failed_lines > 0) {
        err << "pursuit-sim: " << failed_lines << (failed_lines == 1 ? " script line" : " script lines")
            << " could not be applied (see the log)\n";
        return 2;
    }
    return 0;
}

}  // namespace pursuit
