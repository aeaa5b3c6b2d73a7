// Settings panel, music player, the two-language labels and the once-per-run notice.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "game/settings/settings.hpp"
#include "game/state/controller.hpp"
#include "game_fixture.hpp"
#include "sim_support.hpp"

using namespace pursuit;
using namespace pursuit::testing;
using game::Controller;

namespace {

// Finds an object of the final dump by its full path, or gives null if there is none. The pointer
// leads into `r`, so the result must outlive it.
const nlohmann::json* object_at(const SimResult& r, const std::string& path) {
    for (const auto& o : r.dump.at("objects"))
        if (o["path"] == path) return &o;
    return nullptr;
}

}  // namespace

TEST(Settings, MusicOffIsKeptAfterCloseAndHeldOnTheNextStart) {
    TempDir dir;
    // Both runs open this same file, which is how the second start sees what the first one saved.
    const std::string store = (dir / "s.db").string();
    const SimResult first = run_sim({"--run", "5.5", "--store", store},
                                    "3.5 click Canvas/Button_Config\n"
                                    "3.6 click Canvas/Button_Config\n"
                                    "4 click Config/Button_Music_Off\n"
                                    "4.5 click Config/Button_Control_03\n"
                                    "5 click Config/Button_Close\n");
    ASSERT_EQ(first.code, 0) << first.err;
    // A fresh game plays the music one second in.
    const auto plays = first.events("audio", "play");
    ASSERT_FALSE(plays.empty());
    EXPECT_EQ(plays[0]["args"][0], "Music_Player");
    EXPECT_NEAR(plays[0]["time"].get<double>(), 1.0, 0.05);
    // The setting counts backwards: 1 is music off, 0 is music on.
    EXPECT_EQ(first.stat("Controller.music"), 1);
    EXPECT_EQ(first.stat("Controller.control"), 3);
    EXPECT_FALSE(first.has_object("Config")) << "closed";

    // Two seconds reach well past the one-second mark at which a fresh game starts its music, so a
    // missing play event means the music was really held back.
    const SimResult second = run_sim({"--run", "2", "--store", store});
    EXPECT_EQ(second.stat("Controller.music"), 1);
    EXPECT_EQ(second.stat("Controller.control"), 3);
    for (const auto& p : second.events("audio", "play")) EXPECT_NE(p["args"][0], "Music_Player");
    EXPECT_FALSE(second.events("audio", "stop").empty());
}

// The same choice of control as in the test above, but the run ends with the panel still open.
// Closing is what saves, so the next start must not know of it.
TEST(Settings, ChoicesNotClosedAreNotSavedAndMarkersFollowThem) {
    TempDir dir;
    const std::string store = (dir / "s.db").string();
    const SimResult first = run_sim({"--run", "4.5", "--store", store},
                                    "3.5 click Canvas/Button_Config\n"
                                    "3.6 click Canvas/Button_Config\n"
                                    "4 click Config/Button_Control_03\n");
    ASSERT_EQ(first.code, 0) << first.err;
    int panels = 0;
    for (const auto& o : first.dump["objects"]) panels += o["path"] == "Config";
    EXPECT_EQ(panels, 1) << "a second press while the panel is open spawns nothing";
    const auto* control = object_at(first, "Config/Selector_Control");
    const auto* music = object_at(first, "Config/Selector_Music");
    ASSERT_TRUE(control && music);
    // Each marker shows the current choice by its x position: 100 is the third control, -84 is
    // music on. It moves at the click, before anything is saved.
    EXPECT_NEAR((*control)["position"][0].get<double>(), 100, 1e-3);
    EXPECT_NEAR((*music)["position"][0].get<double>(), -84, 1e-3) << "fresh game: music on";

    const SimResult second = run_sim({"--run", "0.5", "--store", store});
    EXPECT_NE(second.stat("Controller.control"), 3);
}

TEST(Settings, MusicOnRestartsTheMusicAndItsVolumeSettlesNearFourTenths) {
    GameFixture f;
    ASSERT_TRUE(f.start(""));
    f.run(1.5);
    Object* player = f.find("Music_Player");
    ASSERT_NE(player, nullptr);
    // No frame runs between the two messages or before the events are read, so the stop and the
    // play must be logged by the messages themselves, in that order.
    f.engine().send(player, "Music_Off");
    f.engine().send(player, "Music_On");
    const auto& ev = f.platform().events().events();
    ASSERT_GE(ev.size(), 2u);
    EXPECT_EQ(ev[ev.size() - 2].call, "stop");
    EXPECT_EQ(ev.back().call, "play") << "switching back on plays from the beginning";
    EXPECT_EQ(Controller::music, 0);
    // The volume needs time to settle: after three seconds it must lie between 0.35 and 0.45.
    f.run(3);
    ASSERT_TRUE(player->sound);
    EXPECT_NEAR(player->sound->volume, 0.4f, 0.05f);
}

