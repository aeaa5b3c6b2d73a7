/*
 * Turns controller JSON and elapsed time into poses for objects, and effect ages into particle
 * clouds. Loading builds a library of controllers and gathers problems as text in the caller's
 * list. Each frame the update walks the engine's objects, advances one player per animated object
 * and drops the state of objects it did not see; reading a pose afterwards only samples what that
 * update left. Players hold clip names and times, not pointers, and look clips up in the
 * controller at each use. The particle code keeps no state: kind, age and seed decide the result.
 */
#include "platform/render/animation.hpp"
#include "platform/core/files.hpp"

#include <cmath>
#include <unordered_set>

#include "platform/engine/engine.hpp"

namespace pursuit::render {

Pose blend(const Pose& a, const Pose& b, float w) {
    // Clamping means a weight outside 0..1 gives one of the two poses, never a value beyond them.
    // Scales 1.15 and 1 at weight 0.5 give 1.075.
    w = std::clamp(w, 0.f, 1.f);
    auto mix = [w](float x, float y) { return x + (y - x) * w; };
    Pose p;
    p.scale = mix(a.scale, b.scale);
    p.color = {mix(a.color.x, b.color.x), mix(a.color.y, b.color.y), mix(a.color.z, b.color.z)};
    p.alpha = mix(a.alpha, b.alpha);
    p.offset_x = mix(a.offset_x, b.offset_x);
    p.offset_y = mix(a.offset_y, b.offset_y);
    return p;
}

Pose Clip::at(float time) const {
    // Without keys the element rests; front() and back() below also need at least one key.
    if (keys.empty()) return {};
    if (loop && length > 0) {
        time = std::fmod(time, length);
        // fmod keeps the sign of the time, so -0.25 in a clip of length 1 stays -0.25 and becomes
        // 0.75 here.
        if (time < 0) time += length;
    }
    if (time <= keys.front().t) return keys.front().pose;
    for (size_t i = 1; i < keys.size(); ++i) {
        // The first key later than the time ends the search. With keys in time order, a.t <= time
        // < b.t holds here, so the weight runs from 0 towards 1. Two keys with the same t make a
        // step: at that instant the later one wins.
        if (time < keys[i].t) {
            const Key& a = keys[i - 1];
            const Key& b = keys[i];
            const float span = b.t - a.t;
            return blend(a.pose, b.pose, span > 0 ? (time - a.t) / span : 1.f);
        }
    }
    // A looping clip whose last key is before its end eases back to its first key.
    const Key& last = keys.back();
    // With length 1 and a last key at 0.6, time 0.8 is halfway back to the first key. The pose
    // therefore meets the first key just as the time wraps.
    if (loop && length > last.t) return blend(last.pose, keys.front().pose, (time - last.t) / (length - last.t));
    return last.pose;
}

const Clip* Controller::clip(const std::string& n) const {
    auto it = clips.find(n);
    // The pointer leads into the map, so it lasts only as long as this controller and its entry.
    return it == clips.end() ? nullptr : &it->second;
}

const std::string& Controller::wanted(const std::map<std::string, bool>& parameters, float& fade_out) const {
    for (const Rule& r : rules) {
        auto it = parameters.find(r.parameter);
        // A parameter the animator has not set counts as false. The returned name belongs to this
        // controller, which must outlive the reference.
        if (it != parameters.end() && it->second) {
            fade_out = r.fade.value_or(fade);
            return r.clip;
        }
    }
    fade_out = fade;
    return default_clip;
}

namespace {

std::string shown(const Json& j) {
    std::string s = j.dump();
    // 57 characters and three dots keep a long value at 60.
    return s.size() > 60 ? s.substr(0, 57) + "..." : s;
}

bool number(const Json& j, const char* field, float& out, const std::string& where, std::vector<std::string>& errors) {
    // A missing or mistyped field leaves `out` untouched. Callers rely on this: they put the
    // default, or the previous key's value, in `out` beforehand.
    if (!j.contains(field)) return false;
    if (!j[field].is_number()) {
        errors.push_back(where + " '" + field + "': expected a number, got " + shown(j[field]));
        return false;
    }
    out = j[field].get<float>();
    return true;
}

bool numbers(const Json& j, const char* field, float* out, size_t n, const std::string& where, std::vector<std::string>& errors) {
    if (!j.contains(field)) return false;
    const Json& v = j[field];
    bool ok = v.is_array() && v.size() == n;
    // All elements are checked before one is written, so `out` is never half filled. `ok` also
    // stops the loop from indexing a value that is not an array of the right size.
    for (size_t i = 0; ok && i < n; ++i) ok = v[i].is_number();
    if (!ok) {
        errors.push_back(where + " '" + field + "': expected an array of " + std::to_string(n) + " numbers, got " + shown(v));
        return false;
    }
    for (size_t i = 0; i < n; ++i) out[i] = v[i].get<float>();
    return true;
}

}  // namespace

// Problems do not stop the parse: a bad value falls back to a default and a malformed clip, key or
// rule is skipped, so one pass can report many mistakes and still return a controller.
Controller Controller::parse(const std::string& name, const Json& j, const std::string& where, std::vector<std::string>& errors) {
    Controller c;
    c.name = name;
    if (!j.is_object()) {
        errors.push_back(where + ": expected an object with \"clips\", got " + shown(j));
        return c;
    }
    number(j, "fade", c.fade, where, errors);
    // The default is positive, so a negative fade can only have come from the JSON, and j["fade"]
    // is sure to exist for the message.
    if (c.fade < 0) {
        errors.push_back(where + " 'fade': expected 0 or more seconds, got " + shown(j["fade"]));
        c.fade = 0;
    }
    if (j.contains("clips")) {
        if (!j["clips"].is_object()) errors.push_back(where + " 'clips': expected an object of clips by name, got " + shown(j["clips"]));
        else
            for (const auto& [clip_name, cj] : j["clips"].items()) {
                const std::string at = where + " clip '" + clip_name + "'";
                if (!cj.is_object()) {
                    errors.push_back(at + ": expected an object with \"keys\", got " + shown(cj));
                    // The clip is left out, so a rule or a "then" naming it is reported as well by
                    // the check at the end.
                    continue;
                }
                Clip clip;
                number(cj, "length", clip.length, at, errors);
                if (clip.length <= 0) {
                    errors.push_back(at + " 'length': expected more than 0 seconds, got " + shown(cj["length"]));
                    // Later code counts on a positive length: Clip::at wraps looping time by it,
                    // and the player uses it to tell when a one-shot clip ends.
                    clip.length = 1;
                }
                if (cj.contains("loop")) {
                    if (cj["loop"].is_boolean()) clip.loop = cj["loop"].get<bool>();
                    else errors.push_back(at + " 'loop': expected true or false, got " + shown(cj["loop"]));
                }
                if (cj.contains("then")) {
                    if (cj["then"].is_string()) clip.then = cj["then"].get<std::string>();
                    else errors.push_back(at + " 'then': expected a clip name, got " + shown(cj["then"]));
                }
                if (cj.contains("keys") && !cj["keys"].is_array())
                    errors.push_back(at + " 'keys': expected an array of keys, got " + shown(cj["keys"]));
                // Carried from key to key, never reset within a clip. If a first key sets alpha 0
                // and the second gives only a scale, the second is still invisible.
                Pose running;
                float last_t = -1;
                if (cj.contains("keys") && cj["keys"].is_array())
                    for (size_t i = 0; i < cj["keys"].size(); ++i) {
                        const Json& kj = cj["keys"][i];
                        const std::string kat = at + " key " + std::to_string(i);
                        if (!kj.is_object()) {
                            errors.push_back(kat + ": expected an object with \"t\", got " + shown(kj));
                            continue;
                        }
                        Key k;
                        number(kj, "t", k.t, kat, errors);
                        if (k.t < last_t) errors.push_back(kat + " 't': expected keys in time order, got " + shown(kj["t"]) + " after " + std::to_string(last_t));
                        last_t = k.t;
                        number(kj, "scale", running.scale, kat, errors);
                        // Read into a scratch array first, so a bad colour leaves the carried one
                        // as it was.
                        float col[3];
                        if (numbers(kj, "color", col, 3, kat, errors)) running.color = {col[0], col[1], col[2]};
                        number(kj, "alpha", running.alpha, kat, errors);
                        float off[2];
                        if (numbers(kj, "offset", off, 2, kat, errors)) {
                            running.offset_x = off[0];
                            running.offset_y = off[1];
                        }
                        k.pose = running;
                        // Keys are stored in file order and not sorted, while the search in
                        // Clip::at depends on rising times.
                        clip.keys.push_back(k);
                    }
                c.clips[clip_name] = std::move(clip);
            }
    }
    if (j.contains("default")) {
        if (j["default"].is_string()) c.default_clip = j["default"].get<std::string>();
        else errors.push_back(where + " 'default': expected a clip name, got " + shown(j["default"]));
    }
    if (j.contains("rules")) {
        if (!j["rules"].is_array()) errors.push_back(where + " 'rules': expected an array of rules, got " + shown(j["rules"]));
        else
            for (size_t i = 0; i < j["rules"].size(); ++i) {
                const Json& rj = j["rules"][i];
                const std::string at = where + " rule " + std::to_string(i);
                // The tests run left to right, so a field is only read once it is known to exist.
                if (!rj.is_object() || !rj.contains("parameter") || !rj["parameter"].is_string() || !rj.contains("clip") ||
                    !rj["clip"].is_string()) {
                    errors.push_back(at + ": expected {\"parameter\": name, \"clip\": name}, got " + shown(rj));
                    continue;
                }
                Rule r{rj["parameter"].get<std::string>(), rj["clip"].get<std::string>(), std::nullopt};
                float f = 0;
                // An unset fade means the controller's own is used, while 0 means an instant
                // change; a negative value becomes 0.
                if (number(rj, "fade", f, at, errors)) r.fade = std::max(0.f, f);
                c.rules.push_back(std::move(r));
            }
    }
    // Every clip named must exist, so a typo shows when the assets are checked, not as a still label.
    auto check = [&](const std::string& clip, const std::string& what) {
        if (!clip.empty() && !c.clip(clip)) errors.push_back(where + " " + what + ": no clip named '" + clip + "'");
    };
    // These checks wait until all clips are in, so a "then" may name a clip that stands later in
    // the JSON. An empty name means none was given and passes.
    check(c.default_clip, "'default'");
    for (size_t i = 0; i < c.rules.size(); ++i) check(c.rules[i].clip, "rule " + std::to_string(i));
    for (const auto& [n, clip] : c.clips) check(clip.then, "clip '" + n + "' 'then'");
    return c;
}

ControllerLibrary ControllerLibrary::load(const std::filesystem::path& dir, std::vector<std::string>& errors) {
    ControllerLibrary lib;
    std::error_code ec;
    // The error_code forms report failure through `ec` instead of throwing; here a folder that
    // cannot be examined gives an empty library.
    if (!std::filesystem::is_directory(dir, ec)) return lib;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
        if (entry.path().extension() != ".json") continue;
        const std::string where = "animations/" + entry.path().filename().string();
        std::string text;
        // With exceptions turned off, bad JSON comes back as a discarded value. A failed read is
        // given the same value, so both end in one message.
        Json j = read_file(entry.path(), text) ? Json::parse(text, nullptr, false) : Json(Json::value_t::discarded);
        if (j.is_discarded()) {
            errors.push_back(where + ": not valid JSON");
            continue;
        }
        // The file name without its extension becomes the controller's name: clock.json is found
        // as "clock".
        lib.add(Controller::parse(entry.path().stem().string(), j, where, errors));
    }
    return lib;
}

