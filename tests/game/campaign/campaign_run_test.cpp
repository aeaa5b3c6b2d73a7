// The campaign as a player meets it from a fresh install: the autopilot taps
// through the menus, wins the first levels, and each score table pays exactly
// what its figures add up to, with nothing lost between missions.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>

#include "app/autopilot.hpp"
#include "app/campaign.hpp"
#include "game/garage/shop.hpp"
#include "game/register.hpp"
#include "game/state/controller.hpp"
#include "platform/assets/assets.hpp"
#include "platform/backends/headless/headless.hpp"
#include "sim_support.hpp"

using namespace pursuit;

namespace {

// One run of the first three levels on seed 1, shared by the tests below (a
// campaign takes a few minutes of game time).
class CampaignRunTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        game::registry().reset_statics();
        std::vector<std::string> errors;
        assets_ = std::make_unique<AssetSet>(AssetSet::load(PURSUIT_GAME_ASSETS_DIR, errors));
        ASSERT_TRUE(errors.empty()) << errors.front();
        HeadlessOptions options;
        options.seed = 1;
        platform_ = std::make_unique<HeadlessPlatform>(game::registry(), *assets_, options);
        ASSERT_TRUE(platform_->engine().start());
        Autopilot pilot(platform_->engine());
        run_ = std::make_unique<CampaignRun>(run_campaign(*platform_, pilot, {.levels = 3, .retries = 0}));
    }
    static void TearDownTestSuite() {
        run_.reset();
        platform_.reset();
        assets_.reset();
    }

    static inline std::unique_ptr<AssetSet> assets_;
    static inline std::unique_ptr<HeadlessPlatform> platform_;
    static inline std::unique_ptr<CampaignRun> run_;
};

std::string table(const CampaignRun& run) {
    std::ostringstream out;
    print_campaign(run, out);
    return out.str();
}

}  // namespace

TEST_F(CampaignRunTest, PlaysTheFirstLevelsInOrderThroughTheScreens) {
    const CampaignRun& run = *run_;
    ASSERT_EQ(run.rows.size(), 3u) << table(run);
    const char* scenes[] = {"Level_01", "Level_02", "Level_03"};
    // What the reward screen after each won level grants: the items of the level just unlocked.
    const char* granted[] = {"item_a_03", "item_b_02", "item_c_03"};
    for (int i = 0; i < 3; ++i) {
        const CampaignRow& r = run.rows[static_cast<size_t>(i)];
        SCOPED_TRACE(r.scene);
        EXPECT_EQ(r.level, i + 1);
        EXPECT_EQ(r.scene, scenes[i]);
        EXPECT_EQ(r.kind, "chase");
        EXPECT_EQ(r.attempt, 1);
        EXPECT_GT(r.game_time, 5.0);
        EXPECT_LT(r.game_time, 5.0 + 90.0 + 10.0) << "a mission ends with its clock at the latest";
        EXPECT_TRUE(r.won) << r.why;
        EXPECT_EQ(r.why, "suspects stopped");
        EXPECT_EQ(r.items, std::vector<std::string>{granted[i]});
        EXPECT_EQ(r.car, 1) << "no car is worth buying yet";
    }
    // The gun won on level 2 is picked in the garage on the way to level 3.
    EXPECT_EQ(run.rows[0].gun, 1);
    EXPECT_EQ(run.rows[1].gun, 1);
    EXPECT_EQ(run.rows[2].gun, 2);
}

