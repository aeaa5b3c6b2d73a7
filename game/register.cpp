// Every behaviour class of the game, listed once. Scene data names these classes;
// nothing registers itself.
#include "game/register.hpp"

// -- state
#include "game/state/controller.hpp"
// -- frontend
#include "game/frontend/sound_player.hpp"
// -- player
#include "game/player/buttons.hpp"
#include "game/player/camera_follow.hpp"
#include "game/player/player.hpp"
#include "game/player/target.hpp"
// -- mission
#include "game/mission/clock.hpp"
#include "game/mission/countdown.hpp"
#include "game/mission/counters.hpp"
#include "game/mission/tips.hpp"
// -- road
#include "game/road/road_segments.hpp"
#include "game/road/traffic.hpp"
#include "game/road/weather.hpp"
// -- suspects
#include "game/suspects/hit_marker.hpp"
#include "game/suspects/suspects.hpp"
// -- health
#include "game/player/health.hpp"
#include "game/road/close_calls.hpp"
#include "game/weapons/powerups.hpp"
// -- weapons
#include "game/weapons/suspect_gunfire.hpp"
#include "game/weapons/weapon.hpp"
// -- results
#include "game/checkpoints/checkpoints.hpp"
#include "game/results/reward.hpp"
#include "game/results/scoretable.hpp"
// -- flow
#include "game/flow/scene_flow.hpp"
// -- garage
#include "game/garage/gauges.hpp"
#include "game/garage/shop.hpp"
#include "game/items/items.hpp"
// -- settings
#include "game/settings/settings.hpp"
#include "game/settings/tuning.hpp"
// -- services
#include "game/services/ads.hpp"
#include "game/services/menu_services.hpp"
// -- car_effects
#include "game/car_effects/car_effects.hpp"
#include "game/car_effects/impact.hpp"