const Controller* ControllerLibrary::find(const std::string& name) const {
    auto it = controllers_.find(name);
    return it == controllers_.end() ? nullptr : &it->second;
}

void ClipPlayer::cross_fade(const std::string& clip, float fade) {
    // Returning before the clock is reset lets callers ask for the same clip every frame without
    // restarting it.
    if (clip == current_) return;
    // The outgoing name and time must be saved before they are overwritten. Only one leaving clip
    // is kept, so a change in mid-fade replaces the one already leaving.
    previous_ = current_;
    previous_time_ = time_;
    current_ = clip;
    time_ = 0;
    fade_ = std::max(0.f, fade);
    faded_ = 0;
    finished_ = false;
    // With no fade, or nothing to fade from, fade_ becomes 0 and weight() gives 1, showing the new
    // clip in full at once.
    if (fade_ <= 0 || previous_.empty()) {
        previous_.clear();
        fade_ = 0;
    }
}

void ClipPlayer::update(const Controller& c, const std::map<std::string, bool>& parameters, float dt) {
    float fade = 0;
    const std::string& wanted = c.wanted(parameters, fade);
    // after_ blocks a finished one-shot while its rule still holds. If "Shoot" plays once and goes
    // on to "Idle" with its parameter still true, it stays in "Idle"; once the rules want
    // something else the block lifts, and the next true plays it again.
    if (wanted != after_) after_.clear();
    const Clip* playing = c.clip(current_);
    if (current_.empty()) {
        // The very first clip has nothing to fade from, so it starts at full weight.
        cross_fade(wanted, 0);
    } else if (playing && !playing->loop && time_ < playing->length) {
        // A one-shot clip (a pop-in, a shot) always plays to its end before the rules take over again.
    } else if (playing && !playing->loop && !finished_) {
        // Makes this branch run once per play. A clip that holds its last key keeps the flag, so
        // later updates reach the ordinary rule test below; cross_fade clears it on a change.
        finished_ = true;
        // Must come before cross_fade, which overwrites current_.
        after_ = current_;
        // "then" goes ahead of the rules and uses the controller's fade, not the rule's; the rules
        // are consulted again on the next update.
        if (!playing->then.empty()) cross_fade(playing->then, c.fade);
        else if (wanted != current_) cross_fade(wanted, fade);
    } else if (wanted != current_ && wanted != after_) {
        cross_fade(wanted, fade);
    }
    // Clocks move after the choice, so a one-shot is still posed once at or past its length before
    // it gives way. The leaving clip's clock runs too, which keeps it moving while it fades.
    time_ += dt;
    previous_time_ += dt;
    faded_ += dt;
    if (!previous_.empty() && faded_ >= fade_) previous_.clear();
}

