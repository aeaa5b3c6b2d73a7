/*
 * Turns JSON descriptions of sounds into float samples: layers of tone or noise notes with sweeps,
 * envelopes, tremolo and filters, added up and scaled to a set peak. A ClipMaker checks the whole
 * description when built and lists each layer's notes; step() then renders them in order through
 * NoteRun, checks the sum and scales it, as far as its sample budget goes. What must last between
 * steps lives in the maker's Plan, so the size of the steps does not change the result.
 * clip_makers() builds makers from a folder, while load_clips() and synthesize() run them to the
 * end in one go.
 */
#include "platform/audio/synth.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <set>

#include "platform/core/files.hpp"

namespace pursuit::audio {
namespace {

// The next word of `text` from `at` (words are split by white space), as `in >> word` would.
bool next_word(const std::string& text, size_t& at, std::string& word) {
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
    const size_t start = at;
    while (at < text.size() && !std::isspace(static_cast<unsigned char>(text[at]))) ++at;
    word = text.substr(start, at - start);
    // False only when nothing but white space was left; `word` is then empty.
    return at > start;
}

using Json = nlohmann::json;
constexpr double two_pi = 6.283185307179586;

// Reads the values of one JSON object, remembering the first problem with its
// path so a sound designer sees "layers[2].freq: expected …, got …".
class Reader {
public:
    // Keeps references to the JSON and the error string, so both must outlive the reader. Readers
    // of nested objects share one error string, which is how the first problem silences the later
    // ones.
    Reader(const Json& j, std::string path, std::string& error) : j_(j), path_(std::move(path)), error_(error) {}

    bool ok() const { return error_.empty(); }

    // The fallback is returned without the range check, so a caller can use a value outside lo to
    // hi for "not given", as read_layer() does with a length of -1. After a problem the fallback
    // comes back as well and reading goes on; the caller asks ok() at the end.
    double number(const char* key, double fallback, double lo, double hi, bool required = false) {
        seen_.insert(key);
        auto it = j_.find(key);
        if (it == j_.end()) {
            if (required) fail(key, "a number (required)", "nothing");
            return fallback;
        }
        if (!it->is_number()) {
            fail(key, "a number", it->dump());
            return fallback;
        }
        const double v = it->get<double>();
        if (!std::isfinite(v) || v < lo || v > hi) {
            char want[96];
            std::snprintf(want, sizeof want, "a number from %g to %g", lo, hi);
            fail(key, want, it->dump());
            return fallback;
        }
        return v;
    }

    bool boolean(const char* key, bool fallback) {
        seen_.insert(key);
        auto it = j_.find(key);
        if (it == j_.end()) return fallback;
        if (!it->is_boolean()) {
            fail(key, "true or false", it->dump());
            return fallback;
        }
        return it->get<bool>();
    }

    std::string text(const char* key, const std::string& fallback, const std::vector<std::string>& allowed = {}) {
        seen_.insert(key);
        auto it = j_.find(key);
        if (it == j_.end()) return fallback;
        if (!it->is_string()) {
            fail(key, "a string", it->dump());
            return fallback;
        }
        std::string v = it->get<std::string>();
        if (!allowed.empty() && std::find(allowed.begin(), allowed.end(), v) == allowed.end()) {
            std::string want = "one of";
            for (const auto& a : allowed) want += " \"" + a + "\"";
            fail(key, want, it->dump());
            return fallback;
        }
        return v;
    }

    // Null when the key is absent. The key is marked as seen, but checking the type is left to the
    // caller.
    const Json* child(const char* key) {
        seen_.insert(key);
        auto it = j_.find(key);
        return it == j_.end() ? nullptr : &*it;
    }

    // Typos in a key would otherwise be silently ignored.
    void no_other_keys() {
        // Must come after all the reads, since a key counts as known only once it was asked for.
        if (!ok()) return;
        for (auto it = j_.begin(); it != j_.end(); ++it)
            if (!seen_.count(it.key())) {
                error_ = path_ + (path_.empty() ? "" : ".") + it.key() + ": unknown key";
                return;
            }
    }

