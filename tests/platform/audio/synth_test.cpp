// The clips are made from numbers: these tests check that every clip of the game
// builds into sane samples, that loops close, and that a broken sound file says
// what is wrong where.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <set>
#include <unistd.h>

#include "platform/audio/synth.hpp"

namespace pursuit::audio {
namespace {

using Json = nlohmann::json;
constexpr int rate = 22050;  // enough for these checks, and twice as quick

// Loads the clips on the first call and shares them for the rest of the run, so the tests do not
// each build every sound. A load error is reported as a failure of whichever test calls first, and
// does not end it, so the clips that did load are still checked.
const std::map<std::string, Clip>& game_clips() {
    static const auto clips = [] {
        std::vector<std::string> errors;
        auto c = load_clips(PURSUIT_SOUNDS_DIR, rate, errors);
        for (const auto& e : errors) ADD_FAILURE() << e;
        return c;
    }();
    return clips;
}

// For descriptions that are meant to be valid. A failure is recorded but the clip is still
// returned, so callers that index into the samples rely on the build having worked.
Clip build(const Json& j) {
    Clip c;
    std::string error;
    EXPECT_TRUE(synthesize(j, "test.json", rate, c, error)) << error;
    return c;
}

// Sign changes in a range: twice the frequency of a plain tone per second.
int zero_crossings(const std::vector<float>& s, size_t from, size_t to) {
    // Each sample is compared with the one before it, hence the start at from + 1. A sample of
    // exactly 0 counts as positive: 0.2, 0, -0.2 is one change, not two, and silence adds none.
    int n = 0;
    for (size_t i = from + 1; i < to; ++i) n += (s[i - 1] < 0) != (s[i] < 0);
    return n;
}

TEST(Synth, EveryGameClipIsAudibleFiniteAndWithinRange) {
    ASSERT_FALSE(game_clips().empty());
    for (const auto& [name, clip] : game_clips()) {
        SCOPED_TRACE(name);
        ASSERT_FALSE(clip.samples.empty());
        float peak = 0;
        for (float s : clip.samples) {
            // Checked before the peak is taken, because std::max(peak, NaN) gives back peak and a
            // NaN would slip through unnoticed.
            ASSERT_TRUE(std::isfinite(s));
            peak = std::max(peak, std::fabs(s));
        }
        EXPECT_LE(peak, 1.0f);
        EXPECT_GT(peak, 0.1f) << "silent clip";
        // The declared length is the length, to the sample.
        std::ifstream in(std::string(PURSUIT_SOUNDS_DIR) + "/" + name + ".json");
        // The length is read from the file again, so it is compared with what was written and not
        // with anything the clip says of itself.
        const double declared = Json::parse(in).at("duration").get<double>();
        // Rounded to the nearest sample: 0.1 s gives 2205 samples, and 0.25 s, which is 5512.5,
        // gives 5513.
        EXPECT_EQ(clip.samples.size(), static_cast<size_t>(std::llround(declared * rate)));
    }
}

TEST(Synth, LoopingClipsCloseWithoutAClick) {
    int loops = 0;
    for (const auto& [name, clip] : game_clips()) {
        if (!clip.loop) continue;
        ++loops;
        SCOPED_TRACE(name);
        const auto& s = clip.samples;
        float biggest_step = 0;
        // The clip sets its own measure: a harsh wave with big steps may also have a big step at
        // the seam, a smooth one may not. The small constant added below keeps very quiet clips
        // from failing on rounding.
        for (size_t i = 1; i < s.size(); ++i) biggest_step = std::max(biggest_step, std::fabs(s[i] - s[i - 1]));
        // The jump from the last sample back to the first is no bigger than any
        // step the clip makes inside itself.
        EXPECT_LE(std::fabs(s.front() - s.back()), biggest_step * 1.05f + 1e-4f);
    }
    // Also catches a loader that loses the loop flag, which would leave the checks above with
    // nothing to check.
    EXPECT_GE(loops, 4);  // hum, siren, squeal, music at least
}

TEST(Synth, TheClipsTheCarAndTheGameNeedAreThereAndShapedAsMeant) {
    const auto& c = game_clips();
    for (const char* name : {"engine_hum", "siren", "tyre_squeal", "crash_01", "crash_02", "crash_03", "crash_04",
                             "gun_empty_click", "pickup", "checkpoint", "ui_click", "ui_click_denied", "ui_tune",
                             "ui_cash", "music_loop", "bullet_hit_01", "bullet_hit_02", "bullet_hit_03"})
        EXPECT_TRUE(c.count(name)) << name;
    // at() throws on a name that is not there, so the presence check comes first and has already
    // named the missing clip.
    for (const char* name : {"engine_hum", "siren", "tyre_squeal", "music_loop"}) EXPECT_TRUE(c.at(name).loop) << name;
    EXPECT_GE(c.at("music_loop").seconds(), 30.0);
    EXPECT_GT(c.at("music_loop").fade_in, 0.0f);

    // Two tones: the second half of the siren is lower than the first.
    const auto& siren = c.at("siren").samples;
    const size_t half = siren.size() / 2;
    const int high = zero_crossings(siren, 0, half), low = zero_crossings(siren, half, siren.size());
    // Both halves last equally long, so the ratio of their crossings is the ratio of their
    // pitches, here 1.333, whatever the sample rate. The cast avoids an integer division, which
    // would give 1.
    EXPECT_NEAR(double(high) / low, 960.0 / 720.0, 0.05);

    // Six guns that sound different from one another.
    std::vector<const Clip*> guns;
    // Pointers into the shared map, which stays unchanged once loaded.
    for (int g = 1; g <= 6; ++g) guns.push_back(&c.at("gun_0" + std::to_string(g) + "_shot"));
    // b starts after a, so each pair is compared once and no gun with itself: 15 pairs for six
    // guns.
    for (size_t a = 0; a < guns.size(); ++a)
        for (size_t b = a + 1; b < guns.size(); ++b) {
            const auto& x = guns[a]->samples;
            const auto& y = guns[b]->samples;
            double diff = 0;
            const size_t n = std::min(x.size(), y.size());
            for (size_t i = 0; i < n; ++i) diff += std::fabs(x[i] - y[i]);
            // A different length is enough to tell two guns apart. With equal lengths, the samples
            // must differ by more than 0.01 on average.
            EXPECT_TRUE(x.size() != y.size() || diff / n > 0.01) << "gun " << a + 1 << " and gun " << b + 1;
        }
}

// Every clip a scene or template names must have a sound file, or it would be
// silent in the game with only a log line to show for it.
TEST(Synth, EveryClipTheAssetsNameHasASoundFile) {
    const std::filesystem::path assets = PURSUIT_ASSETS_DIR;
    std::set<std::string> templates;
    // The stem is the file name without its extension, which is how the asset data names a
    // template.
    for (const auto& e : std::filesystem::directory_iterator(assets / "templates")) templates.insert(e.path().stem());
    std::set<std::string> named;
    // A std::function, because the lambda has to call itself by name. Strings, numbers and other
    // plain values end the recursion.
    std::function<void(const Json&)> walk = [&](const Json& j) {
        if (j.is_object()) {
            for (auto it = j.begin(); it != j.end(); ++it) {
                if (it.key() == "sound" && it->is_object() && it->contains("clip")) named.insert((*it)["clip"]);
                // audio_* fields hold either a clip or a template that plays one.
                if (it.key().rfind("audio_", 0) == 0 && it->is_string() && !it->get<std::string>().empty() &&
                    !templates.count(it->get<std::string>()))
                    named.insert(it->get<std::string>());
                // Goes into every value, also one just collected from, so that children at any
                // depth are reached.
                walk(*it);
            }
        } else if (j.is_array()) {
            for (const auto& x : j) walk(x);
        }
    };
    int files = 0;
    for (const char* dir : {"scenes", "templates", "bases"}) {
        // directory_iterator throws on a folder that does not exist, so a missing one is skipped
        // here. The templates folder must exist all the same, as it was listed above without this
        // check.
        if (!std::filesystem::exists(assets / dir)) continue;
        for (const auto& e : std::filesystem::directory_iterator(assets / dir)) {
            std::ifstream in(e.path());
            walk(Json::parse(in));
            ++files;
        }
    }
    // With no files read, the name list would be empty and the last loop would pass without
    // checking anything.
    ASSERT_GT(files, 0);
    EXPECT_TRUE(named.count("engine_hum"));  // the walk does reach the car templates
    for (const auto& clip : named) EXPECT_TRUE(game_clips().count(clip)) << "no assets/sounds/" << clip << ".json";
}

TEST(Synth, TonesSweepsAndSequencesHaveThePitchAsked) {
    struct Case {
        const char* what;
        Json layer;
        double seconds;
        int crossings;  // expected over the whole clip
    };
    // A tone crosses zero twice per cycle, so the expected count is 2 x frequency x sounding time.
    // The sweep averages (100 + 300) / 2 = 200 Hz, giving 400 in one second. The sequence sounds
    // for two of its three seconds, 2 x 100 x 2 = 400. The repeats sound for 2 x 0.25 s at 200 Hz,
    // giving 200.
    const Case cases[] = {
        {"a steady tone", {{"wave", "sine"}, {"freq", 100}}, 1.0, 200},
        {"a square tone", {{"wave", "square"}, {"freq", 50}}, 2.0, 200},
        {"a linear sweep averages its ends", {{"freq", 100}, {"freq_end", 300}}, 1.0, 400},
        {"a note name", {{"notes", "A4"}, {"step", 0.5}}, 0.5, 440},
        {"a sequence with a rest", {{"notes", "100 - 100"}, {"step", 1}}, 3.0, 400},
        {"repeats", {{"freq", 200}, {"length", 0.25}, {"repeat", 2}, {"every", 0.5}}, 1.0, 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases are const, so the envelope keys go into a copy.
        Json layer = c.layer;
        layer["attack"] = 0;
        layer["release"] = 0;
        const Clip clip = build({{"duration", c.seconds}, {"layers", {layer}}});
        // Two percent plus 2 crossings of slack, so 200 may be off by 6. The fixed part covers the
        // edges where a note starts or stops.
        EXPECT_NEAR(zero_crossings(clip.samples, 0, clip.samples.size()), c.crossings, c.crossings * 0.02 + 2);
    }
}

TEST(Synth, NoteNames) {
    EXPECT_DOUBLE_EQ(note_frequency("A4"), 440.0);
    EXPECT_NEAR(note_frequency("C4"), 261.63, 0.01);
    EXPECT_DOUBLE_EQ(note_frequency("A#3"), note_frequency("Bb3"));
    EXPECT_NEAR(note_frequency("A5") / note_frequency("A4"), 2.0, 1e-9);
    // 0 stands for "not a note", as no real note has that frequency. The list covers an empty
    // name, a missing octave, an unknown letter, a two-digit octave, a wrong order and a wrong
    // accidental.
    for (const char* bad : {"", "A", "H4", "A10", "4A", "A#", "Ax4"}) EXPECT_EQ(note_frequency(bad), 0) << bad;
}

TEST(Synth, EnvelopesShapeLoudnessAndTheMixIsScaledToItsPeak) {
    const Clip c = build({{"duration", 1.0},
                          {"peak", 0.5},
                          {"layers", {{{"wave", "square"}, {"freq", 100}, {"attack", 0.5}, {"release", 0}}}}});
    float peak = 0;
    for (float s : c.samples) peak = std::max(peak, std::fabs(s));
    EXPECT_NEAR(peak, 0.5f, 1e-4f);
    // Sample rate / 4 lies at 0.25 s, where the half-second attack has reached 0.5, and 0.5 x the
    // peak of 0.5 is 0.25. The absolute value is needed because a square wave may be in its
    // negative half there.
    EXPECT_NEAR(std::fabs(c.samples[rate / 4]), 0.25f, 0.01f);  // half-way up the attack

    // Many loud layers still never clip.
    Json loud = Json::array();
    // The gains add up to 80, far beyond full scale. No peak is given, and the limit checked below
    // is then 0.9.
    for (int i = 0; i < 8; ++i) loud.push_back({{"wave", "saw"}, {"freq", 100 + i}, {"gain", 10}});
    const Clip l = build({{"duration", 0.5}, {"layers", loud}});
    for (float s : l.samples) ASSERT_LE(std::fabs(s), 0.9f + 1e-6f);
}

TEST(Synth, NoiseIsRepeatableBySeed) {
    const Json a = {{"duration", 0.1}, {"seed", 5}, {"layers", {{{"wave", "noise"}}}}};
    Json b = a;
    b["seed"] = 6;
    // The same description is built twice from scratch, so this fails if the noise carries on from
    // an earlier build instead of starting again from its seed.
    EXPECT_EQ(build(a).samples, build(a).samples);
    EXPECT_NE(build(a).samples, build(b).samples);
}

TEST(Synth, ALoopWrapsWhatRunsPastItsEnd) {
    // Sounds from 0.75 s to 1.25 s, a quarter of a second past the end of the clip. A square wave
    // has no zero stretches, so any sample inside the note shows that it is there; a sine could be
    // 0 at the very point tested.
    const Json note = {{"wave", "square"}, {"freq", 100}, {"start", 0.75}, {"length", 0.5}, {"attack", 0}, {"release", 0}};
    const Clip looped = build({{"duration", 1.0}, {"loop", true}, {"layers", {note}}});
    const Clip once = build({{"duration", 1.0}, {"layers", {note}}});
    EXPECT_NE(looped.samples[rate / 10], 0.0f);  // the note's last quarter plays at the start
    // Sample rate / 10 is at 0.1 s, before the note starts. Without a loop the overrun is cut off,
    // so this is exact silence.
    EXPECT_EQ(once.samples[rate / 10], 0.0f);
}

TEST(Synth, BadDescriptionsSayWhatWhereAndWhatWasExpected) {
    struct Case {
        const char* description;
        const char* message;
    };
    const Case cases[] = {
        {R"([])", "expected an object"},
        {R"({"layers": [{"freq": 440}]})", "duration: expected a number (required)"},
        {R"({"duration": 0, "layers": [{"freq": 440}]})", "duration: expected a number from"},
        {R"({"duration": 1, "layers": []})", "layers: expected a list of at least one layer"},
        {R"({"duration": 1, "layers": [{"freq": 440}], "lop": true})", "lop: unknown key"},
        {R"({"duration": 1, "layers": [{"frq": 440}]})", "layers[0].frq: unknown key"},
        {R"({"duration": 1, "layers": [{"freq": 440}, {"freq": -5}]})", "layers[1].freq: expected a number from 1"},
        {R"({"duration": 1, "layers": [{"wave": "hum"}]})", "layers[0].wave: expected one of"},
        {R"({"duration": 1, "layers": [{"notes": "C4 Q9", "step": 0.1}]})", "layers[0].notes: expected note names"},
        {R"({"duration": 1, "layers": [{"notes": "C4"}]})", "layers[0].step: expected a number (required)"},
        {R"({"duration": 1, "layers": [{"repeat": 3}]})", "layers[0].every: expected a number > 0"},
        {R"({"duration": 1, "layers": [{"tremolo": 3}]})", "layers[0].tremolo: expected an object"},
        {R"({"duration": 1, "layers": [{"wave": "noise", "sweep": "exp"}]})", "layers[0].sweep"},
        {R"({"duration": 1, "layers": [7]})", "layers[0]: expected an object"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        Clip clip;
        std::string error;
        EXPECT_FALSE(synthesize(Json::parse(c.description), "sounds/x.json", rate, clip, error));
        // rfind from position 0 only matches at the start, so the message must open with the file
        // name that was passed in.
        EXPECT_EQ(error.rfind("sounds/x.json: ", 0), 0u) << error;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

// The page makes its clips a piece at a time between frames: whatever the
// pieces, every game clip comes out with the same samples as made at once, and a
// broken description is known before any piece is made.
TEST(Synth, AClipMadeInPiecesIsTheClipMadeAtOnceToTheBit) {
    std::vector<std::string> errors;
    auto makers = clip_makers(PURSUIT_SOUNDS_DIR, rate, errors);
    ASSERT_TRUE(errors.empty());
    ASSERT_EQ(makers.size(), game_clips().size());
    size_t index = 0;
    for (auto& [name, maker] : makers) {
        SCOPED_TRACE(name);
        // Pieces of several sizes, a prime among them, so pieces end inside notes,
        // inside a loop's settling pass and inside the final scaling.
        const int64_t sizes[] = {997, 4096, 1, 65536};
        const int64_t piece = sizes[index++ % 4];
        int steps = 0;
        while (!maker.step(piece)) ++steps;
        ASSERT_TRUE(maker.error().empty()) << maker.error();
        const Clip made = maker.take();
        const Clip& whole = game_clips().at(name);
        if (whole.samples.size() > static_cast<size_t>(piece) * 2) {
            EXPECT_GT(steps, 1);
        }
        ASSERT_EQ(made.samples.size(), whole.samples.size());
        EXPECT_EQ(std::memcmp(made.samples.data(), whole.samples.data(), whole.samples.size() * sizeof(float)), 0);
        EXPECT_EQ(made.loop, whole.loop);
        EXPECT_EQ(made.fade_in, whole.fade_in);
        EXPECT_EQ(made.fade_out, whole.fade_out);
    }
    ClipMaker broken(Json::parse(R"({"duration": 1, "layers": [{"wave": "hum"}]})"), "sounds/x.json", rate);
    EXPECT_TRUE(broken.done());
    EXPECT_NE(broken.error().find("sounds/x.json: layers[0].wave: expected one of"), std::string::npos) << broken.error();
}

TEST(Synth, AFolderWithABrokenFileKeepsTheGoodClipsAndNamesTheBadFile) {
    // The process id keeps test runs going on at the same time out of each other's folder.
    const auto dir = std::filesystem::temp_directory_path() / ("pursuit_synth_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // Each stream is a temporary that closes at the end of its statement, so the files are fully
    // written before load_clips reads them.
    std::ofstream(dir / "good.json") << R"({"duration": 0.1, "layers": [{"freq": 300}]})";
    std::ofstream(dir / "broken.json") << R"({"duration": 0.1, "layers": [)";
    std::ofstream(dir / "wrong.json") << R"({"duration": "long", "layers": [{}]})";
    // Must be passed over without a word: a third error would break the count below.
    std::ofstream(dir / "notes.txt") << "not a sound";
    std::vector<std::string> errors;
    const auto clips = load_clips(dir, rate, errors);
    // Removed before the checks, so that a failed assert cannot leave the folder behind.
    std::filesystem::remove_all(dir);
    EXPECT_EQ(clips.size(), 1u);
    EXPECT_TRUE(clips.count("good"));
    ASSERT_EQ(errors.size(), 2u);
    // The errors are expected in order of file name. Listing a folder promises no order, so the
    // loader has to provide it.
    EXPECT_NE(errors[0].find("broken.json: not valid JSON"), std::string::npos) << errors[0];
    EXPECT_NE(errors[1].find("wrong.json: duration: expected a number"), std::string::npos) << errors[1];

    // Emptied so that the count below covers the next call alone. The folder asked for cannot
    // exist, since its parent was removed above.
    errors.clear();
    EXPECT_TRUE(load_clips(dir / "missing", rate, errors).empty());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("no sounds folder"), std::string::npos);
}

}  // namespace
}  // namespace pursuit::audio
