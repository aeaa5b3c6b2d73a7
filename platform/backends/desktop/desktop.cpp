/*
 * Runs the game in a GLFW window with an OpenGL ES 3 context: opens the window, store and
 * services, wires them to the engine, then loops until the window closes, the game asks to quit or
 * a frame or time limit is reached. Window callbacks find their targets through a Desktop struct
 * held in the window's user pointer and feed Input and Controls. Each pass polls events and the
 * pad, advances the game through play_frame, then updates sound, draws and swaps buffers. One
 * ReplayRecorder wraps the store and leaderboard and is also given to Controls; its text is saved
 * when a mission ends and again on exit.
 */
#include "platform/backends/desktop/desktop.hpp"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <GLES3/gl3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>

#include "platform/assets/assets.hpp"
#include "platform/audio/audio.hpp"
#include "platform/backends/desktop/desktop_input.hpp"
#include "platform/engine/engine.hpp"
#include "platform/engine/state_dump.hpp"
#include "platform/input/input.hpp"
#include "platform/replay/replay.hpp"
#include "platform/render/offscreen.hpp"
#include "platform/render/renderer.hpp"
#include "platform/render/ui_input.hpp"
#include "platform/services/curl_http.hpp"
#include "platform/services/local_services.hpp"
#include "platform/services/opener.hpp"
#include "platform/services/sqlite_leaderboard.hpp"
#include "platform/store/store.hpp"

namespace pursuit {

// The variables are tried in the order that POSIX locales give them precedence. The first
// non-empty one decides, even when it names no language: LC_ALL=C gives "en" whatever LANG says.
std::string system_language() {
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(var);
        if (!v || !*v) continue;
        std::string tag(v);
        // Drops the encoding and modifier, so "de_DE.UTF-8" becomes "de_DE" here and "de-DE" after
        // the loop below. With neither mark present, find_first_of returns npos and substr keeps
        // the whole string.
        tag = tag.substr(0, tag.find_first_of(".@"));
        // "C.UTF-8" and "POSIX" name no language: the system's default, English.
        if (tag.empty() || tag == "C" || tag == "POSIX") return "en";
        for (char& c : tag)
            if (c == '_') c = '-';
        return tag;
    }
    return "en";
}

namespace {

class DesktopApplication final : public Application {
public:
    DesktopApplication(std::string language) : language_(std::move(language)) {}
    void quit() override { quit_ = true; }
    bool quit_requested() const override { return quit_; }
    std::string platform() const override { return "desktop"; }
    std::string device_language() const override { return language_; }
    // The window is vsynced; the game's frame-rate request changes nothing on a desktop.
    void set_target_frame_rate(int) override {}

private:
    std::string language_;
    // Only a request: the loop in run_desktop reads it at the top of its next pass, so the current
    // frame is still finished.
    bool quit_ = false;
};

// Everything the window callbacks reach, through the window's user pointer.
struct Desktop {
    // Borrowed pointers to locals of run_desktop, all filled in before the window callbacks are
    // registered.
    Engine* engine = nullptr;
    Input* input = nullptr;
    Controls* controls = nullptr;
    GLFWwindow* window = nullptr;
    bool fullscreen = false;
    // The window's place and size before it went fullscreen, in window units, used to restore it
    // on the way back.
    int windowed_x = 100, windowed_y = 100, windowed_w = 1280, windowed_h = 720;
    bool focused = true;
    // Meaningful only once have_cursor is true. The first cursor event just records a position, so
    // it does not count as a jump from 0.
    double last_cursor_x = 0;
    bool have_cursor = false;

    // Turns a window position into reference coordinates through the viewport fitted to the
    // framebuffer. With a window 1280 wide and a framebuffer 2560 wide, x = 100 becomes pixel 200
    // before the conversion. A zero window size falls back to a scale of 1 rather than dividing by
    // zero.
    void reference_point(double wx, double wy, float& rx, float& ry) const {
        int fw, fh, ww, wh;
        glfwGetFramebufferSize(window, &fw, &fh);
        glfwGetWindowSize(window, &ww, &wh);
        // Pointer positions are in window units; on high-density screens the framebuffer is larger.
        const double sx = ww > 0 ? static_cast<double>(fw) / ww : 1, sy = wh > 0 ? static_cast<double>(fh) / wh : 1;
        render::Viewport::fit(fw, fh).to_reference(static_cast<float>(wx * sx), static_cast<float>(wy * sy), fh, rx, ry);
    }