    void fail(const std::string& key, const std::string& expected, const std::string& got) {
        if (!ok()) return;
        error_ = path_ + (path_.empty() ? "" : ".") + key + ": expected " + expected + ", got " + got;
    }

private:
    const Json& j_;
    std::string path_;
    std::string& error_;
    std::set<std::string> seen_;
};

enum class Wave { sine, square, saw, triangle, noise };

// Times are in seconds and frequencies in Hz. A length of -1 means not given, and a filter at 0 is
// off.
struct Layer {
    std::string wave = "sine";
    Wave kind = Wave::sine;  // `wave`, looked up once rather than for every sample
    double freq = 440, freq_end = 440;
    bool exp_sweep = false;
    double start = 0, length = -1, gain = 1;
    double attack = 0.005, decay = 0, sustain = 1, release = 0.01;
    double tremolo_rate = 0, tremolo_depth = 0;
    double lowpass = 0, highpass = 0;
    int repeat = 1;
    double every = 0;
    std::vector<double> notes;  // Hz, 0 = rest
    double step = 0;
};

// Start and length in seconds, then the pitch in Hz at the note's beginning and end.
struct Note {
    double at, length, f0, f1;
};

// A xorshift generator: the same seed gives the same noise. A state of 0 would stay 0 for ever, so
// the seed is read with a lower bound of 1.
uint32_t next_random(uint32_t& s) {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
}

// Expects a phase from 0 up to, but not including, 1 and gives -1 to 1. The triangle starts at its
// top: phase 0 gives 1, 0.5 gives -1 and 0.75 gives 0.
double oscillator(Wave wave, double phase) {
    switch (wave) {
        case Wave::sine: return std::sin(two_pi * phase);
        case Wave::square: return phase < 0.5 ? 1.0 : -1.0;
        case Wave::saw: return 2.0 * phase - 1.0;
        default: return 4.0 * std::fabs(phase - 0.5) - 1.0;  // triangle
    }
}

// One note of one layer, rendered into the clip a run of samples at a time: its
// oscillator and filters carry on where the last run stopped, so a note made in
// pieces is the same, sample for sample, as one made at once.
class NoteRun {
public:
    // `total` is the clip's length in samples. Each filter factor is the share of the way to the
    // input covered per sample: a lowpass of 1000 Hz at 44100 samples a second gives about 0.133,
    // and a factor of 1 lets the wave through unchanged.
    NoteRun(const Layer& l, const Note& n, bool loop, int rate, int64_t total)
        : l_(l), n_(n), loop_(loop), rate_(rate), total_(total),
          first_(static_cast<int64_t>(std::llround(n.at * rate))),
          count_(static_cast<int64_t>(std::llround(n.length * rate))),
          lp_a_(l.lowpass > 0 ? 1.0 - std::exp(-two_pi * l.lowpass / rate) : 1.0),
          hp_a_(l.highpass > 0 ? 1.0 - std::exp(-two_pi * l.highpass / rate) : 0.0) {
        // A note that fills a whole loop is heard as if it had always been playing:
        // one silent pass settles the filters, so the end meets the start.
        settle_ = loop && first_ == 0 && count_ >= total ? total : 0;
    }

