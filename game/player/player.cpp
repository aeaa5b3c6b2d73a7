#include "game/player/player.hpp"

#include "platform/core/engine.hpp"

namespace pursuit::game {

void Player::describe(Describe<Player>& d) {
    d.shared("speed", &speed)
        .shared("crashed", &crashed)
        .field("target", &Player::target)
        .field("speed_max", &Player::speed_max)
        .field("acceleration", &Player::acceleration)
        .field("model_3d", &Player::model_3d)
        .field("angle_x", &Player::angle_x);
}

void Player::on_create() { object().name = "Player"; }

void Player::on_start() {}

void Player::on_physics_step() {}

}  // namespace pursuit::game
