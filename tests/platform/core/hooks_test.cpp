// The order in which the engine calls behaviour hooks: scene loads, the frame
// loop, spawned templates and objects that become active late.
#include <gtest/gtest.h>

#include "tests/fixtures/engine_fixture.hpp"

namespace pursuit::test {
namespace {

using Lines = std::vector<std::string>;

class HookOrder : public EngineTest {};

TEST_F(HookOrder, SceneObjectsFollowTheFrameOrder) {
    w.scene("Main", objects({probed("A"), probed("B", {{"children", kids({probed("C")})}})}));
    // Every object of the file exists before the first on_create runs.
    Probe::actions["A.create"] = [&](Probe& p) {
        note(p.engine().find("C") ? "A sees C" : "A misses C");
        p.start_routine(p.frames_then(1, "routine"));
    };
    ASSERT_TRUE(w.start());
    w.frames(2);
    const Lines expected = {
        "A.create", "A sees C", "B.create", "C.create",
        // Frame 1: 1/60 s is less than one 0.02 s step, so no physics yet.
        "-- frame 1", "A.start", "B.start", "C.start", "A.frame", "B.frame", "C.frame", "A.routine", "A.late",
        "B.late", "C.late",
        // Frame 2: 2/60 s holds one step.
        "-- frame 2", "A.step", "B.step", "C.step", "A.frame", "B.frame", "C.frame", "A.late", "B.late", "C.late"};
    EXPECT_EQ(journal, expected);
}

TEST_F(HookOrder, StartRunsOnceBeforeTheFirstStepOrFrame) {
    w.scene("Main", objects({probed("A")}));
    ASSERT_TRUE(w.start());
    w.run(120);
    EXPECT_EQ(journal_count("A.create"), 1u);
    EXPECT_EQ(journal_count("A.start"), 1u);
    const auto first = [](const char* line) { return std::find(journal.begin(), journal.end(), line); };
    EXPECT_LT(first("A.start"), first("A.step"));
    EXPECT_LT(first("A.start"), first("A.frame"));
}

TEST_F(HookOrder, FiftyPhysicsStepsASecondAtSixtyFrames) {
    w.scene("Main", objects({probed("A")}));
    ASSERT_TRUE(w.start());
    std::vector<int> per_frame;
    int steps = 0;
    float step_dt = 0, frame_dt = 0;
    Probe::actions["A.step"] = [&](Probe& p) {
        ++steps;
        step_dt = p.engine().delta_time();
    };
    Probe::actions["A.frame"] = [&](Probe& p) { frame_dt = p.engine().delta_time(); };
    for (int second = 0; second < 10; ++second) {
        int in_second = 0;
        for (int f = 0; f < 60; ++f) {
            steps = 0;
            w.run(1);
            per_frame.push_back(steps);
            in_second += steps;
        }
        EXPECT_EQ(in_second, 50) << "second " << second;
    }
    for (size_t i = 0; i < per_frame.size(); ++i) EXPECT_TRUE(per_frame[i] == 0 || per_frame[i] == 1) << "frame " << i + 1;
    const std::vector<int> first_six(per_frame.begin(), per_frame.begin() + 6);
    EXPECT_EQ(first_six, (std::vector<int>{0, 1, 1, 1, 1, 1}));
    EXPECT_FLOAT_EQ(step_dt, 0.02f);
    EXPECT_FLOAT_EQ(frame_dt, 1.0f / 60.0f);
}

TEST_F(HookOrder, InactiveObjectsGetNoHooksUntilFirstActivated) {
    w.scene("Main", objects({probed("A"), probed("Off", {{"active", false}, {"children", kids({probed("Kid")})}})}));
    ASSERT_TRUE(w.start());
    w.run(10);
    EXPECT_TRUE(journal_with("Off").empty());
    EXPECT_TRUE(journal_with("Kid").empty());
    EXPECT_FALSE(w.engine().find("Off")) << "find returns active objects only";

    journal.clear();
    w.get("Off").set_active(true);
    // Created at the moment it is switched on, child included; started with the next frame.
    EXPECT_EQ(journal, (Lines{"Off.create", "Kid.create"}));
    w.frame();
    EXPECT_EQ(journal_with("Off"), (Lines{"Off.create", "Off.start", "Off.step", "Off.frame", "Off.late"}));

    // Switched off again: silent, and switching it back on does not create it twice.
    w.get("Off").set_active(false);
    journal.clear();
    w.frames(3);
    EXPECT_TRUE(journal_with("Off").empty());
    EXPECT_TRUE(journal_with("Kid").empty());
    w.get("Off").set_active(true);
    w.frame();
    EXPECT_EQ(journal_count("Off.create"), 0u);
    EXPECT_EQ(journal_count("Off.start"), 0u);
    EXPECT_EQ(journal_count("Off.frame"), 1u);
}

TEST_F(HookOrder, ActivatedDuringAPassWaitsForItsStart) {
    w.scene("Main", objects({probed("A"), probed("Late", {{"active", false}})}));
    ASSERT_TRUE(w.start());
    w.frame();
    Probe::actions["A.frame"] = [&](Probe& p) {
        Probe::actions.erase("A.frame");
        p.engine().find_path("Late")->set_active(true);
    };
    journal.clear();
    w.frame();
    // Late comes after A in the same pass, yet is not started: no frame or late hook yet.
    EXPECT_EQ(journal_with("Late"), (Lines{"Late.create"}));
    w.frame();
    EXPECT_EQ(journal_with("Late"), (Lines{"Late.create", "Late.start", "Late.step", "Late.frame", "Late.late"}));
}

TEST_F(HookOrder, AHookSwitchingItsObjectOffEndsItsTurn) {
    // Two Probes on each object: the first one's hook switches the object off.
    Json pair = probed("Pair");
    pair["behaviours"].push_back(probe());
    Json shy = probed("Shy");
    shy["behaviours"].push_back(probe());
    w.scene("Main", objects({pair, shy}));
    Probe::actions["Shy.create"] = [](Probe& p) {
        Probe::actions.erase("Shy.create");
        p.object().set_active(false);
    };
    ASSERT_TRUE(w.start());
    EXPECT_EQ(journal_count("Shy.create"), 1u) << "the second is created when Shy is switched on";
    w.frame();
    Probe::actions["Pair.frame"] = [](Probe& p) { p.object().set_active(false); };
    journal.clear();
    w.frame();
    EXPECT_EQ(journal_count("Pair.frame"), 1u);
    EXPECT_EQ(journal_count("Pair.late"), 0u);
    w.get("Shy").set_active(true);
    EXPECT_EQ(journal_count("Shy.create"), 1u);
}

TEST_F(HookOrder, BehaviourAddedInPlayIsCreatedAtOnce) {
    w.scene("Main", objects({object("Empty")}));
    ASSERT_TRUE(w.start());
    Object& o = w.get("Empty");
    o.add_behaviour(std::make_unique<Probe>());
    EXPECT_EQ(journal, (Lines{"Empty.create"}));
    EXPECT_EQ(o.get<Probe>()->class_name(), "Probe");
    w.frame();
    EXPECT_EQ(journal, (Lines{"Empty.create", "-- frame 1", "Empty.start", "Empty.frame", "Empty.late"}));
}

// ---------------------------------------------------------------- spawned templates

struct SpawnCase {
    const char* hook;  // where A spawns the template
    Lines during;      // the journal of that frame, from the spawn on
    Lines next;        // the next frame's lines for the spawned objects
};

class SpawnHooks : public EngineTest, public ::testing::WithParamInterface<SpawnCase> {};

TEST_P(SpawnHooks, CreatedInTheCallStartedLater) {
    const SpawnCase& c = GetParam();
    w.scene("Main", objects({probed("A")}));
    w.tpl("Car", probed("Car", {{"children", kids({probed("Wheel")})}}));
    ASSERT_TRUE(w.start());
    w.frames(2);  // past frame 1, so the next frame holds a physics step
    ObjectRef spawned;
    Probe::actions[std::string("A.") + c.hook] = [&](Probe& p) {
        Probe::actions.erase(std::string("A.") + c.hook);
        spawned = p.engine().spawn(TemplateRef{"Car"});
        // The caller holds a created object: its hooks ran inside spawn().
        note(spawned && journal_count("Car.create") == 1 && journal_count("Wheel.create") == 1
                 ? "spawn returned a created Car"
                 : "spawn returned too early");
        note(p.engine().find("Wheel") ? "Wheel findable" : "Wheel missing");
    };
    journal.clear();
    w.frame();
    auto from = std::find(journal.begin(), journal.end(), "Car.create");
    ASSERT_NE(from, journal.end());
    EXPECT_EQ(Lines(from, journal.end()), c.during);
    journal.clear();
    w.frame();
    Lines car;
    for (const auto& l : journal)
        if (l.rfind("Car.", 0) == 0 || l.rfind("Wheel.", 0) == 0) car.push_back(l);
    EXPECT_EQ(car, c.next);
}

INSTANTIATE_TEST_SUITE_P(
    Passes, SpawnHooks,
    ::testing::Values(
        // Spawned in on_frame: the rest of the frame passes it by.
        SpawnCase{"frame",
                  {"Car.create", "Wheel.create", "spawn returned a created Car", "Wheel findable", "A.late"},
                  {"Car.start", "Wheel.start", "Car.step", "Wheel.step", "Car.frame", "Wheel.frame", "Car.late",
                   "Wheel.late"}},
        // Spawned in on_physics_step: not stepped by that pass, but started before the
        // step's physics (so its contacts reach it) and in that frame's on_frame.
        SpawnCase{"step",
                  {"Car.create", "Wheel.create", "spawn returned a created Car", "Wheel findable", "Car.start",
                   "Wheel.start", "A.frame", "Car.frame", "Wheel.frame", "A.late", "Car.late", "Wheel.late"},
                  {"Car.step", "Wheel.step", "Car.frame", "Wheel.frame", "Car.late", "Wheel.late"}},
        // Spawned in on_late_frame: nothing more this frame.
        SpawnCase{"late",
                  {"Car.create", "Wheel.create", "spawn returned a created Car", "Wheel findable"},
                  {"Car.start", "Wheel.start", "Car.step", "Wheel.step", "Car.frame", "Wheel.frame", "Car.late",
                   "Wheel.late"}}),
    [](const ::testing::TestParamInfo<SpawnCase>& i) { return std::string(i.param.hook); });

TEST_F(HookOrder, SpawnedInactiveTemplateWaitsForActivation) {
    w.scene("Main", objects({object("Root")}));
    w.tpl("Hidden", probed("Hidden", {{"active", false}}));
    ASSERT_TRUE(w.start());
    ObjectRef r = w.engine().spawn(TemplateRef{"Hidden"});
    ASSERT_TRUE(r);
    w.frames(2);
    EXPECT_TRUE(journal_with("Hidden.").empty());
    r->set_active(true);
    w.frame();
    EXPECT_EQ(journal_with("Hidden."), (Lines{"Hidden.create", "Hidden.start", "Hidden.step", "Hidden.frame", "Hidden.late"}));
}

TEST_F(HookOrder, MissingTemplateSpawnsNothing) {
    w.scene("Main", objects({object("Root")}));
    ASSERT_TRUE(w.start());
    const size_t before = w.engine().objects().size();
    EXPECT_FALSE(w.engine().spawn(TemplateRef{"Nowhere"}));
    EXPECT_FALSE(w.engine().spawn(TemplateRef{}, {1, 2, 3}, {}, &w.get("Root")));
    EXPECT_FALSE(w.engine().has_template("Nowhere"));
    EXPECT_EQ(w.engine().objects().size(), before);
    EXPECT_TRUE(w.errors().empty());
}

TEST_F(HookOrder, SpawnUnderADestroyedParentSpawnsNothing) {
    w.scene("Main", objects({object("Root")}));
    w.tpl("Car", probed("Car"));
    ASSERT_TRUE(w.start());
    Object& root = w.get("Root");
    w.engine().destroy(&root);
    EXPECT_FALSE(w.engine().spawn(TemplateRef{"Car"}, {}, {}, &root));
    EXPECT_TRUE(journal_with("Car").empty());
}

}  // namespace
}  // namespace pursuit::test
