#include "platform/backends/web/web.hpp"

#include <GLES3/gl3.h>
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <functional>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/assets/assets.hpp"
#include "platform/audio/audio.hpp"
#include "platform/backends/web/web_services.hpp"
#include "platform/engine/engine.hpp"
#include "platform/core/log.hpp"
#include "platform/engine/state_dump.hpp"
#include "platform/input/devices.hpp"
#include "platform/input/input.hpp"
#include "platform/replay/replay.hpp"
#include "platform/input/tilt.hpp"
#include "platform/render/renderer.hpp"
#include "platform/render/ui_input.hpp"
#include "platform/render/ui_layout.hpp"
#include "platform/services/local_services.hpp"
#include "platform/store/store.hpp"

// ---- the browser, reached from C++ ----

// The page reads the device's language tag once, so that its own texts and the
// game's pick their language from the same tag.
EM_JS(char*, web_language, (), {
    var page = window["pursuitPage"];
    var tag = (page && page["deviceLanguage"]) || (navigator.languages && navigator.languages[0]) ||
              navigator.language || "en";
    var n = lengthBytesUTF8(tag) + 1;
    var p = _malloc(n);
    stringToUTF8(tag, p, n);
    return p;
});

// emscripten's OpenAL makes one Web Audio context; a browser starts it suspended
// until a gesture, and the page wants it quiet while hidden.
EM_JS(void, web_audio_running, (int running), {
    if (typeof AL == "undefined" || !AL.currentCtx) return;
    var c = AL.currentCtx.audioCtx;
    if (running) { if (c.state != "running") c.resume(); } else if (c.state == "running") c.suspend();
});

EM_JS(char*, web_audio_state, (), {
    var s = (typeof AL != "undefined" && AL.currentCtx) ? AL.currentCtx.audioCtx.state : "none";
    var n = lengthBytesUTF8(s) + 1;
    var p = _malloc(n);
    stringToUTF8(s, p, n);
    return p;
});

// emscripten's OpenAL looks over its sources every 25 ms on a timer of its own. Every
// clip of the game is one whole buffer, started by its play and looped by Web Audio
// itself, so while the screen rests the timer is stopped: it would be most of what a
// resting page costs.
EM_JS(void, web_audio_timer, (int on), {
    if (typeof AL == "undefined" || !AL.currentCtx) return;
    var c = AL.currentCtx;
    if (c.interval) clearInterval(c.interval);
    c.interval = on ? setInterval(function() { AL.scheduleContextAudio(c); }, AL.QUEUE_INTERVAL) : 0;
});

EM_JS(void, web_vibrate, (int ms), {
    if (navigator.vibrate) try { navigator.vibrate(ms); } catch (e) {}
});

// Leaves the game for the page the player came from, as an app closes on the main menu's
// Back; false when the game is the first page of its tab (a home-screen app), where there
// is nowhere to go back to.
EM_JS(int, web_leave, (), {
    if (window.history.length <= 2) return 0;
    window.history.go(-2);  // past the entry the page keeps for the back gesture
    return 1;
});

EM_JS(void, web_first_frame, (), {
    if (window["pursuitPage"]) window["pursuitPage"]["firstFrame"]();
});

EM_JS(void, web_level_changed, (), {
    if (window["pursuitPage"]) window["pursuitPage"]["levelChanged"]();
});

EM_JS(void, web_cannot_draw, (), {
    if (window["pursuitPage"]) window["pursuitPage"]["cannotDraw"]();
});

