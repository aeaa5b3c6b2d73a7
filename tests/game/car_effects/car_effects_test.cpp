// The car's looks and sounds: skid marks, lights, wheels, smoke, siren, light
// bar, engine pitch, crash sounds and the speed read-outs. A small rig scene
// holds each behaviour with plain objects so the shared inputs can be set
// directly; the real car templates are checked in the garage and a level.
#include <gtest/gtest.h>

#include <cmath>

#include "game/car_effects/car_effects.hpp"
#include "game/player/buttons.hpp"
#include "game/player/health.hpp"
#include "game/player/player.hpp"
#include "game/state/controller.hpp"
#include "platform/engine/engine.hpp"
#include "platform/core/format.hpp"
#include "tests/game/game_fixture.hpp"

namespace pursuit::testing {
namespace {

using game::Buttons;
using game::Player;
using game::Siren;
using game::Speedometer_Controller;

// Each behaviour refers to its objects by full path, such as "Car/Skid/Right", so renaming or
// moving a node here means changing the matching path in the same string and in the tests. The
// marks, brake lamps and smoke puff start inactive, so seeing them active proves an effect
// switched them on; the head and rear lights start shown, so daylight has to put them out. The
// objects beside the car at the end exist for their tags, which decide whether a collision makes a
// sound.
Json rig_scene() {
    return Json::parse(R"({"objects": [
      {"name": "Car", "tag": "Player", "sound": {"clip": "crash_01"},
       "behaviours": [{"class": "Sounds", "audio_01": "crash_01", "audio_02": "crash_02",
                       "audio_03": "crash_03", "audio_04": "crash_04"}],
       "children": [
        {"name": "Skid", "sound": {"clip": "tyre_squeal", "volume": 0, "loop": true},
         "behaviours": [{"class": "Skid", "skid_right": "Car/Skid/Right", "skid_left": "Car/Skid/Left"}],
         "children": [{"name": "Right", "active": false}, {"name": "Left", "active": false}]},
        {"name": "Brake", "behaviours": [{"class": "Brake_Light", "light_01": "Car/Brake/B1", "light_02": "Car/Brake/B2"}],
         "children": [{"name": "B1", "active": false}, {"name": "B2", "active": false}]},
        {"name": "Wheel", "behaviours": [{"class": "Wheels"}]},
        {"name": "Lights", "behaviours": [{"class": "Lights", "head_lights": "Car/Lights/Head", "rear_lights": "Car/Lights/Rear"}],
         "children": [{"name": "Head"}, {"name": "Rear"}]},
        {"name": "Smoke", "behaviours": [{"class": "Smoke", "smoke": "Car/Smoke/Puff"}],
         "children": [{"name": "Puff", "active": false}]},
        {"name": "Shadow", "model": {"name": "car_shadow"}, "behaviours": [{"class": "Shadow"}]},
        {"name": "Siren", "sound": {"clip": "siren", "volume": 0.14, "loop": true},
         "behaviours": [{"class": "Siren", "siren_object": true, "siren_blue": "Car/Siren/Blue", "siren_red": "Car/Siren/Red"}],
         "children": [{"name": "Blue", "model": {"name": "siren_light_blue"}}, {"name": "Red", "model": {"name": "siren_light_red"}}]},
        {"name": "Bar", "behaviours": [{"class": "LightbarDemo", "Lightbar": true, "rotor": ["Car/Bar/Rotor"], "lights": ["Car/Bar/Glow"]}],
         "children": [{"name": "Rotor"}, {"name": "Glow"}]},
        {"name": "Engine", "sound": {"clip": "engine_hum", "loop": true}, "behaviours": [{"class": "Sound_Engine"}]},
        {"name": "Dash", "text": {"text": "", "world_space": true}, "behaviours": [{"class": "Speedometer"}]}
       ]},
      {"name": "HUD", "behaviours": [{"class": "Speedometer_Controller", "speed_text": "HUD/Speed"}],
       "children": [{"name": "Speed", "text": {"text": ""}}]},
      {"name": "Siren_Button", "behaviours": [{"class": "Button_Siren"}]},
      {"name": "Traffic_Car", "tag": "vehicle"}, {"name": "Suspect_Car", "tag": "suspect"},
      {"name": "Barrier", "tag": "Untagged"}, {"name": "Bullet", "tag": "bullet"}
    ]})");
}

class CarEffects : public ::testing::Test {
protected:
    // Built but not started, which leaves a test room to set shared fields before the scene loads.
    GameFixture game{{{"Car_Effects_Rig", rig_scene()}}};

