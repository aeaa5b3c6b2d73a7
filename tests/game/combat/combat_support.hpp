#pragma once
// A stand-in player for whole chases on the real levels: it holds the
// accelerator and the trigger through the keyboard, as a person at a desk would,
// and (if it pays attention) steers after the suspect with a human reaction time.
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "game/player/health.hpp"
#include "game/player/player.hpp"
#include "game/state/controller.hpp"
#include "game/suspects/suspects.hpp"
#include "game_fixture.hpp"

namespace pursuit::testing::combat {

enum class Style {
    // Keeps the suspect in its sights: steers into the suspect's lane a moment
    // after it changes lanes, never dodges traffic on purpose.
    Attentive,
    // Holds the accelerator and the trigger and never steers.
    Careless,
};

inline HeadlessOptions seeded(uint64_t seed) {
    HeadlessOptions o;
    o.seed = seed;
    return o;
}

class Chase {
public:
    // `setup` runs once the run's shared fields are fresh, before the level loads.
    Chase(const std::string& level, Style style, uint64_t seed, const std::function<void()>& setup = {})
        : world_({}, seeded(seed)), style_(style) {
        if (setup) setup();
        started_ = world_.start(level);
        world_.input().press(Key::Up);
    }

    bool started() const { return started_; }
    GameFixture& world() { return world_; }
    Engine& engine() { return world_.engine(); }

    // One frame of play as this player plays it.
    void frame() {
        world_.frames(1);
        ++frame_;
        for (const ObjectRef& o : engine().objects())
            if (watched_.count(o->name)) watched_[o->name].insert({o.index(), o.generation()});
        Input& in = world_.input();
        // The trigger only takes once play is live (the buttons ignore it before).
        if (game::Controller::can_play && !firing_) {
            in.press(Key::X);
            firing_ = true;
        }
        if (game::Controller::game_started) play_seconds_ += 1.0 / world_.platform().fps();
        if (stopped_at_ < 0 && game::SuspectsStopped_Controller::suspects_stopped >= 1) stopped_at_ = play_seconds_;
        // A person looks up at the road a few times a second, not every frame.
        const int reaction_frames = world_.platform().fps() * 3 / 10;
        if (style_ != Style::Attentive || !game::Controller::can_play || frame_ % reaction_frames != 0) return;
        Object* suspect = world_.find("Suspect");
        Object* aim = world_.find("Target");
        if (!suspect || !aim) return;
        const float off = suspect->position().x - aim->position().x;
        const Key want = off < -1.2f ? Key::Left : off > 1.2f ? Key::Right : Key::Count;
        if (want == turning_) return;
        if (turning_ != Key::Count) in.release(turning_);
        if (want != Key::Count) in.press(want);
        turning_ = want;
    }

    // Plays until the mission ends one way or another (or `max_seconds` pass).
    void play_to_the_end(double max_seconds = 110) {
        const int frames = static_cast<int>(max_seconds * world_.platform().fps());
        for (int i = 0; i < frames && !ended(); ++i) frame();
    }
    void play_on(double seconds) {
        for (int i = 0; i < static_cast<int>(seconds * world_.platform().fps()); ++i) frame();
    }

    // Counts every object of this name that shows up from now on, even ones
    // that go again between two looks (effects that remove themselves).
    void watch(const std::string& name) { watched_[name]; }
    int seen(const std::string& name) const {
        auto it = watched_.find(name);
        return it == watched_.end() ? 0 : static_cast<int>(it->second.size());
    }

    static bool ended() { return game::Controller::game_finished || game::Player::crashed; }
    static bool won() { return game::Controller::game_finished && game::SuspectsStopped_Controller::suspects_stopped >= 1; }
    // Seconds of play until the suspect was stopped; negative while it was not.
    double stopped_at() const { return stopped_at_; }

private:
    GameFixture world_;
    Style style_;
    bool started_ = false;
    bool firing_ = false;
    Key turning_ = Key::Count;
    long frame_ = 0;
    double play_seconds_ = 0;
    double stopped_at_ = -1;
    std::map<std::string, std::set<std::pair<uint32_t, uint32_t>>> watched_;
};

}  // namespace pursuit::testing::combat
