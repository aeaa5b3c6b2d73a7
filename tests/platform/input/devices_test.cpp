// A gamepad's readings and the loss of the player's attention (focus, a hidden
// page), as every backend feeds them to the game.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "game/player/buttons.hpp"
#include "game/state/controller.hpp"
#include "game_fixture.hpp"
#include "platform/input/devices.hpp"
#include "platform/replay/replay.hpp"

namespace pursuit {
namespace {

using game::Buttons;
using game::Controller;

// Feeds hand-made pad readings through a PadMapper into an Input, and focus losses through a
// FocusPause, then checks what the player's controls see. The first tests look at the Input alone:
// held keys, press and release edges, and tilt. The later ones run a real game, where a change to
// the Input is judged after a frame has run, through the static state of Buttons and Controller.
// Tests that lose focus again after a frame call frame_done once that frame is over.
PadReading pad() {
    PadReading r;
    r.connected = true;
    return r;
}

TEST(Pad, ReadingsBecomeKeysAndTilt) {
    const struct {
        const char* what;
        PadReading reading;
        std::vector<Key> held;
        // Expected sideways tilt. The stick gives tilt sooner than it gives a key: 0.3 tilts
        // without pressing anything, while -0.8 tilts and also holds Left.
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
        // A fresh Input and mapper for each case, so no held key or edge carries over. It also
        // makes every held key newly pressed, which is why key_held and key_down share one
        // expected value below.
        Input in;
        PadMapper mapper;
        mapper.apply(c.reading, in);
        // Goes through the whole key range, so a reading that presses an extra key fails as surely
        // as one that misses its own.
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

TEST(Pad, GivesOneEdgePerPullAndLetsGoOnUnplug) {
    Input in;
    PadMapper mapper;
    PadReading r = pad();
    r.right_trigger = 1;
    r.left_x = 0.9f;
    mapper.apply(r, in);
    EXPECT_TRUE(in.key_down(Key::Up));
    // Ends the frame so that the first press edge is gone; otherwise the key_down check after the
    // second reading would still see it.
    in.end_frame();
    mapper.apply(r, in);  // still pulled: held, no second press
    EXPECT_TRUE(in.key_held(Key::Up));
    EXPECT_FALSE(in.key_down(Key::Up));
    in.end_frame();

    // A default reading lacks the connected flag that pad() sets. Up came from the trigger and
    // Right from the stick at 0.9, and both must be let go, with the tilt back at zero.
    mapper.apply(PadReading{}, in);  // unplugged mid-press
    EXPECT_TRUE(in.key_up(Key::Up));
    EXPECT_TRUE(in.key_up(Key::Right));
    EXPECT_FALSE(in.key_held(Key::Up));
    EXPECT_FLOAT_EQ(in.tilt().x, 0);
    EXPECT_FALSE(mapper.active());
}

TEST(Pad, DoesNotReleaseAKeyTheKeyboardHolds) {
    Input in;
    PadMapper mapper;
    in.press(Key::Up);  // the keyboard's up arrow
    PadReading r = pad();
    r.right_trigger = 1;
    mapper.apply(r, in);
    // A trigger let go reads -1, not 0. No frame ends between the steps, so a release wrongly sent
    // here would still show in key_up.
    r.right_trigger = -1;
    mapper.apply(r, in);
    EXPECT_TRUE(in.key_held(Key::Up));
    EXPECT_FALSE(in.key_up(Key::Up));
}

// A level after its countdown, with the player's controls live.
class PausingLevel : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(game.start("Level_01"));
        game.run(6);
        // Stops here if the countdown still runs, since the tests below rely on controls that
        // respond.
        ASSERT_TRUE(Controller::can_play);
    }
    int panels() { return testing::count_live(game.engine(), "Pause_Panel"); }
    testing::GameFixture game;
    FocusPause focus;
};

TEST_F(PausingLevel, PadDrivesTheCarsControls) {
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
    // Back to a connected pad at rest: the controls must drop because the readings changed, not
    // because the pad went away.
    r = pad();
    mapper.apply(r, game.input());
    game.frames(1);
    EXPECT_FALSE(Buttons::shoot);
    EXPECT_FALSE(Buttons::left);
    EXPECT_FALSE(Buttons::accelerate);
}

TEST_F(PausingLevel, FocusLossPausesOnceAndReleasesHeldControls) {
    game.input().press(Key::Up);
    game.input().press(Key::X);
    game.frames(1);
    ASSERT_TRUE(Buttons::shoot);

    // True means this loss asked for a pause. No frame has run before the second call, so its
    // false can't come from the game being paused already.
    EXPECT_TRUE(focus.focus_lost(game.engine(), game.input()));
    // Focus can come and go twice before the next frame: still one panel.
    EXPECT_FALSE(focus.focus_lost(game.engine(), game.input()));
    game.frames(1);
    focus.frame_done();
    EXPECT_TRUE(Controller::paused);
    EXPECT_FALSE(Controller::can_play);
    EXPECT_EQ(panels(), 1);
    // The test never releases Up or X itself, so the focus loss must have let them go.
    EXPECT_FALSE(Buttons::shoot);
    EXPECT_FALSE(Buttons::accelerate);

    // Already paused: losing focus again neither stacks a panel nor resumes.
    EXPECT_FALSE(focus.focus_lost(game.engine(), game.input()));
    game.frames(2);
    EXPECT_TRUE(Controller::paused);
    EXPECT_EQ(panels(), 1);
}

TEST_F(PausingLevel, FocusLossAfterResumePausesAgain) {
    ASSERT_TRUE(focus.focus_lost(game.engine(), game.input()));
    game.frames(1);
    focus.frame_done();
    ObjectRef panel = game.engine().find("Pause_Panel");
    ASSERT_TRUE(panel);
    // Resumes through the panel's own method; the pause is checked as lifted only after the next
    // frame.
    game.engine().call(panel.get(), "Pause.Play");
    game.frames(1);
    focus.frame_done();
    ASSERT_FALSE(Controller::paused);
    EXPECT_TRUE(focus.focus_lost(game.engine(), game.input()));
    game.frames(1);
    EXPECT_TRUE(Controller::paused);
}

TEST(FocusPause, NothingToPauseOutsideALevel) {
    testing::GameFixture game;
    ASSERT_TRUE(game.start("MainMenu"));
    game.frames(2);
    FocusPause focus;
    // Refused in the menu, and the frame that follows must not pause either.
    EXPECT_FALSE(focus.focus_lost(game.engine(), game.input()));
    game.frames(1);
    EXPECT_FALSE(Controller::paused);
}

}  // namespace
}  // namespace pursuit
