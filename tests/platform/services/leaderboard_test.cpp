// The local leaderboard in the store's SQLite file: best first, kept across a
// reopen, and living beside the settings without disturbing them.
#include <gtest/gtest.h>

#include <filesystem>

#include <sqlite3.h>

#include "platform/services/sqlite_leaderboard.hpp"
#include "platform/store/store.hpp"

using namespace pursuit;
namespace fs = std::filesystem;

namespace {
// Gives a path in the test folder with nothing left at it from an earlier run. The file is not
// created, only its folder.
fs::path fresh_file(const std::string& name) {
    fs::path dir = fs::path(::testing::TempDir()) / "pursuit_leaderboard";
    fs::create_directories(dir);
    fs::path p = dir / name;
    // SQLite keeps its journals beside the database under these endings, and an old one must not
    // be applied to a new file. Removing what does not exist is no error, and an empty folder is
    // removed as well.
    for (const char* s : {"", "-wal", "-shm", "-journal"}) fs::remove(p.string() + s);
    return p;
}
}  // namespace

TEST(SqliteLeaderboard, BestScoresFirstAndKeptAcrossReopenNextToTheSettings) {
    const fs::path path = fresh_file("store.db");
    std::vector<std::string> problems;
    auto report = [&](const std::string& m) { problems.push_back(m); };
    {
        auto store = open_sqlite_store(path, report);
        store->set("money", 1234);
        // Opened while the store is still open, so two owners use the same file side by side.
        auto board = open_sqlite_leaderboard(path, report);
        board->post_score(500, 1);
        board->post_score(9000, 3);
        board->post_score(500, 2);  // a tie keeps the earlier one ahead
        board->post_score(-20, 4);
        board->post_score(7000);    // no level known
        auto top = board->top(3);
        ASSERT_EQ(top.size(), 3u);
        EXPECT_EQ(top[0].score, 9000);
        EXPECT_EQ(top[0].level, 3);
        EXPECT_EQ(top[1].score, 7000);
        EXPECT_EQ(top[2].score, 500);
        EXPECT_EQ(top[2].level, 1);
        EXPECT_EQ(top[0].date.size(), 16u) << top[0].date;  // "YYYY-MM-DD HH:MM"
    }
    // The block above has closed both, so this reads what reached the file.
    auto store = open_sqlite_store(path, report);
    EXPECT_EQ(store->get("money"), 1234) << "the leaderboard table must not upset the settings";
    auto board = open_sqlite_leaderboard(path, report);
    auto all = board->top(100);
    ASSERT_EQ(all.size(), 5u);
    std::vector<int32_t> scores;
    for (auto& e : all) scores.push_back(e.score);
    EXPECT_EQ(scores, (std::vector<int32_t>{9000, 7000, 500, 500, -20}));
    // The later of the two 500s, still behind the earlier one after reopening.
    EXPECT_EQ(all[3].level, 2);
    EXPECT_TRUE(board->top(0).empty());
    // The message is built only when the check fails, so front() is not reached with an empty
    // list.
    EXPECT_TRUE(problems.empty()) << problems.front();
}

TEST(SqliteLeaderboard, AnUnopenableFileIsReportedAndScoresStayForTheRun) {
    // Used here for the cleared path alone; the next line puts a folder there.
    const fs::path dir = fresh_file("a_folder");
    fs::create_directories(dir);  // a folder where the file should be
    std::vector<std::string> problems;
    bool shown = false;
    auto board = open_sqlite_leaderboard(dir, [&](const std::string& m) { problems.push_back(m); },
                                         [&] { shown = true; });
    board->post_score(42, 1);
    // Fatal, because the next line reads the first report, which has to name the path that could
    // not be opened.
    ASSERT_FALSE(problems.empty());
    EXPECT_NE(problems[0].find(dir.string()), std::string::npos) << problems[0];
    // No file can hold the score, so it has to come from memory.
    auto top = board->top(10);
    ASSERT_EQ(top.size(), 1u);
    EXPECT_EQ(top[0].score, 42);
    board->show_all();
    EXPECT_TRUE(shown);
}

// A file holding far more scores than a table shows, one with a date of a
// megabyte: the next post keeps only the best ones, and the long date is cut.
TEST(SqliteLeaderboard, AnOverfullFileIsTrimmedAndLongDatesAreCut) {
    const fs::path path = fresh_file("full.db");
    auto board = open_sqlite_leaderboard(path, nullptr);
    // Once this post is done the leaderboard table exists, which the INSERT below depends on.
    board->post_score(1, 1);
    {
        // A second connection that writes around the board, which stays open throughout.
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &raw), SQLITE_OK);
        // The recursive query counts from 1 to 100000 and uses each number as a score. The UPDATE
        // then gives the best row a date of 1048576 characters.
        ASSERT_EQ(sqlite3_exec(raw,
                               "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000) "
                               "INSERT INTO leaderboard(score, level, posted) SELECT i, 2, '2026-12-24 10:00' FROM n;"
                               "UPDATE leaderboard SET posted = printf('%.*c', 1048576, '9') WHERE score = 100000",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(raw);
    }
    // The board was opened before these rows were added, so it has to read the file here and not a
    // list of its own.
    const auto best = board->top(1);
    ASSERT_EQ(best.size(), 1u);
    EXPECT_EQ(best[0].score, 100000);
    // Nothing has been posted since the long date went in, so the cut must happen on reading.
    EXPECT_LE(best[0].date.size(), leaderboard_date_max);

    // Far too low to be kept itself; it is there to set off the trimming.
    board->post_score(50, 3);
    // Asks for more rows than were ever inserted, so the size shows what the file still holds.
    const auto all = board->top(200000);
    EXPECT_EQ(all.size(), 1000u);
    // The best 1000 of the scores up to 100000 are 99001 to 100000, so the posted 1 and 50 are
    // both gone.
    EXPECT_EQ(all.back().score, 99001);
}
