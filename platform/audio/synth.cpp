/*
 * Turns JSON sound descriptions into mono float samples. load_clips() parses the files of a folder
 * and hands each to synthesize(), which checks the top-level values, reads the layers, lays out
 * their notes and has render_note() add each note to one sample buffer, scaled at the end to the
 * wanted peak. The readers of one clip share an error string: an empty one means all is well, and
 * the first problem written to it is kept. The noise state also runs on from note to note and
 * layer to layer, so their order affects the noise.
 */
#include "platform/audio/synth.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <set>

#include "platform/core/files.hpp"

namespace pursuit::audio {
namespace {

// The next word of `text` from `at` (words are split by white space), as `in >> word` would.
bool next_word(const std::string& text, size_t& at, std::string& word) {
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
    // With only white space left, `start` equals the text's size, the word is empty and the result
    // is false, which ends the caller's loop.
    const size_t start = at;
    while (at < text.size() && !std::isspace(static_cast<unsigned char>(text[at]))) ++at;
    word = text.substr(start, at - start);
    return at > start;
}

using Json = nlohmann::json;
constexpr double two_pi = 6.283185307179586;

// Reads the values of one JSON object, remembering the first problem with its
// path so a sound designer sees "layers[2].freq: expected …, got …".
class Reader {
public:
    // Holds references to the JSON object and the error string, so both must outlive the reader.
    // If the string already has text, ok() is false from the start.
    Reader(const Json& j, std::string path, std::string& error) : j_(j), path_(std::move(path)), error_(error) {}

    bool ok() const { return error_.empty(); }