Pose ClipPlayer::pose(const Controller& c) const {
    const Clip* now = c.clip(current_);
    // A name the controller does not have plays as the rest pose, on either side of a fade.
    const Pose here = now ? now->at(time_) : Pose{};
    if (previous_.empty()) return here;
    const Clip* before = c.clip(previous_);
    return blend(before ? before->at(previous_time_) : Pose{}, here, weight());
}

ParticleKind particle_kind(const std::string& m) {
    auto has = [&](const char* s) { return m.find(s) != std::string::npos; };
    // Matching is by case-sensitive substring and the first hit wins, so "muzzle_smoke" is smoke.
    if (has("spark")) return ParticleKind::spark;
    if (has("explosion")) return ParticleKind::explosion;
    if (has("smoke")) return ParticleKind::smoke;
    if (has("muzzle")) return ParticleKind::muzzle_flash;
    if (has("rain")) return ParticleKind::rain;
    return ParticleKind::none;
}

namespace {

// A repeatable draw in [0, 1) for particle `i` of an effect, so a frame drawn twice looks the same.
float draw01(uint32_t seed, uint32_t i, uint32_t salt) {
    // Adding 1 keeps index 0 and salt 0 from dropping out of the mix. The unsigned products wrap,
    // which is well defined.
    uint32_t h = seed * 0x9E3779B1u ^ (i + 1) * 0x85EBCA77u ^ (salt + 1) * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    // The top 24 bits fit a float exactly, so the largest result is 16777215/16777216. Converting
    // all 32 bits could round up to 1.
    return static_cast<float>(h >> 8) / 16777216.f;
}

Vec3 lerp(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }

}  // namespace

