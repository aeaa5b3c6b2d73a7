// The suspect car: its speed profile by name and lead, acceleration with its
// dead band, the heading and lean toward its target, and leaving play behind.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "suspect_support.hpp"

using namespace pursuit;
using namespace pursuit::testing;
using namespace pursuit::testing::suspects;
using pursuit::game::Suspect;
using pursuit::game::Suspects_Controller;
using pursuit::game::SuspectsStopped_Controller;

namespace {

// A suspect car following a fixed marker (no lane logic), `lead` ahead of the player.
Json bare_car(const std::string& name, float lead, float speed_max, bool moto = false, float x = 0) {
    // The lead is counted from z = 0, so it holds only when the player is placed there. The Model
    // child has to match the path built from the car's name.
    return Json{{"name", name},
                {"position", {x, 0.193, lead}},
                {"behaviours",
                 {{{"class", "Suspect"}, {"target", "Marker"}, {"model_3d", name + "/Model"},
                   {"speed_max", speed_max}, {"moto", moto}}}},
                {"children", {{{"name", "Model"}}}}};
}
Json marker(float x) { return Json{{"name", "Marker"}, {"position", {x, 0, 500}}}; }

struct ProfileCase {
    const char* name;
    const char* car;
    float lead;
    float expected;
};
// GoogleTest finds this overload by the argument's type and prints the row's name in a failure
// instead of raw bytes.
void PrintTo(const ProfileCase& c, std::ostream* os) { *os << c.name; }

class SuspectProfile : public ::testing::TestWithParam<ProfileCase> {};

TEST_P(SuspectProfile, TopSpeedFollowsTheLeadOverThePlayer) {
    const ProfileCase& c = GetParam();
    // 12 is a value no row of the profile gives: it shows which cars keep theirs.
    GameFixture game({{"Profile", scene_of({stand_in_player(0), marker(0), bare_car(c.car, c.lead, 12)})}});
    ASSERT_TRUE(game.start("Profile"));
    auto* car = game.find(c.car)->get<Suspect>();
    // The car starts at 10, so any other speed shows that a physics step has run; five frames is
    // the cap in case none does.
    for (int i = 0; i < 5 && car->speed == 10; ++i) game.frames(1);
    EXPECT_FLOAT_EQ(car->speed_max, c.expected);
}

// A sedan at a lead of 5 is already in the middle range, while the bike at 9 still gets 80. A lead
// of exactly 60 falls between the middle and far ranges, so the 12 from the scene survives.
INSTANTIATE_TEST_SUITE_P(
    Cases, SuspectProfile,
    ::testing::Values(ProfileCase{"sedan_close", "Suspect", 3, 80}, ProfileCase{"sedan_mid", "Suspect", 30, 55},
                      ProfileCase{"sedan_far", "Suspect", 61, 30},
                      ProfileCase{"sedan_exactly_60_keeps", "Suspect", 60, 12},
                      ProfileCase{"sedan_just_past_near", "Suspect", 5, 55},
                      ProfileCase{"bike_close", "Suspect_02", 9, 80}, ProfileCase{"bike_mid", "Suspect_02", 30, 58},
                      ProfileCase{"bike_far", "Suspect_02", 61, 30},
                      ProfileCase{"bike_exactly_60_keeps", "Suspect_02", 60, 12},
                      ProfileCase{"challenger_keeps", "Challenger", 3, 12}),
    [](const auto& info) { return std::string(info.param.name); });

// Challenger is used because the profile leaves its speed_max alone, so 20.5 stays the limit. At
// 20 a second a 0.02 s step adds 0.4, less than the width of the band, so the car can't jump over
// it: 27 steps give 20.8, and there it holds.
TEST(SuspectDriving, StartsAtTenGainsTwentyAndHoldsInsideTheDeadBand) {
    GameFixture game({{"Drive", scene_of({stand_in_player(0), marker(0), bare_car("Challenger", 10, 20.5f)})}});
    ASSERT_TRUE(game.start("Drive"));
    auto* car = game.find("Challenger")->get<Suspect>();
    game.frames(1);
    EXPECT_FLOAT_EQ(car->speed, 10);
    game.run(0.5);
    // 10 → 20.5 takes 0.525 s of steps; then it passes 20.5 and holds below 21.5.
    game.run(1.0);
    EXPECT_GE(car->speed, 20.5f);
    EXPECT_LE(car->speed, 21.5f);
    const float held = car->speed;
    game.run(0.5);
    EXPECT_FLOAT_EQ(car->speed, held);
    // Over the band by more than 1, it brakes at the same rate.
    car->speed = 30;
    const float z = game.find("Challenger")->position().z;
    game.run(0.2);
    EXPECT_LT(car->speed, 30);
    EXPECT_GT(game.find("Challenger")->position().z, z);
}

TEST(SuspectDriving, FacesAndLeansTowardItsTarget) {
    for (const bool moto : {false, true}) {
        GameFixture game({{"Turn", scene_of({stand_in_player(0), marker(1), bare_car("Challenger", 10, 10, moto)})}});
        ASSERT_TRUE(game.start("Turn"));
        Object* car = game.find("Challenger");
        // Stops after the first sideways step: from 0 toward 1, x becomes 0.1 and dx -0.9, which
        // gives a heading of 3.6.
        for (int i = 0; i < 5 && car->position().x == 0; ++i) game.frames(1);
        const float dx = car->position().x - 1;
        ASSERT_LT(dx, 0);
        EXPECT_NEAR(car->position().x, 0.1f, 1e-5);  // a tenth of the way per step
        EXPECT_NEAR(car->euler().y, -4 * dx, 1e-3);
        Object* model = car->find_child("Model");
        // An angle below zero can read back near 360, so the motorcycle's -9 would come as 351;
        // this makes it signed again before the comparison.
        const float lean = model->euler().z > 180 ? model->euler().z - 360 : model->euler().z;
        EXPECT_NEAR(lean, moto ? 10 * dx : -4 * dx, 1e-3) << (moto ? "motorcycle" : "car");
    }
}

TEST(SuspectDriving, LeftFortyBehindIsRemovedAndStaysAtLarge) {
    GameFixture game({{"Behind", scene_of({{{"name", "Suspects_Controller"},
                                            {"behaviours", {{{"class", "Suspects_Controller"}}}}},
                                           stand_in_player(0), template_copy("Suspect", 0, 20)})}});
    ASSERT_TRUE(game.start("Behind"));
    game.frames(2);
    ASSERT_EQ(Suspects_Controller::suspects, 1);
    // The car has driven on since the start, so the 41 is measured from where it is now, one past
    // the limit of 40.
    place(*game.find("Player"), 0, game.find("Suspect")->position().z + 41);
    game.frames(3);
    EXPECT_EQ(game.find("Suspect"), nullptr);
    // Escaping takes the car out of the scene but neither lowers this count nor adds a stopped
    // suspect.
    EXPECT_EQ(Suspects_Controller::suspects, 1);
    EXPECT_FLOAT_EQ(SuspectsStopped_Controller::suspects_stopped, 0);
}

TEST(SuspectDriving, StoppedCarNoLongerMovesOrSteers) {
    // The speed_max of 0 is not what stops this car: at a lead of 20 the profile raises a Suspect
    // to 55. After 0.3 s it also has about 0.6 left to steer toward x = 3, so movement on either
    // axis would show.
    GameFixture game({{"Stop", scene_of({stand_in_player(0), marker(3), bare_car("Suspect", 20, 0)})}});
    ASSERT_TRUE(game.start("Stop"));
    game.run(0.3);
    game.engine().send_to("Suspect", "Crash");
    Object* car = game.find("Suspect");
    const Vec3 at = car->position();
    game.run(0.5);
    EXPECT_FLOAT_EQ(car->get<Suspect>()->speed, 0);
    EXPECT_FLOAT_EQ(car->position().x, at.x);
    EXPECT_FLOAT_EQ(car->position().z, at.z);
}

}  // namespace
