#pragma once
// The game's own assets and classes in-process, plus scenes a test adds, so a
// test can step frames and read the static fields directly.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "game/settings/tuning.hpp"
#include "game/register.hpp"
#include "platform/assets/assets.hpp"
#include "platform/backends/headless/headless.hpp"

namespace pursuit::testing {

// At 50 frames per second every frame is exactly one 0.02 s physics step, so a
// test can count steps by frames.
inline HeadlessOptions one_step_per_frame() {
    HeadlessOptions o;
    o.fps = 50;
    return o;
}

// Live (not destroyed) objects of exactly this name, active or not.
inline int count_live(Engine& engine, const std::string& name) {
    int n = 0;
    for (const ObjectRef& r : engine.objects())
        if (r->name == name && !r->destroyed()) ++n;
    return n;
}

class GameFixture {
public:
    // Loads the game's assets; `extra_scenes` are added (name, JSON) and appended
    // to the build order after the game's own scenes.
    explicit GameFixture(std::vector<std::pair<std::string, Json>> extra_scenes = {}, HeadlessOptions options = {}) {
        game::registry().reset_statics();
        game::Tilt_Tuning::reset();
        std::vector<std::string> errors;
        assets_ = AssetSet::load(PURSUIT_GAME_ASSETS_DIR, errors);
        for (const auto& e : errors) ADD_FAILURE() << "game assets: " << e;
        auto order = assets_.build_order();
        for (auto& [name, data] : extra_scenes) {
            assets_.add_scene(name, data);
            order.push_back(name);
        }
        assets_.set_build_order(order);
        std::vector<std::string> compose_errors;
        assets_.compose(compose_errors);
        for (const auto& e : compose_errors) ADD_FAILURE() << "compose: " << e;
        platform_ = std::make_unique<HeadlessPlatform>(game::registry(), assets_, options);
    }

    Engine& engine() { return platform_->engine(); }
    Input& input() { return platform_->input(); }
    HeadlessPlatform& platform() { return *platform_; }
    bool start(const std::string& scene) { return engine().start(scene); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) platform_->frame();
    }
    // Runs frames until `seconds` of simulator clock have passed.
    void run(double seconds) { frames(static_cast<int>(seconds * platform_->fps() + 0.5)); }
    Object* find(const std::string& name) { return engine().find(name).get(); }
    // The object at a scene path (or of a name); a missing one ends the test.
    Object& must(const std::string& path) {
        Object* o = engine().find_path(path).get();
        if (!o) throw std::runtime_error("no object " + path);
        return *o;
    }
    std::string label(const std::string& path) {
        Object& o = must(path);
        return o.text ? o.text->text : "<no label>";
    }
    // Presses an on-screen button as a finger does: its click bindings, in order.
    void click(const std::string& path) {
        Object& o = must(path);
        ASSERT_TRUE(o.button) << path;
        for (const ButtonBinding& b : o.button->click) EXPECT_TRUE(engine().call(b.target.get(), b.call)) << b.call;
    }
    bool logged(const std::string& line) const {
        for (const auto& l : platform_->engine().log().lines())
            if (l == line) return true;
        return false;
    }

private:
    AssetSet assets_;
    std::unique_ptr<HeadlessPlatform> platform_;
};

}  // namespace pursuit::testing