    // A failed ASSERT leaves only this helper, not the test that called it; the test then runs on
    // and stops at its first at().
    void start() { ASSERT_TRUE(game.start("Car_Effects_Rig")); }
    // Throws on an unknown path, so a typo fails the test with the path in the message instead of
    // dereferencing null. The reference belongs to the loaded scene: look the object up again
    // after load_scene.
    Object& at(const std::string& path) {
        Object* o = game.engine().find_path(path).get();
        if (!o) throw std::runtime_error("no object " + path);
        return *o;
    }
    bool shown(const std::string& path) { return at(path).active_self(); }
    // Frames at 60 a second: dt is 1/60.
    void frames(int n) { game.frames(n); }
};

TEST_F(CarEffects, BrakingShowsBothSkidMarksOnlyAboveTwenty) {
    start();
    struct Case {
        float speed;
        bool marks;
    };
    // 20 itself still counts as slow. The order alternates hidden and shown with the brake held
    // throughout, so the marks also have to disappear again when the speed drops from 20.1 to 5.
    for (const Case c : {Case{20.0f, false}, Case{20.1f, true}, Case{5.0f, false}, Case{60.0f, true}}) {
        SCOPED_TRACE(c.speed);
        Player::speed = c.speed;
        Buttons::brake = true;
        frames(1);
        EXPECT_EQ(shown("Car/Skid/Right"), c.marks);
        EXPECT_EQ(shown("Car/Skid/Left"), c.marks);
    }
}

TEST_F(CarEffects, AFastTurnMarksTheOuterWheelForItsFirstThreeTenths) {
    start();
    struct Case {
        bool* held;
        const char* mark;   // the outer wheel's mark
        const char* other;  // stays hidden
    };
    // The load shifts to the outside of a turn, so turning right marks the left wheel and the
    // other way round. The pointer to the button lets one body drive both directions.
    for (const Case c : {Case{&Buttons::right, "Car/Skid/Left", "Car/Skid/Right"},
                         Case{&Buttons::left, "Car/Skid/Right", "Car/Skid/Left"}}) {
        SCOPED_TRACE(c.mark);
        Buttons::right = Buttons::left = false;
        // A frame with both buttons up ends any turn left from the previous case before this one
        // is timed.
        frames(1);

        // At 55 or less a turn never marks.
        Player::speed = 55;
        *c.held = true;
        frames(60);
        EXPECT_FALSE(shown(c.mark));
        *c.held = false;
        // The button is seen released for one frame, so the next press counts as a new turn and
        // not as more of the one-second hold before it.
        frames(1);

        Player::speed = 55.1f;
        *c.held = true;
        frames(15);  // 0.25 s into the turn
        EXPECT_TRUE(shown(c.mark));
        EXPECT_FALSE(shown(c.other));
        // 15 and then 21 frames lie three frames either side of the 18 that make 0.3 s, so the
        // checks do not hang on the exact frame of the cut-off.
        frames(6);  // 0.35 s
        EXPECT_FALSE(shown(c.mark));
        frames(120);  // still turning: stays off
        EXPECT_FALSE(shown(c.mark));

        // Releasing hides and resets; the next turn marks again.
        *c.held = false;
        frames(1);
        EXPECT_FALSE(shown(c.mark));
        *c.held = true;
        frames(2);
        EXPECT_TRUE(shown(c.mark));
        *c.held = false;
    }
}

TEST_F(CarEffects, SquealSwellsWhileBrakingAndFallsToSilenceNotBelow) {
    start();
    Player::speed = 40;
    // Held as a reference so that each later check reads the live volume, not a copy from before
    // the frames ran.
    float& volume = at("Car/Skid").sound->volume;
    Buttons::brake = true;
    frames(1);
    // One frame's rise at 10 per second: 10/60, about 0.167.
    EXPECT_NEAR(volume, 10.0f / 60, 1e-5f);
    frames(10);
    // It rises while below 0.4, by 1/6 a frame: the last step overshoots to 0.5.
    EXPECT_NEAR(volume, 0.5f, 1e-5f);
    Buttons::brake = false;
    frames(60);
    // The exact comparison needs the fall to be cut off at zero; plain subtraction of float steps
    // would run below it or miss it by a rounding error.
    EXPECT_EQ(volume, 0.0f);
}

TEST_F(CarEffects, BrakeLightsShowExactlyWhileBraking) {
    start();
    // The second true checks that the lamps come back after having been switched off once.
    for (bool brake : {true, false, true}) {
        Buttons::brake = brake;
        frames(1);
        EXPECT_EQ(shown("Car/Brake/B1"), brake);
        EXPECT_EQ(shown("Car/Brake/B2"), brake);
    }
}

