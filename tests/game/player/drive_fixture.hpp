#pragma once
// A small level: the mission flags reset as a level scene does, car 1, its
// steering target, the chase camera and the driving controls, all copied from
// the game's own templates. At 50 frames a second every frame is exactly one
// physics step of 0.02 s, so a test can count steps.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "game/player/buttons.hpp"
#include "game/player/player.hpp"
#include "game/state/controller.hpp"
#include "game_fixture.hpp"
#include "platform/engine/engine.hpp"

namespace pursuit::testing {

// Car 1's top speed (its template's value).
constexpr float car_01_speed_max = 60;
constexpr float step = 0.02f;

// The level's objects; `changes` are laid over the listed template copies by
// name (e.g. {"Main Camera": {"position": [3, 4.5, -9]}}).
inline Json drive_scene(const Json& changes = Json::object(), bool with_target = true) {
    Json objects = Json::array();
    objects.push_back({{"name", "GamePlay_Controller"}, {"behaviours", {{{"class", "GamePlay_Controller"}}}}});
    auto add = [&](const char* tpl, const char* name) {
        Json o = {{"template", tpl}};
        if (changes.contains(name))
            for (auto it = changes[name].begin(); it != changes[name].end(); ++it) o[it.key()] = it.value();
        objects.push_back(o);
    };
    add("player_01", "Player_01");
    if (with_target) add("Target", "Target");
    add("Main Camera", "Main Camera");
    add("Controls", "Controls");
    return {{"objects", objects}};
}

// Euler angles come back in [0, 360); tests read them signed.
inline float signed_degrees(float a) { return a > 180 ? a - 360 : a; }

class Drive : public GameFixture {
public:
    explicit Drive(const Json& scene = drive_scene()) : GameFixture({{"Drive_Test", scene}}, one_step_per_frame()) {
        EXPECT_TRUE(start("Drive_Test"));
    }
    // Play as after the countdown: the flags a level scene opens with, then go.
    void play() { game::Controller::can_play = true; }
    void steps(int n) { frames(n); }
    Object& car() { return *must("Player"); }
    Object& target() { return *must("Target"); }
    Object& camera() { return *must("Main Camera"); }
    Object& buttons() { return *must("Buttons"); }
    game::Player& player() { return *car().get<game::Player>(); }
    // The on-screen button at `path`, as a finger presses or lets go of it.
    void touch(const std::string& path, bool down) {
        Object* o = engine().find_path(path).get();
        ASSERT_NE(o, nullptr) << path;
        ASSERT_TRUE(o->button) << path;
        ASSERT_TRUE(o->active()) << path << " is hidden";
        for (const ButtonBinding& b : down ? o->button->press : o->button->release)
            EXPECT_TRUE(engine().call(b.target.get(), b.call)) << path << " " << b.call;
    }

private:
    Object* must(const std::string& name) {
        Object* o = find(name);
        if (!o) throw std::runtime_error("no object " + name);
        return o;
    }
};

}  // namespace pursuit::testing
