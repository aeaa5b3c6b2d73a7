// How a mission starts and ends on screen, through the game's own Mission group
// and message templates: the 3-2-1 countdown, the MISSION banner and the end
// messages that hand over to the results.
#include <gtest/gtest.h>

#include <map>

#include "game/mission/clock.hpp"
#include "game/state/controller.hpp"
#include "mission_support.hpp"

using namespace pursuit;
using namespace pursuit::testing;
using pursuit::game::Controller;

namespace {

// A level in miniature: the level's flag reset and the Mission group, with
// `set` laid over the group as a level scene would.
Json level_scene(const Json& set = Json::object()) {
    Json mission = {{"template", "Mission"}};
    // Without overrides the key is left out altogether, so the Mission template is used just as it
    // stands.
    if (!set.empty()) mission["set"] = set;
    return {{"objects",
             Json::array({{{"name", "GamePlay_Controller"}, {"behaviours", {{{"class", "GamePlay_Controller"}}}}},
                          mission})}};
}

// Swaps the two openings: the countdown object is switched off and the banner, inactive by
// default, takes its place.
const Json banner_start = Json::parse(R"({"Go": {"active": false}, "Banner": {"active": true}})");

// When (simulator clock) each watched object first appeared, and when play began.
struct Timeline {
    // Holds the first sighting only. A name that never showed up has no entry in either map, so
    // at() throws and the test fails instead of comparing a default 0.
    std::map<std::string, double> appeared;
    std::map<std::string, double> gone;
    // -1 stands for "not seen yet"; it also keeps later frames from overwriting the first time
    // found.
    double play = -1;
    double go_gone = -1;
};

// Looks once after each frame, so a time can be late by up to a frame. Times come from the
// platform's clock, not from the start of the watch, so frames run beforehand are included.
Timeline watch(GameFixture& game, double seconds, const std::vector<std::string>& names) {
    Timeline t;
    // Adding 0.5 rounds to the nearest frame; a product that lands just under a whole number would
    // otherwise lose one.
    const int n = static_cast<int>(seconds * game.platform().fps() + 0.5);
    for (int i = 0; i < n; ++i) {
        game.frames(1);
        const double now = game.platform().clock();
        for (const auto& name : names) {
            const bool there = count_live(game.engine(), name) > 0;
            if (!t.appeared.count(name) && there) t.appeared[name] = now;
            if (t.appeared.count(name) && !t.gone.count(name) && !there) t.gone[name] = now;
        }
        if (t.play < 0 && Controller::can_play) t.play = now;
        // Looked up by path, so only the countdown inside the Mission group counts, not another
        // object named Go.
        if (t.go_gone < 0 && !game.engine().find_path("Mission/Go")) t.go_gone = now;
    }
    return t;
}

// The tolerance for the times below, matching the one-frame sampling in watch().
constexpr double frame = 1.0 / 60;

TEST(Countdown, CountsThreeTwoOneThenGoesInThePlayersLanguage) {
    struct Case {
        int language;
        const char* shown;
        const char* not_shown;
    };
    for (const Case c : {Case{0, "Countdown_GO", "Countdown_VAI"}, Case{1, "Countdown_VAI", "Countdown_GO"}}) {
        SCOPED_TRACE(c.shown);
        GameFixture game({{"Countdown_Test", level_scene()}});
        // Has to be set before the scene starts, so that the countdown finds the language in place
        // from its first frame.
        Controller::language = c.language;
        ASSERT_TRUE(game.start("Countdown_Test"));

        game.frames(1);
        EXPECT_FALSE(Controller::can_play);
        EXPECT_FALSE(Controller::game_started);

        // 6.5 s is enough to see the last display go: it appears at 4.8 and lasts 1.4, which makes
        // 6.2.
        const Timeline t =
            watch(game, 6.5, {"Countdown_3", "Countdown_2", "Countdown_1", c.shown, c.not_shown, "Go_Banner"});
        // The steps are 1.2 s apart, and the first display also waits one step, so play is
        // released after 4 × 1.2 = 4.8 s.
        EXPECT_NEAR(t.appeared.at("Countdown_3"), 1.2, frame);
        EXPECT_NEAR(t.appeared.at("Countdown_2"), 2.4, frame);
        EXPECT_NEAR(t.appeared.at("Countdown_1"), 3.6, frame);
        EXPECT_NEAR(t.appeared.at(c.shown), 4.8, frame);
        EXPECT_EQ(t.appeared.count(c.not_shown), 0u);
        EXPECT_EQ(t.appeared.count("Go_Banner"), 0u) << "the inactive banner must do nothing";
        EXPECT_NEAR(t.play, 4.8, frame);
        // Exact equality holds because watch() stamps both from the same clock reading when they
        // happen in the same frame.
        EXPECT_EQ(t.go_gone, t.play) << "the countdown removes itself when it releases play";
        EXPECT_TRUE(Controller::game_started);
        // Each display clears itself away after 1.4 s.
        EXPECT_NEAR(t.gone.at("Countdown_3"), 2.6, frame);
        EXPECT_NEAR(t.gone.at(c.shown), 6.2, frame);
    }
}

TEST(Countdown, ClockWaitsForTheCountdownAndHudShowsTheMission) {
    GameFixture game({{"Countdown_Test", level_scene()}});
    Controller::level_selected = 7;
    Controller::money = 1234567;
    ASSERT_TRUE(game.start("Countdown_Test"));

    // Stops 0.1 s short of the release at 4.8 s, when the clock must still be untouched.
    game.run(4.7);
    EXPECT_EQ(label(game.engine(), "Mission/HUD/Clock"), "01:30s");
    EXPECT_EQ(label(game.engine(), "Mission/HUD/Score"), "0");
    EXPECT_EQ(label(game.engine(), "Mission/HUD/Level"), "Level 7");
    EXPECT_EQ(label(game.engine(), "Mission/HUD/Money"), "1234567");

    // Now 4.9 s in. The clock takes its first second on the first step of play, so it already
    // reads 01:29.
    game.run(0.2);
    ASSERT_TRUE(Controller::can_play);
    EXPECT_EQ(label(game.engine(), "Mission/HUD/Clock"), "01:29s");
}

TEST(Banner, ShowsTheLevelAndReleasesPlayAfterTwoSeconds) {
    GameFixture game({{"Banner_Test", level_scene(banner_start)}});
    Controller::level_selected = 7;
    ASSERT_TRUE(game.start("Banner_Test"));

    game.frames(1);
    EXPECT_EQ(label(game.engine(), "Mission/Banner/Message_Mission"), "MISSION 7");
    EXPECT_FALSE(Controller::can_play);

    // Watches beyond 4.8 s, by which time a countdown running by mistake would have shown all its
    // displays.
    const Timeline t = watch(game, 6, {"Go_Banner", "Countdown_3", "Countdown_GO"});
    EXPECT_NEAR(t.play, 2.0, frame);
    EXPECT_NEAR(t.appeared.at("Go_Banner"), 2.0, frame);
    EXPECT_NEAR(t.gone.at("Go_Banner"), 3.4, frame);
    EXPECT_TRUE(Controller::game_started);
    // The banner leaves with its container; the switched-off countdown never ran.
    EXPECT_EQ(count_live(game.engine(), "Banner"), 0);
    EXPECT_EQ(count_live(game.engine(), "Message_Mission"), 0);
    EXPECT_EQ(t.appeared.count("Countdown_3"), 0u);
    EXPECT_EQ(t.appeared.count("Countdown_GO"), 0u);
    // The countdown removes itself only on releasing play, so the switched-off one is still there;
    // count_live includes inactive objects.
    EXPECT_EQ(count_live(game.engine(), "Go"), 1);
}

TEST(Banner, WithoutAContainerRemovesItself) {
    const Json scene = Json::parse(R"({"objects": [{
        "name": "Message_Mission", "text": {"text": ""},
        "behaviours": [{"class": "Message_Mission", "object_go": "Go_Banner"}]
    }]})");
    // Here the message is a root object, with no Banner parent to take away. The scene has no
    // GamePlay_Controller either, so the play flag is cleared by hand.
    GameFixture game({{"Lone_Banner", scene}});
    Controller::can_play = false;
    Controller::level_selected = 12;
    ASSERT_TRUE(game.start("Lone_Banner"));
    game.frames(1);
    EXPECT_EQ(label(game.engine(), "Message_Mission"), "MISSION 12");
    // Just past the two-second release, and well before Go_Banner clears itself away at about 3.4
    // s, so it can still be counted.
    game.run(2.1);
    EXPECT_TRUE(Controller::can_play);
    EXPECT_EQ(count_live(game.engine(), "Message_Mission"), 0);
    EXPECT_EQ(count_live(game.engine(), "Go_Banner"), 1);
}