    // Up to `budget` samples more (taken off it); true once the note is done.
    bool run(int64_t& budget, uint32_t& noise_state, std::vector<float>& out) {
        // The silent pass is paid from the budget like real samples, but writes nothing to `out`.
        // If the budget ends here, the next call goes on from settled_.
        for (; settled_ < settle_ && budget > 0; ++settled_, --budget) source(double(settled_) / rate_, noise_state);
        if (settled_ < settle_) return false;
        // The audible pass starts the wave at phase 0 again while the filters keep what they
        // settled to. The flag makes this happen once, or each new piece of the note would restart
        // the wave.
        if (settle_ > 0 && !phase_reset_) {
            phase_ = 0;
            phase_reset_ = true;
        }
        for (; k_ < count_ && budget > 0; ++k_, --budget) {
            int64_t i = first_ + k_;
            // Past the clip's end, a clip that does not loop drops the rest of the note; a loop
            // wraps it to the beginning. In a loop of 88200 samples, a note starting at 83790 puts
            // its sample 4410 at index 0.
            if (i >= total_) {
                if (!loop_) {
                    k_ = count_;
                    break;
                }
                i %= total_;
            }
            const double t = double(k_) / rate_;
            const double x = source(t, noise_state);
            // The attack climbs from 0 to 1, then the decay falls to the sustain level: with
            // attack 0.1, decay 0.2 and sustain 0.5, time 0.2 gives 0.5 + 0.5 * 0.5 = 0.75.
            double env = 1;
            if (l_.attack > 0 && t < l_.attack) env *= t / l_.attack;
            if (t >= l_.attack && l_.decay > 0)
                env *= l_.sustain + (1 - l_.sustain) * std::max(0.0, 1 - (t - l_.attack) / l_.decay);
            else if (t >= l_.attack)
                env *= l_.sustain;
            // The release lies inside the note's length and multiplies what attack and decay gave.
            // At 0.45 s of a 0.5 s note, a release of 0.1 halves the level.
            const double left = n_.length - t;
            if (l_.release > 0 && left < l_.release) env *= std::max(0.0, left / l_.release);
            if (l_.tremolo_depth > 0) {
                // Clip time rather than note time, so the notes of a layer share one tremolo. A
                // depth of 0.4 moves the level between 0.6 and 1.
                const double clip_t = double(i) / rate_;
                env *= 1 - l_.tremolo_depth * (0.5 + 0.5 * std::sin(two_pi * l_.tremolo_rate * clip_t));
            }
            // Added, not stored, since notes and layers may overlap. The sum can pass 1 here;
            // ClipMaker::step() scales it at the end.
            out[static_cast<size_t>(i)] += static_cast<float>(x * env * l_.gain);
        }
        return k_ >= count_;
    }

private:
    // The raw wave through the filters at note time t.
    double source(double t, uint32_t& noise_state) {
        // The share of the note that has passed. Half way from 200 to 800 Hz, an exp sweep is at
        // 400 and a linear one at 500. The exp form divides by f0, which read_layer() keeps above
        // 0 for such sweeps.
        const double u = n_.length > 0 ? t / n_.length : 0;
        // A note of one pitch skips the sweep's arithmetic, which would give f0 exactly.
        const double f = n_.f0 == n_.f1 ? n_.f0 : l_.exp_sweep ? n_.f0 * std::pow(n_.f1 / n_.f0, u) : n_.f0 + (n_.f1 - n_.f0) * u;
        double x;
        if (l_.kind == Wave::noise) {
            // A noise "frequency" holds each random value that long: lower is grittier.
            hold_phase_ += f > 0 ? f / rate_ : 1.0;
            // hold_phase_ begins at 1, so the first sample draws a value at once. At 44100 samples
            // a second an f of 11025 adds 0.25 each time, so a value is held for four samples; an
            // f of 0 draws a new one for every sample.
            if (hold_phase_ >= 1) {
                hold_phase_ -= std::floor(hold_phase_);
                held_ = double(next_random(noise_state)) / 2147483647.5 - 1.0;
            }
            x = held_;
        } else {
            // The phase is read before it moves, so a note begins at phase 0. Adding up small
            // steps keeps the wave unbroken while a sweep changes f.
            x = oscillator(l_.kind, phase_);
            phase_ += f / rate_;
            phase_ -= std::floor(phase_);
        }
        lp_ += lp_a_ * (x - lp_);
        x = lp_;
        // The high-pass is the signal less its own low-passed copy.
        if (l_.highpass > 0) {
            hp_low_ += hp_a_ * (x - hp_low_);
            x -= hp_low_;
        }
        return x;
    }

