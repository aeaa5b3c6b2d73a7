// The player's tilt tuning between the phone's reading and the steering target, and the
// keys that keep it (and the effects volume) beside the progress record.
#include <gtest/gtest.h>

#include <climits>

#include <algorithm>
#include <limits>

#include "drive_fixture.hpp"
#include "game/settings/tuning.hpp"
#include "platform/store/store.hpp"
#include "sim_support.hpp"

using namespace pursuit;
using namespace pursuit::testing;
using game::Controller;
using game::Tilt_Tuning;

TEST(TiltTuning, TheReadingReachesTheTargetPastLevelDeadZoneAndSensitivity) {
    // The expected values follow one order: subtract the level, take the dead zone off what is
    // left, then scale. With level 200 and tilt 0.33, 0.33 - 0.2 = 0.13, less 0.03 is 0.1, and 12
    // x 0.1 = 1.2 units.
    struct Case {
        const char* what;
        // Level is in thousandths of the tilt reading, so 200 means 0.2. The other two are step
        // numbers, not factors: in these cases sensitivity 1, 3 and 5 scale by 0.4, 1 and 2, and
        // dead zone 2 takes off 0.03.
        int32_t sensitivity, dead_zone, level;
        float tilt;
        float x;  // after 10 steps: 10 x 0.02 s x 60 units per unit of tilt = 12 x what steers
    };
    const Case cases[] = {
        {"a hand not quite still holds its lane", 3, 2, 0, 0.02f, 0},
        {"with no dead zone the same hand drifts", 3, 1, 0, 0.02f, 12 * 0.02f},
        {"steering starts from nothing at the zone's edge", 3, 2, 0, 0.13f, 12 * 0.1f},
        {"the highest sensitivity doubles it", 5, 2, 0, 0.13f, 12 * 0.2f},
        {"the lowest, to the left", 1, 2, 0, -0.13f, 12 * -0.04f},
        {"held at the calibrated angle is level", 3, 2, 200, 0.2f, 0},
        {"past the calibrated angle", 3, 2, 200, 0.33f, 12 * 0.1f},
        {"flat, when calibrated tilted left, steers right", 3, 2, -200, -0.1f, 12 * 0.07f},
        {"inside the widest zone", 3, 4, 0, 0.09f, 0},
        {"stored values out of range steer as the defaults", 0, 9, 5000, 0.13f, 12 * 0.1f},
    };
    for (const Case& c : cases) {
        Drive d;
        d.play();
        // The target is steered by the tilt reading under scheme 3, so the scheme is set before
        // any step is taken.
        Controller::control = 3;
        Tilt_Tuning::sensitivity = c.sensitivity;
        Tilt_Tuning::dead_zone = c.dead_zone;
        Tilt_Tuning::level = c.level;
        // Only the first component changes between cases; it is the one that steers.
        d.input().set_tilt({c.tilt, 0, -1});
        d.steps(10);
        EXPECT_NEAR(d.target().position().x, c.x, 1e-4) << c.what;
    }
    // Not-a-number fails every ordered comparison and spreads through arithmetic, so one such
    // reading could slip past a range check and spoil the target's position for good.
    EXPECT_EQ(Tilt_Tuning::steer(std::numeric_limits<float>::quiet_NaN()), 0) << "a broken reading never steers";
}

TEST(TiltTuning, CalibrateTakesTheHoldAngleAsLevel) {
    struct Case {
        float held;
        int32_t level;
    };
    for (const Case c : {Case{0.25f, 250}, Case{-0.4f, -400}, Case{0.95f, 700}}) {
        GameFixture g({{"Empty", Json{{"objects", Json::array()}}}});
        ASSERT_TRUE(g.start("Empty"));
        ASSERT_TRUE(g.engine().spawn(TemplateRef{"Config_Panel"}));
        // The spawned panel gets one frame before its button is looked up and used.
        g.frames(1);
        g.input().set_tilt({c.held, 0, -1});
        ObjectRef button = g.engine().find_path("Config/Tuning/Button_Calibrate");
        ASSERT_TRUE(button && button->button);
        // The test goes through the button's own binding, so a button wired to the wrong operation
        // fails here too.
        const ButtonBinding& b = button->button->click.at(0);
        ASSERT_TRUE(g.engine().call(b.target.get(), b.call));
        EXPECT_EQ(Tilt_Tuning::level, c.level) << c.held;
        // For the 0.95 case the level stopped at 700, so the actual hold would still be 0.25 past
        // level. The check uses the reading at the limit instead.
        EXPECT_EQ(Tilt_Tuning::steer(std::min(c.held, 0.7f)), 0) << "held as calibrated, the car goes straight";
    }
}

