#include "game/mission/counters.hpp"

#include <string>
#include <utility>

#include "game/player/player.hpp"
#include "game/state/controller.hpp"
#include "platform/engine/engine.hpp"
#include "platform/core/format.hpp"

namespace pursuit::game {
namespace {

void show(Object& o, std::string s) {
    // An object without a text component is skipped.
    if (o.text) o.text->text = std::move(s);
}

}  // namespace

void Score_Controller::describe(Describe<Score_Controller>& d) {
    d.shared("score", &score)
        .field("score_counter", &Score_Controller::score_counter)
        .field("text_object", &Score_Controller::text_object);
}

void Score_Controller::on_start() { score = 0; }

void Score_Controller::on_frame() {
    // The label is written before the score grows, so it trails by one frame.
    if (Object* label = text_object.get()) show(*label, format_f0(score));
    // At a speed of 50, one second adds 5 points.
    if (Controller::can_play) score += Player::speed * 0.1f * engine().delta_time();
}

void Distance_Controller::describe(Describe<Distance_Controller>& d) { d.shared("distance", &distance); }

void Distance_Controller::on_start() { distance = 0; }

void Distance_Controller::on_frame() {
    // At a speed of 50, one second adds 10, one unit for every 5 travelled.
    if (Controller::can_play) distance += Player::speed * engine().delta_time() * 0.2f;
}

void Effect_Score::describe(Describe<Effect_Score>&) {}

void Effect_Score::on_start() { start_routine(Timer()); }

Routine Effect_Score::Timer() {
    co_await wait_seconds(0.5f);
    Score_Controller::score += 100;
    engine().destroy(&object());
}

void Level::describe(Describe<Level>& d) { d.field("level", &Level::level); }

// The second campaign keeps its own level counter; showing the first's would
// label every second-campaign chase with a level the player is not playing.
void Level::on_start() {
    level = Controller::second_family() ? Controller::level_selected_mode_02 : Controller::level_selected;
}

void Level::on_frame() {
    if (level == 0) level = 1;
    // The head-up display speaks the player's language like every other label.
    show(object(), (Controller::language == 1 ? "Nível " : "Level ") + format_f0(static_cast<float>(level)));
}

void Level_Show::describe(Describe<Level_Show>&) {}

void Level_Show::on_frame() { show(object(), "Level 0" + format_plain(Controller::level)); }

void Money_Controller::describe(Describe<Money_Controller>&) {}

void Money_Controller::on_frame() { show(object(), format_plain(Controller::money)); }

}  // namespace pursuit::game