    void toggle_fullscreen() {
        GLFWmonitor* monitor = glfwGetPrimaryMonitor();
        // Without a monitor nothing changes, and the fullscreen flag keeps matching the window.
        if (!monitor) return;
        if (!fullscreen) {
            // Must be read before glfwSetWindowMonitor below, which replaces both position and
            // size.
            glfwGetWindowPos(window, &windowed_x, &windowed_y);
            glfwGetWindowSize(window, &windowed_w, &windowed_h);
            const GLFWvidmode* mode = glfwGetVideoMode(monitor);
            glfwSetWindowMonitor(window, monitor, 0, 0, mode->width, mode->height, mode->refreshRate);
        } else {
            glfwSetWindowMonitor(window, nullptr, windowed_x, windowed_y, windowed_w, windowed_h, 0);
        }
        fullscreen = !fullscreen;
        // Asks for vsync again after the switch, in both directions.
        glfwSwapInterval(1);
    }

    // Losing the window pauses the mission as the on-screen pause button would.
    void focus_lost() {
        // While this is false the main loop gives the pad mapper an empty reading.
        focused = false;
        controls->buttons_cancel_all();
        controls->focus_lost();
    }
};

// Valid only once run_desktop has set the user pointer, which it does before registering the
// callbacks.
Desktop& of(GLFWwindow* w) { return *static_cast<Desktop*>(glfwGetWindowUserPointer(w)); }

void on_key(GLFWwindow* w, int key, int, int action, int) {
    Desktop& d = of(w);
    if (key == GLFW_KEY_F11 && action == GLFW_PRESS) return d.toggle_fullscreen();
    const auto k = desktop_key(key);
    // Keys without a mapping are dropped, and so is auto-repeat: a key held down reaches Input as
    // one press and one release.
    if (!k || action == GLFW_REPEAT) return;
    if (action == GLFW_PRESS) d.input->press(*k);
    if (action == GLFW_RELEASE) d.input->release(*k);
}

void on_mouse_button(GLFWwindow* w, int button, int action, int) {
    if (button != GLFW_MOUSE_BUTTON_LEFT) return;
    Desktop& d = of(w);
    double x, y;
    // GLFW's button callback carries no position, so the cursor is asked for it.
    glfwGetCursorPos(w, &x, &y);
    float rx, ry;
    d.reference_point(x, y, rx, ry);
    d.input->set_pointer_held(action == GLFW_PRESS);
    if (action == GLFW_PRESS) d.controls->button_down(0, rx, ry);
    if (action == GLFW_RELEASE) d.controls->button_up(0, rx, ry);
}

void on_cursor(GLFWwindow* w, double x, double) {
    Desktop& d = of(w);
    if (d.have_cursor) {
        int ww, wh;
        glfwGetWindowSize(w, &ww, &wh);
        // "Mouse X" in reference pixels, so a drag means the same on any window size.
        const float scale = ww > 0 ? 1280.f / static_cast<float>(ww) : 1;
        // Only the horizontal movement is used. A move of 20 units in a 1280-wide window gives 20
        // * 1 * 0.05 = 1, and so does a move of 10 units in a 640-wide one.
        d.input->move_pointer(static_cast<float>(x - d.last_cursor_x) * scale * 0.05f);
    }
    d.last_cursor_x = x;
    d.have_cursor = true;
}

void on_focus(GLFWwindow* w, int focused) {
    if (!focused) return of(w).focus_lost();
    // Regaining focus only lets pad input through again; nothing here resumes the mission that
    // focus_lost paused.
    of(w).focused = true;
}

// One poll of the first joystick that has a gamepad mapping.
PadReading read_pad() {
    PadReading r;
    GLFWgamepadstate s;
    // With no mapped pad, or if reading its state fails, the caller gets the reading as
    // constructed, with connected not set here.
    if (!glfwJoystickIsGamepad(GLFW_JOYSTICK_1) || !glfwGetGamepadState(GLFW_JOYSTICK_1, &s)) return r;
    r.connected = true;
    r.left_x = s.axes[GLFW_GAMEPAD_AXIS_LEFT_X];
    // Copied as GLFW reports them: triggers run from -1 released to 1 fully pressed, so 0 means
    // half way.
    r.left_trigger = s.axes[GLFW_GAMEPAD_AXIS_LEFT_TRIGGER];
    r.right_trigger = s.axes[GLFW_GAMEPAD_AXIS_RIGHT_TRIGGER];
    r.fire = s.buttons[GLFW_GAMEPAD_BUTTON_A] == GLFW_PRESS;
    r.dpad_left = s.buttons[GLFW_GAMEPAD_BUTTON_DPAD_LEFT] == GLFW_PRESS;
    r.dpad_right = s.buttons[GLFW_GAMEPAD_BUTTON_DPAD_RIGHT] == GLFW_PRESS;
    r.back = s.buttons[GLFW_GAMEPAD_BUTTON_BACK] == GLFW_PRESS;
    return r;
}

// The window's last drawn frame (the back buffer, before it is shown), rows top to bottom.
render::Image read_window(int width, int height) {
    render::Image image;
    image.width = width;
    image.height = height;
    // The cast comes first so that the product is computed in size_t and not in int.
    image.rgba.resize(static_cast<size_t>(width) * height * 4);
    std::vector<uint8_t> rows(image.rgba.size());
    // Rows are to arrive without padding, as the stride below assumes.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    const size_t stride = static_cast<size_t>(width) * 4;
    // OpenGL returns the bottom row first, so the rows are copied in reverse: at height 720, image
    // row 0 comes from row 719.
    for (int y = 0; y < height; ++y)
        std::copy_n(&rows[static_cast<size_t>(height - 1 - y) * stride], stride, &image.rgba[static_cast<size_t>(y) * stride]);
    return image;
}

bool write_text(const std::filesystem::path& path, const std::string& text) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    bool ok = f && std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // Buffered bytes may only reach the disk on closing, so a failed fclose counts as a failed
    // write.
    if (f && std::fclose(f) != 0) ok = false;
    return ok;
}