TEST_F(CarEffects, WheelsTurnTwoThousandDegreesASecondAboutTheirOwnAxis) {
    start();
    Object& wheel = at("Car/Wheel");
    frames(60);
    // 2000 degrees is five whole turns and 200 more, so x ends near 200. The tolerance covers the
    // rounding of sixty added steps.
    EXPECT_NEAR(wheel.local_euler.x, std::fmod(2000.0f, 360.0f), 0.05f);
    EXPECT_EQ(wheel.local_euler.y, 0);

    // A wheel turned to face sideways still spins about its own axle.
    wheel.local_euler = {0, 90, 30};
    // Spinning about its own axle leaves the wheel's right vector where it was, while a spin about
    // any other axis would swing it. Seven frames make about 233 degrees, far from a whole turn
    // that could hide such a swing.
    const Vec3 axle_before = wheel.right();
    frames(7);
    const Vec3 axle_after = wheel.right();
    EXPECT_NEAR(axle_before.x, axle_after.x, 1e-3f);
    EXPECT_NEAR(axle_before.y, axle_after.y, 1e-3f);
    EXPECT_NEAR(axle_before.z, axle_after.z, 1e-3f);
}

TEST_F(CarEffects, CarLightsGoOutByDayAndStayAtNight) {
    for (bool night : {false, true}) {
        SCOPED_TRACE(night);
        // Each round needs its own fixture because night has to be in place before the scene
        // starts. It is set after construction, since a new fixture begins with fresh shared
        // fields.
        GameFixture g{{{"Car_Effects_Rig", rig_scene()}}};
        game::GamePlay_Controller::night = night;
        ASSERT_TRUE(g.start("Car_Effects_Rig"));
        g.frames(2);
        EXPECT_EQ(g.engine().find_path("Car/Lights/Head")->active_self(), night);
        EXPECT_EQ(g.engine().find_path("Car/Lights/Rear")->active_self(), night);
    }
}

TEST_F(CarEffects, SmokeShowsOnceLifeRunsLowAndStaysWhenRefilled) {
    start();
    // Exactly 0.2 is not yet low; smoke needs life below it, as the 0.19 further down shows.
    game::LifeBar_Player::life = 0.2f;
    frames(3);
    EXPECT_FALSE(shown("Car/Smoke/Puff"));
    game::LifeBar_Player::life = 0.19f;
    frames(1);
    EXPECT_TRUE(shown("Car/Smoke/Puff"));
    // Full life for half a second does not clear the smoke: once shown, it stays.
    game::LifeBar_Player::life = 1;
    frames(30);
    EXPECT_TRUE(shown("Car/Smoke/Puff"));
}

TEST_F(CarEffects, SirenToggleSwitchesLightsAndSoundAndANewLevelTurnsItOnAgain) {
    start();
    frames(1);
    EXPECT_TRUE(Siren::siren_bool);
    EXPECT_TRUE(at("Car/Siren/Blue").model->visible);
    EXPECT_FLOAT_EQ(at("Car/Siren").sound->volume, 0.14f);

    // Calls the button's method by name. The call flips the shared switch, and the frame after it
    // lets the lights and the volume follow.
    ASSERT_TRUE(game.engine().call(&at("Siren_Button"), "Button_Siren.Button_Siren_Void"));
    frames(1);
    EXPECT_FALSE(Siren::siren_bool);
    EXPECT_FALSE(at("Car/Siren/Blue").model->visible);
    EXPECT_FALSE(at("Car/Siren/Red").model->visible);
    EXPECT_EQ(at("Car/Siren").sound->volume, 0.0f);

    // The switch is shared and still off here, so finding it on afterwards shows that loading the
    // scene sets it again.
    game.engine().load_scene("Car_Effects_Rig");
    frames(2);
    EXPECT_TRUE(Siren::siren_bool);
    EXPECT_TRUE(at("Car/Siren/Red").model->visible);
}