namespace pursuit {
namespace {

std::string take_js_string(char* p) {
    std::string s = p ? p : "";
    free(p);
    return s;
}

class WebApplication final : public Application {
public:
    explicit WebApplication(std::string language) : language_(std::move(language)) {}
    // A page cannot close itself: the backend takes the game back to its start screen.
    void quit() override { quit_ = true; }
    bool quit_requested() const override { return quit_; }
    void clear_quit() { quit_ = false; }
    std::string platform() const override { return "web"; }
    std::string device_language() const override { return language_; }
    // The browser paces frames to the display.
    void set_target_frame_rate(int) override {}

private:
    std::string language_;
    bool quit_ = false;
};

// Passes every sound on, and buzzes the phone for the ones that are a hit the
// player should feel: a crash and the explosion.
class FeltAudio final : public AudioOutput {
public:
    explicit FeltAudio(AudioOutput& inner) : inner_(inner) {}
    void play(const std::string& source, const std::string& clip, float volume, float pitch, bool loop,
              bool one_shot) override {
        if (clip.rfind("crash", 0) == 0) web_vibrate(40);
        if (clip.rfind("explosion", 0) == 0) web_vibrate(150);
        inner_.play(source, clip, volume, pitch, loop, one_shot);
    }
    void stop(const std::string& source) override { inner_.stop(source); }

private:
    AudioOutput& inner_;
};

// The canvas is drawn at its CSS size times the device's pixel ratio, but no
// larger than this many pixels: a phone's fill rate then holds its frame rate.
constexpr double max_canvas_pixels = 1600.0 * 900.0;

// A screen that has shown the same picture this long rests: the loop then runs on a slow
// timer instead of every display frame, each of its frames only going through what it
// would draw (drawing nothing while that stays the same), until the picture changes, a
// wait of the game's falls due, a download comes back, or the player or the page does
// something. A phone's battery then pays next to nothing for a menu or a pause left open.
constexpr double rest_after = 0.5;     // seconds
constexpr int rest_period_ms = 2000;
// A resting screen wakes when the phone turns by this much (in g): the settings' tilt meter.
constexpr float rest_tilt_wake = 0.03f;

struct Web {
    const Registry* registry = nullptr;
    WebOptions options;
    EventRecorder events;
    // Where the stores report: kept until the log exists, then the log.
    std::vector<std::string> early_problems;
    std::function<void(const std::string&)> report_to;
    std::unique_ptr<WebApplication> app;
    std::unique_ptr<SettingsStore> store;
    std::unique_ptr<Leaderboard> leaderboard;
    std::unique_ptr<Advertising> ads;
    std::unique_ptr<Analytics> analytics;
    std::unique_ptr<HttpClient> http;
    std::unique_ptr<AddressOpener> opener;
    std::unique_ptr<SoundSystem> sound;
    std::unique_ptr<FeltAudio> felt;
    Services services;
    Input input;
    std::unique_ptr<ReplayRecorder> recorder;  // the run so far, for window.pursuit.replay()
    std::unique_ptr<SettingsStore> recorded_store;
    std::unique_ptr<Leaderboard> recorded_leaderboard;
    std::unique_ptr<Engine> engine;
    std::unique_ptr<Controls> controls;
    std::unique_ptr<render::Renderer> renderer;
    SoundSourceSync sound_sync;
    PadMapper pad;
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE gl = 0;
    int width = 0, height = 0;        // canvas pixels
    double css_w = 1, css_h = 1;      // canvas CSS pixels
    render::Insets safe_css;          // the safe-area insets, CSS pixels
    double last = 0;
    double clock = 0;
    uint64_t frames = 0;
    bool back_pending = false;        // Back pressed last frame: released this frame
    bool present = true;              // the page is visible and upright
    bool first_frame_marked = false;
    bool glyphs_ready = false;
    bool sound_started = false;
    bool sounds_made = false;         // every clip synthesised
    bool size_dirty = true;           // the page's size may have changed
    bool pad_connected = false;       // the page has seen a gamepad
    bool assets_ready = false;        // every scene and template read
    bool started = false;
    uint64_t shown = 0;               // the signature of the picture on the screen
    double still_for = 0;             // seconds that picture has stayed the same
    bool resting = false;             // the loop is on the slow timer
    bool rested = false;              // the wait before this frame began on the slow timer
    bool in_frame = false;
    Vec3 rest_tilt;                   // the tilt when the screen began resting
    bool was_in_level = false;
    // The CPU time of each recent frame (game, sound and drawing), for the page's measurements.
    std::vector<float> frame_ms;
    std::vector<int> pointers_down;   // the ids of the pointers held now
    int drag_pointer = -1;            // the pointer whose sideways motion is "Mouse X"
    double drag_last_x = 0;
    std::string reply;                // the last string handed to the page

    void fit_canvas() {
        size_canvas();
        const float sx = static_cast<float>(width / css_w), sy = static_cast<float>(height / css_h);
        renderer->set_safe_area({safe_css.left * sx, safe_css.right * sx, safe_css.top * sy, safe_css.bottom * sy});
    }

