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
// -- road
#include "game/road/road_segments.hpp"
#include "game/road/traffic.hpp"
#include "game/road/weather.hpp"
// -- suspects
#include "game/suspects/suspects.hpp"
// -- health
#include "game/player/health.hpp"
#include "game/road/close_calls.hpp"
#include "game/weapons/powerups.hpp"
// -- weapons
#include "game/weapons/suspect_gunfire.hpp"
#include "game/weapons/weapon.hpp"
// -- results
// -- campaign
// -- flow
// -- garage
// -- settings
// -- services
// -- car_effects

namespace pursuit::game {

const Registry& registry() {
    static const Registry r = [] {
        Registry reg;
        // -- state
        reg.add<Controller>("Controller");
        reg.add<GamePlay_Controller>("GamePlay_Controller");
        // -- frontend
        reg.add<Sound_Player>("Sound_Player");
        // -- player
        reg.add<Player>("Player");
        reg.add<Target>("Target");
        reg.add<Camera_Follow>("Camera_Follow");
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
        reg.add<Suspects_Controller>("Suspects_Controller");
        reg.add<SuspectsStopped_Controller>("SuspectsStopped_Controller");
        reg.add<Suspect_Creator>("Suspect_Creator");
        reg.add<Effect_Suspect_Stopped>("Effect_Suspect_Stopped");
        reg.add<Arrow>("Arrow");
        // -- health
        reg.add<LifeBar_Player>("LifeBar_Player");
        reg.add<Shield_Controller>("Shield_Controller");
        reg.add<Continue>("Continue");
        reg.add<Player_Rigidbody>("Player_Rigidbody");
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
        reg.add<audio_hit>("audio_hit");
        reg.add<BulletEmitter_Suspect>("BulletEmitter_Suspect");
        reg.add<Bullet_Suspect>("Bullet_Suspect");
        reg.add<Suspect_Player_Detector>("Suspect_Player_Detector");
        // -- results
        // -- campaign
        // -- flow
        // -- garage
        // -- settings
        // -- services
        // -- car_effects
        return reg;
    }();
    return r;
}

}  // namespace pursuit::game
