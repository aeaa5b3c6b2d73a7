// Destroying objects: marked at once, removed at the end of the step or frame,
// with children and routines; handles never dangle.
#include <gtest/gtest.h>

#include "tests/fixtures/engine_fixture.hpp"

namespace pursuit::test {
namespace {

using Lines = std::vector<std::string>;

// Builds a scene of A, B and C with a child Kid for each test and runs frame 1, so create and
// start hooks are over before the test body begins. Tests then destroy objects, often from inside
// a hook through Probe::actions, and run further frames. They judge the result by the shared
// journal, which lists hooks in call order, and by whether ObjectRef handles still read as set.
class Destroy : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        w.scene("Main", objects({probed("A"), probed("B"), probed("C", {{"children", kids({probed("Kid")})}})}));
        ASSERT_TRUE(w.start());
        w.frame();
        // Drops the lines of creation and frame 1, so expected journals can begin at "-- frame 2",
        // which holds one physics step.
        journal.clear();
    }
};

TEST_F(Destroy, MarkedAtOnceRemovedAtTheEndOfTheFrame) {
    ObjectRef c = w.engine().find("C");
    ObjectRef kid = w.engine().find("Kid");
    Probe::actions["A.frame"] = [&](Probe& p) {
        Probe::actions.erase("A.frame");
        Engine& e = p.engine();
        e.destroy(c);
        // Still there to read until the frame ends, but no longer part of the game.
        note(std::string("marked ") + (c->destroyed() ? "C" : "") + (kid->destroyed() ? " Kid" : ""));
        note(e.find("C") || e.find("Kid") ? "find sees C" : "find misses C");
        note("send to C handled " + std::to_string(e.send(c, "Ping")));
        note("send to Kid handled " + std::to_string(e.send(kid, "Ping")));
    };
    w.frame();
    // C and Kid still have their step lines because the physics step ran before A.frame marked
    // them; their frame and late hooks are then skipped.
    EXPECT_EQ(journal, (Lines{"-- frame 2", "A.step", "B.step", "C.step", "Kid.step", "A.frame", "marked C Kid",
                              "find misses C", "send to C handled 0", "send to Kid handled 0", "B.frame", "A.late",
                              "B.late"}));
    EXPECT_FALSE(c);
    EXPECT_FALSE(kid);
    EXPECT_EQ(w.engine().objects().size(), 2u);
}

TEST_F(Destroy, AnOnFrameDestroyingALaterObjectAndItself) {
    Probe::actions["B.frame"] = [&](Probe& p) {
        p.engine().destroy(p.engine().find("C"));
        // B's frame line is already written when its action runs, so destroying itself only costs
        // it the late hook.
        p.engine().destroy(&p.object());
    };
    w.frame();
    EXPECT_EQ(journal, (Lines{"-- frame 2", "A.step", "B.step", "C.step", "Kid.step", "A.frame", "B.frame", "A.late"}));
    std::vector<std::string> names;
    for (const ObjectRef& r : w.engine().objects()) names.push_back(r->name);
    EXPECT_EQ(names, (Lines{"A"}));
    w.frame();
    // The journal was not cleared, so these two lines come from frame 2; the frame after it added
    // none for B.
    EXPECT_EQ(journal_with("B."), (Lines{"B.step", "B.frame"}));
}

TEST_F(Destroy, InAPhysicsStepRemovedBeforeTheFrame) {
    ObjectRef b = w.engine().find("B");
    // B comes after A in the step pass, so it loses its own step too. The handle is captured by
    // reference and read again in A.frame, which shows removal came before the frame hooks.
    Probe::actions["A.step"] = [&](Probe& p) { p.engine().destroy(b); };
    Probe::actions["A.frame"] = [&](Probe&) { note(b ? "B still there" : "B gone"); };
    w.frame();
    EXPECT_EQ(journal, (Lines{"-- frame 2", "A.step", "C.step", "Kid.step", "A.frame", "B gone", "C.frame",
                              "Kid.frame", "A.late", "C.late", "Kid.late"}));
}

TEST_F(Destroy, ChildrenAndRoutinesGoWithTheParent) {
    Probe& kid = w.get<Probe>("C/Kid");
    kid.start_routine(kid.wait_then(0.5f, "kid routine"));
    w.get<Probe>("A").start_routine(w.get<Probe>("A").wait_then(0.5f, "A routine"));
    ASSERT_EQ(w.engine().routine_count(), 2u);
    w.engine().destroy(w.engine().find("C"));
    w.frame();
    EXPECT_EQ(w.engine().routine_count(), 1u);
    // 60 frames are 1 s, well past the 0.5 s wait, so Kid's routine would have written its line
    // had it survived.
    w.run(60);
    EXPECT_EQ(journal_with("routine"), (Lines{"A.A routine"}));
    EXPECT_FALSE(w.engine().find_path("C/Kid"));
}