TEST_F(CarEffects, LightBarSpinsItsRotorsAndItsLightsFollowTheSwitch) {
    start();
    frames(60);
    EXPECT_TRUE(shown("Car/Bar/Glow"));
    EXPECT_NEAR(at("Car/Bar/Rotor").local_euler.y, 90.0f, 0.05f);  // speed 2 × 45 per second

    // Lightbar is the switch the test sets, and lightOn is the state the behaviour reports back
    // after a frame.
    auto& bar = *at("Car/Bar").get<game::LightbarDemo>();
    bar.Lightbar = false;
    frames(1);
    EXPECT_FALSE(shown("Car/Bar/Glow"));
    EXPECT_FALSE(bar.lightOn);
    // Read after the frame that saw the switch go off, so the half second that follows must leave
    // the angle exactly unchanged.
    const float stopped = at("Car/Bar/Rotor").local_euler.y;
    frames(30);
    EXPECT_EQ(at("Car/Bar/Rotor").local_euler.y, stopped);

    bar.Lightbar = true;
    bar.speed = 4;
    // At speed 4 the rotor turns 4 × 45 = 180 degrees a second, so half a second adds 90.
    frames(30);
    EXPECT_TRUE(bar.lightOn);
    EXPECT_NEAR(at("Car/Bar/Rotor").local_euler.y, stopped + 90.0f, 0.05f);
}

TEST_F(CarEffects, EnginePitchAndSpeedReadOutsFollowTheSpeed) {
    start();
    struct Case {
        float speed;
        float pitch;
        const char* shown;
    };
    // Pitch is speed / 50 and the read-out is speed × 2.8 without decimals. 10.2 gives 28.56 and
    // must show 29, which tells rounding from cutting off.
    for (const Case c : {Case{10, 0.2f, "28"}, Case{50, 1.0f, "140"}, Case{10.2f, 0.204f, "29"}, Case{0, 0, "0"}}) {
        SCOPED_TRACE(c.speed);
        Player::speed = c.speed;
        // The dashboard reads the displayed speed, which the HUD's controller
        // works out later in the same frame: it shows it one frame on.
        frames(2);
        EXPECT_NEAR(at("Car/Engine").sound->pitch, c.pitch, 1e-5f);
        EXPECT_FLOAT_EQ(Speedometer_Controller::speed, c.speed * 2.8f);
        EXPECT_EQ(at("HUD/Speed").text->text, c.shown);
        EXPECT_EQ(at("Car/Dash").text->text, c.shown);
    }
}

TEST_F(CarEffects, CrashesWithTrafficOrSuspectsPlayOneOfFourClipsAtRandom) {
    start();
    frames(1);
    auto& sounds = *at("Car").get<game::Sounds>();
    auto& events = game.platform().events();
    // Counts the play calls of the whole run, whichever object made them. The totals of 0 and 800
    // below therefore also require that no other effect in the rig makes one.
    auto plays = [&] {
        size_t n = 0;
        for (const auto& e : events.events()) n += e.service == "audio" && e.call == "play";
        return n;
    };
    // Neither tag is a car's, so there is no sound and the clip number keeps its starting value of
    // 1.
    for (const char* other : {"Barrier", "Bullet"}) {
        sounds.on_collision_begin(Collision{game.engine().find(other), {}, {}});
        EXPECT_EQ(plays(), 0u) << other;
        EXPECT_EQ(sounds.audio_number, 1);
    }

    // Indexed directly by clip number, 1 to 4. The range assertions must stay ahead of the
    // increment, or a wrong number would write outside the array.
    int seen[6] = {};
    for (int i = 0; i < 800; ++i) {
        // Odd rounds hit traffic and even rounds a suspect, 400 of each, through a direct call
        // with no physics involved.
        sounds.on_collision_begin(Collision{game.engine().find(i % 2 ? "Traffic_Car" : "Suspect_Car"), {}, {}});
        ASSERT_GE(sounds.audio_number, 1);
        ASSERT_LE(sounds.audio_number, 4);
        ++seen[sounds.audio_number];
        EXPECT_EQ(at("Car").sound->clip, "crash_0" + std::to_string(sounds.audio_number));
    }
    EXPECT_EQ(plays(), 800u);
    // With 800 even draws the spread around 200 is about 12, so 140 lies nearly five spreads below
    // and a fair draw practically never fails.
    for (int k = 1; k <= 4; ++k) EXPECT_GT(seen[k], 140) << "clip " << k;  // about 200 each
    const auto& last = events.events().back();
    EXPECT_EQ(last.args[0], "Car");
    EXPECT_EQ(last.args[1], at("Car").sound->clip);
}

// ---- the real cars ----