    // The canvas's pixels follow its size on the page, at the screen's pixel ratio
    // up to max_canvas_pixels.
    void size_canvas() {
        double w = 0, h = 0;
        emscripten_get_element_css_size(options.canvas.c_str(), &w, &h);
        if (w < 1 || h < 1) return;
        css_w = w;
        css_h = h;
        double ratio = emscripten_get_device_pixel_ratio();
        if (!(ratio > 0)) ratio = 1;
        if (w * h * ratio * ratio > max_canvas_pixels) ratio = std::sqrt(max_canvas_pixels / (w * h));
        const int pw = std::max(1, static_cast<int>(std::lround(w * ratio)));
        const int ph = std::max(1, static_cast<int>(std::lround(h * ratio)));
        if (pw != width || ph != height) {
            emscripten_set_canvas_element_size(options.canvas.c_str(), pw, ph);
            width = pw;
            height = ph;
        }
    }

    // CSS pixels from the canvas's top left to the 1280x720 reference frame.
    void reference_point(double x, double y, float& rx, float& ry) const {
        const float px = static_cast<float>(x * width / css_w), py = static_cast<float>(y * height / css_h);
        render::Viewport::fit(width, height, renderer->safe_area()).to_reference(px, py, height, rx, ry);
    }

    void poll_pad() {
        PadReading r;
        // The browser lists no gamepad before one has been connected (and used) on
        // this page, so the list is asked for only from then on.
        if (pad_connected && emscripten_sample_gamepad_data() == EMSCRIPTEN_RESULT_SUCCESS) {
            const int n = emscripten_get_num_gamepads();
            for (int i = 0; i < n && !r.connected; ++i) {
                EmscriptenGamepadEvent g;
                if (emscripten_get_gamepad_status(i, &g) != EMSCRIPTEN_RESULT_SUCCESS || !g.connected) continue;
                if (std::string(g.mapping) != "standard") continue;
                // The browser's standard layout: axis 0 the left stick across; buttons 0 A,
                // 6 and 7 the triggers (0..1), 8 Back/Select, 14 and 15 the pad's left and right.
                auto button = [&](int b) { return b < g.numButtons ? g.analogButton[b] : 0.0; };
                r.connected = true;
                r.left_x = g.numAxes > 0 ? static_cast<float>(g.axis[0]) : 0;
                r.left_trigger = static_cast<float>(button(6) * 2 - 1);
                r.right_trigger = static_cast<float>(button(7) * 2 - 1);
                r.fire = button(0) > 0.5;
                r.back = button(8) > 0.5;
                r.dpad_left = button(14) > 0.5;
                r.dpad_right = button(15) > 0.5;
            }
        }
        pad.apply(present ? r : PadReading{}, input);
    }

    // The sound system starts when the first frame is already on screen, and its
    // clips are synthesised a few milliseconds a frame from then on (the 32 s
    // music alone took ~190 ms at once, a frozen start screen): the start
    // screen's music begins once it is made, and the browser holds sound back
    // until the player's first touch anyway.
    void start_sound() {
        sound_started = true;
        sound = make_openal_sound_system(engine->log(), options.assets_dir / "sounds", SoundStart::in_steps);
        if (!sound) return;
        felt = std::make_unique<FeltAudio>(*sound);
        services.audio = felt.get();
        if (!present) web_audio_running(0);
    }

    // Back to a frame every display frame, at once.
    void wake() {
        still_for = 0;
        if (!resting) return;
        resting = false;
        emscripten_set_main_loop_timing(EM_TIMING_RAF, 1);
        if (sound) web_audio_timer(1);
        // Inside a frame the loop asks for its next frame on the way out; outside, the slow
        // timer's pending frame is dropped and the next display frame asked for now.
        if (in_frame) return;
        emscripten_pause_main_loop();
        emscripten_resume_main_loop();
    }

    void rest() {
        resting = true;
        rest_tilt = input.tilt();
        pace_rest();
        if (sound) web_audio_timer(0);
    }

    // The slow timer's next frame: a rest period on, or sooner for a wait that falls due then.
    void pace_rest() {
        double ms = rest_period_ms;
        if (const float scale = engine->time_scale(); scale > 0)
            ms = std::min(ms, engine->seconds_to_next_wait() / scale * 1000.0 + 1);
        emscripten_set_main_loop_timing(EM_TIMING_SETTIMEOUT, std::max(16, static_cast<int>(std::ceil(ms))));
    }

