#pragma once
// The autopilot: a bot that plays a level the way a person at the keyboard would.
// It looks at the world (where the cars, suspects, pickups and gates are, what
// the HUD shows) and answers only with the driving keys and the on-screen
// buttons a player could touch; it never writes game state. The simulator calls
// frame() once per frame, before the engine's tick, so its key presses are that
// frame's input.
#include <array>
#include <optional>
#include <string>

#include "platform/core/math.hpp"
#include "platform/input/input.hpp"

namespace pursuit {

class Controls;
class Engine;
class Object;

class Autopilot {
public:
    explicit Autopilot(Engine& engine) : engine_(engine) {}
    void frame();
    // Also taps through the screens between missions: the main menu, the
    // garage, the level list, the score table, the reward screen. Off, the bot
    // leaves a finished mission's results on screen.
    void play_through_screens(bool on) { screens_ = on; }
    // The mode family the bot plays through the screens: 1 (levels chosen on
    // the level list) or 2 (levels chosen in the second family's garage).
    void play_family(int family) { family_ = family; }
    // Taps the on-screen buttons through a backend's controls, as a finger's
    // requests reach the game, so a recording of the run keeps them (its keys
    // reach the input, which records them itself). None: straight to the button.
    void tap_through(Controls* controls) { controls_ = controls; }

private:
    static constexpr int lanes = 4;

    // What one lane looks like from the car: the free road before the nearest
    // traffic ahead, and whether something is right beside the car in it.
    struct Lane {
        float gap = 1e9f;
        bool beside = false;
    };

    void look(const Object& car);
    int choose_lane(int current, float car_x, float speed) const;
    bool reachable(int from, int to) const;
    void steer(float target_x, float want_x);
    void hold(Key key, bool down);
    void press_button(const char* path);
    void screens();
    std::string garage_button();
    std::string items_button();
    std::string highest_open_level() const;

    Engine& engine_;
    Controls* controls_ = nullptr;
    std::array<bool, static_cast<size_t>(Key::Count)> held_{};
    std::array<Lane, lanes> lane_{};
    // The suspect being chased: its lane and distance ahead; none when every
    // suspect is stopped or behind.
    std::optional<int> quarry_lane_;
    float quarry_gap_ = 0;
    bool quarry_in_sight_ = false;
    float quarry_offset_ = 0;   // across the road, from our car to it
    bool quarry_behind_ = false;  // a suspect at large has dropped just behind us
    // A gate or pickup worth driving through, by lane.
    std::optional<int> gate_lane_;
    std::optional<int> pickup_lane_;
    float pickup_x_ = 0;
    float gate_x_ = 0;
    bool pickup_urgent_ = false;
    int lane_choice_ = -1;
    bool screens_ = false;
    std::string scene_;
    // The screen in front of the bot and how many frames it has looked at it:
    // a person reads a screen for a moment before touching it.
    std::string screen_;
    int screen_frames_ = 0;
    int family_ = 1;
    // Between two missions the bot calls at the car garage, then at the
    // garage of its family for the gun and items, then picks the level.
    bool cars_done_ = false;
    // The car garage as browsed so far: for each car seen on the turntable,
    // whether it showed Play (owned) and the price it showed.
    struct CarSeen {
        bool owned = false;
        long long price = 0;
    };
    std::array<std::optional<CarSeen>, 21> cars_seen_{};
    bool cars_browsed_ = false;
    int items_step_ = 0;
};

}  // namespace pursuit
