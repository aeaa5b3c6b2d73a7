// Named messages and button operations.
#include <gtest/gtest.h>

#include "tests/fixtures/engine_fixture.hpp"

namespace pursuit::test {
namespace {

using Lines = std::vector<std::string>;

// Sends named messages and button calls to a small scene and checks three things together: the
// count or flag returned, the journal the handlers write, and the engine's log. SetUp builds the
// scene, starts it, runs one frame and empties the journal, so a test begins with live objects, a
// blank journal and frame 2 ahead. The scene offers objects with one behaviour, with two, with
// none, and an inactive one. Tests that need a handler to do something special hook code in
// through Probe::actions.
class Messages : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Json both = quiet("Both");
        both["behaviours"].push_back(Json{{"class", "Counter"}});
        w.scene("Main", objects({quiet("A"), both, object("Plain"), quiet("Off", {{"active", false}})}));
        ASSERT_TRUE(w.start());
        w.frame();
        journal.clear();
    }
    Engine& e() { return w.engine(); }
};

struct QuietCase {
    const char* what;
    // Looked up at the moment of the send, not when the table is built.
    std::function<ObjectRef(Engine&)> target;
    const char* message;
};

TEST_F(Messages, NobodyToHearIsSilentlyNothing) {
    const std::vector<QuietCase> cases = {
        {"no object", [](Engine&) { return ObjectRef{}; }, "Ping"},
        {"no handler of that name", [](Engine& e) { return e.find("A"); }, "Pong"},
        {"object without behaviours", [](Engine& e) { return e.find("Plain"); }, "Ping"},
        {"inactive object", [](Engine& e) { return e.find_path("Off"); }, "Ping"},
        {"empty name", [](Engine& e) { return e.find("A"); }, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(e().send(c.target(e()), c.message), 0) << c.what;
    }
    EXPECT_EQ(e().send_to("Nobody", "Ping"), 0);
    EXPECT_TRUE(journal.empty());
    // A plain send that nobody hears leaves the log untouched, which sets it apart from
    // send_required.
    EXPECT_TRUE(e().log().lines().empty());
}

TEST_F(Messages, EveryBehaviourWithTheHandlerHearsIt) {
    // The result counts the handlers run. Probe and Counter on Both give 2, in the order of the
    // behaviours list, where SetUp put Counter last.
    EXPECT_EQ(e().send_to("Both", "Ping"), 2);
    EXPECT_EQ(journal, (Lines{"Both.Ping", "Both.Counter.Ping"}));
    EXPECT_EQ(e().send_to("A", "Ping"), 1);
    EXPECT_EQ(w.get<Probe>("A").pings, 1);
}

TEST_F(Messages, SendRequiredLogsOneErrorWhenUnheard) {
    struct Case {
        const char* what;
        ObjectRef target;
        const char* message;
        int handled;
        size_t errors;
    };
    const std::vector<Case> cases = {
        {"heard", e().find("A"), "Ping", 1, 0},
        {"no handler", e().find("Plain"), "Reload", 0, 1},
        {"no object", ObjectRef{}, "Reload", 0, 1},
    };
    for (const auto& c : cases) {
        // The log keeps growing across the cases, so only the difference from here belongs to this
        // one.
        const size_t before = w.errors().size();
        EXPECT_EQ(e().send_required(c.target, c.message), c.handled) << c.what;
        const auto errors = w.errors();
        ASSERT_EQ(errors.size() - before, c.errors) << c.what;
        if (c.errors) {
            EXPECT_NE(errors.back().find(c.message), std::string::npos) << errors.back();
        }
    }
    EXPECT_EQ(e().log().error_count(), 2u);
    EXPECT_EQ(w.errors().size(), e().log().lines().size()) << "nothing else was logged";
}

TEST_F(Messages, AHandlerThatIsARoutine) {
    // A handler that carries on as a routine already counts as handled when its first part has
    // run; the rest waits for the next frame.
    EXPECT_EQ(e().send_to("A", "Ping_Later"), 1);
    EXPECT_EQ(journal, (Lines{"A.Ping_Later"}));
    EXPECT_EQ(e().routine_count(), 1u);
    w.frame();
    EXPECT_EQ(journal, (Lines{"A.Ping_Later", "-- frame 2", "A.Ping_Later done"}));
    // Owned by the receiver: destroying it ends the routine.
    e().send_to("A", "Ping_Later");
    e().destroy(e().find("A"));
    w.frames(3);
    EXPECT_EQ(journal_count("A.Ping_Later done"), 1u);
}

TEST_F(Messages, ReenteringTheSameObjectIsAllowed) {
    int depth = 0;
    Probe::actions["A.Ping"] = [&](Probe& p) {
        // depth goes 1, 2, 3, 4: the first three send again and the fourth does not. So four Ping
        // lines come first, and the three notes follow as the calls return.
        if (++depth < 4) note("inner handled " + std::to_string(p.engine().send(&p.object(), "Ping")));
    };
    EXPECT_EQ(e().send_to("A", "Ping"), 1);
    EXPECT_EQ(journal, (Lines{"A.Ping", "A.Ping", "A.Ping", "A.Ping", "inner handled 1", "inner handled 1",
                              "inner handled 1"}));
    EXPECT_TRUE(w.errors().empty());
}

TEST_F(Messages, RunawayRecursionIsCutWithAnError) {
    EXPECT_EQ(e().send_to("A", "Echo"), 1);
    const size_t echoes = journal_count("A.Echo");
    EXPECT_GT(echoes, 4u);
    EXPECT_LT(echoes, 1000u);
    const auto errors = w.errors();
    // One error for the whole runaway, not one for each level that unwinds.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("Echo"), std::string::npos) << errors[0];
    // The guard unwinds fully: a later message goes through as normal.
    journal.clear();
    EXPECT_EQ(e().send_to("A", "Ping"), 1);
}

TEST_F(Messages, AHandlerDestroyingItsObjectStopsTheRest) {
    Probe::actions["Both.Ping"] = [](Probe& p) { p.engine().destroy(&p.object()); };
    // The handler that destroyed the object still counts, but Counter, next in line, is not run:
    // 1, not 2.
    EXPECT_EQ(e().send_to("Both", "Ping"), 1);
    EXPECT_EQ(journal, (Lines{"Both.Ping"}));
}

struct CallCase {
    const char* call;
    const char* object;  // "" for no object
    bool ok;
    // Substrings that must all appear in the single logged error; empty where the call succeeds.
    std::vector<const char*> error_mentions;
};

class ButtonCalls : public Messages, public ::testing::WithParamInterface<CallCase> {};

TEST_P(ButtonCalls, ClassDotOperation) {
    const CallCase& c = GetParam();
    // An empty name gives a null target without any lookup.
    Object* target = *c.object ? w.engine().find(c.object).get() : nullptr;
    EXPECT_EQ(e().call(target, c.call), c.ok);
    const auto errors = w.errors();
    if (c.ok) {
        EXPECT_TRUE(errors.empty());
        EXPECT_EQ(journal, (Lines{std::string(c.object) + ".Press"}));
        return;
    }
    // errors[0] is read next, so the test has to stop here if nothing was logged.
    ASSERT_EQ(errors.size(), 1u);
    for (const char* m : c.error_mentions) EXPECT_NE(errors[0].find(m), std::string::npos) << errors[0] << " / " << m;
    EXPECT_TRUE(journal.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Calls, ButtonCalls,
    ::testing::Values(CallCase{"Probe.Press", "A", true, {}}, CallCase{"Probe.Press", "Both", true, {}},
                      CallCase{"Counter.Press", "Both", false, {"Counter.Press", "Both", "operation Press"}},
                      CallCase{"Tuning.Apply", "A", false, {"Tuning.Apply", "'A'", "behaviour Tuning"}},
                      CallCase{"Nope.Press", "A", false, {"behaviour Nope"}},
                      CallCase{"Probe.Nope", "A", false, {"operation Nope", "Probe"}},
                      CallCase{"Press", "A", false, {"'Press'", "Class.Operation"}},
                      CallCase{"Probe.Press", "", false, {"Probe.Press"}}),
    [](const ::testing::TestParamInfo<CallCase>& i) {
        // gtest needs unique names without dots: Probe.Press on A becomes Probe_Press_on_A, and
        // with no object Probe_Press_on_nothing.
        std::string n = std::string(i.param.call) + "_on_" + (*i.param.object ? i.param.object : "nothing");
        for (char& ch : n)
            if (ch == '.') ch = '_';
        return n;
    });

}  // namespace
}  // namespace pursuit::test