    // Only a reference: the layer must stay in place while the note is rendered. It lives in the
    // Plan, whose parts no longer change once ClipMaker's constructor is done.
    const Layer& l_;
    Note n_;
    bool loop_;
    int rate_;
    int64_t total_, first_, count_;
    double lp_a_, hp_a_;
    double phase_ = 0, lp_ = 0, hp_low_ = 0, held_ = 0, hold_phase_ = 1;
    int64_t settle_ = 0, settled_ = 0, k_ = 0;
    bool phase_reset_ = false;
};

// `l` is of use only when this returns true; otherwise `error` names the first problem, under
// `path`.
bool read_layer(const Json& j, const std::string& path, double duration, Layer& l, std::string& error) {
    if (!j.is_object()) {
        error = path + ": expected an object, got " + j.dump();
        return false;
    }
    Reader r(j, path, error);
    l.wave = r.text("wave", "sine", {"sine", "square", "saw", "triangle", "noise"});
    l.kind = l.wave == "noise" ? Wave::noise : l.wave == "square" ? Wave::square : l.wave == "saw" ? Wave::saw
             : l.wave == "triangle" ? Wave::triangle : Wave::sine;
    l.freq = r.number("freq", l.wave == "noise" ? 0 : 440, l.wave == "noise" ? 0 : 1, 20000);
    // Falls back to freq, which gives a steady pitch.
    l.freq_end = r.number("freq_end", l.freq, l.wave == "noise" ? 0 : 1, 20000);
    l.exp_sweep = r.text("sweep", "linear", {"linear", "exp"}) == "exp";
    if (l.exp_sweep && (l.freq <= 0 || l.freq_end <= 0)) r.fail("sweep", "a linear sweep when freq is 0", "\"exp\"");
    l.start = r.number("start", 0, 0, duration);
    l.gain = r.number("gain", 1, 0, 10);
    l.attack = r.number("attack", 0.005, 0, 60);
    l.decay = r.number("decay", 0, 0, 60);
    l.sustain = r.number("sustain", 1, 0, 1);
    l.release = r.number("release", 0.01, 0, 60);
    if (const Json* t = r.child("tremolo")) {
        if (!t->is_object()) {
            r.fail("tremolo", "an object {\"rate\", \"depth\"}", t->dump());
        } else {
            // Writes to the same error string as r, so r.ok() at the end covers the tremolo's keys
            // too.
            Reader tr(*t, path + ".tremolo", error);
            l.tremolo_rate = tr.number("rate", 0, 0, 1000, true);
            l.tremolo_depth = tr.number("depth", 0, 0, 1, true);
            tr.no_other_keys();
        }
    }
    l.lowpass = r.number("lowpass", 0, 0, 40000);
    l.highpass = r.number("highpass", 0, 0, 40000);
    // A fraction is cut off: 2.7 becomes 2.
    l.repeat = static_cast<int>(r.number("repeat", 1, 1, 10000));
    l.every = r.number("every", 0, 0, 120);
    // Without a spacing the repeats would all land at the same time. A note pattern needs none,
    // since its own length serves as the spacing.
    if (l.repeat > 1 && l.every <= 0 && !j.contains("notes")) r.fail("every", "a number > 0 with repeat", "nothing");
    if (const Json* notes = r.child("notes")) {
        if (!notes->is_string()) {
            r.fail("notes", "a string of note names such as \"C4 E4 - G4\"", notes->dump());
        } else {
            const std::string text = notes->get<std::string>();
            std::string token;
            for (size_t at = 0; next_word(text, at, token);) {
                double hz = 0;
                if (token != "-") {
                    hz = note_frequency(token);
                    // A token that is no note name is tried as a plain frequency, so "A4" and
                    // "440" mean the same. strtod must use up the whole token, so "440x" is
                    // refused; the negated range test refuses NaN as well.
                    if (hz <= 0) {
                        char* end = nullptr;
                        hz = std::strtod(token.c_str(), &end);
                        if (!end || *end || !(hz > 0 && hz <= 20000)) {
                            r.fail("notes", "note names (C4, F#3, Bb2), Hz or \"-\"", "\"" + token + "\"");
                            break;
                        }
                    }
                }
                // A rest goes in as 0, so the notes after it keep their place in time.
                l.notes.push_back(hz);
            }
            if (r.ok() && l.notes.empty()) r.fail("notes", "at least one note", "an empty string");
        }
        l.step = r.number("step", 0, 0.001, 60, true);
    } else {
        // Read only to mark the key as seen and check its range; without notes the value has no
        // use.
        r.number("step", 0, 0, 60);
    }
    l.length = r.number("length", -1, 0.0001, 120);
    r.no_other_keys();
    return r.ok();
}

}  // namespace

double note_frequency(const std::string& name) {
    static const int semis[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G from C
    if (name.size() < 2) return 0;
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
    if (letter < 'A' || letter > 'G') return 0;
    int semi = semis[letter - 'A'];
    size_t i = 1;
    if (name[i] == '#') semi += 1, ++i;
    else if (name[i] == 'b') semi -= 1, ++i;
    // The digit must be the last character, so "C10" gives 0.
    if (i + 1 != name.size() || !std::isdigit(static_cast<unsigned char>(name[i]))) return 0;
    const int octave = name[i] - '0';
    const int from_a4 = (octave - 4) * 12 + semi - 9;
    return 440.0 * std::pow(2.0, from_a4 / 12.0);
}

// The parsed layers and the place step() has reached. Held by pointer, so moving a ClipMaker
// leaves the layers where they are and a NoteRun's reference to one stays good.
struct ClipMaker::Plan {
    struct Part {
        Layer layer;
        std::vector<Note> notes;
    };
    std::vector<Part> parts;
    double peak = 0.9;
    uint32_t noise_state = 1;
    size_t part = 0, note = 0;
    std::unique_ptr<NoteRun> run;
    size_t checked = 0, scaled = 0;  // the final passes over the samples
    float loudest = 0;
};

// Checks the whole description before a sample is made. After a problem the maker is already done,
// so callers must look at error() and not only at what step() returns.
ClipMaker::ClipMaker(const Json& d, std::string file, int sample_rate) : file_(std::move(file)), plan_(std::make_unique<Plan>()) {
    clip_.sample_rate = sample_rate;
    if (!d.is_object()) {
        fail("expected an object with \"duration\" and \"layers\", got " + d.dump().substr(0, 40));
        return;
    }
    std::string error;
    Reader r(d, "", error);
    const double duration = r.number("duration", 1, 0.001, 120, true);
    clip_.loop = r.boolean("loop", false);
    plan_->peak = r.number("peak", 0.9, 0.001, 1);
    clip_.fade_in = static_cast<float>(r.number("fade_in", 0, 0, 60));
    clip_.fade_out = static_cast<float>(r.number("fade_out", 0, 0, 60));
    plan_->noise_state = static_cast<uint32_t>(r.number("seed", 1, 1, 4294967295.0));
    const Json* layers = r.child("layers");
    // The loop further down uses `layers` without a null test; this check and the ok() test after
    // it guarantee a list there.
    if (r.ok() && (!layers || !layers->is_array() || layers->empty()))
        r.fail("layers", "a list of at least one layer", layers ? layers->dump().substr(0, 40) : "nothing");
    r.no_other_keys();
    if (!r.ok()) {
        fail(error);
        return;
    }
    for (size_t li = 0; li < layers->size(); ++li) {
        Plan::Part part;
        Layer& l = part.layer;
        if (!read_layer((*layers)[li], "layers[" + std::to_string(li) + "]", duration, l, error)) {
            fail(error);
            return;
        }
        std::vector<Note> notes;
        // The sweep as a factor, so each note of a pattern bends by the same interval: freq 440
        // with freq_end 220 makes every note fall an octave.
        const double ratio = l.freq > 0 ? l.freq_end / l.freq : 1;
        if (!l.notes.empty()) {
            // Four notes with a step of 0.25 make a pattern of 1 s; repeats follow on directly
            // unless `every` sets another spacing.
            const double pattern = double(l.notes.size()) * l.step;
            const double every = l.every > 0 ? l.every : pattern;
            for (int rep = 0; rep < l.repeat; ++rep)
                for (size_t k = 0; k < l.notes.size(); ++k)
                    if (l.notes[k] > 0)
                        notes.push_back({l.start + rep * every + k * l.step, l.length > 0 ? l.length : l.step,
                                         l.notes[k], l.notes[k] * ratio});
        } else {
            for (int rep = 0; rep < l.repeat; ++rep) {
                const double at = l.start + rep * l.every;
                notes.push_back({at, l.length > 0 ? l.length : duration - at, l.freq, l.freq_end});
            }
        }
        // Drops notes that start at or past the end: with duration 2, start 0.5 and every 0.5,
        // five repeats leave those at 0.5, 1 and 1.5.
        for (const Note& n : notes)
            if (n.at < duration && n.length > 0) part.notes.push_back(n);
        plan_->parts.push_back(std::move(part));
    }
    // Zeros, because NoteRun adds to what is there.
    clip_.samples.assign(static_cast<size_t>(std::llround(duration * sample_rate)), 0.0f);
}

ClipMaker::~ClipMaker() = default;
ClipMaker::ClipMaker(ClipMaker&&) noexcept = default;
ClipMaker& ClipMaker::operator=(ClipMaker&&) noexcept = default;

// Resets the clip so no half-made samples are left, and done_ makes later calls of step() return
// at once.
void ClipMaker::fail(const std::string& error) {
    error_ = file_ + ": " + error;
    clip_ = Clip{};
    done_ = true;
}

// True once nothing is left to do, failure included; false when the budget, counted in samples,
// ran out first.
bool ClipMaker::step(int64_t budget) {
    if (done_) return true;
    Plan& p = *plan_;
    // The layers' notes, one after another, each with the running noise state.
    while (p.part < p.parts.size()) {
        const Plan::Part& part = p.parts[p.part];
        if (p.note >= part.notes.size()) {
            ++p.part;
            p.note = 0;
            continue;
        }
        if (budget <= 0) return false;
        if (!p.run)
            p.run = std::make_unique<NoteRun>(part.layer, part.notes[p.note], clip_.loop, clip_.sample_rate,
                                              static_cast<int64_t>(clip_.samples.size()));
        // On false the note is unfinished: p.run is kept and carries on at the next call.
        if (!p.run->run(budget, p.noise_state, clip_.samples)) return false;
        p.run.reset();
        ++p.note;
    }
    // Then the loudest sample sets the scale that brings it to the clip's peak.
    std::vector<float>& samples = clip_.samples;
    for (; p.checked < samples.size() && budget > 0; ++p.checked, --budget) {
        const float s = samples[p.checked];
        if (!std::isfinite(s)) {
            fail("the layers produced a value that is not a number");
            return true;
        }
        p.loudest = std::max(p.loudest, std::fabs(s));
    }
    // The scale depends on the loudest of all the samples, so none may be changed before the check
    // is complete.
    if (p.checked < samples.size()) return false;
    // A silent clip is left alone, as the scale would divide by 0. With a peak of 0.9, a loudest
    // sample of 1.8 gives a scale of 0.5, and a quiet 0.3 is raised by 3.
    if (p.loudest > 0) {
        const float scale = static_cast<float>(p.peak) / p.loudest;
        for (; p.scaled < samples.size() && budget > 0; ++p.scaled, --budget) samples[p.scaled] *= scale;
        if (p.scaled < samples.size()) return false;
    }
    done_ = true;
    return true;
}

bool synthesize(const Json& d, const std::string& file, int sample_rate, Clip& out, std::string& error) {
    ClipMaker maker(d, file, sample_rate);
    maker.step(std::numeric_limits<int64_t>::max());
    error = maker.error();
    out = maker.take();
    return error.empty();
}

// A file that cannot be read or parsed is added to `errors` and skipped. One with a wrong
// description still gets a maker, which carries the problem in error(), so callers must check it.
std::vector<std::pair<std::string, ClipMaker>> clip_makers(const std::filesystem::path& dir, int sample_rate,
                                                           std::vector<std::string>& errors) {
    std::vector<std::pair<std::string, ClipMaker>> makers;
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec)) {
        errors.push_back(dir.string() + ": no sounds folder here");
        return makers;
    }
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec))
        if (entry.is_regular_file() && entry.path().extension() == ".json") files.push_back(entry.path());
    // A folder is listed in no fixed order; sorting gives the clips the same order on each run.
    std::sort(files.begin(), files.end());
    for (const auto& path : files) {
        const std::string file = path.string();
        std::string text;
        Json j;
        try {
            if (!read_file(path, text)) {
                errors.push_back(file + ": cannot be read");
                continue;
            }
            j = Json::parse(text);
        } catch (const Json::exception& e) {  // malformed, or a number past double range
            errors.push_back(file + ": not valid JSON (" + e.what() + ")");
            continue;
        }
        // The clip's name is the file name without its extension. The maker copies what it needs
        // from j, which is gone after this round.
        makers.emplace_back(path.stem().string(), ClipMaker(j, file, sample_rate));
    }
    return makers;
}

std::map<std::string, Clip> load_clips(const std::filesystem::path& dir, int sample_rate,
                                       std::vector<std::string>& errors) {
    std::map<std::string, Clip> clips;
    for (auto& [name, maker] : clip_makers(dir, sample_rate, errors)) {
        // The budget is beyond what a clip can use up, so this one call finishes it or fails.
        maker.step(std::numeric_limits<int64_t>::max());
        if (maker.error().empty())
            clips.emplace(name, maker.take());
        else
            errors.push_back(maker.error());
    }
    return clips;
}

}  // namespace pursuit::audio
