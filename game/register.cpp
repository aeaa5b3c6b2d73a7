// Every behaviour class of the game, listed once. Scene data names these classes;
// nothing registers itself.
#include "game/register.hpp"

#include "game/frontend/sound_player.hpp"
#include "game/state/controller.hpp"

namespace pursuit::game {

const Registry& registry() {
    static const Registry r = [] {
        Registry reg;
        reg.add<Controller>("Controller");
        reg.add<GamePlay_Controller>("GamePlay_Controller");
        reg.add<Sound_Player>("Sound_Player");
        return reg;
    }();
    return r;
}

}  // namespace pursuit::game
