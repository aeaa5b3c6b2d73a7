#pragma once
// How interface elements and effects move over time.
//
// Animator controllers are data: assets/animations/<controller>.json, named by
// an object's animator component ("controller": "clock"). A controller is a set
// of clips and the rules that pick one from the animator's boolean parameters:
//
//   {
//     "default": "Idle",                      clip shown when no rule matches
//     "clips": {
//       "Idle":  {"length": 1, "loop": true, "keys": [{"t": 0, "scale": 1}]},
//       "Shoot": {"length": 0.3, "loop": true,
//                 "keys": [{"t": 0, "scale": 1.15, "color": [1, 0.9, 0.6]}, {"t": 0.3, "scale": 1}]},
//       "pop_in": {"length": 0.35, "then": "Idle",
//                  "keys": [{"t": 0, "scale": 0.2, "alpha": 0}, {"t": 0.35, "scale": 1, "alpha": 1}]}
//     },
//     "rules": [{"parameter": "Shoot", "clip": "Shoot", "fade": 0.1}],
//     "fade": 0.2                              cross-fade time when a rule gives none
//   }
//
// Keys hold any of "scale" (a factor on the element's size), "color" (a factor
// on its colour), "alpha" (0..1) and "offset" ([x, y] reference pixels); what a
// key leaves out it keeps from the previous key (the first key from the rest
// pose: scale 1, colour 1, alpha 1, offset 0). Between keys values are linear.
// Rules are read in order and the first whose parameter is true wins, so a
// warning rule listed first overrides the rest. A clip that does not loop holds
// its last key, or fades into its "then" clip when it ends.
//
// Changing clip never jumps: the old clip keeps playing while its weight falls
// to 0 and the new one's rises to 1 over the fade time.
//
// Particles: effects whose model names say what they are (sparks, smoke,
// explosion, muzzle flash, rain) are drawn as a small cloud of glowing points
// that move and fade with the effect's age, computed here so they can be tested
// without a GPU.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/math.hpp"

namespace pursuit {
class Engine;
class Object;
}  // namespace pursuit

namespace pursuit::render {

using Json = nlohmann::json;

// What an animation does to an element this frame; the rest pose changes nothing.
struct Pose {
    float scale = 1;
    Vec3 color{1, 1, 1};
    float alpha = 1;
    float offset_x = 0, offset_y = 0;
};

Pose blend(const Pose& a, const Pose& b, float weight_of_b);

struct Key {
    float t = 0;
    Pose pose;
};

struct Clip {
    float length = 1;
    bool loop = false;
    std::string then;  // clip to fade into when a non-looping clip ends; empty holds the last key
    std::vector<Key> keys;
    Pose at(float time) const;
};

struct Rule {
    std::string parameter;
    std::string clip;
    std::optional<float> fade;
};

struct Controller {
    std::string name;
    std::string default_clip;
    std::map<std::string, Clip, std::less<>> clips;
    std::vector<Rule> rules;
    float fade = 0.2f;

    const Clip* clip(const std::string& name) const;
    // The clip the parameters ask for and the fade to use going there.
    const std::string& wanted(const std::map<std::string, bool>& parameters, float& fade_out) const;

    // A controller from its JSON; problems go to `errors` as "<where>: what, expected what".
    static Controller parse(const std::string& name, const Json& j, const std::string& where, std::vector<std::string>& errors);
};

class ControllerLibrary {
public:
    // Every *.json in `dir`; a missing folder is no error (nothing animates).
    static ControllerLibrary load(const std::filesystem::path& dir, std::vector<std::string>& errors);
    void add(Controller c) { controllers_[c.name] = std::move(c); }
    const Controller* find(const std::string& name) const;

private:
    std::map<std::string, Controller, std::less<>> controllers_;
};

// One animator's playback: the clip playing and, while a cross-fade runs, the one leaving.
class ClipPlayer {
public:
    // Starts fading to `clip` over `fade` seconds; the clip already playing (or arriving) is left alone.
    void cross_fade(const std::string& clip, float fade);
    // Advances by `dt` seconds, following the controller's rules for `parameters`.
    void update(const Controller& c, const std::map<std::string, bool>& parameters, float dt);
    Pose pose(const Controller& c) const;

    const std::string& current() const { return current_; }
    const std::string& previous() const { return previous_; }
    // Weight of the current clip (0..1); the previous clip has the rest.
    float weight() const { return fade_ > 0 ? std::min(1.f, faded_ / fade_) : 1.f; }

private:
    std::string current_, previous_;
    float time_ = 0, previous_time_ = 0;
    float fade_ = 0, faded_ = 0;
    bool finished_ = false;  // a non-looping clip reached its end and moved on (or holds)
    std::string after_;      // a clip that ran its course; its rule must change before it plays again
};

// Particle kinds by what an effect's model is called; none for other models.
enum class ParticleKind { none, spark, smoke, explosion, muzzle_flash, rain };
ParticleKind particle_kind(const std::string& model_name);

struct Particle {
    Vec3 offset;   // from the effect's origin, world units, in the effect's own frame
    float size;    // world units across
    Vec3 color;
    float alpha;   // 0 once the particle has gone
    float glow;    // 1 for light-giving particles drawn additively
};

// The particles of an effect `age` seconds after it appeared; `seed` varies effects of a kind.
std::vector<Particle> particles(ParticleKind kind, float age, uint32_t seed);

// Per-object playback kept between frames by whoever draws: animators by object and effect ages.
class Animations {
public:
    Animations() = default;
    explicit Animations(ControllerLibrary lib) : library_(std::move(lib)) {}
    // Advances every active animator and forgets objects that have gone; `now` is real seconds.
    void update(Engine& engine, double now);
    // The pose of an object's animator now (the rest pose without one, or without its controller).
    Pose pose(const Object& o) const;
    // Seconds since an effect object was first drawn.
    float age(const Object& o, double now);
    const ControllerLibrary& library() const { return library_; }

private:
    static uint64_t key(const Object& o);
    ControllerLibrary library_;
    std::unordered_map<uint64_t, ClipPlayer> players_;
    std::unordered_map<uint64_t, double> born_;
    double last_ = -1;
};

}  // namespace pursuit::render
