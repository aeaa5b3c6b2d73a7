#include "game/mission/tips.hpp"

#include <cmath>

#include "game/player/buttons.hpp"
#include "game/player/player.hpp"
#include "game/state/controller.hpp"
#include "game/suspects/suspects.hpp"
#include "platform/core/utf8.hpp"
#include "platform/engine/engine.hpp"

namespace pursuit::game {
namespace {

// How long a control must be held before its prompt counts as learnt: a brush of the
// button on the way to another is not yet knowing what it does.
constexpr float hold_to_learn = 0.8f, steer_to_learn = 0.25f;
// How far a tilt must carry the steering target across the road.
constexpr float tilt_to_learn = 2.5f;
constexpr float praise_time = 2.5f;

const char* words(Driving_Tips::Step step, int32_t language, int32_t control) {
    const bool pt = language == 1;
    switch (step) {
        case Driving_Tips::speed_up: return pt ? "SEGURE \u25B2 PARA ACELERAR" : "HOLD \u25B2 TO SPEED UP";
        case Driving_Tips::steer:
            if (control == 3) return pt ? "INCLINE O CELULAR PARA VIRAR" : "TILT THE PHONE TO STEER";
            return pt ? "\u25C0 \u25B6 MUDAM DE FAIXA" : "\u25C0 \u25B6 CHANGE LANES";
        case Driving_Tips::hit: return pt ? "BATA NO SUSPEITO OU SEGURE \u25CE PARA ATIRAR" : "RAM THE SUSPECT OR HOLD \u25CE TO SHOOT";
        case Driving_Tips::praise: return pt ? "ISSO! CONTINUE AT\u00C9 ELE PARAR" : "GOOD! KEEP HITTING IT TILL IT STOPS";
        case Driving_Tips::done: break;
    }
    return "";
}

}  // namespace

bool Driving_Tips::speed_up_learnt = false;
bool Driving_Tips::steer_learnt = false;
bool Driving_Tips::hit_learnt = false;

void Driving_Tips::describe(Describe<Driving_Tips>& d) {
    d.shared("speed_up_learnt", &speed_up_learnt)
        .shared("steer_learnt", &steer_learnt)
        .shared("hit_learnt", &hit_learnt)
        .field("last_level", &Driving_Tips::last_level)
        .field("label", &Driving_Tips::label)
        .field("backing", &Driving_Tips::backing);
}

void Driving_Tips::on_start() {
    const int32_t level = Controller::second_family() ? Controller::level_selected_mode_02 : Controller::level_selected;
    next(level > last_level ? done : speed_up);
}

float Driving_Tips::suspects_life() const {
    float sum = 0;
    engine().for_each_object([&](Object& o) {
        if (!o.active()) return;
        if (const LifeBar_Suspect* bar = o.get<LifeBar_Suspect>(); bar && bar->lifebar) sum += bar->lifebar->local_scale.x;
    });
    return sum;
}

void Driving_Tips::learn(Step s) {
    if (s == speed_up) speed_up_learnt = true;
    if (s == steer) steer_learnt = true;
    if (s == hit) hit_learnt = true;
}

void Driving_Tips::next(Step s) {
    // A prompt already learnt in this run is passed over.
    if (s == speed_up && speed_up_learnt) s = steer;
    // Under the scheme without steering there is nothing to teach about it.
    if (s == steer && (steer_learnt || Controller::control == 2)) s = hit;
    if (s == hit && hit_learnt) s = done;
    step_ = s;
    held_ = 0;
    if (s == steer)
        if (ObjectRef t = engine().find("Target")) target_x_ = t->position().x;
    if (s == done) engine().destroy(&object());
}

void Driving_Tips::on_frame() {
    if (step_ == done) return;
    const float dt = engine().delta_time();
    const bool live = Controller::can_play && !Controller::paused && !Player::crashed;
    // A hit counts whenever it lands, so a player who rams at once skips straight to praise.
    const float life = suspects_life();
    const bool hit_now = suspects_life_ >= 0 && life < suspects_life_ - 1e-6f;
    suspects_life_ = life;
    if (live) {
        switch (step_) {
            case speed_up:
                if (Buttons::accelerate) held_ += dt;
                if (held_ >= hold_to_learn) {
                    learn(speed_up);
                    next(steer);
                }
                break;
            case steer:
                if (Buttons::left || Buttons::right) held_ += dt;
                if (ObjectRef t = engine().find("Target"); t && std::abs(t->position().x - target_x_) >= tilt_to_learn) held_ = steer_to_learn;
                if (held_ >= steer_to_learn) {
                    learn(steer);
                    next(hit);
                }
                break;
            case hit: break;
            case praise:
                praised_ += dt;
                if (praised_ >= praise_time) next(done);
                break;
            case done: break;
        }
    }
    if (hit_now && step_ != praise && step_ != done) {
        learn(hit);
        step_ = praise;
        praised_ = 0;
    }
    if (step_ == done) return;
    if (Object* l = label.get()) {
        l->set_active(live);
        if (l->text) l->text->text = words(step_, Controller::language, Controller::control);
        if (Object* b = backing.get()) {
            b->set_active(live);
            if (l->text) {
                // The interface lays a letter out 0.6 of its size wide; a picture is 140 across.
                const float w = 0.6f * l->text->size * static_cast<float>(utf8_length(l->text->text)) + 44, h = 1.2f * l->text->size + 18;
                b->local_scale = {w / 140, h / 140, 1};
            }
        }
    }
}

}  // namespace pursuit::game