TEST_F(Destroy, DestroyingAChildKeepsTheParent) {
    Object& c = w.get("C");
    w.engine().destroy(c.find_child("Kid"));
    w.frame();
    EXPECT_TRUE(c.children().empty());
    EXPECT_TRUE(w.engine().find("C"));
    EXPECT_FALSE(c.find_child("Kid"));
}

TEST_F(Destroy, HandlesReadEmptyAndReusedSlotsDoNotReviveThem) {
    ObjectRef old = w.engine().create_object("Old");
    // Keeps the old index and generation for comparison once the slot is taken again.
    const ObjectRef copy = old;
    w.engine().destroy(old);
    EXPECT_TRUE(old) << "readable until the frame ends";
    w.frame();
    EXPECT_FALSE(old);
    EXPECT_EQ(old.get(), nullptr);
    // The next object may take the same slot; the old handle must still read empty.
    ObjectRef fresh = w.engine().create_object("Fresh");
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh.index(), copy.index());
    // The slot is the same, so the generation is what tells the old handle from the new one.
    EXPECT_NE(fresh.generation(), copy.generation());
    EXPECT_FALSE(copy);
    EXPECT_FALSE(copy == fresh);
    EXPECT_EQ(fresh->name, "Fresh");
    EXPECT_FALSE(ObjectRef{}) << "a default handle is empty";
}

TEST_F(Destroy, TwiceOrNullIsHarmless) {
    w.engine().destroy(static_cast<Object*>(nullptr));
    w.engine().destroy(ObjectRef{});
    ObjectRef b = w.engine().find("B");
    w.engine().destroy(b);
    w.engine().destroy(b);
    w.engine().destroy_after(b, 1.0f);
    // 120 frames are 2 s, so the 1 s delay falls due after B has already gone, and must log no
    // error.
    w.run(120);
    EXPECT_FALSE(b);
    EXPECT_TRUE(w.errors().empty());
}

struct AfterCase {
    float seconds;
    bool marked_now;
    int alive_through;  // the last frame (counted from the call) at whose end the object still exists
};
void PrintTo(const AfterCase& c, std::ostream* os) { *os << "after " << c.seconds << " s"; }

class DestroyAfter : public Destroy, public ::testing::WithParamInterface<AfterCase> {};

TEST_P(DestroyAfter, GoesWhenGameTimeReachesIt) {
    const AfterCase c = GetParam();
    ObjectRef b = w.engine().find("B");
    // For 0.5 s the due time is 1/60 + 30/60 = 31/60 s, the 30th frame after the call, so B must
    // outlive 29.
    w.engine().destroy_after(b, c.seconds);
    EXPECT_EQ(b->destroyed(), c.marked_now);
    // Does not run when alive_through is 0: the single frame below must then remove B.
    for (int f = 1; f <= c.alive_through; ++f) {
        w.run(1);
        ASSERT_TRUE(b) << "gone early, at frame " << f;
    }
    w.run(1);
    EXPECT_FALSE(b);
}

// Called after frame 1, so game time runs from 1/60 s; 1 s later is frame 61.
INSTANTIATE_TEST_SUITE_P(Delays, DestroyAfter,
                         ::testing::Values(AfterCase{1.0f, false, 59}, AfterCase{0.5f, false, 29},
                                           AfterCase{1.0f / 60, false, 0}, AfterCase{0.0f, true, 0},
                                           AfterCase{-1.0f, true, 0}));

TEST_F(Destroy, DestroyAfterStandsStillAtTimeScaleZero) {
    ObjectRef b = w.engine().find("B");
    w.engine().destroy_after(b, 0.5f);
    w.run(20);
    w.engine().set_time_scale(0);
    // These 300 frames add no game time; 20 before and 9 after make 29, and the 30th reaches 0.5
    // s.
    w.run(300);
    EXPECT_TRUE(b);
    w.engine().set_time_scale(1);
    w.run(9);
    EXPECT_TRUE(b);
    w.run(1);
    EXPECT_FALSE(b);
}

}  // namespace
}  // namespace pursuit::test