    // The bounds are inclusive and apply to a value that is present, not to the fallback. A
    // fallback outside them can therefore mean "not given", as -1 does for "length".
    double number(const char* key, double fallback, double lo, double hi, bool required = false) {
        // Noted even if the value is missing or wrong, since no_other_keys() takes any key not
        // asked for as a typo.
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

    // An empty `allowed` list accepts any string.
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

    const Json* child(const char* key) {
        seen_.insert(key);
        auto it = j_.find(key);
        return it == j_.end() ? nullptr : &*it;
    }

    // Typos in a key would otherwise be silently ignored.
    void no_other_keys() {
        // Call this after the last read, as keys not yet read would count as unknown. An earlier
        // problem is left standing.
        if (!ok()) return;
        for (auto it = j_.begin(); it != j_.end(); ++it)
            if (!seen_.count(it.key())) {
                error_ = path_ + (path_.empty() ? "" : ".") + it.key() + ": unknown key";
                return;
            }
    }

    void fail(const std::string& key, const std::string& expected, const std::string& got) {
        // Later failures are dropped, so callers may go on reading with fallbacks and test ok()
        // once at the end.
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

// Times are in seconds and frequencies in Hz. A length of -1 means the layer gave none: a note
// then lasts one step, and a layer without notes runs to the end of the clip.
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

// Start and length in seconds from the start of the clip, then the pitch at the note's beginning
// and end.
struct Note {
    double at, length, f0, f1;
};

// Xorshift generator. A state of 0 would stay 0 for good, which is why the seed's range starts at
// 1; from any other state 0 is not reached.
uint32_t next_random(uint32_t& s) {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
}

// Expects a phase from 0 up to 1 and returns -1…1. The triangle gives 1 at phase 0, -1 at 0.5 and
// 0 at 0.75. Noise is handled by the caller before it gets here.
double oscillator(Wave wave, double phase) {
    switch (wave) {
        case Wave::sine: return std::sin(two_pi * phase);
        case Wave::square: return phase < 0.5 ? 1.0 : -1.0;
        case Wave::saw: return 2.0 * phase - 1.0;
        default: return 4.0 * std::fabs(phase - 0.5) - 1.0;  // triangle
    }
}

void render_note(const Layer& l, const Note& n, double duration, bool loop, int rate, uint32_t& noise_state,
                 std::vector<float>& out) {
    const auto total = static_cast<int64_t>(out.size());
    const auto first = static_cast<int64_t>(std::llround(n.at * rate));
    const auto count = static_cast<int64_t>(std::llround(n.length * rate));
    // Coefficients of one-pole filters: 1000 Hz at a rate of 44100 gives about 0.133, the share of
    // the gap closed per sample. Without a low-pass the value is 1, so the sample passes
    // unchanged.
    const double lp_a = l.lowpass > 0 ? 1.0 - std::exp(-two_pi * l.lowpass / rate) : 1.0;
    const double hp_a = l.highpass > 0 ? 1.0 - std::exp(-two_pi * l.highpass / rate) : 0.0;
    // hold_phase starts at 1 so that the first noise sample draws a fresh value instead of playing
    // the initial 0.
    double phase = 0, lp = 0, hp_low = 0, held = 0, hold_phase = 1;
    // The raw wave through the filters at note time t.
    auto source = [&](double t) {
        // Progress through the note from 0 to 1. Halfway from 200 to 800 Hz a linear sweep is at
        // 500 and an exponential one at 400.
        const double u = n.length > 0 ? t / n.length : 0;
        // A note of one pitch skips the sweep's arithmetic, which would give f0 exactly.
        const double f = n.f0 == n.f1 ? n.f0 : l.exp_sweep ? n.f0 * std::pow(n.f1 / n.f0, u) : n.f0 + (n.f1 - n.f0) * u;
        double x;
        if (l.kind == Wave::noise) {
            // A noise "frequency" holds each random value that long: lower is grittier.
            hold_phase += f > 0 ? f / rate : 1.0;
            // At 11025 Hz and a rate of 44100 the phase grows by 0.25, so a value is held for four
            // samples. A frequency of 0 adds 1, which draws a new value for every sample.
            if (hold_phase >= 1) {
                hold_phase -= std::floor(hold_phase);
                held = double(next_random(noise_state)) / 2147483647.5 - 1.0;
            }
            x = held;
        } else {
            x = oscillator(l.kind, phase);
            // Adding up the phase, instead of computing it from t, keeps the wave continuous while
            // the pitch sweeps. The next line wraps it into the range oscillator() needs.
            phase += f / rate;
            phase -= std::floor(phase);
        }
        lp += lp_a * (x - lp);
        x = lp;
        if (l.highpass > 0) {
            // The high-pass is the signal minus its own low-passed part, so it needs a separate
            // filter state.
            hp_low += hp_a * (x - hp_low);
            x -= hp_low;
        }
        return x;
    };
    // A note that fills a whole loop is heard as if it had always been playing:
    // one silent pass settles the filters, so the end meets the start.
    if (loop && first == 0 && count >= total) {
        for (int64_t k = 0; k < total; ++k) source(double(k) / rate);
        // Only the oscillator goes back to its start; the filters keep what they settled to. For
        // noise the silent pass also uses up random values.
        phase = 0;
    }
    for (int64_t k = 0; k < count; ++k) {
        int64_t i = first + k;
        // A one-off clip cuts the note at the end. In a loop the tail is laid over the beginning:
        // with 44100 samples, index 44110 becomes 10.
        if (i >= total) {
            if (!loop) break;
            i %= total;
        }
        const double t = double(k) / rate;
        const double x = source(t);
        double env = 1;
        if (l.attack > 0 && t < l.attack) env *= t / l.attack;
        // After the attack the level falls from 1 to the sustain level. With sustain 0.4 and decay
        // 0.2, 0.1 s later it is 0.4 + 0.6 * 0.5 = 0.7. Without a decay it drops to sustain at
        // once.
        if (t >= l.attack && l.decay > 0)
            env *= l.sustain + (1 - l.sustain) * std::max(0.0, 1 - (t - l.attack) / l.decay);
        else if (t >= l.attack)
            env *= l.sustain;
        // The release is counted back from the note's end, so it lies within the length. It
        // multiplies the envelope, so in a very short note it can overlap the attack.
        const double left = n.length - t;
        if (l.release > 0 && left < l.release) env *= std::max(0.0, left / l.release);
        if (l.tremolo_depth > 0) {
            // Uses the position in the clip, not in the note, so that notes of one layer share the
            // same tremolo cycle. A depth of 0.5 swings the level between 0.5 and 1.
            const double clip_t = double(i) / rate;
            env *= 1 - l.tremolo_depth * (0.5 + 0.5 * std::sin(two_pi * l.tremolo_rate * clip_t));
        }
        out[static_cast<size_t>(i)] += static_cast<float>(x * env * l.gain);
    }
    (void)duration;
}

// Returns false with the first problem in `error`. "wave" is read before the frequencies because
// their ranges and defaults depend on it.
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
    // Defaults to the start frequency, which means no sweep.
    l.freq_end = r.number("freq_end", l.freq, l.wave == "noise" ? 0 : 1, 20000);
    l.exp_sweep = r.text("sweep", "linear", {"linear", "exp"}) == "exp";
    // An exponential sweep divides by the start frequency, so 0, which noise allows, has to be
    // refused.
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
            Reader tr(*t, path + ".tremolo", error);
            l.tremolo_rate = tr.number("rate", 0, 0, 1000, true);
            l.tremolo_depth = tr.number("depth", 0, 0, 1, true);
            tr.no_other_keys();
        }
    }
    l.lowpass = r.number("lowpass", 0, 0, 40000);
    l.highpass = r.number("highpass", 0, 0, 40000);
    // A fraction is cut off, so 2.7 repeats twice.
    l.repeat = static_cast<int>(r.number("repeat", 1, 1, 10000));
    l.every = r.number("every", 0, 0, 120);
    // Without a spacing the repeats would all fall on the same moment. Layers with notes are
    // exempt, because the length of their pattern serves as the spacing.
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
                    // Tried as a note name first, then as a plain number in Hz. For the number,
                    // strtod must use up the whole token, so "440x" is an error, and the negated
                    // range test also turns NaN away.
                    hz = note_frequency(token);
                    if (hz <= 0) {
                        char* end = nullptr;
                        hz = std::strtod(token.c_str(), &end);
                        if (!end || *end || !(hz > 0 && hz <= 20000)) {
                            r.fail("notes", "note names (C4, F#3, Bb2), Hz or \"-\"", "\"" + token + "\"");
                            break;
                        }
                    }
                }
                l.notes.push_back(hz);
            }
            if (r.ok() && l.notes.empty()) r.fail("notes", "at least one note", "an empty string");
        }
        l.step = r.number("step", 0, 0.001, 60, true);
    } else {
        // Read without using the value, so that "step" is range checked and does not count as an
        // unknown key.
        r.number("step", 0, 0, 60);
    }
    l.length = r.number("length", -1, 0.0001, 120);
    r.no_other_keys();
    return r.ok();
}

}  // namespace