    void motion_seen() {
        const Vec3 d = input.tilt() - rest_tilt;
        if (resting && std::max({std::abs(d.x), std::abs(d.y), std::abs(d.z)}) > rest_tilt_wake) wake();
    }

    void frame() {
        in_frame = true;
        run_frame();
        in_frame = false;
        rested = resting;  // how the wait for the next frame began
    }

    void run_frame() {
        const double now = emscripten_get_now() / 1000.0;
        if (first_frame_marked && !sound_started) start_sound();
        double dt = last > 0 ? now - last : 1.0 / 60;
        last = now;
        // A page in the background does not fast-forward the chase; a resting screen's
        // frames are far apart, and its waits (a loading screen's) keep their length.
        const double longest = rested ? rest_period_ms / 1000.0 * 1.5 : 0.25;
        if (dt > longest) dt = longest;
        if (dt < 0) dt = 0;
        // The page's size is read when the page says it changed (its resize and
        // orientation events send the safe area), and once a second whatever
        // happens: reading it costs a layout query every frame otherwise.
        if (size_dirty || frames % 60 == 0) {
            size_dirty = false;
            fit_canvas();
        }
        poll_pad();
        if (back_pending) {
            input.release(Key::Escape);
            back_pending = false;
        }
        // A resting screen's long frame is given to the game in steps a replay holds.
        const int steps = static_cast<int>(std::ceil(dt / replay_max_frame_seconds));
        for (int i = 0; i < steps; ++i) controls->tick(dt / steps);
        if (steps == 0) controls->tick(0);
        clock += dt;
        frames += std::max(steps, 1);  // the game's frames, as a replay counts them
        if (sound) {
            sound_sync.frame(*engine, *sound);
            sound->update(static_cast<float>(dt));
        }
        if (app->quit_requested()) {
            // Where a phone's game would close, the page goes back to the page before it, or
            // with none, to its own start screen.
            app->clear_quit();
            web_leave();
            controls->buttons_cancel_all();
            if (sound) sound_sync.stop_all(*sound);
            controls->load_scene("");
        }
        renderer->set_pressed(controls->buttons().held());
        // Once two frames in a row came out the same, the next is gone through first, and
        // drawn only if it differs: the canvas keeps showing the picture until then.
        uint64_t picture = 0;
        if (still_for > 0) picture = renderer->signature(*engine, width, height);
        if (still_for == 0 || picture != shown) {
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            renderer->draw(*engine, width, height);
            picture = renderer->drawn_signature();
        }
        if (picture == shown) still_for += std::max(dt, 1e-6);
        else if (resting) wake();
        else still_for = 0;
        shown = picture;
        // Not while the clips, glyphs or scenes are still being made a frame at a time, nor
        // with a gamepad, which is only ever read, never heard from.
        if (!resting && still_for >= rest_after && sound_started && (!sound || sounds_made) && (assets_ready || in_level()) &&
            !pad_connected && present)
            rest();
        else if (resting)
            pace_rest();
        // The clips first (the start screen's music waits for its clip), then the
        // glyphs and scenes with the frame's spare time.
        double spare_from = now;
        if (sound && !sounds_made) {
            sounds_made = sound->prepare(in_level() ? 2 : 4);
            spare_from = emscripten_get_now() / 1000.0;
        }
        if (sound_started && !assets_ready && !in_level()) read_ahead(spare_from);
        if (frame_ms.size() < 100000) frame_ms.push_back(static_cast<float>(emscripten_get_now() - now * 1000.0));
        if (!first_frame_marked) {
            first_frame_marked = true;
            web_first_frame();
        }
        if (in_level() != was_in_level) {
            was_in_level = in_level();
            web_level_changed();
        }
    }

    bool in_level() const { return engine->in_level(); }

    // Makes the font's remaining glyphs, then reads and composes the scenes and
    // templates not asked for yet, a few milliseconds a frame while the menus
    // show, so no menu waits for its letters and a level opens without reading
    // its files. A level's own frames are left to the game.
    void read_ahead(double frame_start) {
        constexpr double budget_ms = 3;
        while (emscripten_get_now() - frame_start * 1000.0 < budget_ms) {
            if (!glyphs_ready) {
                glyphs_ready = !renderer->make_glyph_ahead();
                continue;
            }
            if (!engine->assets().prepare_one()) {
                assets_ready = true;
                return;
            }
        }
    }