std::vector<Particle> particles(ParticleKind kind, float age, uint32_t seed) {
    std::vector<Particle> out;
    if (age < 0) return out;
    switch (kind) {
        case ParticleKind::none: break;
        case ParticleKind::spark: {
            // A burst thrown up and out that falls and cools from white-yellow to red in half a second.
            constexpr float life = 0.5f;
            if (age >= life) break;
            const float k = age / life;
            for (uint32_t i = 0; i < 14; ++i) {
                // A different salt for each draw keeps direction, lift and outward speed
                // independent. Lift lies in 2..6 and outward speed in 3..8 units a second.
                const float a = draw01(seed, i, 0) * 6.2832f, up = 2 + 4 * draw01(seed, i, 1), out_speed = 3 + 5 * draw01(seed, i, 2);
                const Vec3 v{std::cos(a) * out_speed, up, std::sin(a) * out_speed};
                // The drop is half of 9.8 times age squared. At age 0.25, k is 0.5: a spark with
                // lift 4 is at height 1 - 0.31 = 0.69, with size 0.18 and alpha 0.5.
                out.push_back({v * age + Vec3{0, -4.9f * age * age, 0}, 0.24f * (1 - 0.5f * k),
                               lerp({1, 0.95f, 0.6f}, {1, 0.3f, 0.05f}, k), 1 - k, 1});
            }
            break;
        }
        case ParticleKind::explosion: {
            // A fireball that swells and darkens into smoke over a second and a half.
            constexpr float life = 1.5f;
            if (age >= life) break;
            const float k = age / life;
            // Big enough to read from the chase camera, which sits a dozen metres back.
            for (uint32_t i = 0; i < 30; ++i) {
                const float a = draw01(seed, i, 0) * 6.2832f, e = draw01(seed, i, 1) * 1.4f, speed = 3.5f + 5 * draw01(seed, i, 2);
                // The added 0.3 sends even the flattest pieces upwards, and means `dir` is not a
                // unit vector.
                const Vec3 dir{std::cos(a) * std::cos(e), std::sin(e) + 0.3f, std::sin(a) * std::cos(e)};
                // `speed` acts as a reach: travel approaches it but never passes it. At age 0.5
                // about 78% is covered.
                const float travel = speed * (1 - std::exp(-3 * age));  // quick out, then slows
                // Both ramps share the same orange where they meet, at k 0.35 or about 0.53
                // seconds, so the colour does not jump.
                const Vec3 colour = k < 0.35f ? lerp({1, 0.9f, 0.5f}, {1, 0.45f, 0.1f}, k / 0.35f)
                                              : lerp({1, 0.45f, 0.1f}, {0.2f, 0.18f, 0.17f}, (k - 0.35f) / 0.65f);
                // Squaring k holds the cloud dense for longer: halfway through, alpha is still
                // 0.75. Glow switches off at 0.6 seconds, just after the darkening begins.
                out.push_back({dir * travel + Vec3{0, 0.8f + 1.6f * age, 0}, 1.3f + 3.2f * k, colour, 1 - k * k,
                               k < 0.4f ? 1.f : 0.f});
            }
            break;
        }
        case ParticleKind::smoke: {
            // A steady stream: puffs rise, drift back and spread, each fading as it grows.
            constexpr float period = 1.6f;
            constexpr uint32_t n = 10;
            for (uint32_t i = 0; i < n; ++i) {
                // Puffs are staggered by 0.16 seconds, so the stream is already full at age 0,
                // when puff 5 is at 0.8 and half faded. Alpha nears 0 at the end of a lap, which
                // hides the jump back to the origin.
                const float local = std::fmod(age + period * static_cast<float>(i) / n, period), k = local / period;
                const float sway = (draw01(seed, i, 0) - 0.5f) * 0.8f;
                out.push_back({{sway * k, 1.4f * local, -1.1f * local}, 0.35f + 1.1f * k, {0.42f, 0.42f, 0.44f}, 0.55f * (1 - k), 0});
            }
            break;
        }
        case ParticleKind::muzzle_flash: {
            // A flicker of a few hot points along the barrel's line, new every twentieth of a second.
            const uint32_t cycle = static_cast<uint32_t>(age * 20);
            for (uint32_t i = 0; i < 5; ++i) {
                const float along = 0.1f + 0.25f * static_cast<float>(i) + 0.1f * draw01(seed + cycle, i, 0);
                const float size = (0.45f - 0.07f * static_cast<float>(i)) * (0.7f + 0.6f * draw01(seed + cycle, i, 1));
                out.push_back({{0, 0, along}, size, {1, 0.85f, 0.4f}, 0.9f, 1});
            }
            break;
        }
        case ParticleKind::rain: {
            // Streaks falling through a short column round the drop, wrapping to the top.
            constexpr float fall = 14, height = 6;
            for (uint32_t i = 0; i < 3; ++i) {
                const float x = (draw01(seed, i, 0) - 0.5f) * 1.5f, z = (draw01(seed, i, 1) - 0.5f) * 1.5f;
                // The remainder turns negative as the drop falls, hence the correction below. A
                // draw of 0.5 at age 0.5 gives 3 - 7 = -4, which becomes height 2.
                float y = std::fmod(height * draw01(seed, i, 2) - fall * age, height);
                if (y < 0) y += height;
                out.push_back({{x, y, z}, 0.03f, {0.75f, 0.8f, 0.9f}, 0.45f, 0});
            }
            break;
        }
    }
    return out;
}