TEST(EndMessages, ShowTheirTextThenHandOverToTheNextScreen) {
    // An exploded car is offered its continue first; the other ends go to the results.
    struct Case {
        const char* tpl;
        const char* text;
        // The name of the live object, which may differ from its template: the offer comes from
        // Continue_Offer and renames itself Continue.
        const char* next;
    };
    for (const Case c : {Case{"Message_TimesUp", "TIME'S UP", "Scoretable_Lost"},
                         Case{"Message_Exploded", "DESTROYED", "Continue"},
                         Case{"Message_Mission_Complete", "MISSION COMPLETE", "Scoretable_Won"}}) {
        SCOPED_TRACE(c.tpl);
        // An empty scene, so the next screen can only have come from the message.
        GameFixture game({{"Empty", Json::parse(R"({"objects": []})")}});
        ASSERT_TRUE(game.start("Empty"));
        game.frames(1);
        ASSERT_TRUE(game.engine().spawn(TemplateRef{c.tpl}));
        // Read before another frame runs, so the text has to be in place as soon as the message is
        // spawned.
        EXPECT_EQ(label(game.engine(), c.tpl), c.text);

        // The two runs bracket the two-second mark: nothing has changed at 1.98 s, and by 2.02 s
        // the message is gone and its successor is there.
        game.run(1.98);
        EXPECT_EQ(count_live(game.engine(), c.tpl), 1);
        EXPECT_EQ(count_live(game.engine(), c.next), 0);
        game.run(0.04);
        EXPECT_EQ(count_live(game.engine(), c.tpl), 0);
        EXPECT_EQ(count_live(game.engine(), c.next), 1);
    }
}

}  // namespace