TEST(CarEffectsOnTheCars, EveryCarTemplateCarriesItsEffectsWired) {
    // An empty scene, so that what runs and logs here comes from the spawned cars.
    GameFixture game{{{"Car_Lot", Json::parse(R"({"objects": []})")}}};
    ASSERT_TRUE(game.start("Car_Lot"));
    for (int n = 1; n <= 20; ++n) {
        // Numbers below ten are padded to two digits: player_09, then player_10.
        const std::string name = (n < 10 ? "player_0" : "player_") + std::to_string(n);
        SCOPED_TRACE(name);
        ObjectRef car = game.engine().spawn(TemplateRef{name});
        ASSERT_TRUE(car);
        EXPECT_NE(car->get<game::Sounds>(), nullptr);
        auto* skid = car->find_child("Skid")->get<game::Skid>();
        ASSERT_NE(skid, nullptr);
        // Checks that the references inside the template were bound to objects, not merely that
        // the behaviour is there.
        EXPECT_TRUE(skid->skid_left && skid->skid_right);
        EXPECT_TRUE(car->find_child("Skid")->sound.has_value());
        auto* siren = car->find_child("Siren")->get<game::Siren>();
        ASSERT_NE(siren, nullptr);
        EXPECT_TRUE(siren->siren_object && siren->siren_blue && siren->siren_red);
        auto* bar = car->find_child("Lightbar")->get<game::LightbarDemo>();
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->rotor.size(), 2u);
        EXPECT_TRUE(car->find_child("Wheels/Wheel_FL")->model.has_value());
        EXPECT_NE(car->find_child("Engine_Sound")->get<game::Sound_Engine>(), nullptr);
        // Each car goes before the next one is spawned, so their effects do not mix through shared
        // fields such as the siren switch.
        game.engine().destroy(car);
        game.frames(1);
    }
    // rfind from position 0 matches only at the very start, so this asks whether a line begins
    // with the error prefix. One pass at the end covers all twenty cars.
    for (const auto& l : game.engine().log().lines()) EXPECT_EQ(l.rfind(Log::error_prefix, 0), std::string::npos) << l;
}

TEST(CarEffectsOnTheCars, InTheGarageTheCarStandsWithoutShadowSirenOrSmoke) {
    GameFixture game;
    ASSERT_TRUE(game.start("Shop"));
    ASSERT_EQ(game.engine().scene_number(), 2);
    game.frames(2);
    // Empty life would bring the smoke on in the rig, so its absence below is due to the garage.
    game::LifeBar_Player::life = 0;
    Object* car = nullptr;
    // The car is recognised by its Sounds behaviour, so the test does not depend on which car
    // stands in the garage.
    for (const ObjectRef& r : game.engine().objects())
        if (r->get<game::Sounds>()) car = r.get();
    ASSERT_NE(car, nullptr);
    Object* wheel = car->find_child("Wheels/Wheel_FL");
    const Vec3 before = wheel->local_euler;
    // Half a second of spinning would turn the wheel 1000 degrees, which is 280 past whole turns,
    // so an unchanged angle means it really stood still.
    game.frames(30);
    EXPECT_EQ(wheel->local_euler.x, before.x);
    EXPECT_FALSE(car->find_child("Shadow")->model->visible);
    EXPECT_FALSE(Siren::siren_bool);
    EXPECT_FALSE(car->find_child("Siren/Siren_Blue")->model->visible);
    EXPECT_FALSE(car->find_child("Smoke/Smoke_Effect")->active_self());
}

TEST(CarEffectsOnTheCars, NoSmokeInTheMainMenuEvenWithLifeGone) {
    GameFixture game;
    ASSERT_TRUE(game.start("MainMenu"));
    ASSERT_EQ(game.engine().scene_number(), 1);
    ObjectRef car = game.engine().spawn(TemplateRef{"player_01"});
    ASSERT_TRUE(car);
    game::LifeBar_Player::life = 0;
    game.frames(10);
    EXPECT_FALSE(car->find_child("Smoke/Smoke_Effect")->active_self());
    // Unlike the garage, the menu keeps the car's shadow.
    EXPECT_TRUE(car->find_child("Shadow")->model->visible);
}

TEST(CarEffectsOnTheCars, TheLevelShowsTheSpeedAndTheSirenIsOn) {
    GameFixture game;
    ASSERT_TRUE(game.start("Level_01"));
    game.run(1.0);
    Object* hud = game.find("Speedometer");
    ASSERT_NE(hud, nullptr);
    EXPECT_TRUE(Siren::siren_bool);
    // The expected text is worked out from the speed as it stands now, with no frame in between,
    // so the test need not know how fast the car is after a second.
    EXPECT_EQ(hud->find_child("Speed_Text")->text->text, format_f0(Player::speed * 2.8f));
    ASSERT_TRUE(game.engine().call(hud->find_child("Button_Siren"), "Button_Siren.Button_Siren_Void"));
    // No frame runs after the call: the switch itself flips at once, and only the lights and sound
    // wait for the next frame.
    EXPECT_FALSE(Siren::siren_bool);
}

}  // namespace
}  // namespace pursuit::testing