// Each saved value differs from its default, so a load that did nothing after the reset could not
// pass.
TEST(TiltTuning, TheKeysSurviveARestartBesideTheRecord) {
    auto store = make_memory_store();
    Tilt_Tuning::sensitivity = 5;
    Tilt_Tuning::dead_zone = 1;
    Tilt_Tuning::level = -120;
    Tilt_Tuning::volume = 0;  // silence is a choice, not a missing key
    Tilt_Tuning::save(*store);
    Tilt_Tuning::reset();
    Tilt_Tuning::load(*store);
    EXPECT_EQ(Tilt_Tuning::sensitivity, 5);
    EXPECT_EQ(Tilt_Tuning::dead_zone, 1);
    EXPECT_EQ(Tilt_Tuning::level, -120);
    EXPECT_EQ(Tilt_Tuning::volume, 0);
    // rfind with position 0 tests only for a prefix. The tuning keys share the store with the
    // progress record but must stay out of its key list, which keeps its 68 entries.
    for (const std::string& key : Controller::write_order())
        EXPECT_TRUE(key.rfind("tilt_", 0) != 0 && key != "sound_volume") << key << " belongs to the record";
    EXPECT_EQ(Controller::write_order().size(), 68u);
}

// Volume is stored one higher than it is, which lets silence be told from a missing key: a stored
// 1 loads as 0, and a stored 12 would be 11, past the top, so it becomes 10.
TEST(TiltTuning, ABadStoredValueFallsBackToItsDefault) {
    struct Expect {
        int32_t sensitivity, dead_zone, level, volume;
    };
    // The pairs list only the keys that are stored; those left out must load as defaults. -700 is
    // the last level accepted and -701 the first refused. The INT32_MIN row matters because
    // subtracting one from it would overflow a signed integer.
    const std::pair<std::vector<std::pair<const char*, int32_t>>, Expect> cases[] = {
        {{}, {3, 2, 0, 10}},  // a fresh store
        {{{"tilt_sensitivity", 9}, {"tilt_dead_zone", -3}, {"tilt_level", 5000}, {"sound_volume", 12}}, {3, 2, 0, 10}},
        {{{"tilt_sensitivity", 1}, {"tilt_dead_zone", 4}, {"tilt_level", -700}, {"sound_volume", 1}}, {1, 4, -700, 0}},
        {{{"tilt_level", -701}, {"sound_volume", -5}}, {3, 2, 0, 10}},
        {{{"tilt_level", INT32_MIN}, {"sound_volume", INT32_MIN}}, {3, 2, 0, 10}},  // no one-down to take
        {{{"tilt_level", INT32_MAX}, {"sound_volume", INT32_MAX}}, {3, 2, 0, 10}},
    };
    for (const auto& [stored, want] : cases) {
        auto store = make_memory_store();
        for (const auto& [key, value] : stored) store->set(key, value);
        // 77 is expected in no row, so a field that load() leaves untouched shows up as a failure.
        Tilt_Tuning::sensitivity = Tilt_Tuning::dead_zone = Tilt_Tuning::level = Tilt_Tuning::volume = 77;
        Tilt_Tuning::load(*store);
        EXPECT_EQ(Tilt_Tuning::sensitivity, want.sensitivity);
        EXPECT_EQ(Tilt_Tuning::dead_zone, want.dead_zone);
        EXPECT_EQ(Tilt_Tuning::level, want.level);
        EXPECT_EQ(Tilt_Tuning::volume, want.volume);
    }
    // The tuning is static and outlives this test, so the last row's values are not left for
    // whatever runs next.
    Tilt_Tuning::reset();
}

namespace {

// Presses a settings-panel button the way a tap does, through its binding.
void press(GameFixture& g, const std::string& path) {
    ObjectRef button = g.engine().find_path(path);
    // A fatal assertion returns from this helper only; the calling test carries on and meets the
    // failure in its own checks.
    ASSERT_TRUE(button && button->button) << path;
    const ButtonBinding& b = button->button->click.at(0);
    ASSERT_TRUE(g.engine().call(b.target.get(), b.call)) << path;
}

}  // namespace

