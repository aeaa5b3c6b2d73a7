// The life bar: toughness by level, damage by gun, rams, the one stop per
// suspect, the bar's colours and smoke; then the counters, the mission's end,
// the stopped-suspect bonus, the one-off creator and the arrow.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "game/mission/counters.hpp"
#include "game/player/player.hpp"
#include "game/state/controller.hpp"
#include "game/weapons/weapon.hpp"
#include "platform/core/format.hpp"
#include "platform/core/math.hpp"
#include "suspect_support.hpp"

using namespace pursuit;
using namespace pursuit::testing;
using namespace pursuit::testing::suspects;
using pursuit::game::Controller;
using pursuit::game::LifeBar_Suspect;
using pursuit::game::Suspect;
using pursuit::game::Suspect_Creator;
using pursuit::game::Suspects_Controller;
using pursuit::game::SuspectsStopped_Controller;
using pursuit::game::Weapon;

namespace {

Json controllers() {
    return Json{{"name", "Chase_Controllers"},
                {"behaviours", {{{"class", "Suspects_Controller"}}, {{"class", "SuspectsStopped_Controller"}}}}};
}

// One sedan set held still in the middle of the road, with the chase controllers.
class SuspectDamage : public ::testing::Test {
protected:
    GameFixture game{{{"Damage", scene_of({controllers(), stand_in_player(-30), template_copy("Suspect", 0, 0)})}}};
    Object* car = nullptr;
    LifeBar_Suspect* bar = nullptr;
    Object* bullet_stub = nullptr;