    void attention(bool now_present) {
        wake();
        if (now_present == present) return;
        present = now_present;
        if (!present) {
            controls->buttons_cancel_all();
            pointers_down.clear();
            drag_pointer = -1;
            controls->focus_lost();
            web_audio_running(0);
        } else {
            web_audio_running(1);
        }
    }

    void pointer(int id, int phase, double x, double y) {
        wake();
        float rx, ry;
        reference_point(x, y, rx, ry);
        auto held = std::find(pointers_down.begin(), pointers_down.end(), id);
        switch (phase) {
            case 0:  // down
                if (held == pointers_down.end()) pointers_down.push_back(id);
                if (drag_pointer < 0) {
                    drag_pointer = id;
                    drag_last_x = x;
                }
                controls->button_down(id, rx, ry);
                break;
            case 1:  // moved
                if (id == drag_pointer) {
                    // "Mouse X" in reference pixels, so a drag means the same on any screen.
                    input.move_pointer(static_cast<float>((x - drag_last_x) * 1280.0 / css_w) * 0.05f);
                    drag_last_x = x;
                }
                controls->button_move(id, rx, ry);
                break;
            case 2:  // lifted
            case 3:  // cancelled
                if (held != pointers_down.end()) pointers_down.erase(held);
                if (id == drag_pointer) drag_pointer = -1;
                if (phase == 2)
                    controls->button_up(id, rx, ry);
                else
                    controls->button_cancel(id);
                break;
            default: return;
        }
        input.set_pointer_held(!pointers_down.empty());
    }
};

Web* web = nullptr;

void frame_callback(void* arg) { static_cast<Web*>(arg)->frame(); }

}  // namespace

int run_web(const Registry& registry, const AssetSet& assets, const WebOptions& options) {
    auto w = std::make_unique<Web>();
    w->registry = &registry;
    w->options = options;

    EmscriptenWebGLContextAttributes attrs;
    emscripten_webgl_init_context_attributes(&attrs);
    attrs.majorVersion = 2;
    attrs.minorVersion = 0;
    attrs.alpha = false;
    attrs.antialias = true;
    attrs.depth = true;
    attrs.stencil = false;
    // The renderer uses WebGL2's core only; turning on every extension the
    // browser offers costs a round trip to its GPU side each, before the first frame.
    attrs.enableExtensionsByDefault = false;
    // The canvas takes its size before the context is made: its drawing buffer is then
    // made once, at that size, instead of made small and remade in the first frame.
    w->size_canvas();
    w->gl = emscripten_webgl_create_context(options.canvas.c_str(), &attrs);
    if (w->gl <= 0) {
        emscripten_log(EM_LOG_ERROR, "pursuit: this browser gives no WebGL2 context");
        web_cannot_draw();
        return 1;
    }
    emscripten_webgl_make_context_current(w->gl);

    w->app = std::make_unique<WebApplication>(take_js_string(web_language()));
    Web* self = w.get();
    self->report_to = [self](const std::string& m) { self->early_problems.push_back(m); };
    const StoreErrorSink report = [self](const std::string& m) { self->report_to(m); };
    EngineConfig config;
    config.seed = static_cast<uint64_t>(emscripten_get_now() * 1000.0) ^ static_cast<uint64_t>(emscripten_random() * 4294967296.0);
    w->recorder = std::make_unique<ReplayRecorder>(
        live_replay(config.seed, w->app->platform(), w->app->device_language(), options.start_scene, true));
    w->store = open_web_store(report);
    w->recorded_store = recorded_store(*w->store, *w->recorder);
    w->services.store = w->recorded_store.get();
    w->services.app = w->app.get();
    w->services.events = &w->events;
    w->engine = std::make_unique<Engine>(registry, assets, w->services, w->input, config);
    w->controls = std::make_unique<Controls>(*w->engine, w->input, w->recorder.get());
    Log& log = w->engine->log();
    log.echo = [](const std::string& line) { emscripten_log(EM_LOG_CONSOLE, "%s", line.c_str()); };
    w->leaderboard = open_web_leaderboard(report);
    w->ads = make_local_advertising(log);
    w->analytics = make_local_analytics(log);
    w->http = make_fetch_http(log, [self] { self->wake(); });
    w->opener = make_web_opener(log);
    w->recorded_leaderboard = recorded_leaderboard(*w->leaderboard, *w->recorder);
    w->services.leaderboard = w->recorded_leaderboard.get();
    w->services.ads = w->ads.get();
    w->services.analytics = w->analytics.get();
    w->services.http = w->http.get();
    w->services.opener = w->opener.get();
    for (const std::string& p : w->early_problems) log.error(p);
    w->report_to = [&log](const std::string& m) { log.error(m); };

    render::RenderSettings rs;
    rs.models_dir = options.assets_dir / "models";
    rs.font_file = options.font_file;
    std::vector<std::string> render_problems;
    w->renderer = std::make_unique<render::Renderer>(rs, render_problems);
    for (const std::string& p : render_problems) log.error(p);

    w->recorder->started(log);
    if (!options.start_scene.empty() && !w->engine->start(options.start_scene)) {
        emscripten_log(EM_LOG_WARN, "pursuit: no scene '%s'; opening the start scene", options.start_scene.c_str());
        w->started = false;
    } else if (!options.start_scene.empty()) {
        w->started = true;
    }
    if (!w->started && !w->engine->start()) {
        emscripten_log(EM_LOG_ERROR, "pursuit: could not open the first scene");
        return 2;
    }
    web = w.release();
    emscripten_set_gamepadconnected_callback(web, true, [](int, const EmscriptenGamepadEvent*, void* self) -> EM_BOOL {
        static_cast<Web*>(self)->pad_connected = true;
        static_cast<Web*>(self)->wake();
        return EM_FALSE;
    });
    emscripten_set_main_loop_arg(frame_callback, web, 0, 0);
    return 0;
}

}  // namespace pursuit