TEST(Settings, LabelsFollowTheLanguage) {
    for (int32_t language : {0, 1}) {
        GameFixture f;
        ASSERT_TRUE(f.start("Levels"));
        // Set after the scene has started, so a label that had fixed its text at the start would
        // fail here.
        Controller::language = language;
        f.frames(1);
        EXPECT_EQ(f.find("Title")->text->text, language == 0 ? "LEVELS" : "FASES");
        EXPECT_EQ(f.engine().find_path("Canvas/Button_Back")->text->text, language == 0 ? "BACK" : "VOLTAR");
    }
}

// Every two-language label of the front-end screens has both of its texts.
TEST(Settings, EveryLabelHasBothLanguages) {
    const std::filesystem::path assets = PURSUIT_GAME_ASSETS_DIR;
    std::vector<std::filesystem::path> files;
    for (const char* s : {"MainMenu", "Levels", "Loading", "Loading_MainMenu", "Ending"})
        files.push_back(assets / "scenes" / (std::string(s) + ".json"));
    for (const char* t : {"Pause_Panel", "Config_Panel"}) files.push_back(assets / "templates" / (std::string(t) + ".json"));
    int labels = 0;
    // Goes down through every value of the file, so a label counts however deep it is nested. It
    // is a std::function because the lambda has to call itself by name; `where` only carries the
    // file's name into the messages.
    std::function<void(const Json&, const std::string&)> walk = [&](const Json& o, const std::string& where) {
        if (o.is_object()) {
            if (o.value("class", "") == "All_Texts") {
                ++labels;
                EXPECT_FALSE(o.value("text_english", "").empty()) << where;
                EXPECT_FALSE(o.value("text_portuguese", "").empty()) << where;
            }
            for (const auto& [k, v] : o.items()) walk(v, where);
        } else if (o.is_array()) {
            for (const auto& v : o) walk(v, where);
        }
    };
    for (const auto& p : files) {
        std::ifstream in(p);
        ASSERT_TRUE(in) << p;
        walk(Json::parse(in), p.string());
    }
    // Without this the test would pass with nothing checked if the label class were renamed in the
    // data.
    EXPECT_GT(labels, 0);
}

// Nobody presses OK here: having been shown once is enough to keep the notice away for the rest of
// the run, even when the menu is loaded again.
TEST(Settings, NoticeShowsOnTheFirstVisitOnly) {
    GameFixture f;
    ASSERT_TRUE(f.start("MainMenu"));
    f.frames(2);
    EXPECT_EQ(count_live(f.engine(), "Notice"), 1);
    f.engine().load_scene("MainMenu");
    f.frames(2);
    EXPECT_EQ(count_live(f.engine(), "Notice"), 0);
}

// Once read and closed, the notice stays away on later launches; unread, it comes back.
TEST(Settings, NoticeReadOnceStaysAwayOnLaterLaunches) {
    TempDir dir;
    const std::string store = (dir / "s.db").string();
    // Each call is one launch on the shared store, and it looks at the screen as it stands when
    // the run ends after 1 s. The exit code is checked with EXPECT because ASSERT cannot be used
    // in a lambda that returns a value.
    auto notice_shown = [&](const std::string& script) {
        const SimResult r = run_sim({"--start", "MainMenu", "--run", "1", "--store", store}, script);
        EXPECT_EQ(r.code, 0) << r.err;
        return object_at(r, "Canvas/Notice") != nullptr;
    };
    EXPECT_TRUE(notice_shown(""));
    EXPECT_TRUE(notice_shown("")) << "not read yet: shown again";
    // The notice does come up on this launch, but the click at 0.5 s has closed it before the end.
    // Only the launch after it proves that the reading was stored.
    EXPECT_FALSE(notice_shown("0.5 click Canvas/Notice/Button_OK\n"));
    EXPECT_FALSE(notice_shown("")) << "read on an earlier launch";
}