// By the sixth level the money buys a faster car: the autopilot buys it as a player does,
// through BUY and the question it asks, and the garage charges its own price for it.
TEST(CampaignGarage, ACarIsBoughtThroughTheQuestionAtTheGaragesPrice) {
    game::registry().reset_statics();
    std::vector<std::string> errors;
    const AssetSet assets = AssetSet::load(PURSUIT_GAME_ASSETS_DIR, errors);
    ASSERT_TRUE(errors.empty()) << errors.front();
    HeadlessOptions options;
    options.seed = 1;
    HeadlessPlatform platform(game::registry(), assets, options);
    ASSERT_TRUE(platform.engine().start());
    Autopilot pilot(platform.engine());
    const CampaignRun run = run_campaign(platform, pilot, {.levels = 6, .retries = 0});
    ASSERT_EQ(run.rows.size(), 6u) << table(run);
    size_t bought = 0;
    for (size_t i = 1; i < run.rows.size() && !bought; ++i)
        if (run.rows[i].car != run.rows[i - 1].car) bought = i;
    ASSERT_NE(bought, 0u) << "no car bought in six levels:\n" << table(run);
    const CampaignRow& r = run.rows[bought];
    EXPECT_GT(r.car, 1);
    EXPECT_EQ(r.money_before, run.rows[bought - 1].money_after - game::garage_price(r.car)) << table(run);
}

TEST_F(CampaignRunTest, EachTablePaysItsFiguresIntoMoneyWithNothingLostBetweenMissions) {
    const CampaignRun& run = *run_;
    ASSERT_FALSE(run.rows.empty()) << run.stopped;
    EXPECT_EQ(run.rows.front().money_before, 0) << "a fresh install starts with no money";
    for (size_t i = 0; i < run.rows.size(); ++i) {
        const CampaignRow& r = run.rows[i];
        SCOPED_TRACE(r.scene);
        // distance + 1000 per stopped suspect + close chases + 400 per minute + 10 per second left.
        // Level 2 holds two sedans, the others one suspect, all stopped when won.
        const double suspects = r.scene == "Level_02" ? 2 : 1;
        EXPECT_EQ(r.stopped_bonus, r.won ? 1000.0 * suspects : 0.0) << "every suspect stopped when won";
        EXPECT_NEAR(r.cash, r.distance + r.stopped_bonus + r.close_chases + r.minutes_left + r.seconds_left, 1e-2);
        if (r.won) {
            EXPECT_GT(r.minutes_left + r.seconds_left, 0.0) << "a won chase has time left";
        }
        EXPECT_EQ(r.cash_paid, static_cast<long long>(std::floor(r.cash))) << "the fraction is dropped";
        EXPECT_EQ(r.money_after, r.money_before + r.cash_paid);
        if (i > 0) {
            EXPECT_EQ(r.money_before, run.rows[i - 1].money_after) << "the reward screen pays no money";
        }
    }
    // What was won is on disk: the reward screen saved after the last table.
    SettingsStore& store = platform_->store();
    int won = 0;
    for (const CampaignRow& r : run.rows) won += r.won;
    EXPECT_EQ(store.get("level"), 1 + won);
    EXPECT_EQ(store.get("money"), run.rows.back().money_after);
    EXPECT_EQ(store.get("item_b_02"), 1);
}

TEST_F(CampaignRunTest, TablePrintsOneRowPerMission) {
    const std::string text = table(*run_);
    for (const char* scene : {"Level_01", "Level_02", "Level_03"}) EXPECT_NE(text.find(scene), std::string::npos) << text;
    EXPECT_NE(text.find("won (suspects stopped)"), std::string::npos) << text;
    EXPECT_NE(text.find(run_->finished ? "campaign finished: 3 missions played" : "campaign stopped: "), std::string::npos)
        << text;
}

TEST(CampaignOptions, RefusesAStartSceneOrScriptOfItsOwn) {
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--campaign", "1", "--start", "Level_02"},
                                                 std::vector<std::string>{"--retries", "1"},
                                                 std::vector<std::string>{"--campaign", "0"}}) {
        const pursuit::testing::SimResult r = pursuit::testing::run_sim(args);
        EXPECT_EQ(r.code, 2) << args[0] << " " << args[1];
    }
}

