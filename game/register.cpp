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
        return reg;
    }();
    return r;
}

}  // namespace pursuit::game
