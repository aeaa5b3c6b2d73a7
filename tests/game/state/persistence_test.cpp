// Progress saved on "Post_Data" and read back at the next start-up.
#include <gtest/gtest.h>

#include "game/state/controller.hpp"
#include "platform/store/store.hpp"
#include "sim_support.hpp"

using namespace pursuit::testing;
using pursuit::game::Controller;

namespace {
// Checks that progress held in Controller's static fields reaches the SQLite store on "Post_Data"
// and comes back at a later start. Tests that need a file put it in a TempDir, change fields by
// script, request a save, then read the file through open_store or start a second run on it. A
// save is written 0.2 s after its request, so requests must come early enough before the run ends.
// An error vector passed to open_store must outlive the store, since the callback holds only a
// pointer to it.
std::unique_ptr<pursuit::SettingsStore> open_store(const std::string& path, std::vector<std::string>* errors = nullptr) {
    return pursuit::open_sqlite_store(path, [errors](const std::string& m) {
        if (errors) errors->push_back(m);
    });
}
}  // namespace

TEST(Persistence, KeyTablesHaveTheStoredFieldsInOrder) {
    const auto& read = Controller::read_order();
    const auto& write = Controller::write_order();
    EXPECT_EQ(read.size(), 68u);
    EXPECT_EQ(write.size(), 68u);
    EXPECT_EQ(read.front(), "level");
    // The two lists end with different keys, so they are separate orders, but both must keep this
    // key second.
    EXPECT_EQ(read[1], "level_mode_02");
    EXPECT_EQ(read.back(), "item_d");
    EXPECT_EQ(write[1], "level_mode_02");
    EXPECT_EQ(write.back(), "mirror_mode_02");
    // Never stored: the first car and the starting items are always owned.
    for (const char* never : {"player_01", "item_a_01", "item_a_02", "item_b_01", "item_c_01", "item_c_02",
                              "item_d_01", "level_selected", "language", "time"}) {
        EXPECT_EQ(std::count(write.begin(), write.end(), never), 0) << never;
        EXPECT_EQ(std::count(read.begin(), read.end(), never), 0) << never;
    }
    // Every key written is read back once.
    for (const auto& k : write) EXPECT_EQ(std::count(read.begin(), read.end(), k), 1) << k;
}

TEST(Persistence, SavedProgressComesBackAtTheNextStart) {
    TempDir dir;
    const std::string store = (dir / "settings.db").string();
    // The fields are set after the menu opens at 3.0 s, so start-up cannot overwrite them, and the
    // request comes last so that it follows every change. The values stay within the ranges
    // accepted on loading: level 17 returns as it is, while 32 would return as 31.
    const SimResult saved = run_sim({"--store", store, "--run", "4"},
                                    "3.2 set Controller.money 12345\n"
                                    "3.2 set Controller.player_07 1\n"
                                    "3.2 set Controller.item_b_04 1\n"
                                    "3.2 set Controller.tank_mode_02 3\n"
                                    "3.2 set Controller.level 17\n"
                                    "3.2 set Controller.level_mode_02 5\n"
                                    "3.2 send Controller Post_Data\n");
    ASSERT_EQ(saved.count_log("Data Posted"), 1);
    ASSERT_EQ(saved.events("store", "save").size(), 1u);

    const SimResult next = run_sim({"--store", store, "--run", "4"});
    EXPECT_EQ(next.stat("Controller.money"), 12345);
    EXPECT_EQ(next.stat("Controller.player_07"), 1);
    EXPECT_EQ(next.stat("Controller.item_b_04"), 1);
    EXPECT_EQ(next.stat("Controller.tank_mode_02"), 3);
    EXPECT_EQ(next.stat("Controller.level"), 17);
    EXPECT_EQ(next.stat("Controller.level_mode_02"), 5);
    EXPECT_EQ(open_store(store)->get("level_mode_02"), 5);
    // The game owns player_01 without storing it, so the file has no value for it and get answers
    // 0.
    EXPECT_EQ(open_store(store)->get("player_01"), 0);
}

TEST(Persistence, AlwaysOwnedItemsIgnoreTheStore) {
    TempDir dir;
    const std::string store = (dir / "settings.db").string();
    {
        // The inner block closes this store before the simulator opens the same file. Explicit
        // zeros are written so that a start-up which trusted the store would show 0 below.
        // item_d_02 to item_d_04 are not in the never-stored list checked above, yet they must
        // read as owned too.
        auto s = open_store(store);
        for (const char* k : {"player_01", "item_a_01", "item_a_02", "item_b_01", "item_c_01", "item_c_02",
                              "item_d_01", "item_d_02", "item_d_03", "item_d_04"})
            s->set(k, 0);
    }
    const SimResult r = run_sim({"--store", store, "--run", "4"});
    for (const char* k : {"player_01", "item_a_01", "item_a_02", "item_b_01", "item_c_01", "item_c_02",
                          "item_d_01", "item_d_02", "item_d_03", "item_d_04"})
        EXPECT_EQ(r.stat(std::string("Controller.") + k), 1) << k;
}

