// Timed routines: waits in game time, next-frame waits, the time scale, and
// routines that end with their object.
#include <gtest/gtest.h>

#include "tests/fixtures/engine_fixture.hpp"

namespace pursuit::test {
namespace {

using Lines = std::vector<std::string>;

// Starts routines on probes and checks on which frame, and in what place within the frame, they
// resume. Tests set up a one-scene world, start it, hand a routine to start_routine and then run
// frames, reading progress from the journal and leftovers from routine_count. Expected frames
// follow from 60 frames a second of game time, so a wait of half a second takes 30 frames at time
// scale 1. Actions meant for on_create have to be registered before the world starts, because that
// hook runs during the load.
class Routines : public EngineTest {
protected:
    // Runs frames until `line` is journalled; the frame it appeared in, or 0.
    int frame_of(const std::string& line, int limit) {
        // Checks after each frame, so the line must not be in the journal beforehand, or the first
        // frame run would be reported. A real hit is at least 1, which leaves 0 free to mean not
        // seen.
        for (int f = 0; f < limit; ++f) {
            w.run(1);
            if (journal_count(line) > 0) return static_cast<int>(w.platform->frames());
        }
        return 0;
    }
    Probe& a() { return w.get<Probe>("A"); }
};

struct WaitCase {
    int started_after;  // frames run before the routine starts; 0 means in on_create at load
    float seconds;
    // Counted from the start of the world, not of the routine: 7 frames plus 2.5 s * 60 gives 157.
    int ends_on;
};

class WaitSeconds : public Routines, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(WaitSeconds, EndsOnTheFrameWhoseGameTimeReachesIt) {
    const WaitCase c = GetParam();
    w.scene("Main", objects({quiet("A")}));
    if (c.started_after == 0)
        Probe::actions["A.create"] = [&](Probe& p) { p.start_routine(p.wait_then(c.seconds, "done")); };
    ASSERT_TRUE(w.start());
    if (c.started_after > 0) {
        w.run(c.started_after);
        a().start_routine(a().wait_then(c.seconds, "done"));
    }
    // The limit leaves ten spare frames, so a late routine fails with the frame it really ended on
    // instead of 0.
    EXPECT_EQ(frame_of("A.done", c.ends_on + 10), c.ends_on);
    EXPECT_EQ(w.engine().routine_count(), 0u);
}

// A wait that falls between frames ends on the later one: 0.02 s is 1.2 frames, so frame 2. The 60
// s case would show rounding errors adding up over 3600 frames.
INSTANTIATE_TEST_SUITE_P(Waits, WaitSeconds,
                         ::testing::Values(WaitCase{0, 3.0f, 180}, WaitCase{0, 0.5f, 30}, WaitCase{0, 1.0f / 60, 1},
                                           WaitCase{0, 0.02f, 2}, WaitCase{10, 1.0f, 70}, WaitCase{7, 2.5f, 157},
                                           WaitCase{0, 60.0f, 3600}));

TEST_F(Routines, NextFrameResumesInTheFollowingFramesRoutinePass) {
    w.scene("Main", objects({probed("A")}));
    Probe::actions["A.create"] = [](Probe& p) { p.start_routine(p.frames_then(2, "two frames")); };
    ASSERT_TRUE(w.start());
    w.frames(3);
    // Between on_frame and on_late_frame of frame 2.
    const Lines frame2 = {"-- frame 2", "A.step", "A.frame", "A.two frames", "A.late"};
    auto at = std::find(journal.begin(), journal.end(), "-- frame 2");
    // The range of five entries below starts at this iterator, so it must not be the end.
    ASSERT_NE(at, journal.end());
    EXPECT_EQ(Lines(at, at + 5), frame2);
    EXPECT_EQ(journal_count("A.two frames"), 1u);
}

TEST_F(Routines, TimeScaleZeroHoldsWaitsAndStepsButNotFrames) {
    w.scene("Main", objects({quiet("A")}));
    ASSERT_TRUE(w.start());
    int steps = 0, frames = 0;
    // Starts at a value no frame yields here, so the 0 expected below must come from on_frame
    // during the pause.
    float frame_dt = -1;
    Probe::actions["A.step"] = [&](Probe&) { ++steps; };
    Probe::actions["A.frame"] = [&](Probe& p) {
        ++frames;
        frame_dt = p.engine().delta_time();
    };
    a().start_routine(a().wait_then(1.0f, "done"));
    w.run(30);
    w.engine().set_time_scale(0);
    // Drops the counts of the 30 frames before the pause; half of the one-second wait is used up
    // by then.
    steps = frames = 0;
    const double paused_at = w.engine().game_time();
    w.run(200);
    EXPECT_EQ(steps, 0);
    EXPECT_EQ(frames, 200) << "on_frame keeps running so buttons work while paused";
    EXPECT_EQ(frame_dt, 0.0f);
    EXPECT_EQ(w.engine().game_time(), paused_at);
    EXPECT_EQ(journal_count("A.done"), 0u);
    w.engine().set_time_scale(1);
    // The remaining half second: 30 more frames.
    EXPECT_EQ(frame_of("A.done", 60), 230 + 30);
}

TEST_F(Routines, TimeScaleStretchesGameTimeNotTheStep) {
    w.scene("Main", objects({quiet("A")}));
    ASSERT_TRUE(w.start());
    int steps = 0;
    float step_dt = 0;
    Probe::actions["A.step"] = [&](Probe& p) {
        ++steps;
        step_dt = p.engine().delta_time();
    };
    w.engine().set_time_scale(0.5f);
    a().start_routine(a().wait_then(1.0f, "done"));
    // At half speed one second of game time takes 120 frames. Steps stay 0.02 s long and just come
    // less often: 1 / 0.02 = 50.
    EXPECT_EQ(frame_of("A.done", 200), 120);
    EXPECT_EQ(steps, 50);
    EXPECT_FLOAT_EQ(step_dt, 0.02f);
    // A negative scale is held at 0, so game time cannot run backwards.
    w.engine().set_time_scale(-3);
    EXPECT_EQ(w.engine().time_scale(), 0.0f);
}

TEST_F(Routines, DestroyedMidWaitNeverResumes) {
    w.scene("Main", objects({probed("A"), probed("B"), probed("C", {{"children", kids({probed("Kid")})}})}));
    ASSERT_TRUE(w.start());
    // b and kid refer into objects destroyed further down and must not be used after that.
    Probe& b = w.get<Probe>("B");
    Probe& kid = w.get<Probe>("C/Kid");
    b.start_routine(b.wait_then(1.0f, "a string long enough to live on the heap, not in the small buffer"));
    b.start_routine(b.frames_then(100, "frames"));
    kid.start_routine(kid.wait_then(0.5f, "kid"));
    // Ten frames leave all three routines waiting, as they need 60, 100 and 30. The 200 frames
    // after the destroys would be enough for each to finish.
    w.run(10);
    w.engine().destroy(w.engine().find("B"));
    w.engine().destroy(w.engine().find("C"));  // the kid's routine goes with its parent
    w.run(200);
    EXPECT_TRUE(journal_with("B.a string").empty());
    EXPECT_TRUE(journal_with("B.frames").empty());
    EXPECT_TRUE(journal_with("Kid.kid").empty());
    EXPECT_EQ(w.engine().routine_count(), 0u);
}

TEST_F(Routines, ARoutineDestroyingItsOwnObjectStops) {
    w.scene("Main", objects({probed("A")}));
    ASSERT_TRUE(w.start());
    a().start_routine(a().destroy_self_then());
    w.run(5);
    EXPECT_FALSE(w.engine().find_path("A"));
    EXPECT_EQ(journal_count("A.after own destroy"), 0u);
    EXPECT_EQ(w.engine().routine_count(), 0u);
}

TEST_F(Routines, RoutinesStartRoutines) {
    w.scene("Main", objects({quiet("A")}));
    ASSERT_TRUE(w.start());
    a().start_routine(a().chain(2));
    // The first part of each runs inside the call that made it.
    EXPECT_EQ(journal, (Lines{"A.chain 2 begins", "A.chain 1 begins", "A.chain 0 begins"}));
    // Each link has stopped at its own wait and is held separately. The innermost gets to its wait
    // first, and the endings below come in that same order.
    EXPECT_EQ(w.engine().routine_count(), 3u);
    w.frame();
    EXPECT_EQ(journal, (Lines{"A.chain 2 begins", "A.chain 1 begins", "A.chain 0 begins", "-- frame 1",
                              "A.chain 0 ends", "A.chain 1 ends", "A.chain 2 ends"}));
    EXPECT_EQ(w.engine().routine_count(), 0u);
}

TEST_F(Routines, ARoutineStartedInTheRoutinePassWaitsForTheNextOne) {
    w.scene("Main", objects({quiet("A")}));
    ASSERT_TRUE(w.start());
    a().start_routine(a().starts_later());
    w.frames(2);
    // The pass of frame 1 does not pick up a routine added while it runs, so inner has to wait for
    // frame 2.
    EXPECT_EQ(journal, (Lines{"-- frame 1", "A.outer", "-- frame 2", "A.inner"}));
}

TEST_F(Routines, AFinishedRoutineIsNotKept) {
    w.scene("Main", objects({probed("A")}));
    ASSERT_TRUE(w.start());
    // With no frames to wait, the routine finishes inside start_routine and nothing is stored. An
    // empty Routine is accepted and dropped likewise.
    a().start_routine(a().frames_then(0, "at once"));
    EXPECT_EQ(journal_count("A.at once"), 1u);
    EXPECT_EQ(w.engine().routine_count(), 0u);
    a().start_routine(Routine{});
    EXPECT_EQ(w.engine().routine_count(), 0u);
}

TEST_F(Routines, AThrowingRoutineIsLoggedAndTheGameGoesOn) {
    w.scene("Main", objects({probed("A")}));
    ASSERT_TRUE(w.start());
    a().start_routine(a().fail_after(0.1f));
    // The throw is due after 0.1 s * 60 = 6 frames, well within these ten.
    w.run(10);
    const auto errors = w.errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("'A'"), std::string::npos) << errors[0];
    EXPECT_EQ(w.engine().routine_count(), 0u);
    journal.clear();
    w.run(1);
    // The failure costs the object its routine only; its on_frame still runs.
    EXPECT_EQ(journal_count("A.frame"), 1u);
}

}  // namespace
}  // namespace pursuit::test
