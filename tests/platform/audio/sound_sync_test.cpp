// The sound sources of the objects reach the sound output: what starts by
// itself, what a behaviour changes every frame, and what must stop with its object.
#include <gtest/gtest.h>

#include "platform/audio/audio.hpp"
#include "tests/fixtures/engine_fixture.hpp"

namespace pursuit::test {
namespace {

struct Call {
    std::string what, source, clip;
    float volume, pitch;
    bool loop, one_shot;
    bool operator==(const Call&) const = default;
};

class FakeAudio final : public AudioOutput {
public:
    void play(const std::string& source, const std::string& clip, float volume, float pitch, bool loop,
              bool one_shot) override {
        calls.push_back({"play", source, clip, volume, pitch, loop, one_shot});
    }
    void stop(const std::string& source) override { calls.push_back({"stop", source, "", 0, 0, false, false}); }
    std::vector<Call> calls;
};

class SoundSync : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Json hum = object("Hum", {{"sound", {{"clip", "engine_hum"}, {"loop", true}, {"play_on_start", true}}}});
        Json bang = object("Bang", {{"sound", {{"clip", "crash_01"}, {"play_on_start", true}, {"volume", 0.5}}}});
        Json quiet_one = object("Quiet", {{"sound", {{"clip", "siren"}, {"loop", true}}}});
        w.scene("S", objects({object("Car", {{"children", kids({hum, bang, quiet_one})}})}));
        ASSERT_TRUE(w.start());
    }
    void frame() {
        w.run(1);
        sync.frame(w.engine(), audio);
    }
    SoundSourceSync sync;
    FakeAudio audio;
};

TEST_F(SoundSync, StartsOnceFollowsChangesAndStopsWithTheObject) {
    frame();
    frame();
    const std::vector<Call> started = {
        {"play", "Car/Hum", "engine_hum", 1, 1, true, false},
        {"play", "Car/Bang", "crash_01", 0.5f, 1, false, true},  // not looping: a one-shot
    };
    EXPECT_EQ(audio.calls, started);  // and nothing for the source that does not start by itself

    audio.calls.clear();
    w.get("Car/Hum").sound->pitch = 0.4f;
    w.get("Car/Bang").sound->pitch = 0.4f;  // a finished one-shot is not played again
    frame();
    frame();
    EXPECT_EQ(audio.calls, (std::vector<Call>{{"play", "Car/Hum", "engine_hum", 1, 0.4f, true, false}}));

    audio.calls.clear();
    w.get("Car/Hum").set_active(false);
    frame();
    EXPECT_EQ(audio.calls, (std::vector<Call>{{"stop", "Car/Hum", "", 0, 0, false, false}}));

    audio.calls.clear();
    w.get("Car/Hum").set_active(true);  // back in play: sounds again as at its start
    frame();
    ASSERT_EQ(audio.calls.size(), 1u);
    EXPECT_EQ(audio.calls[0].what, "play");

    audio.calls.clear();
    w.engine().destroy(&w.get("Car"));
    frame();
    EXPECT_EQ(audio.calls, (std::vector<Call>{{"stop", "Car/Hum", "", 0, 0, false, false}}));
}

// The player's effects volume scales every sound the objects make, by themselves or when a
// behaviour plays them, and leaves music at its own volume.
TEST_F(SoundSync, TheEffectsVolumeScalesEffectsAndLeavesMusicAlone) {
    w.engine().set_effects_volume(0.3f);
    frame();
    const std::vector<Call> started = {
        {"play", "Car/Hum", "engine_hum", 0.3f, 1, true, false},
        {"play", "Car/Bang", "crash_01", 0.15f, 1, false, true},
    };
    EXPECT_EQ(audio.calls, started);

    Object& quiet = w.get("Car/Quiet");
    quiet.sound->music = true;
    w.engine().services().audio = &audio;
    audio.calls.clear();
    w.engine().play(quiet);
    w.engine().play_one_shot(w.get("Car/Bang"), "crash_02");
    w.engine().services().audio = nullptr;
    EXPECT_EQ(audio.calls, (std::vector<Call>{{"play", "Car/Quiet", "siren", 1, 1, true, false},
                                              {"play", "Car/Bang", "crash_02", 0.15f, 1, false, true}}));
    w.engine().set_effects_volume(7);
    EXPECT_EQ(w.engine().effects_volume(), 1) << "kept within 0 to 1";
}

TEST_F(SoundSync, ALoopSwitchedToPlayOnceIsStoppedAndStopAllEndsEveryLoop) {
    frame();
    audio.calls.clear();
    w.get("Car/Hum").sound->loop = false;
    frame();
    EXPECT_EQ(audio.calls, (std::vector<Call>{{"stop", "Car/Hum", "", 0, 0, false, false}}));

    SoundSourceSync other;
    other.frame(w.engine(), audio);
    audio.calls.clear();
    other.stop_all(audio);
    EXPECT_TRUE(audio.calls.empty());  // the hum no longer loops, the bang was a one-shot
}

}  // namespace
}  // namespace pursuit::test