// Level 11 as the campaign reaches it: the motorbike outruns the cars of the
// first levels, so it takes the faster car the money has bought by then.
TEST(CampaignLevelEleven, TheMotorbikeFallsToTheCarBoughtByThenAndOutrunsTheFirstOne) {
    const struct {
        int car;
        bool wins;
    } cases[] = {{5, true}, {3, false}, {1, false}};
    for (const auto& c : cases) {
        const std::string car = std::to_string(c.car);
        const pursuit::testing::SimResult r = pursuit::testing::run_sim(
            {"--start", "Level_011", "--autopilot", "--seed", "3", "--run", "110", "--set", "Controller.player=" + car,
             "--set", "Controller.player_0" + car + "=1", "--set", "Controller.item_b=3", "--set",
             "Controller.item_b_03=1", "--set", "Controller.level_selected=11"});
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.has_object("Scoretable_Won"), c.wins) << "car " << car;
        EXPECT_TRUE(r.has_object("Scoretable_Won") || r.has_object("Scoretable_Lost")) << "car " << car << ": no end";
    }
}

namespace {

// A tap on a shown on-screen button, as a finger makes it.
void tap(Engine& e, const std::string& path) {
    ObjectRef r = e.find_path(path);
    ASSERT_TRUE(r && r->active() && r->button) << path << " is not a shown button";
    for (auto list : {&Button::press, &Button::release, &Button::click})
        for (const ButtonBinding& b : (*r->button).*list) e.call(b.target ? b.target.get() : r.get(), b.call);
}

bool shown(Engine& e, const std::string& path) {
    ObjectRef r = e.find_path(path);
    return r && r->active();
}

}  // namespace

// The second family from an empty store: its garage holds the level buttons,
// and each won level opens the next through the game's own unlocks (the
// campaign runner only taps and reads). The progress is saved: after a
// restart on the same store, its garage still shows level 3 open.
TEST(CampaignSecondFamily, PlaysItsFirstLevelsThroughItsOwnGarageAndARestartKeepsThem) {
    pursuit::testing::TempDir dir;
    std::vector<std::string> errors;
    const AssetSet assets = AssetSet::load(PURSUIT_GAME_ASSETS_DIR, errors);
    ASSERT_TRUE(errors.empty()) << errors.front();
    HeadlessOptions options;
    options.seed = 1;
    options.store_path = dir / "settings.db";
    {
        game::registry().reset_statics();
        HeadlessPlatform platform(game::registry(), assets, options);
        ASSERT_TRUE(platform.engine().start());
        Autopilot pilot(platform.engine());
        const CampaignRun run = run_campaign(platform, pilot, {.levels = 2, .family = 2, .retries = 1});
        ASSERT_TRUE(run.finished) << table(run);
        ASSERT_GE(run.rows.size(), 2u) << table(run);
        EXPECT_EQ(run.rows.front().scene, "level_01_mode_02");
        EXPECT_EQ(run.rows.back().scene, "level_02_mode_02");
        EXPECT_EQ(run.rows.back().kind, "checkpoints");
        EXPECT_EQ(game::Controller::mode, 2);
        // The first family's progress is its own.
        EXPECT_EQ(game::Controller::level, 1);
    }
    // A new run of the app on the same store: the main menu, the second mode,
    // and its garage's level buttons.
    game::registry().reset_statics();
    HeadlessPlatform platform(game::registry(), assets, options);
    Engine& e = platform.engine();
    ASSERT_TRUE(e.start());
    for (int i = 0; i < 5 * platform.fps() && e.scene_name() != "MainMenu"; ++i) platform.frame();
    ASSERT_EQ(e.scene_name(), "MainMenu");
    platform.frame();
    if (shown(e, "Canvas/Notice/Button_OK")) tap(e, "Canvas/Notice/Button_OK");
    tap(e, "Canvas/Mode_Selection/Button_Mode_02");
    for (int i = 0; i < 3; ++i) platform.frame();
    ASSERT_EQ(e.scene_name(), "Shop_Mode_02");
    for (int n = 1; n <= 4; ++n) {
        const std::string button = "Canvas/Levels_Mode_02/Level_0" + std::to_string(n);
        ASSERT_TRUE(shown(e, button)) << button;
        EXPECT_EQ(shown(e, button + "/Locker"), n > 3) << button;
    }
    tap(e, "Canvas/Levels_Mode_02/Level_03");
    platform.frame();
    EXPECT_EQ(e.scene_name(), "level_03_mode_02");
}
