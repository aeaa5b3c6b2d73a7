#include "game/car_effects/impact.hpp"

#include <algorithm>

#include "game/player/health.hpp"
#include "game/player/player.hpp"
#include "platform/engine/engine.hpp"

namespace pursuit::game {
namespace {

// A knock that takes a fifth of the life shakes about as hard as the explosion.
constexpr float shake_per_life = 4;
constexpr float shake_least = 0.35f;
constexpr float shake_fade = 2.2f;  // per second: a hard knock settles in about half a second
constexpr float flash_per_life = 3;
constexpr float flash_most = 0.6f;
constexpr float flash_fade = 3;

}  // namespace

void Impact_Effects::describe(Describe<Impact_Effects>& d) { d.shared("shake", &shake).shared("flash", &flash); }

void Impact_Effects::on_start() {
    shake = flash = 0;
    last_life_ = LifeBar_Player::life;
}

void Impact_Effects::on_frame() {
    const float life = LifeBar_Player::life;
    const float lost = last_life_ - life;
    last_life_ = life;
    if (lost > 0.001f) {
        shake = std::max(shake, std::min(1.f, shake_least + lost * shake_per_life));
        flash = std::max(flash, std::min(flash_most, 0.2f + lost * flash_per_life));
    }
    const bool exploded = Player::crashed && life <= 0;
    if (exploded && !wrecked_) shake = 1;
    if (exploded != wrecked_) wreck(exploded);
    const float dt = engine().delta_time();
    shake = std::max(0.f, shake - dt * shake_fade);
    flash = std::max(0.f, flash - dt * flash_fade);
    engine().presentation().shake = shake;
    engine().presentation().flash = flash;
}

// Every model of the car takes the burnt colour; a continue brings the car back as it was.
void Impact_Effects::wreck(bool on) {
    wrecked_ = on;
    if (!on) {
        for (const ObjectRef& r : burnt_)
            if (r) r->picture.reset();
        burnt_.clear();
        return;
    }
    ObjectRef car = engine().find("Player");
    if (!car) return;
    std::vector<Object*> todo{car.get()};
    while (!todo.empty()) {
        Object* o = todo.back();
        todo.pop_back();
        for (const ObjectRef& c : o->children())
            if (c) todo.push_back(c.get());
        if (!o->model || o->picture) continue;
        o->picture.emplace();
        o->picture->image = "burnt";
        burnt_.push_back(o->ref());
    }
}

}  // namespace pursuit::game
