#include "game/suspects/suspects.hpp"
#include "platform/engine/engine.hpp"
#include "platform/core/format.hpp"
#include "platform/core/math.hpp"

namespace pursuit::game {
namespace {

// The arrow lies on the road this far ahead of the player.
constexpr float arrow_lead = 36;
// Closer than this the suspect is in plain sight and needs no arrow.
constexpr float show_distance = 60;

}  // namespace

void Arrow::describe(Describe<Arrow>& d) {
    d.field("target", &Arrow::target)
        .field("player", &Arrow::player)
        .field("arrow_object", &Arrow::arrow_object)
        .field("text_object", &Arrow::text_object);
}

void Arrow::on_frame() {
    if (!target) {
        target = engine().find("Suspect");
        if (!target) target = engine().find("Suspect_02");
        if (!target) return;
    }
    if (!player) player = engine().find("Player");
    if (!player) return;

    const Vec3 own = object().position();
    object().set_position({target->position().x, own.y, player->position().z + arrow_lead});

    const float d = distance(player->position(), target->position());
    const bool far = d > show_distance;
    if (Object* a = arrow_object.get()) a->set_active(far);
    if (Object* t = text_object.get()) {
        t->set_active(far);
        if (far && t->text) t->text->text = format_f0(d) + " m";
    }
}

}  // namespace pursuit::game