// Returns 0 for anything that is not a note name, which read_layer() takes as a cue to try Hz. A4
// is 0 semitones from 440 Hz; C4 is 0 - 9 = -9, about 261.6 Hz. Cb4 gives -10, the same as B3.
double note_frequency(const std::string& name) {
    static const int semis[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G from C
    if (name.size() < 2) return 0;
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
    if (letter < 'A' || letter > 'G') return 0;
    int semi = semis[letter - 'A'];
    size_t i = 1;
    if (name[i] == '#') semi += 1, ++i;
    else if (name[i] == 'b') semi -= 1, ++i;
    // Exactly one digit must remain, so "C10" is refused. The length is tested first, which keeps
    // "A#" from being read past its last character.
    if (i + 1 != name.size() || !std::isdigit(static_cast<unsigned char>(name[i]))) return 0;
    const int octave = name[i] - '0';
    const int from_a4 = (octave - 4) * 12 + semi - 9;
    return 440.0 * std::pow(2.0, from_a4 / 12.0);
}

// `out` is cleared at the start but may be partly filled when the result is false, so use it only
// on success.
bool synthesize(const Json& d, const std::string& file, int sample_rate, Clip& out, std::string& error) {
    // The readers take any text in here as a failure, so a leftover message would make a good file
    // fail.
    error.clear();
    out = Clip{};
    out.sample_rate = sample_rate;
    auto failed = [&] {
        error = file + ": " + error;
        return false;
    };
    if (!d.is_object()) {
        error = "expected an object with \"duration\" and \"layers\", got " + d.dump().substr(0, 40);
        return failed();
    }
    Reader r(d, "", error);
    const double duration = r.number("duration", 1, 0.001, 120, true);
    out.loop = r.boolean("loop", false);
    const double peak = r.number("peak", 0.9, 0.001, 1);
    out.fade_in = static_cast<float>(r.number("fade_in", 0, 0, 60));
    out.fade_out = static_cast<float>(r.number("fade_out", 0, 0, 60));
    auto noise_state = static_cast<uint32_t>(r.number("seed", 1, 1, 4294967295.0));
    const Json* layers = r.child("layers");
    if (r.ok() && (!layers || !layers->is_array() || layers->empty()))
        r.fail("layers", "a list of at least one layer", layers ? layers->dump().substr(0, 40) : "nothing");
    r.no_other_keys();
    // Past this point `layers` is known to be an array with at least one element, which the loop
    // below relies on.
    if (!r.ok()) return failed();

    out.samples.assign(static_cast<size_t>(std::llround(duration * sample_rate)), 0.0f);
    for (size_t li = 0; li < layers->size(); ++li) {
        Layer l;
        if (!read_layer((*layers)[li], "layers[" + std::to_string(li) + "]", duration, l, error)) return failed();
        std::vector<Note> notes;
        // Carries the layer's sweep over to every note: with freq 440 and freq_end 880 the ratio
        // is 2, so C4 slides up to C5. A noise layer at 0 Hz gets 1 to avoid a division by zero.
        const double ratio = l.freq > 0 ? l.freq_end / l.freq : 1;
        if (!l.notes.empty()) {
            // Four notes with a step of 0.25 make a pattern of 1 s, so without "every" the second
            // repeat starts 1 s after the first. Rests take up their step but produce no note.
            const double pattern = double(l.notes.size()) * l.step;
            const double every = l.every > 0 ? l.every : pattern;
            for (int rep = 0; rep < l.repeat; ++rep)
                for (size_t k = 0; k < l.notes.size(); ++k)
                    if (l.notes[k] > 0)
                        notes.push_back({l.start + rep * every + k * l.step, l.length > 0 ? l.length : l.step,
                                         l.notes[k], l.notes[k] * ratio});
        } else {
            for (int rep = 0; rep < l.repeat; ++rep) {
                // A repeat beyond the end of the clip can get a length of 0 or less here; the loop
                // below leaves it out.
                const double at = l.start + rep * l.every;
                notes.push_back({at, l.length > 0 ? l.length : duration - at, l.freq, l.freq_end});
            }
        }
        // Notes that begin at or after the clip's end are skipped, in loops too. One that begins
        // inside and runs over is left to render_note().
        for (const Note& n : notes)
            if (n.at < duration && n.length > 0)
                render_note(l, n, duration, out.loop, sample_rate, noise_state, out.samples);
    }

    float loudest = 0;
    for (float s : out.samples) {
        // Tested before the maximum is taken, because std::max would quietly pass over a NaN.
        if (!std::isfinite(s)) {
            error = "the layers produced a value that is not a number";
            return failed();
        }
        loudest = std::max(loudest, std::fabs(s));
    }
    // Scales the mix so its loudest sample meets the peak: 2.5 with a peak of 0.9 gives a factor
    // of 0.36. Layer gains therefore set only the balance between layers. A silent clip is left
    // alone, as it would divide by zero.
    if (loudest > 0) {
        const float scale = static_cast<float>(peak) / loudest;
        for (float& s : out.samples) s *= scale;
    }
    return true;
}

// A file that fails adds one message and the others are still loaded. Clips are named by file name
// without the extension.
std::map<std::string, Clip> load_clips(const std::filesystem::path& dir, int sample_rate,
                                       std::vector<std::string>& errors) {
    std::map<std::string, Clip> clips;
    // With an error code the folder check reports a missing or unreadable path as false instead of
    // throwing.
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec)) {
        errors.push_back(dir.string() + ": no sounds folder here");
        return clips;
    }
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec))
        if (entry.is_regular_file() && entry.path().extension() == ".json") files.push_back(entry.path());
    // Directory order is unspecified, so sorting keeps the order of error messages the same from
    // run to run.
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
        Clip clip;
        std::string error;
        if (synthesize(j, file, sample_rate, clip, error))
            clips.emplace(path.stem().string(), std::move(clip));
        else
            errors.push_back(error);
    }
    return clips;
}

}  // namespace pursuit::audio