uint64_t Animations::key(const Object& o) {
    const ObjectRef r = o.ref();
    // Index in the high half, generation in the low: objects sharing an index but not a generation
    // get separate playback.
    return (static_cast<uint64_t>(r.index()) << 32) | r.generation();
}

void Animations::update(Engine& engine, double now) {
    // The first call advances nothing. A clock that steps back counts as 0, and a two-second stall
    // moves animations only 0.25 seconds.
    const float dt = last_ < 0 ? 0.f : static_cast<float>(std::clamp(now - last_, 0.0, 0.25));
    last_ = now;
    std::unordered_set<uint64_t> seen;
    engine.for_each_object([&](Object& o) {
        if (!o.active() || o.destroyed()) return;
        const uint64_t k = key(o);
        // Effects often need no animator, so they are marked here, before the early returns below,
        // to keep their birth time.
        if (o.model && particle_kind(o.model->name) != ParticleKind::none) seen.insert(k);
        if (!o.animator) return;
        const Controller* c = library_.find(o.animator->controller);
        if (!c) return;
        seen.insert(k);
        // Creates the player the first time an object is seen.
        players_[k].update(*c, o.animator->parameters, dt);
    });
    // Gone or switched off: an effect switched on again starts from its beginning.
    std::erase_if(players_, [&](const auto& p) { return !seen.contains(p.first); });
    // Ages survive only for objects marked above; for another object, age() would start afresh
    // after each update.
    std::erase_if(born_, [&](const auto& p) { return !seen.contains(p.first); });
}

Pose Animations::pose(const Object& o) const {
    if (!o.animator) return {};
    const Controller* c = library_.find(o.animator->controller);
    auto it = players_.find(key(o));
    // An object stays in the rest pose until an update has made its player.
    if (!c || it == players_.end()) return {};
    return it->second.pose(*c);
}

float Animations::age(const Object& o, double now) {
    // An effect is first drawn a few frames after it was spawned; starting it a little way in
    // means a burst never shows as a single point.
    constexpr double first_sight = 0.06;
    // try_emplace leaves an existing entry alone, so the first call fixes the birth time and
    // returns about 0.06. Later calls must use the same clock.
    auto [it, fresh] = born_.try_emplace(key(o), now - first_sight);
    (void)fresh;
    return static_cast<float>(now - it->second);
}

}  // namespace pursuit::render
