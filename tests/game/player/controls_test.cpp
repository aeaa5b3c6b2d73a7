// The driving controls: press and release operations, the keyboard, the
// on-screen button sets and which set each control scheme shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "drive_fixture.hpp"
#include "platform/input/input.hpp"

using namespace pursuit;
using namespace pursuit::testing;
using game::Buttons;
using game::Controller;

namespace {

// Ties the name used in operation strings and button paths to the static flag it drives. Tests
// tell flags apart by this address, so an entry must point at the Buttons member itself, not at a
// copy.
struct Flag {
    const char* name;
    bool* flag;
};
const Flag flags[] = {{"Right", &Buttons::right},   {"Left", &Buttons::left},
                      {"Brake", &Buttons::brake},   {"Turbo", &Buttons::turbo},
                      {"Accelerate", &Buttons::accelerate}, {"Shoot", &Buttons::shoot}};

// Builds the string the engine calls by: op("Left", "Start") gives "Buttons.Left_Start".
std::string op(const char* name, const char* edge) { return std::string("Buttons.") + name + "_" + edge; }

}  // namespace

// One level serves all the flags, so each pass has to end with its flag released. No frame runs
// here: every result comes straight from the called operation.
TEST(Controls, OnlyTheAcceleratorCanBePressedBeforePlay) {
    Drive d;
    for (const Flag& f : flags) {
        const bool allowed = f.flag == &Buttons::accelerate;
        Controller::can_play = false;
        // The call must succeed even when the press is refused. Otherwise an operation that did
        // not run would leave the flag false and look just like a refusal.
        ASSERT_TRUE(d.engine().call(&d.buttons(), op(f.name, "Start")));
        EXPECT_EQ(*f.flag, allowed) << f.name << " pressed during the countdown";
        ASSERT_TRUE(d.engine().call(&d.buttons(), op(f.name, "Stop")));
        EXPECT_FALSE(*f.flag) << f.name;
        Controller::can_play = true;
        d.engine().call(&d.buttons(), op(f.name, "Start"));
        EXPECT_TRUE(*f.flag) << f.name << " pressed in play";
        // Play ends here with the control still down. If a release obeyed can_play as a press
        // does, the flag would stay stuck on.
        Controller::can_play = false;
        d.engine().call(&d.buttons(), op(f.name, "Stop"));
        EXPECT_FALSE(*f.flag) << f.name << ": a release always counts";
    }
}

// Fire sets two flags with one operation, and its release has to clear both when nothing else
// holds the accelerator.
TEST(Controls, FiringHoldsTheAccelerator) {
    Drive d;
    d.play();
    d.engine().call(&d.buttons(), "Buttons.Shoot_Start");
    EXPECT_TRUE(Buttons::shoot);
    EXPECT_TRUE(Buttons::accelerate);
    // 25 steps are 0.5 s, and at 20 units a second per second the speed goes from 10 to 20. The
    // tolerance of 0.5 leaves room for one step's change of 0.4.
    d.steps(25);
    EXPECT_NEAR(game::Player::speed, 20, 0.5) << "shooting speeds the car up";
    d.engine().call(&d.buttons(), "Buttons.Shoot_Stop");
    EXPECT_FALSE(Buttons::shoot);
    EXPECT_FALSE(Buttons::accelerate);
    // Fire during the countdown does nothing at all.
    Controller::can_play = false;
    d.engine().call(&d.buttons(), "Buttons.Shoot_Start");
    EXPECT_FALSE(Buttons::shoot);
    EXPECT_FALSE(Buttons::accelerate);
}

