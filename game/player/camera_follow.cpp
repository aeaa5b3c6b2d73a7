#include "game/player/camera_follow.hpp"

#include "game/player/player.hpp"
#include "platform/engine/engine.hpp"

namespace pursuit::game {

void Camera_Follow::describe(Describe<Camera_Follow>& d) {
    d.field("player", &Camera_Follow::player).field("distance", &Camera_Follow::distance);
}

void Camera_Follow::on_late_frame() {
    if (!player) player = engine().find("Player");
    // The drawn view rushes with the car's speed and closes in on it.
    engine().presentation().speed = Player::speed;
    engine().presentation().chased = player;
    if (!player) return;
    Vec3 p = object().position();
    p.z = player->position().z + distance;
    object().set_position(p);
}

}  // namespace pursuit::game
