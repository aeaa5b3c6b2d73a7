// Interface sound cues: one slot, one player, at most one cue a frame.
#include <gtest/gtest.h>

#include "sim_support.hpp"

using namespace pursuit::testing;

namespace {
// Gives the clip names in the order they were played. The first argument of each event is the
// player and the second is the clip.
std::vector<std::string> clips(const SimResult& r) {
    std::vector<std::string> out;
    for (const auto& e : r.events("audio", "play_one_shot")) out.push_back(e["args"][1]);
    return out;
}
}  // namespace

TEST(SoundCues, EachCodePlaysItsClipOnceAndEmptiesTheSlot) {
    struct Case {
        int code;
        const char* clip;
    };
    for (const Case& c : {Case{1, "ui_click"}, Case{2, "ui_click_denied"}, Case{3, "ui_tune"}, Case{4, "ui_cash"}}) {
        // Each code gets its own run, so a cue from one case can't show up in the next.
        const SimResult r = run_sim({"--run", "1"}, "0.5 set Sound_Player.audio " + std::to_string(c.code) + "\n");
        EXPECT_EQ(clips(r), std::vector<std::string>{c.clip}) << c.code;
        EXPECT_EQ(r.stat("Sound_Player.audio"), 0);
        const auto played = r.events("audio", "play_one_shot");
        ASSERT_EQ(played.size(), 1u);
        EXPECT_EQ(played[0]["args"][0], "Sound_Player");
        // The request set at 0.5 is heard one frame later, at 60 frames a second: 0.5 + 0.0167 =
        // 0.5167.
        EXPECT_NEAR(played[0]["time"].get<double>(), 0.5 + 1.0 / 60, 1e-9);
    }
}

TEST(SoundCues, UnknownCodeStaysAndPlaysNothingUntilReplaced) {
    const SimResult stuck = run_sim({"--run", "1"}, "0.5 set Sound_Player.audio 7\n");
    EXPECT_TRUE(clips(stuck).empty());
    EXPECT_EQ(stuck.stat("Sound_Player.audio"), 7);
    // Code 7 holds the slot until 0.7, when 3 overwrites it, so the single clip heard belongs to
    // 3.
    const SimResult replaced = run_sim({"--run", "1"}, "0.5 set Sound_Player.audio 7\n0.7 set Sound_Player.audio 3\n");
    EXPECT_EQ(clips(replaced), std::vector<std::string>{"ui_tune"});
}

TEST(SoundCues, OnlyTheLastRequestOfAFrameIsHeard) {
    // Both writes land before the slot is next read, so 2 replaces 1 and the first request is
    // lost.
    const SimResult r = run_sim({"--run", "1"}, "0.5 set Sound_Player.audio 1\n0.5 set Sound_Player.audio 2\n");
    EXPECT_EQ(clips(r), std::vector<std::string>{"ui_click_denied"});
}

TEST(SoundCues, CuesOnFollowingFramesAreAllHeardAsOneShots) {
    // One-shots do not cut each other: a click right after a cash cue is heard on top.
    const SimResult r = run_sim({"--run", "1"}, "0.5 set Sound_Player.audio 4\n0.52 set Sound_Player.audio 1\n");
    // The cash cue is taken from the slot at about 0.517, before the click is written at 0.52, so
    // neither overwrites the other.
    EXPECT_EQ(clips(r), (std::vector<std::string>{"ui_cash", "ui_click"}));
}

TEST(SoundCues, DirectClickAndServiceAcrossScenes) {
    // The first cue calls the click handler directly and the second goes through the slot, by
    // which time the main menu is loaded.
    const SimResult r = run_sim({"--run", "4"},
                                "0.5 call Sound_Player Sound_Player.Play_Audio_Click\n"
                                "3.5 set Sound_Player.audio 1\n");
    EXPECT_EQ(r.dump["scene"], "MainMenu");
    EXPECT_EQ(clips(r), (std::vector<std::string>{"ui_click", "ui_click"}));
}
