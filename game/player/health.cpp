#include "game/player/health.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "game/player/player.hpp"
#include "game/state/controller.hpp"
#include "platform/engine/engine.hpp"

namespace pursuit::game {
namespace {

// A shield lasts this long, seconds.
constexpr float shield_time = 10;
// Bar scale at which the fill turns orange (at most this) and red (below the other).
constexpr float orange_below = 0.4f;
constexpr float red_below = 0.2f;
// A continued car picks up again at the speed it starts a mission with.
constexpr float restart_speed = 10;
// The stretch of road cleared of traffic round a continued car, behind and ahead of it:
// the car that wrecked it is gone, so it does not start again nose to tail with it.
constexpr float clear_behind = 12, clear_ahead = 45;
// A refilled bar: a fill of its own, not the red it ran down to, nor the mission's first.
constexpr const char* renewed_fill = "lifebar_renewed";

}  // namespace

// ---------------------------------------------------------------- LifeBar_Player

void LifeBar_Player::describe(Describe<LifeBar_Player>& d) {
    d.shared("life", &life)
        .field("counter", &LifeBar_Player::counter)
        .field("lifebar", &LifeBar_Player::lifebar)
        .field("lifebar_fill", &LifeBar_Player::lifebar_fill)
        .field("texture_lifebar_orange", &LifeBar_Player::texture_lifebar_orange)
        .field("texture_lifebar_red", &LifeBar_Player::texture_lifebar_red)
        .field("player", &LifeBar_Player::player);
}

void LifeBar_Player::on_create() { life = 1; }

void LifeBar_Player::on_frame() {
    if (!player) player = engine().find("Player");
    if (lifebar) lifebar->local_scale = {life, 1, 1};

    counter += engine().delta_time() * 10;
    if (counter > 1) {
        counter = 0;
        // Exactly 0.2 matches neither rule and keeps whatever fill it had.
        if (lifebar && lifebar_fill && lifebar_fill->picture) {
            const float bar = lifebar->local_scale.x;
            if (bar <= orange_below && bar > red_below) lifebar_fill->picture->image = texture_lifebar_orange;
            if (bar < red_below) lifebar_fill->picture->image = texture_lifebar_red;
        }
    }

    if (life <= 0) {
        life = 0;
        // Only the first end of a mission counts, and a wreck cannot explode twice.
        if (Controller::can_play && !Player::crashed) {
            Controller::can_play = false;
            engine().send(player, "Explode");
        }
    }
    if (life >= 1) life = 1;
}

// ---------------------------------------------------------------- Shield_Controller

void Shield_Controller::describe(Describe<Shield_Controller>& d) {
    d.shared("shield", &shield)
        .field("shield_object", &Shield_Controller::shield_object)
        .field("timer", &Shield_Controller::timer);
}

void Shield_Controller::on_start() {
    shield = false;
    timer = 0;
}

void Shield_Controller::on_frame() {
    Vec3& e = object().local_euler;
    e.y = std::fmod(e.y + rotate_speed, 360.0f);
    if (shield_object) shield_object->set_active(shield);
    if (shield) timer += engine().delta_time();
    // A second pickup while up leaves the timer running, so it never extends a shield.
    if (timer > shield_time) {
        shield = false;
        timer = 0;
    }
}

// ---------------------------------------------------------------- Continue

void Continue::describe(Describe<Continue>& d) {
    d.shared("continued", &continued)
        .field("scoretable_restart", &Continue::scoretable_restart)
        .field("object_321GO", &Continue::object_321GO)
        .operation("Button_Continue", &Continue::Button_Continue)
        .operation("Button_No", &Continue::Button_No)
        .operation("Continue_Game", &Continue::Continue_Game);
}

void Continue::on_create() {
    object().name = "Continue";
    // One continue per run of the app: a later failure goes straight to the results.
    if (continued) {
        give_up();
        return;
    }
    start_routine(Coutinue_Destroy());
}

Routine Continue::Coutinue_Destroy() {
    co_await wait_seconds(4.0f);
    if (!continued) give_up();
}

void Continue::Button_Continue() {
    continued = true;
    LifeBar_Player::life = 1;
    engine().send_to("Ads", "Show_Video");
}

void Continue::Button_No() { give_up(); }

void Continue::Continue_Game() {
    engine().send_to("Player_Rigidbody", "Continue");
    engine().spawn(object_321GO);
    engine().destroy(&object());
}

void Continue::give_up() {
    engine().spawn(scoretable_restart);
    engine().destroy(&object());
}

// ---------------------------------------------------------------- Player_Rigidbody

void Player_Rigidbody::describe(Describe<Player_Rigidbody>& d) {
    d.message("Continue", &Player_Rigidbody::Continue);
}

void Player_Rigidbody::Continue() {
    // Clearing `crashed` also frees the steering target, which holds still while
    // the car is a wreck. The life was refilled when the continue was accepted;
    // play itself goes live again when the fresh countdown ends.
    Player::crashed = false;
    Player::speed = restart_speed;
    if (ObjectRef car = engine().find("Player")) {
        const float z = car->position().z;
        std::vector<Object*> in_the_way;
        engine().for_each_object([&](Object& o) {
            if (o.tag != "vehicle" || !o.active()) return;
            const float dz = o.position().z - z;
            if (dz > -clear_behind && dz < clear_ahead) in_the_way.push_back(&o);
        });
        for (Object* o : in_the_way) engine().destroy(o);
    }
    if (ObjectRef bar = engine().find("LifeBar_Player"))
        if (LifeBar_Player* life = bar->get<LifeBar_Player>(); life && life->lifebar_fill && life->lifebar_fill->picture)
            life->lifebar_fill->picture->image = renewed_fill;
}

// ---------------------------------------------------------------- Continue_Timer

void Continue_Timer::describe(Describe<Continue_Timer>& d) { d.field("seconds", &Continue_Timer::seconds); }

void Continue_Timer::on_frame() {
    shown_for_ += engine().delta_time();
    const float left = std::max(0.f, seconds - shown_for_);
    if (!object().text) object().text.emplace();
    object().text->text = std::to_string(static_cast<int>(std::ceil(left)));
}

}  // namespace pursuit::game