// The replay goes beside the store, written whole under another name first so a
// crash mid-write leaves the previous one.
void save_replay(const ReplayRecorder& recorder, const std::filesystem::path& path, Log& log) {
    // Kept in the same folder as the target, so the rename stays within one file system.
    const std::filesystem::path part = path.string() + ".part";
    const bool ok = write_text(part, recorder.text());
    std::error_code ec;
    if (ok) std::filesystem::rename(part, path, ec);
    // ec is set only if the rename was tried and failed. Either failure removes the partial file
    // and leaves the earlier replay in place.
    if (!ok || ec) {
        std::filesystem::remove(part, ec);
        log.error("replay: could not write " + path.string());
    }
}

}  // namespace

void play_frame(Controls& controls, const ReplayRecorder& recorder, const std::filesystem::path& replay_path, double dt) {
    Engine& engine = controls.engine();
    // Taken before the tick, because the end of a mission shows only as a change from in a level
    // to not in one across it.
    const bool was_in_level = engine.in_level();
    controls.tick(dt);
    // A mission over: its replay (the run up to here) is kept.
    if (was_in_level && !engine.in_level()) save_replay(recorder, replay_path, engine.log());
}

int run_desktop(const Registry& registry, const AssetSet& assets, const DesktopOptions& options) {
    // Installed before glfwInit so that errors during initialisation are printed too.
    glfwSetErrorCallback([](int code, const char* what) { std::cerr << "pursuit: window system: " << what << " (" << code << ")\n"; });
    if (!glfwInit()) {
        std::cerr << "pursuit: no display to open a window on (run scripts/play for the headless demo)\n";
        return 1;
    }
    // Hints apply to windows created afterwards, so they must come before glfwCreateWindow. They
    // ask for an OpenGL ES 3.0 context made through EGL.
    glfwWindowHint(GLFW_CLIENT_API, GLFW_OPENGL_ES_API);
    glfwWindowHint(GLFW_CONTEXT_CREATION_API, GLFW_EGL_CONTEXT_API);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
    glfwWindowHint(GLFW_RESIZABLE, GLFW_TRUE);
    GLFWwindow* window = glfwCreateWindow(1280, 720, "Pursuit", nullptr, nullptr);
    if (!window) {
        std::cerr << "pursuit: could not open an OpenGL ES 3 window\n";
        glfwTerminate();
        return 1;
    }
    // The swap interval and the renderer's OpenGL work need a current context, so this precedes
    // both.
    glfwMakeContextCurrent(window);
    glfwSwapInterval(1);

    EventRecorder events;
    const std::string language = options.language.empty() ? system_language() : options.language;
    DesktopApplication app(language);
    const std::filesystem::path store_path = options.store_path.value_or(default_store_path());
    std::error_code ec;
    if (store_path.has_parent_path()) std::filesystem::create_directories(store_path.parent_path(), ec);
    std::vector<std::string> problems;
    // The store opens before the engine and its log exist, so its problems are collected here and
    // logged once there is a log.
    StoreErrorSink report = [&problems](const std::string& m) { problems.push_back(m); };
    std::unique_ptr<SettingsStore> store = open_sqlite_store(store_path, report);

    // The same seed goes to the recorder and to the engine's config, so the replay names the seed
    // the game ran with.
    const uint64_t seed = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    ReplayRecorder recorder(live_replay(seed, "desktop", language, options.start_scene, false));
    std::unique_ptr<SettingsStore> recorded = recorded_store(*store, recorder);
    const std::filesystem::path replay_path = store_path.parent_path() / "last-mission.replay";

    Services services;
    services.store = recorded.get();
    services.app = &app;
    services.events = &events;
    Input input;
    EngineConfig config;
    config.seed = seed;
    Engine engine(registry, assets, services, input, config);
    engine.log().echo = [](const std::string& line) { std::cerr << line << "\n"; };
    // The services report into the engine's log, so they are made once it exists.
    Log& log = engine.log();
    std::unique_ptr<Leaderboard> board_file =
        open_sqlite_leaderboard(store_path, [&log](const std::string& m) { log.error(m); });
    std::unique_ptr<Leaderboard> leaderboard = recorded_leaderboard(*board_file, recorder);
    std::unique_ptr<Advertising> ads = make_local_advertising(log);
    std::unique_ptr<Analytics> analytics = make_local_analytics(log);
    std::unique_ptr<HttpClient> http = make_curl_http(log);
    std::unique_ptr<AddressOpener> opener = make_system_opener(log);
    std::unique_ptr<SoundSystem> sound = make_openal_sound_system(log, options.assets_dir / "sounds");
    // The remaining services are filled in before engine.start opens the first scene.
    services.ads = ads.get();
    services.analytics = analytics.get();
    services.http = http.get();
    services.leaderboard = leaderboard.get();
    services.opener = opener.get();
    services.audio = sound.get();
    for (const std::string& p : problems) log.error(p);
    report = [&log](const std::string& m) { log.error(m); };

    render::RenderSettings rs;
    rs.models_dir = options.assets_dir / "models";
    std::vector<std::string> render_problems;
    auto renderer = std::make_unique<render::Renderer>(rs, render_problems);
    for (const std::string& p : render_problems) engine.log().error(p);

    Controls controls(engine, input, &recorder);
    Desktop d;
    d.engine = &engine;
    d.input = &input;
    d.controls = &controls;
    d.window = window;
    // Set before the callbacks are registered and before toggle_fullscreen, since a callback
    // dereferences it at once.
    glfwSetWindowUserPointer(window, &d);
    glfwSetKeyCallback(window, on_key);
    glfwSetMouseButtonCallback(window, on_mouse_button);
    glfwSetCursorPosCallback(window, on_cursor);
    glfwSetWindowFocusCallback(window, on_focus);
    // The window is created windowed and Desktop starts with fullscreen false, so one toggle makes
    // it fullscreen and saves the windowed geometry.
    if (!options.windowed) d.toggle_fullscreen();

    recorder.started(engine.log());
    if (!engine.start(options.start_scene)) {
        std::cerr << "pursuit: could not open the first scene"
                  << (options.start_scene.empty() ? std::string() : " '" + options.start_scene + "'") << "\n";
        renderer.reset();
        glfwDestroyWindow(window);
        glfwTerminate();
        return 2;
    }
    SoundSourceSync sound_sync;
    PadMapper pad;
    int exit_code = 0;
    long frame = 0;
    double clock = 0;
    // Taken after the first scene is opened, so loading time is not part of the first frame's dt.
    auto last = std::chrono::steady_clock::now();
    while (!glfwWindowShouldClose(window) && !app.quit_requested()) {
        // Runs the callbacks above, so key and mouse input is in place before this frame's tick.
        glfwPollEvents();
        // An unfocused window takes no pad input, as it takes no keys.
        pad.apply(d.focused ? read_pad() : PadReading{}, input);
        const auto now = std::chrono::steady_clock::now();
        double dt = std::chrono::duration<double>(now - last).count();
        last = now;
        if (dt > 0.25) dt = 0.25;  // a dragged or stalled window does not fast-forward the chase
        play_frame(controls, recorder, replay_path, dt);
        // Adds up the capped dt, so options.seconds counts game time: a stall of 3 seconds adds
        // only 0.25.
        clock += dt;
        if (sound) {
            sound_sync.frame(engine, *sound);
            sound->update(static_cast<float>(dt));
        }
        int fw, fh;
        glfwGetFramebufferSize(window, &fw, &fh);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        renderer->set_pressed(controls.buttons().held());
        // The framebuffer can have zero size, for example while the window is minimised. Drawing
        // is then skipped, but the game has still been ticked.
        if (fw > 0 && fh > 0) renderer->draw(engine, fw, fh);
        ++frame;
        // A limit of zero or less is off, and whichever active limit is reached first ends the
        // run. With frames = 60, the sixtieth pass is the last.
        const bool last_frame =
            (options.frames > 0 && frame >= options.frames) || (options.seconds > 0 && clock >= options.seconds);
        // Must happen before glfwSwapBuffers, after which the back buffer's contents are
        // undefined. If the window closes or the game quits before a limit is reached, no
        // screenshot is taken.
        if (last_frame && !options.screenshot.empty()) {
            if (fw <= 0 || fh <= 0 || !render::write_png(options.screenshot.string(), read_window(fw, fh))) {
                std::cerr << "pursuit: could not write the screenshot '" << options.screenshot.string() << "'\n";
                exit_code = 3;
            }
        }
        glfwSwapBuffers(window);
        if (last_frame) break;
    }
    if (sound) sound_sync.stop_all(*sound);
    // Saved on exit as well, so quitting in the middle of a mission still leaves its replay.
    save_replay(recorder, replay_path, log);
    if (!options.dump.empty()) {
        // The replace handler puts a substitute character in place of invalid UTF-8, where the
        // default handler would throw.
        const std::string text =
            dump_state(engine, clock, static_cast<uint64_t>(frame), &events).dump(1, ' ', false, Json::error_handler_t::replace) + "\n";
        if (!write_text(options.dump, text)) {
            std::cerr << "pursuit: could not write the dump to '" << options.dump.string() << "'\n";
            exit_code = 3;
        }
    }
    // The renderer goes first, while the window's OpenGL context still exists for it to release
    // its objects in.
    renderer.reset();
    glfwDestroyWindow(window);
    glfwTerminate();
    return exit_code;
}

}  // namespace pursuit
