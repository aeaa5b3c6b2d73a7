#include "game/suspects/hit_marker.hpp"

#include <algorithm>
#include <cmath>

#include "game/suspects/suspects.hpp"
#include "platform/core/format.hpp"
#include "platform/engine/engine.hpp"

namespace pursuit::game {
namespace {

constexpr float flash_time = 0.12f;
// The life bar over the car swells by this much at a hit and settles back in the flash's time.
constexpr float swell = 0.6f;
// Where the figure appears over the suspect's middle, metres up.
constexpr float popup_height = 3.6f;

ObjectRef child_named(Object* parent, const char* name) {
    if (!parent) return {};
    for (const ObjectRef& c : parent->children())
        if (c && c->name == name) return c;
    return {};
}

}  // namespace

std::string hit_text(float taken) {
    const float percent = taken * 100;
    if (percent >= 9.5f) return "-" + format_f0(percent) + "%";
    return "-" + format_f1(percent) + "%";
}

void Suspect_Hit_Marker::describe(Describe<Suspect_Hit_Marker>& d) { d.field("popup", &Suspect_Hit_Marker::popup); }

void Suspect_Hit_Marker::on_start() {
    model_ = child_named(object().parent(), "Model");
    bar_frame_ = child_named(object().parent(), "LifeBar");
}

void Suspect_Hit_Marker::on_frame() {
    const LifeBar_Suspect* life = object().get<LifeBar_Suspect>();
    if (!life || !life->lifebar) return;
    const float now = life->lifebar->local_scale.x;
    if (last_ >= 0 && now < last_ - 1e-6f) {
        flash_ = flash_time;
        Hit_Popup* standing = popup_ ? popup_->get<Hit_Popup>() : nullptr;
        if (standing) {
            total_ += last_ - now;
            standing->restart();
        } else {
            total_ = last_ - now;
            // It rides with the suspect, so it stays over the car it was hit in.
            Object* car = object().parent() ? object().parent() : &object();
            popup_ = engine().spawn(popup, object().position() + Vec3{0, popup_height, 0}, Vec3{}, car);
        }
        if (popup_ && popup_->text) popup_->text->text = hit_text(total_);
    }
    last_ = now;
    const float dt = engine().delta_time();
    flash_ = std::max(0.f, flash_ - dt);
    if (Object* m = model_.get()) {
        // The flash is the car's own picture for a moment; a car that has one keeps it.
        if (flash_ > 0 && !m->picture) {
            m->picture.emplace();
            m->picture->image = "hit_flash";
        } else if (flash_ <= 0 && m->picture && m->picture->image == "hit_flash") {
            m->picture.reset();
        }
    }
    if (Object* f = bar_frame_.get()) {
        const float k = 1 + swell * flash_ / flash_time;
        f->local_scale = {k, k, k};
    }
}

void Hit_Popup::describe(Describe<Hit_Popup>& d) { d.field("lifetime", &Hit_Popup::lifetime); }

void Hit_Popup::on_frame() {
    const float dt = engine().delta_time();
    if (object().text && size_ == 0) size_ = object().text->size;
    age_ += dt;
    Vec3 p = object().local_position;
    p.y = std::min(p.y + 1.5f * dt, 5.0f);
    object().local_position = p;
    if (object().text) object().text->size = size_ * std::max(0.3f, 1 - 0.6f * age_ / lifetime);
    if (age_ >= lifetime) engine().destroy(&object());
}

}  // namespace pursuit::game
