// The reward screen grants the variants of the newly unlocked level and shows them.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "game/frontend/sound_player.hpp"
#include "game/results/reward.hpp"
#include "game/state/controller.hpp"
#include "results_support.hpp"

using namespace pursuit;
using namespace pursuit::game;
using pursuit::testing::results::ResultsGame;

namespace {

// Every display model of the screen, by the Controller field it stands for.
struct Variant {
    // Also the last part of the model's path under Reward_Screen/Display, so it must match the
    // scene's object name exactly.
    const char* name;
    // Points at the static field itself; the tests both preset ownership and read the grant
    // through it.
    int32_t* owned;
};
// The tests look only at what is listed here, so a new variant has to be added before its grant or
// its model is checked at all.
const std::vector<Variant>& variants() {
    static const std::vector<Variant> v = {
        {"item_a_03", &Controller::item_a_03}, {"item_a_04", &Controller::item_a_04},
        {"item_a_05", &Controller::item_a_05}, {"item_a_06", &Controller::item_a_06},
        {"item_a_07", &Controller::item_a_07}, {"item_a_08", &Controller::item_a_08},
        {"item_a_09", &Controller::item_a_09}, {"item_a_10", &Controller::item_a_10},
        {"item_a_11", &Controller::item_a_11}, {"item_a_12", &Controller::item_a_12},
        {"item_a_13", &Controller::item_a_13}, {"item_a_14", &Controller::item_a_14},
        {"item_a_15", &Controller::item_a_15}, {"item_a_16", &Controller::item_a_16},
        {"item_a_17", &Controller::item_a_17}, {"item_a_18", &Controller::item_a_18},
        {"item_a_19", &Controller::item_a_19}, {"item_a_20", &Controller::item_a_20},
        {"item_b_02", &Controller::item_b_02}, {"item_b_03", &Controller::item_b_03},
        {"item_b_04", &Controller::item_b_04}, {"item_b_05", &Controller::item_b_05},
        {"item_b_06", &Controller::item_b_06}, {"item_c_03", &Controller::item_c_03},
        {"item_c_04", &Controller::item_c_04}, {"item_c_05", &Controller::item_c_05},
        {"item_c_06", &Controller::item_c_06}, {"item_c_07", &Controller::item_c_07},
        {"item_c_08", &Controller::item_c_08}, {"item_c_09", &Controller::item_c_09},
        {"item_c_10", &Controller::item_c_10},
    };
    return v;
}

// Opens the real "Reward" scene with Controller.level set as the score table leaves it.
struct Opened {
    // All variants owned after the screen opened, including those owned beforehand.
    std::set<std::string> owned;
    // Models active on the display, whether or not their variant was already owned.
    std::set<std::string> shown;
};
// Sets ownership and level before the Reward scene starts, because the screen reads them as it
// opens, then runs one frame and collects the outcome.
Opened open_reward(int level, const std::set<std::string>& already_owned = {}) {
    ResultsGame game;
    // Writes every field, zeros included, so that a grant from an earlier call cannot be counted
    // again.
    for (const Variant& v : variants()) *v.owned = already_owned.count(v.name) ? 1 : 0;
    Controller::level = level;
    EXPECT_TRUE(game.start("Reward"));
    game.frames(1);
    Opened o;
    for (const Variant& v : variants()) {
        if (*v.owned) o.owned.insert(v.name);
        // Looks at each model and not just the owned ones, so a model shown without a grant is
        // caught as well.
        if (game.must(std::string("Reward_Screen/Display/") + v.name).active()) o.shown.insert(v.name);
    }
    return o;
}

TEST(Reward, GrantsAndShowsTheItemsOfTheNewLevel) {
    struct Case {
        int level;
        std::set<std::string> granted;
    };
    // Levels 1 and 31 lie just outside the range that grants anything, and level 30 is the one row
    // with several items.
    const Case cases[] = {
        {1, {}},
        {2, {"item_a_03"}},
        {3, {"item_b_02"}},
        {4, {"item_c_03"}},
        {15, {"item_b_04"}},
        {25, {"item_c_10"}},
        {29, {"item_a_17"}},
        {30, {"item_a_18", "item_a_19", "item_a_20"}},
        {31, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level));
        const Opened o = open_reward(c.level);
        EXPECT_EQ(o.owned, c.granted);
        EXPECT_EQ(o.shown, c.granted);
    }
}

TEST(Reward, EveryLevelFrom2To30GrantsSomethingAndEachVariantOnce) {
    // A multiset keeps duplicates, so a variant granted by two levels would push its count to 2
    // and the total above the list's size.
    std::multiset<std::string> granted;
    for (int level = 2; level <= 30; ++level) {
        const Opened o = open_reward(level);
        EXPECT_FALSE(o.owned.empty()) << "level " << level;
        granted.insert(o.owned.begin(), o.owned.end());
    }
    // The list has 31 variants for 29 levels. Level 30 grants three, which leaves one for each of
    // the other 28.
    EXPECT_EQ(granted.size(), variants().size());
    for (const Variant& v : variants()) EXPECT_EQ(granted.count(v.name), 1u) << v.name;
}

TEST(Reward, AnOwnedVariantStaysOwnedAndIsStillShown) {
    // Level 8 grants item_b_03, which is owned already, so the owned set must stay as it was.
    // item_a_05 is owned but belongs to another level, so it must not be shown.
    const Opened o = open_reward(8, {"item_b_03", "item_a_05"});
    EXPECT_EQ(o.owned, (std::set<std::string>{"item_a_05", "item_b_03"}));
    EXPECT_EQ(o.shown, (std::set<std::string>{"item_b_03"}));
}

TEST(Reward, ButtonsClickAndLeadOn) {
    for (const auto& [button, scene] : {std::pair{"Button_Next", "Loading"}, std::pair{"Button_MainMenu", "Loading_MainMenu"}}) {
        SCOPED_TRACE(button);
        ResultsGame game;
        Controller::level = 2;
        ASSERT_TRUE(game.start("Reward"));
        game.frames(1);
        // Cleared after the scene has started, so the 1 read below must come from the click.
        Sound_Player::audio = 0;
        game.click(std::string("Reward_Screen/") + button);
        EXPECT_EQ(Sound_Player::audio, 1);
        // The scene switch asked for by the click is carried out in a later frame, so one has to
        // run before the check.
        game.frames(1);
        EXPECT_TRUE(game.went_to(scene));
    }
}

TEST(Reward, TheDisplayTurns100DegreesASecond) {
    ResultsGame game;
    Controller::level = 2;
    ASSERT_TRUE(game.start("Reward"));
    game.frames(1);
    Object& model = game.must("Reward_Screen/Display/item_a_03");
    // The model may already have turned during the first frame, so the test measures a difference
    // and not an absolute angle.
    const float before = model.local_euler.y;
    game.frames(25);  // half a second at 50 frames per second
    EXPECT_NEAR(model.local_euler.y - before, 50, 0.01);
}

}  // namespace