// The car accelerates while any control that accelerates is down, whichever
// was pressed first and whichever is let go of first; on screen and on keys.
TEST(Controls, LettingGoOfOneAcceleratingControlKeepsTheOther) {
    // The first four are control edges. Countdown and Play touch no control; they only switch
    // can_play, so a case can place a press before or after play begins.
    enum Edge { AccelDown, AccelUp, FireDown, FireUp, Countdown, Play };
    struct Case {
        const char* what;
        std::vector<Edge> edges;
        bool accelerating;
    };
    // A single shared flag cleared by any release would fail the first two cases, and a count of
    // presses that included refused ones would fail the countdown case: there the refused FireDown
    // must not outlive AccelUp.
    const Case cases[] = {
        {"accelerator held, fire tapped", {AccelDown, FireDown, FireUp}, true},
        {"fire held, accelerator tapped", {FireDown, AccelDown, AccelUp}, true},
        {"both let go, fire last", {AccelDown, FireDown, AccelUp, FireUp}, false},
        {"both let go, accelerator last", {FireDown, AccelDown, FireUp, AccelUp}, false},
        {"fire alone", {FireDown, FireUp}, false},
        {"fire pressed in the countdown does not count", {Countdown, FireDown, Play, AccelDown, AccelUp}, false},
        {"accelerator from the countdown, fire tapped in play", {Countdown, AccelDown, Play, FireDown, FireUp}, true},
    };
    // Feeds the same edges to whichever input the caller supplies, so the buttons and the keys are
    // held to one table.
    const auto run = [](const Case& c, const std::function<void(Edge)>& edge) {
        for (Edge e : c.edges) edge(e);
    };
    for (const Case& c : cases) {
        Drive d;
        // The paths below lie in Buttons_01, and touch() refuses a hidden button. The scheme is
        // therefore set before the first step, after which its set is on show.
        Controller::control = 1;
        d.steps(1);
        d.play();
        run(c, [&](Edge e) {
            if (e == Countdown || e == Play) {
                Controller::can_play = e == Play;
                return;
            }
            const char* button = e == AccelDown || e == AccelUp ? "Accelerate" : "Shoot";
            d.touch(std::string("Controls/Buttons/Buttons_01/") + button, e == AccelDown || e == FireDown);
            d.steps(1);
        });
        EXPECT_EQ(Buttons::accelerate, c.accelerating) << "on screen: " << c.what;
        // The flag alone could be right while the car ignores it, so the speed is compared as
        // well. Ten accelerating steps add 10 x 0.4 = 4; with nothing held the speed may fall or
        // stay, but not rise.
        const float before = game::Player::speed;
        d.steps(10);
        EXPECT_EQ(game::Player::speed > before, c.accelerating) << "on screen: " << c.what;

        // A fresh level for the keyboard pass. The flags are static and shared with the first
        // level, which takes no further steps from here on.
        Drive k;
        k.steps(1);
        k.play();
        run(c, [&](Edge e) {
            if (e == Countdown || e == Play) {
                Controller::can_play = e == Play;
                return;
            }
            const Key key = e == AccelDown || e == AccelUp ? Key::Up : Key::X;
            if (e == AccelDown || e == FireDown) {
                k.input().press(key);
            } else {
                k.input().release(key);
            }
            // Keys take effect when a frame runs. Without a step after each edge, a tap's press
            // and release would both come before the same frame.
            k.steps(1);
        });
        EXPECT_EQ(Buttons::accelerate, c.accelerating) << "on keys: " << c.what;
    }
}

// The press is made once, during the countdown, and never repeated. The 25 countdown steps leave
// the speed at 10, then 50 steps of play add 50 x 0.4 = 20, so the flag must have lasted across
// the change to play.
TEST(Controls, AcceleratorHeldThroughTheCountdownDrivesOnceItEnds) {
    Drive d;
    d.steps(1);
    d.engine().call(&d.buttons(), "Buttons.Accelerate_Start");
    d.steps(25);
    EXPECT_FLOAT_EQ(game::Player::speed, 10);
    d.play();
    d.steps(50);
    EXPECT_NEAR(game::Player::speed, 30, 1e-3);
}

TEST(Controls, ALevelOpensWithNothingHeldButFireAndTurnKept) {
    // Without a target nothing rewrites turn, so what the controls left is seen.
    GameFixture f({{"Drive_Test", drive_scene({}, false)}}, one_step_per_frame());
    // Everything is set after the fixture is built and before the level starts, so a flag found
    // false afterwards was cleared by the start or by the fixture's handling of it, not by a value
    // it already had.
    for (const Flag& fl : flags) *fl.flag = true;
    Buttons::turn = 0.6f;
    ASSERT_TRUE(f.start("Drive_Test"));
    for (const Flag& fl : flags) EXPECT_EQ(*fl.flag, fl.flag == &Buttons::shoot) << fl.name;
    EXPECT_FLOAT_EQ(Buttons::turn, 0.6f);
}

