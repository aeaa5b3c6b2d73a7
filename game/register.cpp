// Every behaviour class of the game, listed once. Scene data names these classes;
// nothing registers itself.
#include "game/register.hpp"

// -- state
#include "game/state/controller.hpp"
// -- frontend
#include "game/frontend/sound_player.hpp"
// -- player
#include "game/player/player.hpp"
// -- mission
// -- road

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
        // -- mission
        // -- road
        return reg;
    }();
    return r;
}

}  // namespace pursuit::game
