// Near misses past the car's side volumes, and close-chase points earned inside
// the volumes that trail suspects.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/mission/counters.hpp"
#include "game/player/player.hpp"
#include "game/road/close_calls.hpp"
#include "game/state/controller.hpp"
#include "platform/core/format.hpp"
#include "health_support.hpp"

using namespace pursuit;
using namespace pursuit::testing;
using namespace pursuit::testing::health;
using pursuit::game::CloseCall;
using pursuit::game::CloseChases_Controller;
using pursuit::game::Controller;
using pursuit::game::Player;
using pursuit::game::Score_Controller;

namespace {

// The car's side volumes as the car templates carry them, plus one with a
// stray name further out; things to pass by wait far ahead until a test
// brings them in.
Json side_scene() {
    Json odd = {{"template", "CloseCall_Right"}, {"name", "CloseCall_Roof"}, {"position", {6.5, 0.7, 0}}};
    return scene_of({stand_in_player(0, 0, Json::array({{{"template", "CloseCall_Right"}},
                                                         {{"template", "CloseCall_Left"}},
                                                         odd})),
                     block("Sedan", "vehicle", 3.2f, 500),
                     block("Van", "vehicle", 3.2f, 520),
                     block("Sedan_Left", "vehicle", -3.2f, 540),
                     block("Suspect_Car", "suspect", 3.2f, 560)});
}

class CloseCalls : public ::testing::Test {
protected:
    HealthGame game{side_scene()};
    Object& car() { return game.must("Player"); }
    // Brings `name` alongside the car (its own x), overlapping a side volume
    // but not the car, for one step, then sends it far away again.
    void pass(const std::string& name) {
        Object& o = game.must(name);
        const float x = o.position().x;
        o.set_position({x, 0, car().position().z});
        game.frames(1);
        o.set_position({x, 0, car().position().z + 800});
        game.frames(1);
    }
    int effects(const std::string& side) {
        int n = 0;
        for (const ObjectRef& c : car().children())
            if (c->name == "Effect_CloseCall_" + side && !c->destroyed()) ++n;
        return n;
    }
    CloseCall& volume(const std::string& name) { return *game.engine().find_path("Player/" + name)->get<CloseCall>(); }
};

}  // namespace

TEST_F(CloseCalls, OnlyTrafficPassedFasterThanFiftyCounts) {
    struct Case {
        const char* other;
        float speed;
        int effects;
    };
    const std::vector<Case> cases = {{"Sedan", 50, 0}, {"Sedan", 50.5f, 1}, {"Suspect_Car", 80, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.other) + " at " + std::to_string(c.speed));
        Player::speed = c.speed;
        const int before = effects("Right");
        pass(c.other);
        EXPECT_EQ(effects("Right") - before, c.effects);
        game.run(1.2);
    }
}

TEST_F(CloseCalls, EachSideCountsOncePerSecondAndTheEffectRidesWithTheCar) {
    Player::speed = 70;
    pass("Sedan");
    pass("Van");  // the same side within the second: ignored, not kept for later
    pass("Sedan_Left");
    EXPECT_EQ(effects("Right"), 1);
    EXPECT_EQ(effects("Left"), 1);

    Object* effect = nullptr;
    for (const ObjectRef& c : car().children())
        if (c->name == "Effect_CloseCall_Right") effect = c.get();
    ASSERT_NE(effect, nullptr);
    const Vec3 side = game.engine().find_path("Player/CloseCall_Right")->position();
    EXPECT_NEAR(effect->position().x, side.x, 1e-4f);
    EXPECT_NEAR(effect->position().z, side.z, 1e-4f);

    // Each effect is worth points a moment later.
    const float score = Score_Controller::score;
    game.run(0.6);
    EXPECT_FLOAT_EQ(Score_Controller::score, score + 200);

    game.run(0.5);
    EXPECT_TRUE(volume("CloseCall_Right").can_count);
    pass("Van");
    game.frames(1);
    EXPECT_EQ(effects("Right"), 1) << "a new close call once the second is up";
}

TEST_F(CloseCalls, AVolumeWithAnotherNameCoolsDownButShowsNothing) {
    Player::speed = 70;
    // Out where only the stray volume reaches.
    game.must("Sedan").set_position({7.5f, 0, car().position().z});
    game.frames(1);
    EXPECT_FALSE(volume("CloseCall_Roof").can_count);
    EXPECT_TRUE(volume("CloseCall_Right").can_count);
    EXPECT_EQ(effects("Right") + effects("Left"), 0);
}

// ---------------------------------------------------------------- close chases

namespace {

Json chase_scene() {
    return scene_of({stand_in_player(0, 0),
                     {{"template", "Pickups"}},
                     {{"template", "Close_Chase_Volume"}, {"name", "Chase_A"}, {"position", {0, 0, 0}}},
                     {{"template", "Close_Chase_Volume"}, {"name", "Chase_B"}, {"position", {0, 0, 15}}}});
}

}  // namespace

TEST(CloseChases, CountTenASecondInsideAVolumeOnlyWhilePlayIsLive) {
    HealthGame game{chase_scene()};
    Object& car = game.must("Player");
    Object& label = *game.engine().find_path("Pickups/CloseChases_Controller/Label");
    Controller::can_play = true;
    game.run(1);
    EXPECT_TRUE(CloseChases_Controller::chasing);
    EXPECT_NEAR(CloseChases_Controller::close_chases, 10, 0.25f);
    EXPECT_TRUE(label.active_self());

    // Paused or over: the counter stands still and hides, even inside a volume.
    Controller::can_play = false;
    const float frozen = CloseChases_Controller::close_chases;
    game.run(1);
    EXPECT_TRUE(CloseChases_Controller::chasing);
    EXPECT_FLOAT_EQ(CloseChases_Controller::close_chases, frozen);
    EXPECT_FALSE(label.active_self());
    EXPECT_EQ(label.text->text, "+" + pursuit::format_f1(frozen));

    // Out of every volume: no more points, and the label goes.
    Controller::can_play = true;
    car.set_position({0, 0.194f, 100});
    game.frames(2);
    EXPECT_FALSE(CloseChases_Controller::chasing);
    const float after = CloseChases_Controller::close_chases;
    game.run(1);
    EXPECT_FLOAT_EQ(CloseChases_Controller::close_chases, after);
    EXPECT_FALSE(label.active_self());
}

TEST(CloseChases, LeavingOneOfTwoOverlappingVolumesKeepsTheChaseGoing) {
    HealthGame game{chase_scene()};
    Object& car = game.must("Player");
    // Inside both volumes, then out of the first one only, then out of both.
    car.set_position({0, 0.194f, 7});
    game.frames(2);
    ASSERT_TRUE(CloseChases_Controller::chasing);
    car.set_position({0, 0.194f, 14});
    game.frames(2);
    EXPECT_TRUE(CloseChases_Controller::chasing) << "the volume still around the car sets it again";
    car.set_position({0, 0.194f, 40});
    game.frames(2);
    EXPECT_FALSE(CloseChases_Controller::chasing);
}