    void SetUp() override {
        Controller::level_selected = 1;
        Controller::can_play = false;  // keeps the empty scene from completing before the suspect counts
        ASSERT_TRUE(game.start("Damage"));
        // The suspect's objects get two frames to start. The bar's reference is then asserted,
        // because the helpers below dereference it unchecked.
        game.frames(2);
        car = game.find("Suspect");
        bar = car->find_child("LifeBar_Volume")->get<LifeBar_Suspect>();
        ASSERT_NE(bar->lifebar.get(), nullptr);
        // The stub has the tag but no collider. It is handed straight to the trigger handler, so
        // each hit is exact and does not depend on physics.
        bullet_stub = game.engine().create_object("Stub").get();
        bullet_stub->tag = "bullet";
    }
    // The x scale is the remaining life: 1 is a full bar and 0 an empty one. Rams can take it
    // below 0.
    float scale() const { return bar->lifebar->local_scale.x; }
    void set_scale(float x) { bar->lifebar->local_scale.x = x; }
    void hit() { bar->on_trigger_enter(*bullet_stub); }
    // Each ram uses a new object and calls the collision handler directly, with no contact points.
    // The tag alone decides who rammed.
    void ram(const std::string& tag) {
        Object* other = game.engine().create_object("Rammer").get();
        other->tag = tag;
        bar->on_collision_begin(Collision{other->ref(), other->ref(), {}});
    }
};

struct ToughnessCase {
    int level;
    float life;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as the
// type.
void PrintTo(const ToughnessCase& c, std::ostream* os) { *os << "level " << c.level; }
class SuspectToughness : public ::testing::TestWithParam<ToughnessCase> {};

// From level 1 to 29 the expected life is 2 + 0.2 x (level - 1), for example 3.8 at level 10 and
// 7.6 at level 29. Level 30 breaks the line with 8 where the formula would give 7.8. Levels 0 and
// 31 check both outer edges.
TEST_P(SuspectToughness, FollowsTheSelectedLevel) {
    Controller::level_selected = GetParam().level;
    GameFixture game({{"Tough", scene_of({stand_in_player(-30), template_copy("Suspect", 0, 0)})}});
    // The level must be in place when the suspect starts, so it is set again once the fixture has
    // been built.
    Controller::level_selected = GetParam().level;
    ASSERT_TRUE(game.start("Tough"));
    game.frames(1);
    EXPECT_NEAR(game.find("LifeBar_Volume")->get<LifeBar_Suspect>()->life, GetParam().life, 1e-5);
}

// The template's own value (1) stands for levels outside the campaign.
INSTANTIATE_TEST_SUITE_P(Levels, SuspectToughness,
                         ::testing::Values(ToughnessCase{1, 2}, ToughnessCase{2, 2.2f}, ToughnessCase{10, 3.8f},
                                           ToughnessCase{29, 7.6f}, ToughnessCase{30, 8}, ToughnessCase{0, 1},
                                           ToughnessCase{31, 1}));

TEST_F(SuspectDamage, EachGunTakesItsShareDividedByToughness) {
    // These are the shares before division. Level 1 has toughness 2, so gun 4 takes 0.04 / 2 =
    // 0.02 of the bar, and guns 0 and 7 take nothing.
    const float expected[] = {0, 0.01f, 0.006f, 0.006f, 0.04f, 0.006f, 0.006f, 0};  // guns 0..7
    for (int gun = 0; gun <= 7; ++gun) {
        Weapon::weapon = gun;
        // Refilling the bar before each gun keeps the losses from adding up, so 1 - scale() is
        // that gun's own damage.
        set_scale(1);
        hit();
        EXPECT_NEAR(1 - scale(), expected[gun] / 2, 1e-6) << "gun " << gun;
    }
    EXPECT_FALSE(car->get<Suspect>()->crashed);
}

TEST_F(SuspectDamage, HeavyGunStopsALevelOneSuspectInAboutFiftyHits) {
    Weapon::weapon = 4;
    int hits = 0;
    // The limit of 100 ends the loop even if the suspect never stops; the upper bound below then
    // fails.
    while (!car->get<Suspect>()->crashed && hits < 100) {
        hit();
        ++hits;
    }
    // 1 / 0.02 = 50; float rounding may leave a sliver for one more hit.
    EXPECT_GE(hits, 50);
    EXPECT_LE(hits, 51);
}

TEST_F(SuspectDamage, LastHitClampsTheBarAndStopsOnceOnly) {
    Weapon::weapon = 2;
    // With life 1 the hit is worth the gun's full 0.006. At level one's toughness of 2 it would
    // take 0.003 and leave 0.002 on the bar.
    bar->life = 1;
    set_scale(0.005f);  // 0.005 - 0.006 = -0.001
    ASSERT_EQ(Suspects_Controller::suspects, 1);
    hit();
    // The overshoot of -0.001 must not stay on the bar: x becomes exactly 0, while y and z keep
    // their full size.
    EXPECT_EQ(bar->lifebar->local_scale, (Vec3{0, 1, 1}));
    EXPECT_TRUE(car->get<Suspect>()->crashed);
    EXPECT_FLOAT_EQ(SuspectsStopped_Controller::suspects_stopped, 1);
    EXPECT_EQ(Suspects_Controller::suspects, 0);
    // A stopped suspect can still be shot and rammed. If either counted again, the stopped total
    // would reach 2 and the suspects left would fall to -1.
    hit();
    ram("Player");
    EXPECT_FLOAT_EQ(SuspectsStopped_Controller::suspects_stopped, 1);
    EXPECT_EQ(Suspects_Controller::suspects, 0);
}

TEST_F(SuspectDamage, RamsBiteWithoutStoppingUntilTheLastSliver) {
    // A ram takes between 0.05 and 0.08, so this bar ends between -0.05 and -0.02. Unlike a
    // bullet, the ram that empties the bar neither clamps it nor stops the car; the next ram from
    // the player or another suspect does.
    set_scale(0.03f);
    ram("Player");
    EXPECT_GE(scale(), 0.03f - 0.08f - 1e-6);
    EXPECT_LE(scale(), 0.03f - 0.05f + 1e-6);
    EXPECT_FALSE(car->get<Suspect>()->crashed);
    ram("vehicle");  // traffic does not count
    EXPECT_FALSE(car->get<Suspect>()->crashed);
    ram("Suspect");
    EXPECT_TRUE(car->get<Suspect>()->crashed);
    EXPECT_FLOAT_EQ(SuspectsStopped_Controller::suspects_stopped, 1);
}

TEST_F(SuspectDamage, BulletAfterARamResetsTheBarAndStops) {
    Weapon::weapon = 7;  // no damage at all, yet an empty bar still stops
    // A negative scale like this is what a ram can leave behind. The bullet has to set it back to
    // 0 as well as stop the car.
    set_scale(-0.03f);
    hit();
    EXPECT_EQ(bar->lifebar->local_scale, (Vec3{0, 1, 1}));
    EXPECT_TRUE(car->get<Suspect>()->crashed);
}

// The other tests call the handlers directly; this one lets the physics step find the overlap, so
// it also covers the colliders and the tag check together.
TEST_F(SuspectDamage, RealBulletThroughTheCarCounts) {
    Weapon::weapon = 4;
    ObjectRef b = game.engine().create_object("Bullet");
    b->tag = "bullet";
    b->collider.emplace();
    b->collider->size = {0.3f, 0.3f, 1};
    b->collider->trigger = true;
    b->body.emplace();
    b->body->fast = true;
    // The bullet first waits 30 units to the side, and the untouched bar shows that its creation
    // alone does no damage. Only then is it moved onto the car.
    b->set_position({30, 1.2f, 0});
    game.frames(3);
    ASSERT_FLOAT_EQ(scale(), 1);
    b->set_position(car->position());
    game.frames(3);
    // Three frames pass but only one hit of 0.04 / 2 = 0.02 is taken, so damage is counted once
    // per bullet and not once per frame.
    EXPECT_NEAR(scale(), 1 - 0.02f, 1e-6);
}

TEST_F(SuspectDamage, BarTurnsOrangeThenRedWithSmoke) {
    Object* smoke = car->find_child("Smoke");
    // life_bar carries the picture whose colour changes, while lifebar is the object whose scale
    // holds the amount.
    Object* shown = bar->life_bar.get();
    ASSERT_FALSE(smoke->active_self());
    set_scale(0.4f);
    game.run(0.3);
    EXPECT_EQ(shown->picture->image, "lifebar_orange");
    EXPECT_FALSE(smoke->active_self());
    set_scale(0.2f);  // exactly 0.2: smoke, but the colour is left as it was
    game.run(0.3);
    EXPECT_EQ(shown->picture->image, "lifebar_orange");
    EXPECT_TRUE(smoke->active_self());
    // Red needs a value strictly below 0.2, whereas smoke already starts at 0.2 itself.
    set_scale(0.19f);
    game.run(0.3);
    EXPECT_EQ(shown->picture->image, "lifebar_red");
    set_scale(1);  // never switched off again
    game.run(0.3);
    EXPECT_TRUE(smoke->active_self());
}

// ---------------------------------------------------------------- counters and the mission's end

Json player_car() {
    // The real car behaviour, which ends the mission on "Mission_Complete".
    Json p = stand_in_player(-30);
    p["behaviours"] = Json::array({Json{{"class", "Player"}}});
    return p;
}

TEST(SuspectCounters, MissionCompletesOnlyOnceNoSuspectIsLeftAndPlayIsAllowed) {
    const Json label{{"name", "Suspects_Label"}, {"behaviours", {{{"class", "Suspects_Label"}}}}};
    GameFixture game({{"Chase", scene_of({controllers(), label, player_car(), template_copy("Suspect", 0, 0),
                                          template_copy("Suspect_02", 5, 20)})}});
    ASSERT_TRUE(game.start("Chase"));
    // The flags are static and shared by all tests in the process, so the ones this test relies on
    // are set explicitly.
    Controller::can_play = true;
    Controller::game_finished = false;
    Controller::language = 0;
    game.frames(3);
    ASSERT_EQ(Suspects_Controller::suspects, 2);
    EXPECT_TRUE(Controller::can_play);
    // The label is looked up on each call, so the text read is the current one.
    auto shown = [&] { return game.find("Suspects_Label")->text->text; };
    EXPECT_EQ(shown(), "SUSPECTS 2");

    // With play not allowed, stopping both cars must bring the count to 0 without finishing the
    // mission. Completion therefore depends on both conditions, not on the moment the last suspect
    // is stopped.
    Controller::can_play = false;  // e.g. the countdown still running
    game.engine().send_to("Suspect", "Crash");
    game.engine().send_to("Suspect_02", "Crash");
    game.frames(3);
    EXPECT_EQ(Suspects_Controller::suspects, 0);
    EXPECT_FLOAT_EQ(SuspectsStopped_Controller::suspects_stopped, 2);
    // Each stopped suspect adds 1000 to this counter, so two give 2000.
    EXPECT_FLOAT_EQ(SuspectsStopped_Controller::suspects_stopped_counter, 2000);
    EXPECT_FALSE(Controller::game_finished);
    EXPECT_EQ(shown(), "SUSPECTS 0");
    Controller::language = 1;
    // The label follows a change of language on the next frame, with no change in the count.
    game.frames(1);
    EXPECT_EQ(shown(), "SUSPEITOS 0");
    Controller::language = 0;

    Controller::can_play = true;
    // One frame is enough once play is allowed, although no suspect was stopped in it. Completion
    // also withdraws can_play.
    game.frames(1);
    EXPECT_FALSE(Controller::can_play);
    EXPECT_TRUE(Controller::game_finished);
}

TEST(SuspectCounters, StoppedEffectAddsScoreThenSpawnsTheNextTable) {
    GameFixture game({{"Effect", scene_of({stand_in_player(0)})}});
    ASSERT_TRUE(game.start("Effect"));
    // The score is static and may hold another test's value, so it starts from a known 0.
    game::Score_Controller::score = 0;
    ObjectRef fx = game.engine().spawn(TemplateRef{"Effect_Suspect_Stopped"});
    ASSERT_TRUE(fx);
    // The follow-up is set right after the spawn, before any frame has run, so it is in place when
    // the effect comes to use it.
    fx->get<game::Effect_Suspect_Stopped>()->scoretable_next = TemplateRef{"Scoretable_Won"};
    // The run is sampled at 0.3, 0.5 and 2.1 s. The score is added between the first two samples;
    // the next table appears, and the effect is gone, by the third.
    game.run(0.3);
    EXPECT_FLOAT_EQ(game::Score_Controller::score, 0);
    game.run(0.2);
    EXPECT_FLOAT_EQ(game::Score_Controller::score, 1000);
    EXPECT_EQ(game.find("Scoretable_Won"), nullptr);
    game.run(1.6);
    EXPECT_NE(game.find("Scoretable_Won"), nullptr);
    EXPECT_EQ(game.find("Effect_Suspect_Stopped"), nullptr);
}

TEST(SuspectCounters, CreatorSpawnsOncePerRunAtItsPlace) {
    Json creator{{"name", "Creator"},
                 {"position", {2.6, 0.193, 50}},
                 {"behaviours", {{{"class", "Suspect_Creator"}, {"vehicle_set", {"Suspect_02"}}, {"vehicle_qty", 1}}}}};
    // The two scenes hold the same creator, so only what outlives a scene change can make them
    // behave differently.
    GameFixture game({{"Creator", scene_of({stand_in_player(0), creator})},
                      {"Again", scene_of({stand_in_player(0), creator})}});
    ASSERT_TRUE(game.start("Creator"));
    game.frames(3);
    ASSERT_NE(game.find("Suspect_02"), nullptr);
    EXPECT_NEAR(game.find("Suspect_02")->position().z, 50, 1);  // it drove off at once
    EXPECT_EQ(Suspect_Creator::suspects, 1);
    // The creator's static count survives the load. It is already 1, equal to vehicle_qty, so the
    // second scene's creator spawns nothing and the count stays at 1.
    game.engine().load_scene("Again");
    game.frames(3);
    EXPECT_EQ(game.find("Suspect_02"), nullptr);
    EXPECT_EQ(Suspect_Creator::suspects, 1);
}

TEST(SuspectArrow, ShowsDistanceBeyondSixtyAndHidesAtSixty) {
    // Stand-ins by name only: the arrow looks for "Suspect" first, then "Suspect_02".
    GameFixture game({{"Arrow", scene_of({stand_in_player(0), {{"template", "Chase"}},
                                          {{"name", "Suspect_02"}, {"position", {4, 0.19, 75.3}}}})}});
    Controller::can_play = false;
    ASSERT_TRUE(game.start("Arrow"));
    game.frames(2);
    Object* arrow = game.engine().find_path("Chase/Arrow").get();
    Object* model = arrow->find_child("Arrow_Model");
    Object* label = arrow->find_child("Distance");
    // The arrow takes its x from the suspect but stays 36 ahead of the player in z, however far
    // away the suspect is.
    EXPECT_FLOAT_EQ(arrow->position().x, 4);
    EXPECT_FLOAT_EQ(arrow->position().z, game.find("Player")->position().z + 36);
    EXPECT_TRUE(model->active_self());
    EXPECT_TRUE(label->active_self());
    // The distance is the straight line, not just the gap ahead: 4 to the side and 75.3 ahead give
    // about 75.4. The fixed text below it guards against the same mistake in both the label and
    // this calculation.
    const float d = distance(game.find("Player")->position(), game.find("Suspect_02")->position());
    EXPECT_EQ(label->text->text, format_f0(d) + " m");
    EXPECT_EQ(label->text->text, "75 m");  // 75.4 all told

    // Exactly 60 straight ahead: hidden.
    Object* suspect = game.find("Suspect_02");
    // Offsetting from the player's own position leaves no difference in x or height, so the
    // distance is 60 itself. The limit belongs to the hidden side, and 61 brings both parts back.
    suspect->set_position(game.find("Player")->position() + Vec3{0, 0, 60});
    game.frames(1);
    EXPECT_FALSE(model->active_self());
    EXPECT_FALSE(label->active_self());
    suspect->set_position(game.find("Player")->position() + Vec3{0, 0, 61});
    game.frames(1);
    EXPECT_TRUE(model->active_self());
    EXPECT_EQ(label->text->text, "61 m");
}

}  // namespace