// All the keys share one level, so a flag left over from one key would show up in the next key's
// checks.
TEST(Controls, KeyboardCallsTheSameOperations) {
    struct Case {
        Key key;
        std::vector<bool*> set;
    };
    const Case cases[] = {{Key::Left, {&Buttons::left}},
                          {Key::Right, {&Buttons::right}},
                          {Key::Up, {&Buttons::accelerate}},
                          {Key::Down, {&Buttons::brake}},
                          {Key::X, {&Buttons::shoot, &Buttons::accelerate}}};
    Drive d;
    d.play();
    for (const Case& c : cases) {
        d.input().press(c.key);
        d.steps(1);
        // Every flag is checked, not just the key's own, so a key that also sets a neighbour's
        // flag is caught. X is expected to set two: shoot and accelerate.
        for (const Flag& f : flags) {
            const bool expected = std::find(c.set.begin(), c.set.end(), f.flag) != c.set.end();
            EXPECT_EQ(*f.flag, expected) << key_name(c.key) << " down: " << f.name;
        }
        // Three more frames without a new press: a held key must keep its flags up, not pulse them
        // for a single frame.
        d.steps(3);
        for (bool* flag : c.set) EXPECT_TRUE(*flag) << key_name(c.key) << " held";
        d.input().release(c.key);
        d.steps(1);
        for (const Flag& f : flags) EXPECT_FALSE(*f.flag) << key_name(c.key) << " up: " << f.name;
    }
    // Keys obey the same countdown rule as the buttons.
    Controller::can_play = false;
    // Both keys go down before the same frame, so one step shows the turn refused and the
    // accelerator accepted.
    d.input().press(Key::Left);
    d.input().press(Key::Up);
    d.steps(1);
    EXPECT_FALSE(Buttons::left);
    EXPECT_TRUE(Buttons::accelerate);
}

// Scheme 0 is turned into 1 and shows the first set. An unknown number such as 7 shows no set and
// is left as it stands.
TEST(Controls, EachSchemeShowsItsButtonSet) {
    struct Case {
        int control;
        bool set_01, set_02, set_03;
        int control_after;
    };
    for (const Case& c : {Case{0, true, false, false, 1}, Case{1, true, false, false, 1},
                          Case{2, false, true, false, 2}, Case{3, false, false, true, 3},
                          Case{7, false, false, false, 7}}) {
        Drive d;
        Controller::control = c.control;
        d.steps(1);
        auto shown = [&](const char* set) { return d.engine().find_path(set)->active(); };
        EXPECT_EQ(shown("Buttons_01"), c.set_01) << c.control;
        EXPECT_EQ(shown("Buttons_02"), c.set_02) << c.control;
        EXPECT_EQ(shown("Buttons_03"), c.set_03) << c.control;
        EXPECT_EQ(Controller::control, c.control_after);
    }
}

// Sets 2 and 3 are listed without Left and Right, since only the first set is expected to steer by
// buttons.
TEST(Controls, EveryOnScreenButtonHoldsAndReleasesItsFlag) {
    struct Case {
        int control;
        const char* set;
        std::vector<const char*> buttons;
    };
    for (const Case& c : {Case{1, "Buttons_01", {"Left", "Right", "Accelerate", "Brake", "Shoot"}},
                          Case{2, "Buttons_02", {"Accelerate", "Brake", "Shoot"}},
                          Case{3, "Buttons_03", {"Accelerate", "Brake", "Shoot"}}}) {
        Drive d;
        Controller::control = c.control;
        d.steps(1);
        d.play();
        for (const char* name : c.buttons) {
            const std::string path = std::string("Controls/Buttons/") + c.set + "/" + name;
            bool* flag = nullptr;
            // The last part of the button's path doubles as the flag's name. Each name listed
            // above has an entry in flags, so the pointer is set before it is read; a new button
            // needs an entry there too.
            for (const Flag& f : flags)
                if (std::string(f.name) == name) flag = f.flag;
            d.touch(path, true);
            EXPECT_TRUE(*flag) << path;
            d.touch(path, false);
            EXPECT_FALSE(*flag) << path;
            const Object* button = d.engine().find_path(path).get();
            EXPECT_TRUE(button->text || button->picture) << path << " has something to draw";
        }
    }
}