// ---- the page's calls into the game (web/pursuit-page.js) ----

using pursuit::web;

extern "C" {

// A pointer in CSS pixels from the canvas's top left. Phases: 0 down, 1 moved,
// 2 lifted, 3 cancelled. The mouse is pointer 0; each touch its own id.
EMSCRIPTEN_KEEPALIVE void pursuit_pointer(int id, int phase, double x, double y) {
    if (web) web->pointer(id, phase, x, y);
}

// A key by the browser's KeyboardEvent.key name; 1 when the game uses it (the
// page then keeps the browser from acting on it too).
EMSCRIPTEN_KEEPALIVE int pursuit_key(const char* name, int down) {
    if (!web || !name) return 0;
    const std::string k = name;
    std::optional<pursuit::Key> key;
    if (k == "ArrowLeft") key = pursuit::Key::Left;
    else if (k == "ArrowRight") key = pursuit::Key::Right;
    else if (k == "ArrowUp") key = pursuit::Key::Up;
    else if (k == "ArrowDown") key = pursuit::Key::Down;
    else if (k == "x" || k == "X") key = pursuit::Key::X;
    else if (k == "o" || k == "O") key = pursuit::Key::O;
    else if (k == "Escape" || k == "Backspace") key = pursuit::Key::Escape;  // the phone's Back key
    if (!key) return 0;
    web->wake();
    if (down) {
        if (!web->input.key_held(*key)) web->input.press(*key);
    } else if (web->input.key_held(*key)) {
        web->input.release(*key);
    }
    return 1;
}

// The device's motion: accelerationIncludingGravity in m/s², the screen's angle
// (0, 90, 180, 270) and whether the browser is one that reports it the other way round.
EMSCRIPTEN_KEEPALIVE int pursuit_motion(double x, double y, double z, int angle, int ios) {
    if (!web) return 0;
    const auto tilt =
        pursuit::tilt_from_motion({x, y, z}, angle, ios ? pursuit::MotionSigns::ios : pursuit::MotionSigns::w3c);
    if (!tilt) return 0;
    web->input.set_tilt(*tilt);
    web->motion_seen();
    return 1;
}

// The page became hidden or turned upright (0), or is back in view and landscape (1).
EMSCRIPTEN_KEEPALIVE void pursuit_attention(int present) {
    if (web) web->attention(present != 0);
}

// The phone's back gesture: the game's Back key, pressed for one frame.
EMSCRIPTEN_KEEPALIVE void pursuit_back() {
    if (!web) return;
    web->wake();
    if (!web->input.key_held(pursuit::Key::Escape)) web->input.press(pursuit::Key::Escape);
    web->back_pending = true;
}

// The safe-area insets in CSS pixels.
EMSCRIPTEN_KEEPALIVE void pursuit_safe_area(double top, double right, double bottom, double left) {
    if (!web) return;
    auto sane = [](double v) { return std::isfinite(v) && v > 0 ? static_cast<float>(v) : 0.f; };
    web->safe_css = {sane(left), sane(right), sane(top), sane(bottom)};
    web->size_dirty = true;
    web->wake();
}

// A gesture happened: the browser now lets sound start.
EMSCRIPTEN_KEEPALIVE void pursuit_audio_unlock() {
    if (web && web->present) web_audio_running(1);
}

EMSCRIPTEN_KEEPALIVE const char* pursuit_audio_state() {
    if (!web) return "";
    web->reply = pursuit::take_js_string(web_audio_state());
    return web->reply.c_str();
}

// Whether a level is being played now (the page keeps the screen awake then).
EMSCRIPTEN_KEEPALIVE int pursuit_in_level() {
    return web && web->in_level();
}

// The CPU time of every frame since the last call, in milliseconds, as JSON.
EMSCRIPTEN_KEEPALIVE const char* pursuit_frame_times() {
    if (!web) return "[]";
    web->reply = pursuit::Json(web->frame_ms).dump();
    web->frame_ms.clear();
    return web->reply.c_str();
}

// ---- the test hook (window.pursuit) ----

EMSCRIPTEN_KEEPALIVE const char* pursuit_dump() {
    if (!web) return "{}";
    web->reply = pursuit::dump_state(*web->engine, web->clock, web->frames, &web->events).dump(
        1, ' ', false, pursuit::Json::error_handler_t::replace);
    return web->reply.c_str();
}

// The on-screen buttons shown now, in CSS pixels from the canvas's top left.
EMSCRIPTEN_KEEPALIVE const char* pursuit_layout() {
    if (!web) return "[]";
    namespace r = pursuit::render;
    const r::Viewport view = r::Viewport::fit(web->width, web->height, web->renderer->safe_area());
    const double to_css_x = web->css_w / web->width, to_css_y = web->css_h / web->height;
    pursuit::Json out = pursuit::Json::array();
    const std::vector<r::UiItem> items = r::layout_ui(*web->engine);
    for (const r::UiItem& item : items) {
        const pursuit::Object& o = *item.object;
        if (!o.button) continue;
        // Whether a tap at its middle reaches it, or a panel or another button lies over it.
        const bool reachable =
            r::button_at(items, item.rect.x + item.rect.w / 2, item.rect.y + item.rect.h / 2) == item.object;
        std::string label;
        if (o.text) label = o.text->text;
        for (const pursuit::ObjectRef& c : o.children())
            if (label.empty() && c && c->text && c->active()) label = c->text->text;
        const double left = (view.offset_x + item.rect.x * view.scale) * to_css_x;
        const double top = (web->height - (view.offset_y + (item.rect.y + item.rect.h) * view.scale)) * to_css_y;
        out.push_back({{"path", o.path()},
                       {"label", label},
                       {"x", left},
                       {"y", top},
                       {"width", item.rect.w * view.scale * to_css_x},
                       {"height", item.rect.h * view.scale * to_css_y},
                       {"active", o.button->interactable},
                       {"reachable", reachable}});
    }
    web->reply = out.dump(-1, ' ', false, pursuit::Json::error_handler_t::replace);
    return web->reply.c_str();
}

// A static field's value as JSON text ("" when there is no such field).
EMSCRIPTEN_KEEPALIVE const char* pursuit_get(const char* qualified) {
    if (!web || !qualified) return "";
    const pursuit::StaticInfo* s = web->registry->find_static(qualified);
    web->reply = s ? s->write().dump() : "";
    return web->reply.c_str();
}

// Sets a static field as the simulator's `set` does; "" when done, else why not.
EMSCRIPTEN_KEEPALIVE const char* pursuit_set(const char* qualified, const char* value) {
    if (!web || !qualified || !value) return "not running";
    web->wake();
    web->reply = web->controls->set_static(qualified, value);
    return web->reply.c_str();
}

// The run so far as a replay file (the simulator plays it: pursuit-sim --replay FILE).
EMSCRIPTEN_KEEPALIVE const char* pursuit_replay() {
    if (!web) return "";
    web->reply = web->recorder->text();
    return web->reply.c_str();
}

}  // extern "C"
