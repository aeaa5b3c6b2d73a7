#include "game/results/scoretable.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>

#include "game/checkpoints/checkpoints.hpp"
#include "game/frontend/sound_player.hpp"
#include "game/player/health.hpp"
#include "game/results/reward.hpp"
#include "game/mission/clock.hpp"
#include "game/mission/counters.hpp"
#include "game/road/close_calls.hpp"
#include "game/state/controller.hpp"
#include "game/suspects/suspects.hpp"
#include "platform/engine/engine.hpp"
#include "platform/core/format.hpp"

namespace pursuit::game {
namespace {

// Levels past the first family's last one have no level scene to load.
constexpr int32_t last_level = 30;

constexpr int32_t cue_click = 1;
constexpr int32_t cue_cash = 4;

void show(Object& o, std::string s) {
    if (o.text) o.text->text = std::move(s);
}

// Money is whole; the fraction of the cash is dropped, not rounded. Cash past the
// int range (or not a number) is held to it rather than converted undefined.
int64_t whole(float cash) {
    if (std::isnan(cash)) return 0;
    if (cash >= 2147483648.0f) return INT32_MAX;
    if (cash <= -2147483648.0f) return INT32_MIN;
    return static_cast<int64_t>(cash);
}

int32_t next_level(int32_t level) { return Controller::clamped_sum(level, 1); }

// Every way off the table saves what it paid and unlocked (the doubled cash
// came after the table's own save). The reward screen saves for itself; the
// controller outlives the scene switch, so its save lands after it.
void leave(Engine& engine, const std::string& scene) {
    if (scene != "Reward") engine.send_to("Controller", "Post_Data");
    engine.load_scene(scene);
}

}  // namespace

// ---------------------------------------------------------------- Scoretable

void Scoretable::describe(Describe<Scoretable>& d) {
    d.field("next", &Scoretable::next)
        .field("restart", &Scoretable::restart)
        .operation("Play", &Scoretable::Play)
        .operation("MainMenu", &Scoretable::MainMenu)
        .operation("Double_Cash", &Scoretable::Double_Cash);
}

void Scoretable::on_start() {
    Controller::can_play = false;
    start_routine(Post_Score());
    engine().send_to("Ads", "Banner_Show");
    // The save runs 0.2 s later, so it includes the cash paid by Scoretable_Cash.
    engine().send_to("Controller", "Post_Data");
}

Routine Scoretable::Post_Score() {
    co_await wait_seconds(0.4f);
    if (next || restart) engine().send_to("GPGS", "Post_Score");
}

// The second family keeps its own progress: a win there raises its own
// highest level and goes on to its own next level; the first family's levels
// and rewards are not touched. Its last level has no next one to load.
void Scoretable::Play_Second_Family() {
    int32_t& reached = Controller::level_mode_02;
    int32_t& selected = Controller::level_selected_mode_02;
    const int32_t last = Controller::last_level_mode_02;
    if (next) {
        const bool won_last = selected >= last;
        if (selected == reached && reached < last) reached += 1;
        if (!won_last) selected = next_level(selected);
        leave(engine(), won_last ? "Loading_MainMenu" : "Loading");
        return;
    }
    leave(engine(), "Loading");
}

void Scoretable::Play() {
    Sound_Player::audio = cue_click;
    if (Controller::second_family()) {
        Play_Second_Family();
        return;
    }
    if (next) {
        if (Controller::level_selected == Controller::level) {
            Controller::level = next_level(Controller::level);
            Controller::level_selected = next_level(Controller::level_selected);
            leave(engine(), Controller::level <= last_level ? "Reward" : "Loading_MainMenu");
        } else {
            Controller::level_selected = next_level(Controller::level_selected);
            leave(engine(), Controller::level <= last_level ? "Loading" : "Loading_MainMenu");
        }
        return;
    }
    // "Loading" starts the level in level_selected, so a lost mission is retried.
    leave(engine(), Controller::level <= last_level ? "Loading" : "Loading_MainMenu");
}

void Scoretable::MainMenu() {
    Sound_Player::audio = cue_click;
    // The next level unlocks, but the selection stays on the level just played.
    if (Controller::second_family()) {
        int32_t& reached = Controller::level_mode_02;
        if (next && Controller::level_selected_mode_02 == reached && reached < Controller::last_level_mode_02)
            reached += 1;
    } else if (next && Controller::level_selected == Controller::level) {
        Controller::level = next_level(Controller::level);
        // The reward screen is skipped on this way, but not what it brings.
        Reward::grant(Controller::level);
    }
    leave(engine(), "Loading_MainMenu");
}

void Scoretable::Double_Cash() {
    if (cash_doubled_) return;
    cash_doubled_ = true;
    engine().send_to("Ads", "Show_Video");
    Sound_Player::audio = cue_cash;
    // Paid at the press whatever the video does; the button goes so it pays once per panel.
    Controller::money = Controller::clamped_sum(Controller::money, whole(Scoretable_Cash::cash));
    if (ObjectRef button = engine().find("Button_ExtraCash")) button->set_active(false);
}

// ---------------------------------------------------------------- figures

void Scoretable_Cash::describe(Describe<Scoretable_Cash>& d) { d.shared("cash", &cash); }

void Scoretable_Cash::on_start() {
    cash = Distance_Controller::distance + SuspectsStopped_Controller::suspects_stopped_counter +
           CloseChases_Controller::close_chases + Time_Controller::minutes_left + Time_Controller::seconds_left;
    Controller::money = Controller::clamped_sum(Controller::money, whole(cash));
}

// After the bonus the table says the cash was paid twice, so it matches the money.
void Scoretable_Cash::on_frame() {
    const Scoretable* table = object().get_in_parents<Scoretable>();
    show(object(), format_f0(cash) + (table && table->cash_doubled() ? " × 2" : ""));
}

void Scoretable_Score::describe(Describe<Scoretable_Score>& d) { d.shared("score", &score); }

void Scoretable_Score::on_frame() {
    score = Score_Controller::score;
    show(object(), format_f0(score));
}

void Scoretable_SuspectsStopped::describe(Describe<Scoretable_SuspectsStopped>& d) {
    d.field("suspects_stopped", &Scoretable_SuspectsStopped::suspects_stopped);
}

void Scoretable_SuspectsStopped::on_frame() {
    suspects_stopped = SuspectsStopped_Controller::suspects_stopped;
    // Out of all the mission's suspects: those stopped and those still at large.
    const float all = suspects_stopped + static_cast<float>(std::max(0, Suspects_Controller::suspects));
    show(object(), format_f0(suspects_stopped) + " / " + format_f0(all));
}

void Scoretable_Distance::describe(Describe<Scoretable_Distance>& d) {
    d.field("distance", &Scoretable_Distance::distance);
}

void Scoretable_Distance::on_frame() {
    distance = Distance_Controller::distance;
    // Whole metres read at a glance; the cash keeps the exact figure.
    show(object(), format_f0(distance) + " m");
}

void Scoretable_CloseChases::describe(Describe<Scoretable_CloseChases>& d) {
    d.field("close_chases", &Scoretable_CloseChases::close_chases);
}

void Scoretable_CloseChases::on_frame() {
    close_chases = CloseChases_Controller::close_chases;
    show(object(), format_f0(close_chases));
}

void Scoretable_TimeLeft::describe(Describe<Scoretable_TimeLeft>& d) {
    d.field("minutes_left", &Scoretable_TimeLeft::minutes_left)
        .field("seconds_left", &Scoretable_TimeLeft::seconds_left);
}

void Scoretable_TimeLeft::on_frame() {
    minutes_left = Time_Controller::minutes;
    seconds_left = Time_Controller::seconds;
    // Seconds in two digits, as the mission clock shows them: "1:05s", not "1:5s".
    show(object(), format_plain(minutes_left) + ":" + format_00(static_cast<int32_t>(seconds_left)) + "s");
}

// ---------------------------------------------------------------- what the table says

namespace {

const char* in_language(const char* english, const char* portuguese) { return Controller::language == 1 ? portuguese : english; }

// A suspect left 40 units behind drives off the road uncounted, so it stays at large
// and the chase can only end on the clock; the player is told which of the two it was.
// Races' rivals count as suspects too, but are never arrested: races say their own reason.
bool suspect_escaped(Engine& engine) {
    if (Suspects_Controller::suspects <= 0 || engine.find("Race_Group") || engine.find("CheckPoints_Controller")) return false;
    for (const ObjectRef& car : engine.find_all_with_tag("Suspect"))
        if (const Suspect* s = car ? car->get<Suspect>() : nullptr; s && !s->crashed) return false;
    return true;
}

// How near a lost chase came: the life left to the suspect that had least (its bar's
// fill), among those still on the road. Rounded up, so a suspect that is not stopped never reads 0 %.
std::string how_close(Engine& engine) {
    if (engine.find("Race_Group") || engine.find("CheckPoints_Controller") || LifeBar_Player::life <= 0) return {};
    float least = 2;
    int at_large = 0;
    engine.for_each_object([&](Object& o) {
        const LifeBar_Suspect* life = o.active() ? o.get<LifeBar_Suspect>() : nullptr;
        const Object* bar = life ? life->lifebar.get() : nullptr;
        if (!bar || life->crashed) return;
        ++at_large;
        least = std::min(least, bar->local_scale.x);
    });
    if (at_large == 0 || least > 1) return {};
    const std::string percent = format_plain(static_cast<int32_t>(std::ceil(std::max(0.f, least) * 100))) + " %";
    const std::string who = at_large == 1 ? in_language("THE SUSPECT HAD ", "O SUSPEITO TINHA ")
                                          : in_language("THE WEAKEST SUSPECT HAD ", "O SUSPEITO MAIS FRACO TINHA ");
    return who + percent + in_language(" LIFE LEFT", " DE VIDA");
}

}  // namespace

void Scoretable_Reason::describe(Describe<Scoretable_Reason>&) {}

void Scoretable_Reason::on_frame() {
    const char* why = nullptr;
    if (LifeBar_Player::life <= 0) why = in_language("YOUR CAR WAS DESTROYED", "SEU CARRO FOI DESTRUÍDO");
    else if (suspect_escaped(engine()))
        why = Suspects_Controller::suspects > 1 ? in_language("SUSPECTS ESCAPED", "SUSPEITOS ESCAPARAM")
                                                : in_language("A SUSPECT ESCAPED", "UM SUSPEITO ESCAPOU");
    else if (Time_Controller::minutes <= 0 && Time_Controller::seconds <= 0) why = in_language("THE TIME RAN OUT", "O TEMPO ACABOU");
    else if (engine().find("CheckPoints_Controller")) why = in_language("A CHECKPOINT WAS MISSED", "UM POSTO FOI PERDIDO");
    else if (engine().find("Race_Group")) why = in_language("THE RACE WAS LOST", "A CORRIDA FOI PERDIDA");
    show(object(), why ? why : "");
    if (Object* detail = object().parent() ? object().parent()->find_child("Detail") : nullptr) show(*detail, how_close(engine()));
}

void Scoretable_Goal::describe(Describe<Scoretable_Goal>&) {}

void Scoretable_Goal::on_late_frame() {
    Object* value = object().find_child("Value");
    if (engine().find("Race_Group")) {
        show(object(), in_language("POSITION", "POSIÇÃO"));
        if (value) show(*value, format_plain(Position_Controller::position));
    } else if (engine().find("CheckPoints_Controller")) {
        show(object(), in_language("CHECKPOINTS", "POSTOS"));
        if (value) show(*value, format_plain(CheckPoints::checkpoints_passed) + " / " + format_plain(CheckPoints::checkpoints_total));
    }
}

}  // namespace pursuit::game