namespace pursuit::game {

// Scene data picks a class by the string given here, and the compiler doesn't check that string
// against the type beside it. Swapping two strings still builds, but binds scene objects to the
// wrong behaviour. Renaming a class in C++ therefore leaves its string alone unless the scene data
// changes with it. A new behaviour needs its header included above and one line here, and the
// groups in both places run in the same order.
const Registry& registry() {
    // The lambda runs once, when control first reaches this line, and C++ makes other threads wait
    // until it finishes. Later calls skip straight to the return. The build has to come before
    // play starts, because play changes shared values such as `Player::speed`, and a registry
    // built after that would take the changed numbers for the starting ones.
    static const Registry r = [] {
        Registry reg;
        // -- state
        reg.add<Controller>("Controller");
        reg.add<GamePlay_Controller>("GamePlay_Controller");
        // -- frontend
        reg.add<Sound_Player>("Sound_Player");
        // -- player
        reg.add<Player>("Player");
        // Target and Player steer each other by object name, not by the class string registered
        // here: `Player::on_create` renames its object "Player" so that Target can find it. Target
        // holds itself 12 units ahead by default, and the car closes a tenth of the sideways gap
        // each physics step, so a gap of 10 becomes 9, then 8.1. Once `Player::crashed` is set,
        // Target returns early and stays where it is.
        reg.add<Target>("Target");
        reg.add<Camera_Follow>("Camera_Follow");
        // Player and Target read the pedal and steering flags straight from the statics of
        // Buttons. With a car's default values, holding the accelerator takes it from 10 to 60 in
        // 2.5 seconds. Braking with the accelerator released sheds 20 and 40 together, so the way
        // back down takes about 0.8 seconds. If left and right are both held, left wins.
        reg.add<Buttons>("Buttons");
        reg.add<Buttons_Update>("Buttons_Update");
        // -- mission
        reg.add<Go>("Go");
        reg.add<Message_Mission>("Message_Mission");
        reg.add<Messages>("Messages");
        reg.add<Time_Controller>("Time_Controller");
        reg.add<Score_Controller>("Score_Controller");
        reg.add<Distance_Controller>("Distance_Controller");
        reg.add<Effect_Score>("Effect_Score");
        reg.add<Level>("Level");
        reg.add<Driving_Tips>("Driving_Tips");
        reg.add<Level_Show>("Level_Show");
        reg.add<Money_Controller>("Money_Controller");
        // -- road
        reg.add<Vehicle_Creator>("Vehicle_Creator");
        reg.add<Vehicle_Creator_Single>("Vehicle_Creator_Single");
        reg.add<Vehicle_Set>("Vehicle_Set");
        reg.add<Vehicle_Set_Position>("Vehicle_Set_Position");
        reg.add<Vehicles>("Vehicles");
        reg.add<Level_Creator>("Level_Creator");
        reg.add<Levels>("Levels");
        reg.add<Destroy_Timer>("Destroy_Timer");
        reg.add<Ignore_Collision>("Ignore_Collision");
        reg.add<Rain_Effect>("Rain_Effect");
        reg.add<Rain_Drop>("Rain_Drop");
        // -- suspects
        reg.add<Suspect>("Suspect");
        reg.add<Suspect_Target>("Suspect_Target");
        reg.add<Suspect_Lane_Detector_Parent>("Suspect_Lane_Detector_Parent");
        reg.add<Suspect_Lane_Detector_Child>("Suspect_Lane_Detector_Child");
        reg.add<LifeBar_Suspect>("LifeBar_Suspect");
        reg.add<Suspect_Hit_Marker>("Suspect_Hit_Marker");
        reg.add<Hit_Popup>("Hit_Popup");
        reg.add<Suspects_Controller>("Suspects_Controller");
        reg.add<Suspects_Label>("Suspects_Label");
        reg.add<SuspectsStopped_Controller>("SuspectsStopped_Controller");
        reg.add<Suspect_Creator>("Suspect_Creator");
        reg.add<Effect_Suspect_Stopped>("Effect_Suspect_Stopped");
        reg.add<Arrow>("Arrow");
        // -- health
        reg.add<LifeBar_Player>("LifeBar_Player");
        // `Player::on_collision_begin` reads the static `shield` at the moment of impact. A crash
        // at speed 60 drops the car to 46 with or without the shield; the shield spares just the
        // 0.02 of life. Without it, about 50 crashes use up a full bar.
        reg.add<Shield_Controller>("Shield_Controller");
        reg.add<Continue>("Continue");
        // `Player::Explode` sets `crashed`, and inside Player nothing but `on_start` clears it
        // again, so a continue in the middle of a run needs this separate behaviour. With play
        // stopped, a crashed car at speed 60 loses 30 per second and stands still after 2 seconds,
        // or after 1 second if the mission has also finished, since both losses apply.
        reg.add<Player_Rigidbody>("Player_Rigidbody");
        reg.add<Continue_Timer>("Continue_Timer");
        reg.add<PowerUp_Creator>("PowerUp_Creator");
        reg.add<PowerUp>("PowerUp");
        reg.add<PowerUp_Life>("PowerUp_Life");
        reg.add<PowerUp_Shield>("PowerUp_Shield");
        reg.add<CloseCall>("CloseCall");
        reg.add<CloseChases_Controller>("CloseChases_Controller");
        reg.add<CloseChases_Detector>("CloseChases_Detector");
        // -- weapons
        reg.add<Weapon>("Weapon");
        reg.add<Bullets_Controller>("Bullets_Controller");
        reg.add<BulletEmitter>("BulletEmitter");
        reg.add<Bullet>("Bullet");
        reg.add<Muzzle>("Muzzle");
        // The string follows the lower-case spelling of the class itself, unlike its neighbours.
        // Tidying the capitals on one side alone would part the type from the name that scene data
        // uses.
        reg.add<audio_hit>("audio_hit");
        reg.add<BulletEmitter_Suspect>("BulletEmitter_Suspect");
        reg.add<Bullet_Suspect>("Bullet_Suspect");
        reg.add<Suspect_Player_Detector>("Suspect_Player_Detector");
        // -- results
        reg.add<CheckPoints>("CheckPoints");
        // This name differs from the entry above by a single letter, and both are valid classes,
        // so a slip here compiles without complaint. Check the type and the string together when
        // editing such pairs.
        reg.add<CheckPoint>("CheckPoint");
        reg.add<Laps_Controller>("Laps_Controller");
        reg.add<Position_Controller>("Position_Controller");
        reg.add<Position_Center>("Position_Center");
        reg.add<Position_Trigger>("Position_Trigger");
        reg.add<Finish_Line>("Finish_Line");
        reg.add<Scoretable>("Scoretable");
        reg.add<Scoretable_Cash>("Scoretable_Cash");
        reg.add<Scoretable_Score>("Scoretable_Score");
        reg.add<Scoretable_SuspectsStopped>("Scoretable_SuspectsStopped");
        reg.add<Scoretable_Distance>("Scoretable_Distance");
        reg.add<Scoretable_CloseChases>("Scoretable_CloseChases");
        reg.add<Scoretable_TimeLeft>("Scoretable_TimeLeft");
        reg.add<Scoretable_Reason>("Scoretable_Reason");
        reg.add<Scoretable_Goal>("Scoretable_Goal");
        reg.add<Reward>("Reward");
        reg.add<Reward_Object>("Reward_Object");
        // Reward_Name takes its words from the models that Reward switches on, not from the reward
        // table. The two classes share no variable: the active state and the names of the objects
        // under `display` are the whole link between them.
        reg.add<Reward_Name>("Reward_Name");
        // -- flow
        reg.add<Canvas_Loading>("Canvas_Loading");
        reg.add<MainMenu>("MainMenu");
        reg.add<Mode_Selection>("Mode_Selection");
        reg.add<Button_Mode_01>("Button_Mode_01");
        reg.add<Button_Mode_02>("Button_Mode_02");
        reg.add<Button_Levels>("Button_Levels");
        reg.add<Button_Pause>("Button_Pause");
        reg.add<Pause>("Pause");
        reg.add<Canvas_Ending>("Canvas_Ending");
        reg.add<Player_Selection>("Player_Selection");
        // -- garage
        reg.add<Shop>("Shop");
        reg.add<Button_Player_Selection>("Button_Player_Selection");
        reg.add<Shop_Tile>("Shop_Tile");
        reg.add<Buy_Confirm>("Buy_Confirm");
        reg.add<Campaign_Name>("Campaign_Name");
        reg.add<Item_Hint>("Item_Hint");
        reg.add<Price>("Price");
        reg.add<Player_Update>("Player_Update");
        reg.add<Shop_Camera>("Shop_Camera");
        // Money and Money_Controller are separate classes with separate entries, as are
        // Speedometer and Speedometer_Controller further down. Neither entry stands in for the
        // other.
        reg.add<Money>("Money");
        reg.add<Statistics>("Statistics");
        reg.add<Tank_Update>("Tank_Update");
        reg.add<Handle_Update>("Handle_Update");
        reg.add<Mirror_Update>("Mirror_Update");
        reg.add<New>("New");
        reg.add<Item_A>("Item_A");
        reg.add<Item_B>("Item_B");
        reg.add<Item_C>("Item_C");
        reg.add<Item_D>("Item_D");
        reg.add<Item_A_Update>("Item_A_Update");
        reg.add<Item_B_Update>("Item_B_Update");
        reg.add<Item_C_Update>("Item_C_Update");
        reg.add<Item_D_Update>("Item_D_Update");
        reg.add<Button_Item_A>("Button_Item_A");
        reg.add<Item_Mount>("Item_Mount");
        // -- settings
        reg.add<Config>("Config");
        reg.add<Tuning>("Tuning");
        reg.add<Selector_Control>("Selector_Control");
        reg.add<Selector_Music>("Selector_Music");
        reg.add<Button_Music>("Button_Music");
        reg.add<Music_Player>("Music_Player");
        reg.add<All_Texts>("All_Texts");
        reg.add<Button_Text>("Button_Text");
        reg.add<FadeIn>("FadeIn");
        reg.add<Updates>("Updates");
        // -- services
        reg.add<Ads>("Ads");
        reg.add<Advert_Card>("Advert_Card");
        reg.add<Button_FreeCoins>("Button_FreeCoins");
        reg.add<Analytics>("Analytics");
        reg.add<CrossPromotion>("CrossPromotion");
        reg.add<CrossPromotion_Image>("CrossPromotion_Image");
        reg.add<Like_Check>("Like_Check");
        reg.add<Canvas_Like>("Canvas_Like");
        reg.add<Button_Leaderboard>("Button_Leaderboard");
        reg.add<Leaderboard_Service>("Leaderboard_Service");
        reg.add<Leaderboard_Panel>("Leaderboard_Panel");
        // -- car_effects
        reg.add<Skid>("Skid");
        reg.add<Brake_Light>("Brake_Light");
        reg.add<Wheels>("Wheels");
        reg.add<Lights>("Lights");
        reg.add<Smoke>("Smoke");
        reg.add<Shadow>("Shadow");
        reg.add<Siren>("Siren");
        reg.add<Button_Siren>("Button_Siren");
        reg.add<LightbarDemo>("LightbarDemo");
        reg.add<Sound_Engine>("Sound_Engine");
        reg.add<Sounds>("Sounds");
        reg.add<Speedometer_Controller>("Speedometer_Controller");
        reg.add<Impact_Effects>("Impact_Effects");
        reg.add<Speedometer>("Speedometer");
        // The finished registry becomes the static `r`, which is const, so the list is complete
        // from here on. A class missing above can't be added later through `registry()`.
        return reg;
    }();
    // The reference stays valid until static objects are destroyed at exit, so callers may keep it
    // instead of asking again.
    return r;
}

}  // namespace pursuit::game
