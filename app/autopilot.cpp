#include "app/autopilot.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "game/player/health.hpp"
#include "game/player/player.hpp"
#include "game/road/road_geometry.hpp"
#include "game/state/controller.hpp"
#include "game/suspects/suspects.hpp"
#include "game/weapons/weapon.hpp"
#include "platform/engine/engine.hpp"
#include "platform/core/object.hpp"
#include "platform/replay/replay.hpp"

namespace pursuit {
namespace {

// The lanes we drive in are the game's own.
constexpr const std::array<float, 4>& lane_x = game::road::lane_centres;
// Our car is about 2 wide and 4.6 long.
constexpr float car_half_width = 1.0f;
constexpr float car_half_length = 2.3f;
// Civilian traffic rolls at about this speed; what matters is how fast we close on it.
constexpr float traffic_speed = 10;
// Seconds of closing time we want between us and the traffic ahead in our lane.
constexpr float look_ahead_time = 1.1f;
// The steering target counts as on the lane this close to its centre.
constexpr float steer_tolerance = 0.35f;
// Worth a shot: a suspect this near and this well lined up with the nose.
constexpr float shot_range = 70;
constexpr float shot_offset = 1.4f;
// A suspect left behind gets away for good once it is 40 back: over the
// shoulder, one this near behind is still worth braking for.
constexpr float mirror_range = 30;
// Braking for one behind is worth it unless another suspect is this near ahead.
constexpr float let_by_clear = 25;
// Closer than this to a suspect in another lane, ease off rather than pass it.
constexpr float alongside_gap = 9;
constexpr float alongside_offset = 1.6f;
// Ammunition or life this low makes a pickup worth a detour.
constexpr int low_ammo = 20;
constexpr float low_life = 0.5f;
// Worth a pickup at all: a refill tops the gun up, so any ammunition spent counts.
constexpr int wanted_ammo = 100;
constexpr float wanted_life = 0.85f;

int nearest_lane(float x) {
    int best = 0;
    for (int i = 1; i < 4; ++i)
        if (std::fabs(x - lane_x[i]) < std::fabs(x - lane_x[best])) best = i;
    return best;
}

Vec3 half_size(const Object& o, Vec3 fallback) {
    if (!o.collider) return fallback;
    return {std::fabs(o.collider->size.x * o.local_scale.x) / 2, 0, std::fabs(o.collider->size.z * o.local_scale.z) / 2};
}

// The centre of an object's collider along the road.
float centre_z(const Object& o) { return o.position().z + (o.collider ? o.collider->center.z : 0); }

}  // namespace

void Autopilot::hold(Key key, bool down) {
    bool& h = held_[static_cast<size_t>(key)];
    if (h == down) return;
    h = down;
    if (down) {
        engine_.input().press(key);
    } else {
        engine_.input().release(key);
    }
}

// As a finger on the screen would: press, release, click, on a shown button.
void Autopilot::press_button(const char* path) {
    ObjectRef r = engine_.find_path(path);
    if (!r || !r->active() || !r->button || !r->button->interactable) return;
    if (controls_) {
        controls_->use_button(path, "click");
        return;
    }
    for (auto list : {&Button::press, &Button::release, &Button::click}) {
        const std::vector<ButtonBinding> calls = (*r->button).*list;
        for (const ButtonBinding& b : calls) {
            engine_.call(b.target ? b.target.get() : r.get(), b.call);
            if (!r) return;
        }
    }
}

// A person looks at a screen for about half a second before tapping it.
constexpr int read_frames = 30;

namespace {

bool shown(Engine& e, const std::string& path) {
    ObjectRef r = e.find_path(path);
    return r && r->active();
}

// The number a label shows, read as a person reads it: its digits, whatever
// sits around them; none when it shows no digits.
std::optional<long long> label_number(Engine& e, const char* path) {
    ObjectRef r = e.find_path(path);
    if (!r || !r->active() || !r->text) return std::nullopt;
    long long n = 0;
    bool any = false;
    for (char c : r->text->text) {
        if (c < '0' || c > '9') continue;
        n = n * 10 + (c - '0');
        any = true;
        if (n > 1'000'000'000'000LL) break;
    }
    if (!any) return std::nullopt;
    return n;
}

// The highest numbered tile of an item panel that shows no lock.
std::string highest_open_tile(Engine& e, const std::string& panel, int tiles) {
    for (int n = tiles; n >= 1; --n) {
        const std::string path = panel + "/" + std::to_string(n);
        if (shown(e, path) && !shown(e, path + "/Lock")) return path;
    }
    return {};
}

}  // namespace

// The car garage: browse every car to the right of the one on show, reading
// whether it is owned and its price, then take the fastest car worth buying
// (a higher number is a faster car, as the bars show), buy it if need be,
// and leave with it on show.
std::string Autopilot::garage_button() {
    // The question BUY opens: yes when it offers the car (OK when it says the money
    // is short); once bought the car is announced and the panel goes by itself.
    if (engine_.find("Buy_Confirm")) {
        for (const char* answer : {"Buy_Confirm/Button_Yes", "Buy_Confirm/Button_No"})
            if (shown(engine_, answer)) return answer;
        return {};
    }
    const int on_show = game::Controller::player;
    if (on_show < 1 || on_show > 20) return "Canvas/Button_Back";
    const bool buy_shown = shown(engine_, "Canvas/Button_Buy");
    const bool play_shown = shown(engine_, "Canvas/Button_Play");
    if (buy_shown == play_shown) return {};  // the screen is still setting itself up
    CarSeen seen;
    seen.owned = play_shown;
    seen.price = label_number(engine_, "Canvas/Text_Price").value_or(0);
    cars_seen_[static_cast<size_t>(on_show)] = seen;
    if (!cars_browsed_) {
        if (shown(engine_, "Canvas/Button_Right")) return "Canvas/Button_Right";
        cars_browsed_ = true;
    }
    const long long money = label_number(engine_, "Canvas/Money").value_or(0);
    // The best car owned, and the best one the money buys (the garage sells
    // only for more than the price). A car one step up is not worth its price
    // to a player saving for more, unless it is the garage's last.
    int owned = 0, affordable = 0, last = 0;
    for (int c = 1; c <= 20; ++c) {
        const auto& car = cars_seen_[static_cast<size_t>(c)];
        if (!car) continue;
        last = c;
        if (car->owned) owned = c;
        if (!car->owned && car->price > 0 && money > car->price) affordable = c;
    }
    const int target = affordable > owned && (affordable >= owned + 2 || affordable == last) ? affordable : owned;
    if (target > on_show) return "Canvas/Button_Right";
    if (target < on_show) return "Canvas/Button_Left";
    if (!seen.owned) return "Canvas/Button_Buy";
    cars_done_ = true;
    return "Canvas/Button_Back";
}

// The family's garage: the gun with the highest number (each one hits harder
// than the last), then the newest body and bumper parts, then on to a level.
std::string Autopilot::items_button() {
    const std::string panels = "Canvas/Shop_Item_Panels";
    struct Step {
        const char* tab;
        const char* panel;
        int tiles;
    };
    static constexpr Step steps[] = {{"Button_Item_B", "Panel_B", 6}, {"Button_Item_A", "Panel_A", 20}, {"Button_Item_C", "Panel_C", 10}};
    while (items_step_ < 2 * static_cast<int>(std::size(steps))) {
        const Step& step = steps[items_step_ / 2];
        if (items_step_ % 2 == 0) {
            const std::string tab = panels + "/" + step.tab;
            if (shown(engine_, tab)) return tab;
            items_step_ += 2;  // no such tab on this screen: nothing to choose there
            continue;
        }
        std::string tile = highest_open_tile(engine_, panels + "/" + step.panel, step.tiles);
        if (!tile.empty()) return tile;
        ++items_step_;
    }
    if (family_ == 2) return highest_open_level();
    return "Canvas/Button_Play";
}

// The second family's level buttons sit in its garage; the highest one without a lock.
std::string Autopilot::highest_open_level() const {
    for (int n = 12; n >= 1; --n) {
        char path[64];
        std::snprintf(path, sizeof path, "Canvas/Levels_Mode_02/Level_%02d", n);
        if (shown(engine_, path) && !shown(engine_, std::string(path) + "/Locker")) return path;
    }
    return {};
}

void Autopilot::screens() {
    const std::string& scene = engine_.scene_name();
    std::string screen;
    std::string button;
    if (engine_.in_level()) {
        // A new mission: the next time between missions starts with the garages again.
        cars_done_ = false;
        cars_browsed_ = false;
        cars_seen_ = {};
        items_step_ = 0;
    }
    if (engine_.find("Scoretable_Won")) {
        // The first family plays on through the reward screen and its menu
        // button; the second family has no reward screen, so its player goes
        // back to the menu from the table, which unlocks the next level too.
        button = family_ == 1 ? "Scoretable_Won/Button_Play" : "Scoretable_Won/Button_MainMenu";
    } else if (engine_.find("Scoretable_Lost")) {
        // Back to the menu, to see what the garage offers before trying again.
        button = "Scoretable_Lost/Button_MainMenu";
    } else if (scene == "MainMenu") {
        // A notice over the menu is read and closed first, as a person would.
        if (shown(engine_, "Canvas/Notice/Button_OK")) {
            button = "Canvas/Notice/Button_OK";
        } else if (!cars_done_) {
            button = "Canvas/Button_Play";
        } else {
            button = family_ == 1 ? "Canvas/Mode_Selection/Button_Mode_01" : "Canvas/Mode_Selection/Button_Mode_02";
        }
    } else if (scene == "Shop") {
        button = garage_button();
    } else if (scene == "Shop_Mode_01" || scene == "Shop_Mode_02") {
        button = items_button();
    } else if (scene == "Levels") {
        // The highest level whose button shows no lock.
        for (int n = 30; n >= 1 && button.empty(); --n) {
            const std::string path = "Canvas/Levels_Mode_01/" + std::to_string(n) + "/Button";
            if (shown(engine_, path) && !shown(engine_, path + "/Locker")) button = path;
        }
    } else if (scene == "Reward") {
        // Through the menu, to call at the garage on the way to the next level.
        button = "Reward_Screen/Button_MainMenu";
    }
    screen = scene + ":" + button;
    if (screen != screen_) {
        screen_ = screen;
        screen_frames_ = 0;
    }
    if (button.empty() || ++screen_frames_ < read_frames) return;
    // Tapped; if the screen is still there after another look, it is tapped again.
    screen_frames_ = 0;
    if (button.rfind("Canvas/Shop_Item_Panels/", 0) == 0) ++items_step_;
    press_button(button.c_str());
}

void Autopilot::look(const Object& car) {
    const Vec3 p = car.position();
    lane_ = {};
    quarry_lane_.reset();
    gate_lane_.reset();
    pickup_lane_.reset();
    quarry_in_sight_ = false;
    quarry_behind_ = false;
    float quarry_best = 1e9f;
    float gate_best = 1e9f;
    float pickup_best = 1e9f;
    auto block = [&](float x, float half_w, float front_z, float back_z) {
        for (int i = 0; i < lanes; ++i) {
            if (std::fabs(x - lane_x[i]) >= half_w + car_half_width + 0.5f) continue;
            if (back_z < p.z - car_half_length - 2) continue;  // already behind us
            const float gap = back_z - (p.z + car_half_length);
            if (front_z > p.z - car_half_length - 3 && gap < 6) lane_[i].beside = true;
            lane_[i].gap = std::min(lane_[i].gap, gap);
        }
    };

    engine_.for_each_object([&](Object& o) {
        if (!o.active()) return;
        // Racers are driven around like traffic, only faster.
        if (o.tag == "vehicle" || (o.tag == "Challenger" && o.collider)) {
            const Vec3 h = half_size(o, {1.1f, 0, 2.4f});
            const float z = centre_z(o);
            block(o.position().x, h.x, z + h.z, z - h.z);
            return;
        }
        if (o.tag == "Suspect") {
            const auto* s = o.get<game::Suspect>();
            if (!s) return;
            const float ahead = o.position().z - p.z;
            if (s->crashed) {
                // A stopped suspect is a wreck on the road like any other.
                block(o.position().x, 1.0f, o.position().z + 2.3f, o.position().z - 2.3f);
                return;
            }
            // One that has dropped just behind is still in view over the shoulder.
            if (ahead < -car_half_length && ahead > -mirror_range) quarry_behind_ = true;
            if (ahead < -car_half_length || ahead >= quarry_best) return;
            quarry_best = ahead;
            quarry_lane_ = nearest_lane(o.position().x);
            quarry_gap_ = ahead;
            quarry_offset_ = o.position().x - p.x;
            quarry_in_sight_ = ahead < shot_range && std::fabs(o.position().x - p.x) < shot_offset;
            return;
        }
        if (o.tag == "powerup") {
            // What a player reads off the pickup's look and the HUD: ammunition is
            // worth it once a magazine's worth is gone, life once the bar is down.
            const bool ammo = o.name.rfind("PowerUp_Ammo", 0) == 0;
            const bool life = o.name.rfind("PowerUp_Life", 0) == 0;
            const bool wanted = (ammo && game::Bullets_Controller::bullets < wanted_ammo) ||
                                (life && game::LifeBar_Player::life < wanted_life) || (!ammo && !life);
            const float ahead = o.position().z - p.z;
            if (wanted && ahead > 4 && ahead < 70 && ahead < pickup_best) {
                pickup_best = ahead;
                pickup_lane_ = nearest_lane(o.position().x);
                pickup_x_ = o.position().x;
                pickup_urgent_ = (ammo && game::Bullets_Controller::bullets < low_ammo) ||
                                 (life && game::LifeBar_Player::life < low_life) || ammo;
            }
            return;
        }
        if (o.behaviour("CheckPoint")) {
            const float ahead = o.position().z - p.z;
            const Vec3 h = half_size(o, {10, 0, 1});
            // A gate across the whole road takes care of itself; a narrow one is aimed at.
            if (ahead > -1 && ahead < 120 && ahead < gate_best && h.x < 8) {
                gate_best = ahead;
                gate_lane_ = nearest_lane(o.position().x);
                gate_x_ = o.position().x;
            }
        }
    });
}

bool Autopilot::reachable(int from, int to) const {
    const int step = to > from ? 1 : -1;
    for (int i = from + step; i != to + step; i += step)
        if (lane_[i].beside) return false;
    return true;
}

int Autopilot::choose_lane(int current, float car_x, float speed) const {
    const float closing = std::max(speed - traffic_speed, 1.0f);
    const float safe_gap = closing * look_ahead_time + 4;

    int goal = current;
    if (gate_lane_) {
        goal = *gate_lane_;
    } else if (quarry_lane_) {
        goal = *quarry_lane_;
    }
    int best = current;
    float best_score = -1e9f;
    for (int i = 0; i < lanes; ++i) {
        if (i != current && !reachable(current, i)) continue;
        // Missing a gate loses the mission while a knock from traffic costs a little
        // speed, so a gate's lane outweighs the traffic in it.
        const float per_lane = gate_lane_ ? 150.0f : 10.0f;
        float score = -per_lane * static_cast<float>(std::abs(i - goal));
        const float gap = lane_[i].gap;
        if (gap < safe_gap) score -= 100 + (safe_gap - gap) * 2;
        // A wide-open lane is worth a little for itself.
        score += std::min(gap, 80.0f) / 20;
        if (pickup_lane_ && *pickup_lane_ == i && !gate_lane_) score += pickup_urgent_ || !quarry_lane_ ? 15 : 6;
        // Ramming a suspect only works from right behind it; stay put once there.
        if (i == current) score += 3;
        // Crossing lanes costs a little, so the car does not weave for nothing.
        score -= 0.5f * std::fabs(lane_x[i] - car_x) / 5;
        if (score > best_score) {
            best_score = score;
            best = i;
        }
    }
    return best;
}

void Autopilot::steer(float target_x, float want_x) {
    const bool right = target_x < want_x - steer_tolerance;
    const bool left = target_x > want_x + steer_tolerance;
    hold(Key::Right, right);
    hold(Key::Left, left);
}

void Autopilot::frame() {
    // Fingers come off the keys between screens: a new scene's controls only
    // hear a press made while they are there.
    if (engine_.scene_name() != scene_) {
        scene_ = engine_.scene_name();
        for (size_t k = 0; k < held_.size(); ++k) hold(static_cast<Key>(k), false);
        lane_choice_ = -1;
    }
    press_button("Continue_Offer/Button_Continue");
    if (screens_) screens();

    ObjectRef car_ref = engine_.find("Player");
    ObjectRef target_ref = engine_.find("Target");
    const bool playing = game::Controller::can_play && car_ref && target_ref;
    if (!playing) {
        // The accelerator works before the start too; a person holds it through the
        // countdown. A car on show in a garage has no steering target: no pedals there.
        if (car_ref && target_ref) hold(Key::Up, true);
        // Presses made before play are ignored, so let go and press again once it starts.
        hold(Key::Left, false);
        hold(Key::Right, false);
        hold(Key::Down, false);
        hold(Key::X, false);
        lane_choice_ = -1;
        return;
    }

    const Object& car = *car_ref;
    const float speed = std::max(0.0f, game::Player::speed);
    look(car);
    const int current = nearest_lane(target_ref->position().x);
    if (lane_choice_ < 0) lane_choice_ = current;
    lane_choice_ = choose_lane(lane_choice_, car.position().x, speed);
    // Pickups lie anywhere across the road, not on lane centres: aim at the pickup itself.
    float want_x = lane_x[static_cast<size_t>(lane_choice_)];
    if (gate_lane_ && *gate_lane_ == lane_choice_) {
        want_x = gate_x_;
    } else if (!gate_lane_ && pickup_lane_ && *pickup_lane_ == lane_choice_) {
        want_x = pickup_x_;
    }
    steer(target_ref->position().x, want_x);

    // Nowhere to go and traffic right ahead: brake rather than hit it.
    const float gap = lane_[static_cast<size_t>(nearest_lane(car.position().x))].gap;
    const bool blocked = gap > -car_half_length && gap < 6 && speed > 15;
    // Never drive past a suspect: one just behind is let by again (unless another
    // is right ahead, to be rammed first), and one close ahead in another lane is
    // followed, not overtaken. One left behind for another further up gets away.
    const bool passing = quarry_lane_ && quarry_gap_ < alongside_gap && std::fabs(quarry_offset_) > alongside_offset;
    const bool let_by = quarry_behind_ && (!quarry_lane_ || quarry_gap_ > let_by_clear);
    hold(Key::Down, blocked || let_by);
    hold(Key::Up, !passing && !let_by);
    hold(Key::X, quarry_in_sight_ && game::Bullets_Controller::bullets > 0);
}

}  // namespace pursuit
