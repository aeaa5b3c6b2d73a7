#include "platform/backends/desktop/desktop.hpp"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <GLES3/gl3.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <memory>

#include "platform/assets/assets.hpp"
#include "platform/audio/audio.hpp"
#include "platform/core/engine.hpp"
#include "platform/input/input.hpp"
#include "platform/render/renderer.hpp"
#include "platform/render/ui_input.hpp"
#include "platform/services/curl_http.hpp"
#include "platform/services/local_services.hpp"
#include "platform/services/opener.hpp"
#include "platform/services/sqlite_leaderboard.hpp"
#include "platform/store/store.hpp"

namespace pursuit {

std::string system_language() {
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(var);
        if (!v || !*v || std::string(v) == "C" || std::string(v) == "POSIX") continue;
        std::string tag(v);
        tag = tag.substr(0, tag.find_first_of(".@"));
        for (char& c : tag)
            if (c == '_') c = '-';
        return tag.empty() ? "en" : tag;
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
    bool quit_ = false;
};

// Everything the window callbacks reach, through the window's user pointer.
struct Desktop {
    Engine* engine = nullptr;
    Input* input = nullptr;
    render::ButtonInput buttons;
    GLFWwindow* window = nullptr;
    bool fullscreen = false;
    int windowed_x = 100, windowed_y = 100, windowed_w = 1280, windowed_h = 720;
    double last_cursor_x = 0;
    bool have_cursor = false;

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
        if (!monitor) return;
        if (!fullscreen) {
            glfwGetWindowPos(window, &windowed_x, &windowed_y);
            glfwGetWindowSize(window, &windowed_w, &windowed_h);
            const GLFWvidmode* mode = glfwGetVideoMode(monitor);
            glfwSetWindowMonitor(window, monitor, 0, 0, mode->width, mode->height, mode->refreshRate);
        } else {
            glfwSetWindowMonitor(window, nullptr, windowed_x, windowed_y, windowed_w, windowed_h, 0);
        }
        fullscreen = !fullscreen;
        glfwSwapInterval(1);
    }

    // Losing the window pauses the mission as the on-screen pause button would.
    void focus_lost() {
        buttons.cancel_all(*engine);
        for (Key k : {Key::Left, Key::Right, Key::Up, Key::Down, Key::X, Key::O})
            if (input->key_held(k)) input->release(k);
        input->set_pointer_held(false);
        const StaticInfo* paused = engine->registry().find_static("Controller.paused");
        if (paused && paused->write() == Json(true)) return;
        ObjectRef pause = engine->find("Pause_Button");
        if (!pause || !pause->button || !pause->button->interactable) return;
        const std::vector<ButtonBinding> calls = pause->button->click;
        for (const ButtonBinding& b : calls) engine->call(b.target ? b.target.get() : pause.get(), b.call);
    }
};

Desktop& of(GLFWwindow* w) { return *static_cast<Desktop*>(glfwGetWindowUserPointer(w)); }

std::optional<Key> game_key(int key) {
    switch (key) {
        case GLFW_KEY_LEFT: return Key::Left;
        case GLFW_KEY_RIGHT: return Key::Right;
        case GLFW_KEY_UP: return Key::Up;
        case GLFW_KEY_DOWN: return Key::Down;
        case GLFW_KEY_X: return Key::X;
        case GLFW_KEY_O: return Key::O;
        case GLFW_KEY_ESCAPE: return Key::Escape;
        case GLFW_KEY_BACKSPACE: return Key::Escape;  // the phone's Back key
        default: return std::nullopt;
    }
}

void on_key(GLFWwindow* w, int key, int, int action, int) {
    Desktop& d = of(w);
    if (key == GLFW_KEY_F11 && action == GLFW_PRESS) return d.toggle_fullscreen();
    const auto k = game_key(key);
    if (!k || action == GLFW_REPEAT) return;
    if (action == GLFW_PRESS) d.input->press(*k);
    if (action == GLFW_RELEASE) d.input->release(*k);
}

void on_mouse_button(GLFWwindow* w, int button, int action, int) {
    if (button != GLFW_MOUSE_BUTTON_LEFT) return;
    Desktop& d = of(w);
    double x, y;
    glfwGetCursorPos(w, &x, &y);
    float rx, ry;
    d.reference_point(x, y, rx, ry);
    d.input->set_pointer_held(action == GLFW_PRESS);
    if (action == GLFW_PRESS) d.buttons.pointer_down(*d.engine, 0, rx, ry);
    if (action == GLFW_RELEASE) d.buttons.pointer_up(*d.engine, 0, rx, ry);
}

void on_cursor(GLFWwindow* w, double x, double) {
    Desktop& d = of(w);
    if (d.have_cursor) {
        int ww, wh;
        glfwGetWindowSize(w, &ww, &wh);
        // "Mouse X" in reference pixels, so a drag means the same on any window size.
        const float scale = ww > 0 ? 1280.f / static_cast<float>(ww) : 1;
        d.input->move_pointer(static_cast<float>(x - d.last_cursor_x) * scale * 0.05f);
    }
    d.last_cursor_x = x;
    d.have_cursor = true;
}

void on_focus(GLFWwindow* w, int focused) {
    if (!focused) of(w).focus_lost();
}

