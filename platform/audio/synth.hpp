#pragma once
// Sound clips made from a few numbers rather than recordings: every clip of the
// game is a small JSON file in assets/sounds/ that this code turns into samples
// when the sound system starts. Plain C++ (no sound library), so it runs and is
// tested headless.
//
// assets/sounds/NAME.json (the clip's name is the file's):
//   {
//     "duration": 1.0,        seconds, required (> 0, at most 120)
//     "loop": false,          the clip repeats seamlessly: sound that runs past the
//                             end wraps round to the start
//     "peak": 0.9,            the loudest sample after mixing (0 < peak <= 1)
//     "fade_in": 0,           seconds the player ramps up when it starts the clip
//     "fade_out": 0,          seconds the player ramps down when it is stopped
//     "seed": 1,              for the noise generator: the same file, the same samples
//     "layers": [LAYER, ...]  mixed together, required, at least one
//   }
//   LAYER:
//   {
//     "wave": "sine" | "square" | "saw" | "triangle" | "noise",
//     "freq": 440,            Hz at the start of each note (ignored by noise)
//     "freq_end": 220,        Hz at the end of each note (a pitch sweep); default freq
//     "sweep": "linear" | "exp",
//     "start": 0,             seconds into the clip
//     "length": 0.5,          seconds of one note; default: to the end of the clip
//     "gain": 1,
//     "attack": 0.005, "decay": 0, "sustain": 1, "release": 0.01,   envelope, seconds / level
//     "tremolo": {"rate": 8, "depth": 0.3},   amplitude wobble
//     "lowpass": 0, "highpass": 0,            one-pole filters, cut-off in Hz (0 = off)
//     "repeat": 1, "every": 0.5,              the note again every `every` seconds
//     "notes": "C4 E4 - G4", "step": 0.25     a sequence: one note per token every
//                                             `step` seconds ("-" rests); each token
//                                             sets freq (and freq_end to the same
//                                             ratio); a token may be a number in Hz
//   }
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

namespace pursuit::audio {

struct Clip {
    std::vector<float> samples;  // mono, -1…1
    int sample_rate = 44100;
    bool loop = false;
    float fade_in = 0;
    float fade_out = 0;
    double seconds() const { return sample_rate ? double(samples.size()) / sample_rate : 0; }
};

// Builds one clip. On a problem, returns false and says what, where (the JSON
// path of the value) and what was expected in `error`, prefixed by `file`.
bool synthesize(const nlohmann::json& description, const std::string& file, int sample_rate, Clip& out,
                std::string& error);

// Builds one clip a piece at a time, so a frame's spare milliseconds can make a
// long clip without one long freeze; a clip made in pieces has the same samples,
// bit for bit, as one made at once (synthesize() is this run to the end).
// A description that cannot be read is known at once: done() and a non-empty
// error().
class ClipMaker {
public:
    ClipMaker(const nlohmann::json& description, std::string file, int sample_rate);
    ~ClipMaker();
    ClipMaker(ClipMaker&&) noexcept;
    ClipMaker& operator=(ClipMaker&&) noexcept;

    // About `budget` samples' worth more work (each sample rendered, checked or
    // scaled counts one); true once the clip is made or has failed.
    bool step(int64_t budget);
    bool done() const { return done_; }
    // Empty unless it failed: what, where (the JSON path), what was expected, after `file`.
    const std::string& error() const { return error_; }
    // The clip, once done (empty after a failure).
    Clip take() { return std::move(clip_); }

private:
    struct Plan;
    void fail(const std::string& error);
    std::string file_;
    Clip clip_;
    std::string error_;
    bool done_ = false;
    std::unique_ptr<Plan> plan_;
};

// A maker for every assets/sounds/*.json of a folder, with its clip's name, in
// the files' order. Files that cannot be read are left out and their problems
// added to `errors`; a description's own problems are the maker's error().
std::vector<std::pair<std::string, ClipMaker>> clip_makers(const std::filesystem::path& dir, int sample_rate,
                                                           std::vector<std::string>& errors);

// Every assets/sounds/*.json of a folder, by clip name. Files that cannot be read
// or built are left out and their problems added to `errors`.
std::map<std::string, Clip> load_clips(const std::filesystem::path& dir, int sample_rate,
                                       std::vector<std::string>& errors);

// Frequency of a note name such as "A4" (440 Hz), "C#3", "Bb2"; 0 when it is not one.
double note_frequency(const std::string& name);

}  // namespace pursuit::audio