TEST(Persistence, SaveWritesTheRecordAsItIsWhenTheWaitEnds) {
    TempDir dir;
    const std::string store = (dir / "settings.db").string();
    // Asked at 3.5 s, changed at 3.6 s, written at 3.7 s: the change is saved.
    const SimResult r = run_sim({"--store", store, "--run", "4"},
                                "3.5 set Controller.money 100\n"
                                "3.5 send Controller Post_Data\n"
                                "3.6 set Controller.money 777\n");
    ASSERT_EQ(r.count_log("Data Posted"), 1);
    const auto saves = r.events("store", "save");
    ASSERT_EQ(saves.size(), 1u);
    // The wait can only end on a frame, so the save may be off by one frame at 60 per second, plus
    // a little for rounding.
    EXPECT_NEAR(saves[0]["time"].get<double>(), 3.7, 1.0 / 60 + 1e-9);
    EXPECT_EQ(open_store(store)->get("money"), 777);
}

TEST(Persistence, TwoRequestsMakeTwoCompleteSaves) {
    // The second request arrives while the first still waits. They fall due at about 3.7 s and
    // 3.75 s, and neither may replace or cancel the other.
    const SimResult r = run_sim({"--run", "4"}, "3.5 send Controller Post_Data\n3.55 send Controller Post_Data\n");
    EXPECT_EQ(r.count_log("Data Posted"), 2);
    const auto saves = r.events("store", "save");
    ASSERT_EQ(saves.size(), 2u);
    // The event's first argument is the number of values written, so 68 means that the full write
    // order was saved each time.
    for (const auto& s : saves) EXPECT_EQ(s["args"][0], 68);
}

TEST(Persistence, SaveAskedJustBeforeTheMenuOpensStillCompletes) {
    TempDir dir;
    const std::string store = (dir / "settings.db").string();
    // The scene switch comes at 3.0 s, the write at 3.1 s: the keeper survives it.
    const SimResult r = run_sim({"--store", store, "--run", "4"},
                                "2.9 set Controller.money 4242\n2.9 send Controller Post_Data\n");
    EXPECT_EQ(r.dump["scene"], "MainMenu");
    EXPECT_EQ(r.count_log("Data Posted"), 1);
    // Reading the file itself shows that the value was really written and not just reported in the
    // log.
    EXPECT_EQ(open_store(store)->get("money"), 4242);
}

TEST(Persistence, CorruptStoreIsMovedAsideAndTheGameStartsFresh) {
    TempDir dir;
    const auto store = dir / "settings.db";
    const std::string garbage = "this is not a database, just bytes somebody left here\n";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the simulator opens it.
    std::ofstream(store, std::ios::binary) << garbage;

    const SimResult r = run_sim({"--store", store.string(), "--run", "4"},
                                "3.5 set Controller.money 9\n3.5 send Controller Post_Data\n");
    // A damaged store is reported in the log but does not fail the run; the level then goes from 0
    // to 1 as on a fresh install.
    ASSERT_EQ(r.code, 0);
    EXPECT_EQ(r.dump["scene"], "MainMenu");
    EXPECT_EQ(r.stat("Controller.level"), 1);
    bool reported = false;
    // rfind with position 0 matches only at the start of the line, so "ERROR: " must be its
    // prefix.
    for (const auto& line : r.dump["log"])
        if (line.get<std::string>().rfind("ERROR: ", 0) == 0) reported = true;
    EXPECT_TRUE(reported) << r.dump["log"].dump();
    // The bad file is kept, unchanged, beside the new store.
    int moved = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
        const std::string name = e.path().filename().string();
        // The end of the moved file's name is not fixed here, so it is matched by prefix; the new
        // settings.db is passed over.
        if (name.rfind("settings.db.corrupt-", 0) != 0) continue;
        ++moved;
        std::ifstream in(e.path(), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        EXPECT_EQ(ss.str(), garbage);
    }
    EXPECT_EQ(moved, 1);
    // The save asked for at 3.5 s must reach a working new store under the original name.
    EXPECT_EQ(open_store(store.string())->get("money"), 9);
}
