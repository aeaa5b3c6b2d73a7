// Scene switches: when they apply, what survives them, scene numbers, and a bad
// scene that must leave the running one alone.
#include <gtest/gtest.h>

#include "tests/fixtures/engine_fixture.hpp"

namespace pursuit::test {
namespace {

using Lines = std::vector<std::string>;

// Requests scene switches and checks which objects, routines and hooks are there once the next
// frame has ended. SetUp registers five scenes, puts four in the build order, starts the first and
// runs one frame, so tests begin in Start, at number 0, with a cleared journal. load_scene only
// records a request; the following w.frame() carries it out, which is why the tests pair the two
// before looking. names() gives the live objects as paths and serves as the picture of a scene
// before and after.
class Scenes : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        w.scene("Start", objects({probed("Boot"), probed("Music", {{"children", kids({probed("Track")})}})}));
        w.scene("MainMenu", objects({probed("Menu"), probed("Canvas", {{"children", kids({probed("Button_Play")})}})}));
        w.scene("Shop", objects({probed("Counter_Shop")}));
        // Fine up to its last object, whose behaviour names a field that does not exist.
        w.scene("Broken", objects({probed("Half"), object("Bad", {{"behaviours", kids({Json{{"class", "Tuning"}, {"speeed", 3}}})}})}));
        w.scene("Off_Build", objects({probed("Extra")}));
        // Positions here are the scene numbers: Start 0 to Broken 3. Off_Build is left out on
        // purpose of the list and can be reached by name only.
        w.assets.set_build_order({"Start", "MainMenu", "Shop", "Broken"});
        ASSERT_TRUE(w.start());
        EXPECT_EQ(w.engine().scene_name(), "Start");
        EXPECT_EQ(w.engine().scene_number(), 0);
        w.frame();
        journal.clear();
    }
    std::vector<std::string> names() {
        std::vector<std::string> out;
        // Paths come in the engine's own order, parent before child, so comparisons check order as
        // well as presence.
        for (const ObjectRef& r : w.engine().objects()) out.push_back(r->path());
        return out;
    }
};

TEST_F(Scenes, TheStartSceneIsTheFirstOfTheBuild) {
    EXPECT_EQ(names(), (Lines{"Boot", "Music", "Music/Track"}));
}

TEST_F(Scenes, ASwitchAppliesAtTheEndOfTheFrame) {
    // The request is made in the middle of frame 2, yet the rest of that frame, late hooks
    // included, still runs on the old scene.
    Probe::actions["Boot.frame"] = [](Probe& p) {
        p.engine().load_scene("MainMenu");
        note("still in " + p.engine().scene_name());
    };
    Probe::actions["Menu.create"] = [](Probe& p) {
        // The old scene is gone before the new one's objects are created.
        note(p.engine().find("Boot") ? "Boot still here" : "Boot gone");
        // Menu is created first but can already find Button_Play: the new scene's objects are all
        // built before the first create hook runs.
        note("Button_Play " + std::string(p.engine().find_path("Canvas/Button_Play") ? "exists" : "missing"));
    };
    w.frame();
    EXPECT_EQ(journal, (Lines{"-- frame 2", "Boot.step", "Music.step", "Track.step", "Boot.frame", "still in Start",
                              "Music.frame", "Track.frame", "Boot.late", "Music.late", "Track.late", "Menu.create",
                              "Boot gone", "Button_Play exists", "Canvas.create", "Button_Play.create"}));
    EXPECT_EQ(w.engine().scene_name(), "MainMenu");
    EXPECT_EQ(w.engine().scene_number(), 1);
    EXPECT_EQ(names(), (Lines{"Menu", "Canvas", "Canvas/Button_Play"}));
    journal.clear();
    w.frame();
    // The switch ran the create hooks only; start hooks wait for the new scene's first frame.
    EXPECT_EQ(journal_with(".start"), (Lines{"Menu.start", "Canvas.start", "Button_Play.start"}));
}

TEST_F(Scenes, KeptObjectsSurviveWithTheirChildrenAndRoutines) {
    Object& music = w.get("Music");
    // These refs test false once their object is gone, so they show that the very same objects
    // survived, not new ones with equal names.
    const ObjectRef music_ref = music.ref();
    const ObjectRef track_ref = w.engine().find("Track");
    w.engine().keep_across_scenes(music);
    Probe& track = w.get<Probe>("Music/Track");
    track.start_routine(track.wait_then(0.5f, "still playing"));
    Probe& boot = w.get<Probe>("Boot");
    boot.start_routine(boot.wait_then(0.5f, "boot routine"));
    // Leaves a timed destroy pending on an object the switch removes long before the 10 seconds
    // are up.
    w.engine().destroy_after(w.engine().find("Boot"), 10.0f);
    w.engine().load_scene("MainMenu");
    w.frame();
    // Kept objects stand ahead of those from the new scene.
    EXPECT_EQ(names(), (Lines{"Music", "Music/Track", "Menu", "Canvas", "Canvas/Button_Play"}));
    EXPECT_TRUE(music_ref);
    EXPECT_TRUE(track_ref);
    EXPECT_TRUE(music_ref->kept());
    // Both routines wait 30 frames, so 40 more would let either finish. Track's does, while Boot's
    // ended with its object.
    w.run(40);
    EXPECT_EQ(journal_count("Track.still playing"), 1u);
    EXPECT_EQ(journal_count("Boot.boot routine"), 0u);
    // Kept objects are not created again by the switch.
    EXPECT_EQ(journal_count("Music.create"), 0u);
    // And they survive the next switch too, while that scene's objects go.
    w.engine().load_scene("Shop");
    w.frame();
    EXPECT_EQ(names(), (Lines{"Music", "Music/Track", "Counter_Shop"}));
}

