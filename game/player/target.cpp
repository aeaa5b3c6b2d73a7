#include "game/player/target.hpp"

#include <algorithm>

#include "game/player/buttons.hpp"
#include "game/player/player.hpp"
#include "game/road/road_geometry.hpp"
#include "game/settings/tuning.hpp"
#include "game/state/controller.hpp"
#include "platform/engine/engine.hpp"
#include "platform/input/input.hpp"

namespace pursuit::game {
namespace {

// Sideways speed per unit of tilt, and per unit of the button rate factor.
constexpr float tilt_rate = 60;
constexpr float button_rate = 30;
constexpr float button_turn = 0.6f;

}  // namespace

void Target::describe(Describe<Target>& d) {
    d.field("player", &Target::player).field("distance", &Target::distance);
}

void Target::on_physics_step() {
    if (!player) player = engine().find("Player");
    if (Player::crashed) return;
    const float dt = engine().delta_time();
    Vec3 p = object().position();

    if (Controller::control == 3 && Controller::can_play) p.x += Tilt_Tuning::steer(engine().input().tilt().x) * dt * tilt_rate;
    if (Controller::control == 1) {
        // The rate chosen now steers from the next step on; a button held when
        // play stops keeps steering until it is let go.
        p.x += Buttons::turn * dt * button_rate;
        Buttons::turn = Buttons::left ? -button_turn : Buttons::right ? button_turn : 0;
    }
    p.x = std::clamp(p.x, -road::car_half_width, road::car_half_width);
    if (player) p.z = player->position().z + distance;
    object().set_position(p);
}

}  // namespace pursuit::game
