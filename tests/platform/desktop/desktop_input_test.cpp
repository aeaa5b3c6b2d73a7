// Keyboard, gamepad and focus handling of the desktop window, fed by hand.
#include <gtest/gtest.h>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "game/player/buttons.hpp"
#include "game/state/controller.hpp"
#include "game_fixture.hpp"
#include "platform/backends/desktop/desktop.hpp"
#include "platform/backends/desktop/desktop_input.hpp"

namespace pursuit {
namespace {

using game::Buttons;
using game::Controller;

TEST(DesktopKeys, MapsTheDrivingKeysAndIgnoresTheRest) {
    const struct {
        int window_key;
        std::optional<Key> key;
    } cases[] = {
        {GLFW_KEY_LEFT, Key::Left}, {GLFW_KEY_RIGHT, Key::Right}, {GLFW_KEY_UP, Key::Up},
        {GLFW_KEY_DOWN, Key::Down}, {GLFW_KEY_X, Key::X},         {GLFW_KEY_O, Key::O},
        {GLFW_KEY_ESCAPE, Key::Escape}, {GLFW_KEY_BACKSPACE, Key::Escape},
        {GLFW_KEY_F11, std::nullopt},  // the window's own: fullscreen
        {GLFW_KEY_Z, std::nullopt},     {GLFW_KEY_SPACE, std::nullopt}, {GLFW_KEY_UNKNOWN, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(desktop_key(c.window_key), c.key) << "window key " << c.window_key;
}

PadReading pad() {
    PadReading r;
    r.connected = true;
    return r;
}

TEST(DesktopPad, ReadingsBecomeKeysAndTilt) {
    const struct {
        const char* what;
        PadReading reading;
        std::vector<Key> held;
        float tilt_x;
    } cases[] = {
        {"at rest", pad(), {}, 0},
        {"stick inside the dead zone", [] { auto r = pad(); r.left_x = 0.1f; return r; }(), {}, 0},
        {"stick a little right: tilt only", [] { auto r = pad(); r.left_x = 0.3f; return r; }(), {}, 0.3f},
        {"stick far left: tilt and steer", [] { auto r = pad(); r.left_x = -0.8f; return r; }(), {Key::Left}, -0.8f},
        {"stick beyond its range", [] { auto r = pad(); r.left_x = 1.4f; return r; }(), {Key::Right}, 1},
        {"dpad right", [] { auto r = pad(); r.dpad_right = true; return r; }(), {Key::Right}, 0},
        {"right trigger pulled", [] { auto r = pad(); r.right_trigger = 0.6f; return r; }(), {Key::Up}, 0},
        {"right trigger touched", [] { auto r = pad(); r.right_trigger = -0.5f; return r; }(), {}, 0},
        {"left trigger pulled", [] { auto r = pad(); r.left_trigger = 1; return r; }(), {Key::Down}, 0},
        {"fire button", [] { auto r = pad(); r.fire = true; return r; }(), {Key::X}, 0},
        {"back button", [] { auto r = pad(); r.back = true; return r; }(), {Key::Escape}, 0},
    };
    for (const auto& c : cases) {
        Input in;
        PadMapper mapper;
        mapper.apply(c.reading, in);
        for (size_t i = 0; i < static_cast<size_t>(Key::Count); ++i) {
            const Key k = static_cast<Key>(i);
            const bool want = std::find(c.held.begin(), c.held.end(), k) != c.held.end();
            EXPECT_EQ(in.key_held(k), want) << c.what << ": " << key_name(k);
            EXPECT_EQ(in.key_down(k), want) << c.what << ": " << key_name(k);
        }
        EXPECT_FLOAT_EQ(in.tilt().x, c.tilt_x) << c.what;
        EXPECT_FLOAT_EQ(in.tilt().z, -1) << c.what;
    }
}

TEST(DesktopPad, GivesOneEdgePerPullAndLetsGoOnUnplug) {
    Input in;
    PadMapper mapper;
    PadReading r = pad();
    r.right_trigger = 1;
    r.left_x = 0.9f;
    mapper.apply(r, in);
    EXPECT_TRUE(in.key_down(Key::Up));
    in.end_frame();
    mapper.apply(r, in);  // still pulled: held, no second press
    EXPECT_TRUE(in.key_held(Key::Up));
    EXPECT_FALSE(in.key_down(Key::Up));
    in.end_frame();

    mapper.apply(PadReading{}, in);  // unplugged mid-press
    EXPECT_TRUE(in.key_up(Key::Up));
    EXPECT_TRUE(in.key_up(Key::Right));
    EXPECT_FALSE(in.key_held(Key::Up));
    EXPECT_FLOAT_EQ(in.tilt().x, 0);
    EXPECT_FALSE(mapper.active());
}

TEST(DesktopPad, DoesNotReleaseAKeyTheKeyboardHolds) {
    Input in;
    PadMapper mapper;
    in.press(Key::Up);  // the keyboard's up arrow
    PadReading r = pad();
    r.right_trigger = 1;
    mapper.apply(r, in);
    r.right_trigger = -1;
    mapper.apply(r, in);
    EXPECT_TRUE(in.key_held(Key::Up));
    EXPECT_FALSE(in.key_up(Key::Up));
}

// A level after its countdown, with the player's controls live.
class DesktopLevel : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(game.start("Level_01"));
        game.run(6);
        ASSERT_TRUE(Controller::can_play);
    }
    int panels() { return testing::count_live(game.engine(), "Pause_Panel"); }
    testing::GameFixture game;
    FocusPause focus;
};

TEST_F(DesktopLevel, PadDrivesTheCarsControls) {
    PadMapper mapper;
    PadReading r = pad();
    r.right_trigger = 1;
    r.left_x = -1;
    mapper.apply(r, game.input());
    game.frames(1);
    EXPECT_TRUE(Buttons::accelerate);
    EXPECT_TRUE(Buttons::left);
    r.fire = true;
    mapper.apply(r, game.input());
    game.frames(1);
    EXPECT_TRUE(Buttons::shoot);
    r = pad();
    mapper.apply(r, game.input());
    game.frames(1);
    EXPECT_FALSE(Buttons::shoot);
    EXPECT_FALSE(Buttons::left);
    EXPECT_FALSE(Buttons::accelerate);
}

TEST_F(DesktopLevel, FocusLossPausesOnceAndReleasesHeldControls) {
    game.input().press(Key::Up);
    game.input().press(Key::X);
    game.frames(1);
    ASSERT_TRUE(Buttons::shoot);

    EXPECT_TRUE(focus.focus_lost(game.engine(), game.input()));
    // Focus can come and go twice before the next frame: still one panel.
    EXPECT_FALSE(focus.focus_lost(game.engine(), game.input()));
    game.frames(1);
    focus.frame_done();
    EXPECT_TRUE(Controller::paused);
    EXPECT_FALSE(Controller::can_play);
    EXPECT_EQ(panels(), 1);
    EXPECT_FALSE(Buttons::shoot);
    EXPECT_FALSE(Buttons::accelerate);

    // Already paused: losing focus again neither stacks a panel nor resumes.
    EXPECT_FALSE(focus.focus_lost(game.engine(), game.input()));
    game.frames(2);
    EXPECT_TRUE(Controller::paused);
    EXPECT_EQ(panels(), 1);
}

TEST_F(DesktopLevel, FocusLossAfterResumePausesAgain) {
    ASSERT_TRUE(focus.focus_lost(game.engine(), game.input()));
    game.frames(1);
    focus.frame_done();
    ObjectRef panel = game.engine().find("Pause_Panel");
    ASSERT_TRUE(panel);
    game.engine().call(panel.get(), "Pause.Play");
    game.frames(1);
    focus.frame_done();
    ASSERT_FALSE(Controller::paused);
    EXPECT_TRUE(focus.focus_lost(game.engine(), game.input()));
    game.frames(1);
    EXPECT_TRUE(Controller::paused);
}

TEST(DesktopFocus, NothingToPauseOutsideALevel) {
    testing::GameFixture game;
    ASSERT_TRUE(game.start("MainMenu"));
    game.frames(2);
    FocusPause focus;
    EXPECT_FALSE(focus.focus_lost(game.engine(), game.input()));
    game.frames(1);
    EXPECT_FALSE(Controller::paused);
}

TEST(DesktopLanguage, ReadsTheLocaleVariables) {
    const struct {
        const char *lc_all, *lang, *want;
    } cases[] = {
        {"", "en_GB.UTF-8", "en-GB"},
        {"", "pt_BR.UTF-8@euro", "pt-BR"},
        {"", "C.UTF-8", "en"},  // no language named: the default
        {"", "POSIX", "en"},
        {"", "", "en"},
        {"de_DE.UTF-8", "pt_BR.UTF-8", "de-DE"},  // LC_ALL wins
        {"C", "pt_BR.UTF-8", "en"},
    };
    const char* saved[3];
    const char* names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    std::string keep[3];
    for (int i = 0; i < 3; ++i) {
        saved[i] = std::getenv(names[i]);
        if (saved[i]) keep[i] = saved[i];
    }
    for (const auto& c : cases) {
        setenv("LC_ALL", c.lc_all, 1);
        unsetenv("LC_MESSAGES");
        setenv("LANG", c.lang, 1);
        EXPECT_EQ(system_language(), c.want) << "LC_ALL=" << c.lc_all << " LANG=" << c.lang;
    }
    for (int i = 0; i < 3; ++i) {
        if (saved[i])
            setenv(names[i], keep[i].c_str(), 1);
        else
            unsetenv(names[i]);
    }
}

}  // namespace
}  // namespace pursuit