// The gamepad: left stick tilts, right trigger accelerates, left trigger brakes, A fires.
struct Pad {
    bool accel = false, brake = false, fire = false;
    bool active = false;
    void poll(Input& in) {
        GLFWgamepadstate s;
        if (!glfwJoystickIsGamepad(GLFW_JOYSTICK_1) || !glfwGetGamepadState(GLFW_JOYSTICK_1, &s)) {
            if (active) release_all(in);
            return;
        }
        active = true;
        float x = s.axes[GLFW_GAMEPAD_AXIS_LEFT_X];
        if (x > -0.15f && x < 0.15f) x = 0;  // sticks rest a little off centre
        in.set_tilt({x, 0, -1});
        follow(in, Key::Up, accel, s.axes[GLFW_GAMEPAD_AXIS_RIGHT_TRIGGER] > 0.3f);
        follow(in, Key::Down, brake, s.axes[GLFW_GAMEPAD_AXIS_LEFT_TRIGGER] > 0.3f);
        follow(in, Key::X, fire, s.buttons[GLFW_GAMEPAD_BUTTON_A] == GLFW_PRESS);
    }
    static void follow(Input& in, Key k, bool& was, bool now) {
        if (now && !was) in.press(k);
        if (!now && was) in.release(k);
        was = now;
    }
    void release_all(Input& in) {
        follow(in, Key::Up, accel, false);
        follow(in, Key::Down, brake, false);
        follow(in, Key::X, fire, false);
        in.set_tilt({0, 0, -1});
        active = false;
    }
};

}  // namespace

int run_desktop(const Registry& registry, const AssetSet& assets, const DesktopOptions& options) {
    glfwSetErrorCallback([](int code, const char* what) { std::cerr << "pursuit: window system: " << what << " (" << code << ")\n"; });
    if (!glfwInit()) {
        std::cerr << "pursuit: no display to open a window on (run scripts/play for the headless demo)\n";
        return 1;
    }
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
    glfwMakeContextCurrent(window);
    glfwSwapInterval(1);

    EventRecorder events;
    const std::string language = options.language.empty() ? system_language() : options.language;
    DesktopApplication app(language);
    const std::filesystem::path store_path = options.store_path.value_or(default_store_path());
    std::error_code ec;
    if (store_path.has_parent_path()) std::filesystem::create_directories(store_path.parent_path(), ec);
    std::vector<std::string> problems;
    StoreErrorSink report = [&problems](const std::string& m) { problems.push_back(m); };
    std::unique_ptr<SettingsStore> store = open_sqlite_store(store_path, report);

    Services services;
    services.store = store.get();
    services.app = &app;
    services.events = &events;
    Input input;
    EngineConfig config;
    config.seed = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    Engine engine(registry, assets, services, input, config);
    engine.log().echo = [](const std::string& line) { std::cerr << line << "\n"; };
    // The services report into the engine's log, so they are made once it exists.
    Log& log = engine.log();
    std::unique_ptr<Leaderboard> leaderboard =
        open_sqlite_leaderboard(store_path, [&log](const std::string& m) { log.error(m); });
    std::unique_ptr<Advertising> ads = make_local_advertising(log);
    std::unique_ptr<Analytics> analytics = make_local_analytics(log);
    std::unique_ptr<HttpClient> http = make_curl_http(log);
    std::unique_ptr<AddressOpener> opener = make_system_opener(log);
    std::unique_ptr<SoundSystem> sound = make_openal_sound_system(log, options.assets_dir / "sounds");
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

    Desktop d;
    d.engine = &engine;
    d.input = &input;
    d.window = window;
    glfwSetWindowUserPointer(window, &d);
    glfwSetKeyCallback(window, on_key);
    glfwSetMouseButtonCallback(window, on_mouse_button);
    glfwSetCursorPosCallback(window, on_cursor);
    glfwSetWindowFocusCallback(window, on_focus);
    if (!options.windowed) d.toggle_fullscreen();

    if (!engine.start()) {
        std::cerr << "pursuit: could not open the first scene\n";
        renderer.reset();
        glfwDestroyWindow(window);
        glfwTerminate();
        return 2;
    }
    SoundSourceSync sound_sync;
    Pad pad;
    auto last = std::chrono::steady_clock::now();
    while (!glfwWindowShouldClose(window) && !app.quit_requested()) {
        glfwPollEvents();
        pad.poll(input);
        const auto now = std::chrono::steady_clock::now();
        double dt = std::chrono::duration<double>(now - last).count();
        last = now;
        if (dt > 0.25) dt = 0.25;  // a dragged or stalled window does not fast-forward the chase
        engine.tick(dt);
        if (sound) {
            sound_sync.frame(engine, *sound);
            sound->update(static_cast<float>(dt));
        }
        int fw, fh;
        glfwGetFramebufferSize(window, &fw, &fh);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        renderer->set_pressed(d.buttons.held());
        if (fw > 0 && fh > 0) renderer->draw(engine, fw, fh);
        glfwSwapBuffers(window);
    }
    if (sound) sound_sync.stop_all(*sound);
    renderer.reset();
    glfwDestroyWindow(window);
    glfwTerminate();
    return 0;
}

}  // namespace pursuit