TEST_F(Scenes, AChildCreatedUnderAKeptObjectIsKept) {
    Object& music = w.get("Music");
    w.engine().keep_across_scenes(music);
    // The new child gets no keep call of its own; its parent decides.
    w.engine().create_object("Late_Child", &music);
    w.engine().load_scene("Shop");
    w.frame();
    EXPECT_EQ(names(), (Lines{"Music", "Music/Track", "Music/Late_Child", "Counter_Shop"}));
}

struct NumberCase {
    int number;
    const char* scene;  // where we end up
    int scene_number;
    bool error;
};

class SceneNumbers : public Scenes, public ::testing::WithParamInterface<NumberCase> {};

TEST_P(SceneNumbers, FromTheBuildOrder) {
    const NumberCase c = GetParam();
    w.engine().load_scene(c.number);
    w.frame();
    EXPECT_EQ(w.engine().scene_name(), c.scene);
    EXPECT_EQ(w.engine().scene_number(), c.scene_number);
    EXPECT_EQ(w.errors().empty(), !c.error) << (w.errors().empty() ? "" : w.errors()[0]);
}

// The build has four scenes, so 4 is one past the end and -1 is below it. Both log an error and
// stay in Start. Asking for 0 while in Start is a valid request.
INSTANTIATE_TEST_SUITE_P(Numbers, SceneNumbers,
                         ::testing::Values(NumberCase{1, "MainMenu", 1, false}, NumberCase{2, "Shop", 2, false},
                                           NumberCase{0, "Start", 0, false}, NumberCase{4, "Start", 0, true},
                                           NumberCase{-1, "Start", 0, true}));

TEST_F(Scenes, ASceneOutsideTheBuildHasNoNumber) {
    w.engine().load_scene("Off_Build");
    w.frame();
    EXPECT_EQ(w.engine().scene_name(), "Off_Build");
    // -1 marks a scene that is loaded but has no place in the build order.
    EXPECT_EQ(w.engine().scene_number(), -1);
}

struct BadCase {
    const char* scene;
    std::vector<const char*> mentions;  // in the log's errors
};

class BadScenes : public Scenes, public ::testing::WithParamInterface<BadCase> {};

TEST_P(BadScenes, LeaveTheCurrentSceneInPlace) {
    const BadCase c = GetParam();
    const auto before = names();
    // Taken before the request, so a routine lost or added by the failed switch would show.
    const size_t routines = w.engine().routine_count();
    w.engine().load_scene(c.scene);
    w.frame();
    EXPECT_EQ(w.engine().scene_name(), "Start");
    EXPECT_EQ(w.engine().scene_number(), 0);
    EXPECT_EQ(names(), before) << "nothing of the bad scene exists and nothing of ours went";
    EXPECT_EQ(w.engine().routine_count(), routines);
    // None of the bad scene's hooks ran, ours go on.
    EXPECT_TRUE(journal_with("Half").empty());
    // The frame that refuses the switch is still a full frame for the old scene.
    EXPECT_EQ(journal_count("Boot.frame"), 1u);
    const auto errors = w.errors();
    ASSERT_FALSE(errors.empty());
    for (const char* m : c.mentions) {
        bool found = false;
        // The mentions may be spread over several errors; each has to turn up in at least one.
        for (const auto& e : errors) found = found || e.find(m) != std::string::npos;
        EXPECT_TRUE(found) << "no error mentions " << m;
    }
    w.frame();
    EXPECT_EQ(journal_count("Boot.frame"), 2u);
}

// Broken fails only at its last object, so Half, valid and listed before it, must not be left
// behind.
INSTANTIATE_TEST_SUITE_P(Bad, BadScenes,
                         ::testing::Values(BadCase{"Nowhere", {"Nowhere", "does not exist"}},
                                           BadCase{"Broken", {"scenes/Broken.json", "speeed", "Tuning", "'Bad'",
                                                              "was not loaded", "staying in 'Start'"}}));

TEST_F(Scenes, TheLastRequestOfAFrameWins) {
    // Overridden by the next call: requests do not wait their turn for later frames.
    w.engine().load_scene("Shop");
    w.engine().load_scene("MainMenu");
    w.frame();
    EXPECT_EQ(w.engine().scene_name(), "MainMenu");
}

TEST(SceneStart, ABrokenFirstSceneStartsNothing) {
    World w;
    w.scene("Broken", objects({object("Bad", {{"behaviours", kids({Json{{"class", "Missing_Class"}}})}})}));
    // With no earlier scene to stay in, start itself reports the failure and leaves the world
    // without objects.
    EXPECT_FALSE(w.start());
    EXPECT_TRUE(w.engine().objects().empty());
    EXPECT_FALSE(w.errors().empty());
    // No expectation follows: the check is that a frame after a failed start returns normally.
    w.frame();
}

TEST(SceneStart, AnEmptyBuildSaysSo) {
    World w;
    EXPECT_FALSE(w.start());
    ASSERT_EQ(w.errors().size(), 1u);
    EXPECT_NE(w.errors()[0].find("no scenes"), std::string::npos);
}

}  // namespace
}  // namespace pursuit::test
