// The prompts that teach a first chase: each stands until the player has done what it
// asks, in the player's language, only while play is live and only on the first levels;
// and a hit on a suspect shows on the suspect.
#include <gtest/gtest.h>

#include <string>

#include "game/mission/tips.hpp"
#include "game/state/controller.hpp"
#include "game/suspects/hit_marker.hpp"
#include "game/suspects/suspects.hpp"
#include "mission_support.hpp"

using namespace pursuit;
using namespace pursuit::testing;
using pursuit::game::Controller;
using pursuit::game::hit_text;

namespace {

// The prompt as the player sees it: empty while none is shown.
std::string prompt(GameFixture& game) {
    const Object* tip = game.engine().find_path("Mission/Tips/Tip").get();
    return tip && tip->active() && tip->text ? tip->text->text : "";
}

// A bullet's worth off the suspect's bar, as the bar itself takes it.
void hit_suspect(GameFixture& game, float taken) {
    Object& bar = game.must("Suspect/LifeBar/Bar");
    bar.local_scale.x -= taken;
}

}  // namespace

TEST(DrivingTips, EachPromptGoesWhenThePlayerDoesWhatItAsks) {
    struct Case {
        int language;
        const char *speed_up, *steer, *hit, *praise;
    };
    for (const Case c : {Case{0, "HOLD \u25B2 TO SPEED UP", "\u25C0 \u25B6 CHANGE LANES", "RAM THE SUSPECT OR HOLD \u25CE TO SHOOT",
                              "GOOD! KEEP HITTING IT TILL IT STOPS"},
                         Case{1, "SEGURE \u25B2 PARA ACELERAR", "\u25C0 \u25B6 MUDAM DE FAIXA",
                              "BATA NO SUSPEITO OU SEGURE \u25CE PARA ATIRAR", "ISSO! CONTINUE AT\u00C9 ELE PARAR"}}) {
        SCOPED_TRACE(c.language);
        GameFixture game;
        Controller::language = c.language;
        ASSERT_TRUE(game.start("Level_01"));
        game.run(4.5);
        EXPECT_EQ(prompt(game), "") << "nothing over the countdown";
        game.run(0.5);
        EXPECT_EQ(prompt(game), c.speed_up);

        // A tap is not yet knowing: the prompt waits for the pedal to be held.
        game.input().press(Key::Up);
        game.run(0.3);
        EXPECT_EQ(prompt(game), c.speed_up);
        game.run(0.7);
        EXPECT_EQ(prompt(game), c.steer);

        game.input().press(Key::Left);
        game.run(0.4);
        game.input().release(Key::Left);
        game.run(0.1);
        EXPECT_EQ(prompt(game), c.hit);

        // Paused, the prompt steps aside with the rest of play.
        Controller::paused = true;
        game.frames(1);
        EXPECT_EQ(prompt(game), "");
        Controller::paused = false;
        game.frames(1);
        EXPECT_EQ(prompt(game), c.hit);

        hit_suspect(game, 0.04f);
        game.frames(2);
        EXPECT_EQ(prompt(game), c.praise);
        game.run(2.6);
        EXPECT_EQ(prompt(game), "");
        EXPECT_FALSE(game.engine().find_path("Mission/Tips")) << "taught once, the prompts are gone for the mission";
    }
}

TEST(DrivingTips, ARetryTeachesOnlyWhatThePlayerHasNotShownYet) {
    GameFixture game;
    ASSERT_TRUE(game.start("Level_01"));
    game.run(5);
    ASSERT_EQ(prompt(game), "HOLD \u25B2 TO SPEED UP");
    game.input().press(Key::Up);
    game.run(1);
    game.input().press(Key::Left);
    game.run(0.4);
    game.input().release(Key::Left);
    game.run(0.1);
    ASSERT_EQ(prompt(game), "RAM THE SUSPECT OR HOLD \u25CE TO SHOOT");

    // Lost to the clock, then retried from the table as a player does.
    auto retry = [&] {
        game.input().release(Key::Up);
        game.run(100);
        ASSERT_TRUE(game.engine().find("Scoretable_Lost")) << "the chase should have run out of time";
        game.click("Scoretable_Lost/Button_Play");
        game.run(3);
        ASSERT_EQ(game.engine().scene_name(), "Level_01");
        game.run(5);
    };
    retry();
    EXPECT_EQ(prompt(game), "RAM THE SUSPECT OR HOLD \u25CE TO SHOOT") << "pedal and lanes were learnt in the last try";

    hit_suspect(game, 0.04f);
    game.frames(2);
    EXPECT_EQ(prompt(game), "GOOD! KEEP HITTING IT TILL IT STOPS");
    retry();
    EXPECT_EQ(prompt(game), "");
    EXPECT_FALSE(game.engine().find_path("Mission/Tips")) << "everything was learnt: the prompts stay away";
}

TEST(DrivingTips, LaterLevelsTeachNothing) {
    for (const int level : {4, 12}) {
        SCOPED_TRACE(level);
        GameFixture game;
        Controller::level_selected = level;
        ASSERT_TRUE(game.start("Level_01"));
        game.run(6);
        EXPECT_EQ(prompt(game), "");
        EXPECT_FALSE(game.engine().find_path("Mission/Tips"));
    }
}

TEST(SuspectHits, EachHitFlashesTheCarAndAStreamOfHitsShowsAsOneFigure) {
    GameFixture game;
    Controller::level_selected = 4;  // no prompts in the way
    ASSERT_TRUE(game.start("Level_01"));
    game.run(1);
    EXPECT_EQ(count_live(game.engine(), "Hit_Popup"), 0);

    hit_suspect(game, 0.04f);
    game.frames(2);
    ASSERT_EQ(count_live(game.engine(), "Hit_Popup"), 1);
    EXPECT_EQ(game.label("Suspect/Hit_Popup"), "-4.0%") << "the figure rides with the suspect";
    const Object& model = game.must("Suspect/Model");
    ASSERT_TRUE(model.picture);
    EXPECT_EQ(model.picture->image, "hit_flash");
    EXPECT_GT(game.must("Suspect/LifeBar").local_scale.x, 1.f) << "the bar swells at the hit";

    // More hits while the figure stands add to it rather than piling figures up.
    hit_suspect(game, 0.005f);
    game.frames(2);
    hit_suspect(game, 0.005f);
    game.frames(2);
    EXPECT_EQ(count_live(game.engine(), "Hit_Popup"), 1);
    EXPECT_EQ(game.label("Suspect/Hit_Popup"), "-5.0%");

    game.run(1);
    EXPECT_EQ(count_live(game.engine(), "Hit_Popup"), 0);
    EXPECT_FALSE(game.must("Suspect/Model").picture) << "the flash is over";
    EXPECT_FLOAT_EQ(game.must("Suspect/LifeBar").local_scale.x, 1.f);
}

TEST(SuspectHits, TheFigureNamesTheShareOfTheBarTaken) {
    const std::pair<float, const char*> cases[] = {{0.005f, "-0.5%"}, {0.04f, "-4.0%"}, {0.12f, "-12%"}, {1.0f, "-100%"}};
    for (const auto& [taken, shown] : cases) EXPECT_EQ(hit_text(taken), shown) << taken;
}
