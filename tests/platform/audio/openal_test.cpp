// The OpenAL player on OpenAL Soft's null device (ALSOFT_DRIVERS=null, set by
// CMake), and, in its own run with no usable driver, the silent fallback.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/audio/audio.hpp"
#include "platform/core/log.hpp"

namespace pursuit {
namespace {

size_t lines_with(const Log& log, const std::string& part) {
    return static_cast<size_t>(std::count_if(log.lines().begin(), log.lines().end(),
                                             [&](const std::string& l) { return l.find(part) != std::string::npos; }));
}

class OpenAL : public ::testing::Test {
protected:
    void SetUp() override {
        sound = make_openal_sound_system(log, PURSUIT_SOUNDS_DIR);
        ASSERT_FALSE(sound->silent()) << "the null device should open";
        EXPECT_EQ(log.error_count(), 0u) << (log.lines().empty() ? "" : log.lines().front());
    }
    Log log;
    std::unique_ptr<SoundSystem> sound;
};

TEST_F(OpenAL, LoopsOneShotsAndStops) {
    sound->play("Player/Engine_Sound", "engine_hum", 0.5f, 0.2f, true, false);
    EXPECT_EQ(sound->voices_playing(), 1);
    // The engine hum is asked for every frame with a new pitch: still one voice.
    for (int i = 0; i < 10; ++i) sound->play("Player/Engine_Sound", "engine_hum", 0.5f, 0.2f + i * 0.1f, true, false);
    EXPECT_EQ(sound->voices_playing(), 1);
    // One-shots over the same source do not cut the loop, nor each other.
    sound->play("Player/Engine_Sound", "gun_01_shot", 1, 1, false, true);
    sound->play("Player/Engine_Sound", "gun_02_shot", 1, 1, false, true);
    EXPECT_EQ(sound->voices_playing(), 3);
    // A plain play on a source replaces what it played.
    sound->play("Player", "crash_01", 1, 1, false, false);
    sound->play("Player", "crash_02", 1, 1, false, false);
    EXPECT_EQ(sound->voices_playing(), 4);
    sound->stop("Player/Engine_Sound");
    sound->stop("Nobody");  // nothing there: nothing happens
    EXPECT_EQ(sound->voices_playing(), 3);
    EXPECT_EQ(log.error_count(), 0u);
}

TEST_F(OpenAL, ValuesOpenALWouldRefuseAreKeptInRange) {
    // At a standstill the hum's pitch is 0 and a skid's volume may dip below 0.
    sound->play("Player/Engine_Sound", "engine_hum", -0.2f, 0.0f, true, false);
    sound->play("Player/Siren", "siren", 0.14f, 1e9f, true, false);
    EXPECT_EQ(sound->voices_playing(), 2);
}

TEST_F(OpenAL, ManyOneShotsAtOnceNeverLoseTheNewest) {
    for (int i = 0; i < 100; ++i) sound->play("Gun", "gun_03_shot", 1, 1, false, true);
    EXPECT_GT(sound->voices_playing(), 8);
    EXPECT_LE(sound->voices_playing(), 32);
}

TEST_F(OpenAL, MusicFadesOutBeforeItStops) {
    sound->play("Music_Player", "music_loop", 1, 1, true, false);
    sound->update(0.1f);
    sound->stop("Music_Player");
    EXPECT_EQ(sound->voices_playing(), 1);  // still fading
    for (int i = 0; i < 120; ++i) sound->update(1 / 60.0f);
    EXPECT_EQ(sound->voices_playing(), 0);
    // Started again, it plays from the start.
    sound->play("Music_Player", "music_loop", 1, 1, true, false);
    EXPECT_EQ(sound->voices_playing(), 1);
}

TEST_F(OpenAL, AClipWithoutASoundFileIsReportedOnceAndIsSilent) {
    sound->play("A", "no_such_clip", 1, 1, false, false);
    sound->play("B", "no_such_clip", 1, 1, false, true);
    EXPECT_EQ(sound->voices_playing(), 0);
    EXPECT_EQ(lines_with(log, "no sound file for the clip \"no_such_clip\""), 1u);
    EXPECT_EQ(log.error_count(), 1u);
}

// Made in steps (the page's way): a named source asked to play before its clip
// is made starts once it is, a one-shot asked too early is left out rather than
// heard late, a stop cancels a wait, and a missing clip is still reported.
TEST(OpenALInSteps, APlayWaitsForItsClipAndOneShotsAreNotHeardLate) {
    Log log;
    auto sound = make_openal_sound_system(log, PURSUIT_SOUNDS_DIR, SoundStart::in_steps);
    ASSERT_FALSE(sound->silent());
    sound->play("Music_Player", "music_loop", 1, 1, true, false);
    sound->play("Player/Engine_Sound", "engine_hum", 0.5f, 0.3f, true, false);
    sound->stop("Player/Engine_Sound");
    sound->play("Player", "gun_01_shot", 1, 1, false, true);
    sound->play("A", "no_such_clip", 1, 1, false, false);
    EXPECT_EQ(sound->voices_playing(), 0);
    // Each frame's share: the music, asked for, is made first of all the clips.
    int frames = 0;
    while (!sound->prepare(2) && sound->voices_playing() == 0) ++frames;
    EXPECT_EQ(sound->voices_playing(), 1) << "the music did not start once made";
    EXPECT_GT(frames, 0) << "everything was made in one go";
    while (!sound->prepare(2)) {}
    EXPECT_EQ(sound->voices_playing(), 1) << "a stopped wait or a late one-shot was heard";
    EXPECT_EQ(lines_with(log, "no sound file for the clip \"no_such_clip\""), 1u);
    EXPECT_EQ(log.error_count(), 1u);
    // Once made it plays as the one made at once does.
    sound->play("Player", "gun_01_shot", 1, 1, false, true);
    EXPECT_EQ(sound->voices_playing(), 2);
}

// Run by CMake with a driver list that opens nothing.
TEST(OpenALSilent, WithoutADeviceTheGameGoesOnSilentAndSaysSoOnce) {
    Log log;
    auto sound = make_openal_audio(log, PURSUIT_SOUNDS_DIR);
    auto* system = dynamic_cast<SoundSystem*>(sound.get());
    ASSERT_NE(system, nullptr);
    EXPECT_TRUE(system->silent());
    sound->play("Player/Engine_Sound", "engine_hum", 1, 1, true, false);
    sound->play("Player", "no_such_clip", 1, 1, false, true);
    sound->stop("Player/Engine_Sound");
    system->update(0.1f);
    EXPECT_EQ(system->voices_playing(), 0);
    EXPECT_EQ(lines_with(log, "no sound device"), 1u);
    EXPECT_EQ(log.lines().size(), 1u);
}

}  // namespace
}  // namespace pursuit