// The panel shows what the phone's tilt does now, confirms a calibration for a moment,
// and names the chosen control scheme.
TEST(SettingsPanel, ALiveTiltMeterAConfirmedCalibrationAndTheSchemesName) {
    GameFixture g({{"Empty", Json{{"objects", Json::array()}}}});
    ASSERT_TRUE(g.start("Empty"));
    ASSERT_TRUE(g.engine().spawn(TemplateRef{"Config_Panel"}));
    g.frames(1);
    Object& meter = g.must("Config/Tuning/Tilt_Meter");
    // The bar is level at 0.5 and moves by what steers: 0.23 - 0.03 = 0.2 gives 0.7, and -0.33
    // gives 0.5 - 0.3 = 0.2. It is held between 0.02 and 1, so 0.9, which would give 1.37, fills
    // it.
    struct Reading {
        float tilt, fill;
    };
    // Default tuning: a dead zone of 0.03 g, sensitivity 1.
    for (const Reading r : {Reading{0, 0.5f}, Reading{0.02f, 0.5f}, Reading{0.23f, 0.7f}, Reading{-0.33f, 0.2f},
                            Reading{0.9f, 1}, Reading{-0.9f, 0.02f}}) {
        g.input().set_tilt({r.tilt, 0, -1});
        // The meter is redrawn by a frame, not by the change of tilt itself.
        g.frames(1);
        EXPECT_NEAR(meter.local_scale.x, r.fill, 1e-4f) << "tilt " << r.tilt;
    }

    Object& done = g.must("Config/Tuning/Calibrated");
    EXPECT_FALSE(done.active_self()) << "nothing to confirm yet";
    // Before calibration this reading filled the bar to 0.7. Afterwards the same reading must show
    // 0.5, which proves the meter uses the new level.
    g.input().set_tilt({0.23f, 0, -1});
    press(g, "Config/Tuning/Button_Calibrate");
    g.frames(1);
    EXPECT_TRUE(done.active_self());
    EXPECT_NEAR(meter.local_scale.x, 0.5f, 1e-4f) << "held as calibrated reads level";
    // Runs a little past the confirmation time, so the check does not fall on the very frame where
    // it ends.
    g.run(game::Tuning::confirm_seconds + 0.2);
    EXPECT_FALSE(done.active_self()) << "the confirmation goes after a moment";

    struct Scheme {
        const char* button;
        int32_t language;
        const char* caption;
    };
    for (const Scheme s : {Scheme{"Config/Button_Control_01", 0, "BUTTONS"}, Scheme{"Config/Button_Control_02", 0, "NO STEERING"},
                           Scheme{"Config/Button_Control_03", 1, "INCLINAR"}}) {
        // The language is set before the press, so the caption that follows has to be in it:
        // scheme 3 with language 1 reads INCLINAR.
        Controller::language = s.language;
        press(g, s.button);
        g.frames(1);
        EXPECT_EQ(g.label("Config/Caption_Control"), s.caption);
    }
}

// A language chosen on the panel holds at once, is kept on Close, and overrides the
// device's language on the next start; without a choice the device decides.
TEST(SettingsPanel, AChosenLanguageIsKeptAndOverridesTheDevices) {
    TempDir dir;
    const std::string store = (dir / "s.db").string();
    // Each call is a separate start of the game on the same store file, so the order of the calls
    // below matters: a run sees what earlier runs kept.
    auto language_after = [&](const std::string& device, const std::string& script) {
        const SimResult r = run_sim({"--language", device, "--run", "5", "--store", store, "--set", "Updates.message_already_shown=1"}, script);
        EXPECT_EQ(r.code, 0) << r.err;
        return r.stat("Controller.language");
    };
    EXPECT_EQ(language_after("en-GB", ""), 0);
    EXPECT_EQ(language_after("en-GB", "3.5 click Canvas/Button_Config\n3.8 click Config/Tuning/Button_Portuguese\n"), 1)
        << "at once";
    // The run before chose Portuguese but never pressed Close, so this start must find nothing
    // kept.
    EXPECT_EQ(language_after("en-GB", ""), 0) << "not kept without Close";
    EXPECT_EQ(language_after("en-GB", "3.5 click Canvas/Button_Config\n3.8 click Config/Tuning/Button_Portuguese\n"
                                      "4.2 click Config/Button_Close\n"),
              1);
    EXPECT_EQ(language_after("en-GB", ""), 1) << "the choice overrides the device";
    EXPECT_EQ(language_after("pt-BR", "3.5 click Canvas/Button_Config\n3.8 click Config/Tuning/Button_English\n"
                                      "4.2 click Config/Button_Close\n"),
              0);
    // English is language 0, so a kept 0 must be told from no choice at all; otherwise the pt-BR
    // device would decide again.
    EXPECT_EQ(language_after("pt-BR", ""), 0);
}
