// A suspect's life bar: the gun's bullets and rams by the player or another
// suspect wear it down, and an empty bar stops the car.
#include <string>

#include "game/state/controller.hpp"
#include "game/suspects/suspects.hpp"
#include "game/weapons/weapon.hpp"
#include "platform/engine/engine.hpp"

namespace pursuit::game {
namespace {

// The bar refreshes its colour and smoke about ten times a second.
constexpr float refresh_rate = 10;
constexpr float smoke_level = 0.2f;
constexpr float orange_level = 0.4f;
constexpr float red_level = 0.2f;
// A ram takes a random bite out of the bar; below the last sliver it stops the car.
constexpr float ram_min = 0.05f;
constexpr float ram_max = 0.08f;
constexpr float ram_stop_level = 0.02f;

bool rams(const Object* o) { return o && (o->tag == "Player" || o->tag == "Suspect"); }

void show_picture(Object* o, const std::string& image) {
    if (!o) return;
    if (!o->picture) o->picture.emplace();
    o->picture->image = image;
}

}  // namespace

void LifeBar_Suspect::describe(Describe<LifeBar_Suspect>& d) {
    d.field("life", &LifeBar_Suspect::life)
        .field("lifebar", &LifeBar_Suspect::lifebar)
        .field("crashed", &LifeBar_Suspect::crashed)
        .field("smoke", &LifeBar_Suspect::smoke)
        .field("counter", &LifeBar_Suspect::counter)
        .field("life_bar", &LifeBar_Suspect::life_bar)
        .field("texture_lifebar_orange", &LifeBar_Suspect::texture_lifebar_orange)
        .field("texture_lifebar_red", &LifeBar_Suspect::texture_lifebar_red);
}

float LifeBar_Suspect::toughness(int32_t level, float fallback) {
    if (level >= 1 && level <= 29) return 2 + 0.2f * static_cast<float>(level - 1);
    if (level == 30) return 8;
    return fallback;
}

float LifeBar_Suspect::gun_damage(int32_t weapon) {
    switch (weapon) {
    case 1: return 0.01f;
    case 4: return 0.04f;
    case 2:
    case 3:
    case 5:
    case 6: return 0.006f;
    default: return 0;
    }
}

void LifeBar_Suspect::on_create() {
    Object* car = object().root();
    if (!lifebar)
        if (Object* b = car->find_child("LifeBar/Bar")) lifebar = b->ref();
    if (!life_bar) life_bar = lifebar;
    if (!smoke)
        if (Object* s = car->find_child("Smoke")) smoke = s->ref();
}

void LifeBar_Suspect::on_start() {
    crashed = false;
    life = toughness(Controller::level_selected, life);
}

void LifeBar_Suspect::send_crash() {
    crashed = true;
    engine().send(object().root(), "Crash");
}

void LifeBar_Suspect::on_trigger_enter(Object& other) {
    if (other.tag != "bullet") return;
    Object* bar = lifebar.get();
    if (!bar) return;
    // A toughness of 0 or less would turn every hit into infinity or a heal;
    // such a bar simply takes no bullet damage.
    if (bar->local_scale.x > 0 && life > 0) bar->local_scale.x -= gun_damage(Weapon::weapon) / life;
    if (bar->local_scale.x < 0) bar->local_scale = {0, 1, 1};
    if (bar->local_scale.x <= 0 && !crashed) send_crash();
}

void LifeBar_Suspect::on_collision_begin(const Collision& collision) {
    if (!rams(collision.other.get()) && !rams(collision.other_body.get())) return;
    Object* bar = lifebar.get();
    if (!bar) return;
    if (bar->local_scale.x > ram_stop_level) {
        bar->local_scale.x -= engine().random().random_float(ram_min, ram_max);
    } else if (!crashed) {
        send_crash();
    }
}

void LifeBar_Suspect::on_frame() {
    counter += engine().delta_time() * refresh_rate;
    if (counter <= 1) return;
    counter = 0;
    const Object* bar = lifebar.get();
    if (!bar) return;
    const float x = bar->local_scale.x;
    if (x <= smoke_level)
        if (Object* s = smoke.get()) s->set_active(true);
    if (x <= orange_level && x > red_level) show_picture(life_bar.get(), texture_lifebar_orange);
    if (x < red_level) show_picture(life_bar.get(), texture_lifebar_red);
}

}  // namespace pursuit::game
