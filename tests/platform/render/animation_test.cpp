// Animator clips chosen by parameters and cross-faded over time, the game's own
// controllers, and particles that move and fade with an effect's age.
#include <gtest/gtest.h>

#include "platform/render/animation.hpp"

namespace pursuit::render {
namespace {

// Two flat clips so a blend shows as a plain mix of their scales.
Controller two_clips() {
    std::vector<std::string> errors;
    // Each of Idle and Shoot has a single key, so its pose is constant and a blend's scale gives
    // the weight away: at weight w of Shoot it is 1 + w. The clip "pop" has no rule, so a test
    // must ask for it by name.
    Controller c = Controller::parse("test", Json::parse(R"({
        "default": "Idle", "fade": 0.5,
        "rules": [{"parameter": "Shoot", "clip": "Shoot", "fade": 0.2}],
        "clips": {
          "Idle":  {"length": 1, "loop": true, "keys": [{"t": 0, "scale": 1}]},
          "Shoot": {"length": 1, "loop": true, "keys": [{"t": 0, "scale": 2, "color": [1, 0, 0]}]},
          "pop":   {"length": 0.4, "then": "Idle", "keys": [{"t": 0, "scale": 0, "alpha": 0}, {"t": 0.4, "scale": 1, "alpha": 1}]}
        }})"), "test.json", errors);
    // The message after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(errors.empty()) << errors.front();
    return c;
}

TEST(Animation, ParameterSwitchesTheClipWithACrossFadeBothWays) {
    const Controller c = two_clips();
    ClipPlayer p;
    std::map<std::string, bool> params{{"Shoot", false}};
    // With no rule's parameter true, the first update settles on the default clip.
    p.update(c, params, 0.1f);
    EXPECT_EQ(p.current(), "Idle");
    EXPECT_FLOAT_EQ(p.pose(c).scale, 1);

    params["Shoot"] = true;
    // The rule's own fade (0.2 s): weights after each step, the old clip keeping the rest.
    const struct {
        // Elapsed time adds up over the rows: 0.05 / 0.2 gives 0.25, 0.15 / 0.2 gives 0.75, and
        // 0.25 s is past the fade, so the weight stays at 1. Scale is 1 * (1 - weight) + 2 *
        // weight.
        float dt, weight, scale;
    } steps[] = {{0, 0, 1}, {0.05f, 0.25f, 1.25f}, {0.1f, 0.75f, 1.75f}, {0.1f, 1, 2}, {0.5f, 1, 2}};
    // A step of zero length makes the switch without advancing the fade, so the first row sees
    // weight 0 and the loop skips its update.
    p.update(c, params, 0);
    for (const auto& s : steps) {
        if (s.dt > 0) p.update(c, params, s.dt);
        EXPECT_EQ(p.current(), "Shoot");
        EXPECT_NEAR(p.weight(), s.weight, 1e-4) << "after +" << s.dt;
        EXPECT_NEAR(p.pose(c).scale, s.scale, 1e-4) << "after +" << s.dt;
    }
    // Once the fade is complete the old clip is dropped.
    EXPECT_TRUE(p.previous().empty());

    // Back to the default with the controller's fade (0.5 s): halfway is half of each.
    params["Shoot"] = false;
    p.update(c, params, 0);
    p.update(c, params, 0.25f);
    EXPECT_EQ(p.current(), "Idle");
    EXPECT_EQ(p.previous(), "Shoot");
    EXPECT_NEAR(p.pose(c).scale, 1.5f, 1e-4);
    // Shoot's green is 0 and Idle names no colour, so 0.5 here means an unset colour counts as
    // green 1.
    EXPECT_NEAR(p.pose(c).color.y, 0.5f, 1e-4);
}

TEST(Animation, OneShotPlaysToItsEndThenFadesIntoItsFollower) {
    const Controller c = two_clips();
    ClipPlayer p;
    const std::map<std::string, bool> params;
    p.update(c, params, 0);
    // Asked for directly, not through a rule; with a fade of 0 Idle adds nothing, so alpha halfway
    // through the 0.4 s is 0.5.
    p.cross_fade("pop", 0);
    p.update(c, params, 0.2f);
    EXPECT_EQ(p.current(), "pop");  // the rules (default Idle) wait for the pop-in to finish
    EXPECT_NEAR(p.pose(c).alpha, 0.5f, 1e-4);
    // This takes the clip to 0.5 s, past its 0.4 s end; the next step outlasts the controller's
    // 0.5 s fade.
    p.update(c, params, 0.3f);
    p.update(c, params, 0.6f);
    EXPECT_EQ(p.current(), "Idle");
    EXPECT_NEAR(p.pose(c).scale, 1, 1e-4);
}

TEST(Animation, LoopingClipInterpolatesAndWraps) {
    Clip clip;
    clip.length = 1;
    clip.loop = true;
    // Between the last key and the end of the loop the pose heads back to the first key: 0.75 is
    // halfway from 3 to 1, so 2. Times outside the clip wrap, 1.25 to 0.25 and -0.25 to 0.75.
    clip.keys = {{0, {.scale = 1}}, {0.5f, {.scale = 3}}};
    const struct {
        float t, scale;
    } cases[] = {{0, 1}, {0.25f, 2}, {0.5f, 3}, {0.75f, 2}, {1.25f, 2}, {-0.25f, 2}};
    for (const auto& k : cases) EXPECT_NEAR(clip.at(k.t).scale, k.scale, 1e-4) << "t=" << k.t;
}

TEST(Animation, BadControllerDataIsReportedWithWhereAndWhat) {
    const struct {
        const char* json;
        const char* expected;
    } cases[] = {
        {R"({"default": "Missing", "clips": {}})", "no clip named 'Missing'"},
        {R"({"clips": {"A": {"length": 0, "keys": []}}})", "'length': expected more than 0 seconds"},
        {R"({"clips": {"A": {"keys": [{"t": 0.5}, {"t": 0.1}]}}})", "expected keys in time order"},
        {R"({"clips": {"A": {"keys": [{"t": 0, "color": [1, 0]}]}}})", "'color': expected an array of 3 numbers"},
        {R"({"rules": [{"parameter": "x"}], "clips": {}})", "expected {\"parameter\": name, \"clip\": name}"},
        {R"({"clips": {"A": {"then": "B", "keys": []}}})", "no clip named 'B'"},
    };
    for (const auto& k : cases) {
        std::vector<std::string> errors;
        Controller::parse("bad", Json::parse(k.json), "animations/bad.json", errors);
        // Stops here if nothing was reported, because the lines below read the first error. That
        // first error must name both the file and the fault.
        ASSERT_FALSE(errors.empty()) << k.json;
        EXPECT_NE(errors.front().find("animations/bad.json"), std::string::npos) << errors.front();
        EXPECT_NE(errors.front().find(k.expected), std::string::npos) << errors.front();
    }
}

TEST(Animation, GameControllersLoadCleanAndTheClockWarningPulses) {
    std::vector<std::string> errors;
    const ControllerLibrary lib = ControllerLibrary::load(std::string(PURSUIT_TEST_ASSETS_DIR) + "/animations", errors);
    // Lists every load error as its own failure, not just the first.
    for (const auto& e : errors) ADD_FAILURE() << e;
    const Controller* clock = lib.find("clock");
    ASSERT_NE(clock, nullptr);
    ASSERT_NE(lib.find("gunman"), nullptr);
    ClipPlayer p;
    p.update(*clock, {{"time_warning", true}}, 0);
    EXPECT_EQ(p.current(), "time_warning");
    // Both start outside the expected scales, so the first sample replaces them.
    float low = 10, high = 0;
    // Sixty steps of 1/60 s sample one second of the pulse.
    for (int i = 0; i < 60; ++i) {
        p.update(*clock, {{"time_warning", true}}, 1.f / 60);
        low = std::min(low, p.pose(*clock).scale);
        high = std::max(high, p.pose(*clock).scale);
        EXPECT_LT(p.pose(*clock).color.y, 0.6f);  // red throughout
    }
    EXPECT_GT(high - low, 0.1f);
}

TEST(Particles, EffectsMoveAndFadeWithAge) {
    for (ParticleKind kind : {ParticleKind::spark, ParticleKind::explosion}) {
        // The same last argument for both ages lets particle i be compared with itself later.
        const auto early = particles(kind, 0.05f, 3), later = particles(kind, 0.3f, 3);
        ASSERT_FALSE(early.empty());
        // The loop indexes both lists by the first one's size, so a mismatch must end the test.
        ASSERT_EQ(early.size(), later.size());
        float spread_early = 0, spread_later = 0;
        for (size_t i = 0; i < early.size(); ++i) {
            // Distance is compared as a sum over the burst, while alpha must fall for each
            // particle.
            spread_early += early[i].offset.length();
            spread_later += later[i].offset.length();
            EXPECT_LT(later[i].alpha, early[i].alpha);
        }
        EXPECT_GT(spread_later, spread_early);
        EXPECT_TRUE(particles(kind, 5, 3).empty()) << "a burst is over after a few seconds";
        EXPECT_EQ(particles(kind, 0.2f, 9).size(), early.size());
    }
    // Streams never run out, and their particles are somewhere else a moment later.
    for (ParticleKind kind : {ParticleKind::smoke, ParticleKind::rain, ParticleKind::muzzle_flash}) {
        const auto a = particles(kind, 30, 1), b = particles(kind, 30.07f, 1);
        ASSERT_FALSE(a.empty());
        bool moved = false;
        // One particle with a new offset or size is enough; a change of size alone counts.
        for (size_t i = 0; i < a.size(); ++i) moved |= !(a[i].offset == b[i].offset) || a[i].size != b[i].size;
        EXPECT_TRUE(moved);
    }
    // The kind is found wherever its word stands in the name, with or without "effect"; a name
    // with no such word gives none.
    EXPECT_EQ(particle_kind("effect_spark"), ParticleKind::spark);
    EXPECT_EQ(particle_kind("effect_bullet_spark"), ParticleKind::spark);
    EXPECT_EQ(particle_kind("engine_smoke_effect"), ParticleKind::smoke);
    EXPECT_EQ(particle_kind("effect_muzzle_flash_small"), ParticleKind::muzzle_flash);
    EXPECT_EQ(particle_kind("rain_streak"), ParticleKind::rain);
    EXPECT_EQ(particle_kind("police_car_01"), ParticleKind::none);
}

}  // namespace
}  // namespace pursuit::render
