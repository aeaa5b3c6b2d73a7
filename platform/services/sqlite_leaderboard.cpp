/*
 * Stores posted scores in a SQLite table and reads the best ones back in rank order. The
 * connection handle decides the path: while it is open, a post inserts a row and then trims the
 * table, and reads query the file; once it is null, posts go to a vector in memory. A failed
 * insert lands in that vector too, so reads merge both sources before sorting and cutting.
 * Failures go to the report callback instead of the caller.
 */
#include "platform/services/sqlite_leaderboard.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <climits>
#include <cstdint>

namespace pursuit {

namespace {

// As many as the browser's scores keep (item_leaderboard_kept).
constexpr int kept_scores = 1000;

class SqliteLeaderboard final : public Leaderboard {
public:
    SqliteLeaderboard(std::filesystem::path path, std::function<void(const std::string&)> report,
                      std::function<void()> on_show)
        : path_(std::move(path)), report_(std::move(report)), on_show_(std::move(on_show)) {
        // SQLite usually hands back a handle even when opening fails, so the error text can be
        // read from it and it still has to be closed.
        if (sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
            fail("cannot open");
            close();
            return;
        }
        // Waits up to 250 ms for a lock held by another connection to this file before a statement
        // fails as busy.
        sqlite3_busy_timeout(db_, 250);
        // The file is the settings store's, which refuses one holding triggers
        // or views; should one be added later, it still never runs here.
        sqlite3_db_config(db_, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
        sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
        sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
        sqlite3_db_config(db_, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
        // Same journal as the settings on this file, so the two never fight over it.
        sqlite3_exec(db_, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
        // Unlike WAL mode, which the file remembers, this setting belongs to the connection, so it
        // has to be set here as well.
        sqlite3_exec(db_, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
        if (sqlite3_exec(db_,
                         "CREATE TABLE IF NOT EXISTS leaderboard("
                         "id INTEGER PRIMARY KEY, score INTEGER NOT NULL, level INTEGER NOT NULL, "
                         "posted TEXT NOT NULL)",
                         nullptr, nullptr, nullptr) != SQLITE_OK) {
            fail("cannot create the leaderboard table");
            close();
        }
    }
    ~SqliteLeaderboard() override { close(); }

    void post_score(int32_t score) override { post_score(score, 0); }

    void post_score(int32_t score, int32_t level) override {
        LeaderboardEntry e{score, level, leaderboard_date_now()};
        if (!db_) {
            memory_.push_back(e);
            return;
        }
        sqlite3_stmt* s = nullptr;
        int rc = sqlite3_prepare_v2(db_, "INSERT INTO leaderboard(score, level, posted) VALUES(?1, ?2, ?3)", -1,
                                    &s, nullptr);
        // rc carries either the prepare error or the step result, so the single SQLITE_DONE test
        // below catches both failures.
        if (rc == SQLITE_OK) {
            sqlite3_bind_int64(s, 1, score);
            sqlite3_bind_int64(s, 2, level);
            sqlite3_bind_text(s, 3, e.date.c_str(), -1, SQLITE_TRANSIENT);
            rc = sqlite3_step(s);
        }
        sqlite3_finalize(s);
        if (rc != SQLITE_DONE) {
            fail("cannot save the score " + std::to_string(score) + "; it is kept for this run only");
            memory_.push_back(e);
            return;
        }
        trim();
    }

    void show_all() override {
        if (on_show_) on_show_();
    }

    std::vector<LeaderboardEntry> top(int count) const override {
        std::vector<LeaderboardEntry> out = memory_;
        // The count check matters because SQLite takes a negative LIMIT as no limit. Taking count
        // rows is enough, since the merged result can't use more from the file.
        if (db_ && count > 0) {
            sqlite3_stmt* s = nullptr;
            // Equal scores: the earlier one keeps the higher place.
            if (sqlite3_prepare_v2(db_, "SELECT score, level, posted FROM leaderboard ORDER BY score DESC, id ASC "
                                        "LIMIT ?1", -1, &s, nullptr) == SQLITE_OK) {
                sqlite3_bind_int(s, 1, count);
                while (sqlite3_step(s) == SQLITE_ROW) {
                    const unsigned char* d = sqlite3_column_text(s, 2);
                    // Columns are read as 64-bit and clamped, because a plain cast would wrap: a
                    // stored 3000000000 comes back as 2147483647.
                    out.push_back(LeaderboardEntry{
                        static_cast<int32_t>(std::clamp<sqlite3_int64>(sqlite3_column_int64(s, 0), INT32_MIN, INT32_MAX)),
                        static_cast<int32_t>(std::clamp<sqlite3_int64>(sqlite3_column_int64(s, 1), INT32_MIN, INT32_MAX)),
                        leaderboard_date_cut(d ? reinterpret_cast<const char*>(d) : "")});
                }
            }
            sqlite3_finalize(s);
        }
        // A stable sort keeps the query's id order among equal scores.
        std::stable_sort(out.begin(), out.end(),
                         [](const LeaderboardEntry& a, const LeaderboardEntry& b) { return a.score > b.score; });
        if (count < 0) count = 0;
        if (out.size() > static_cast<size_t>(count)) out.resize(static_cast<size_t>(count));
        return out;
    }

private:
    // Only the rows a table can show are kept, in one statement however many
    // the file holds (the browser's scores keep as many).
    void trim() {
        // Ranks rows as top() does, so ties at the cut drop the highest id. With 1000 rows whose
        // lowest score is 50, posting another 50 deletes the new row itself.
        sqlite3_stmt* s = nullptr;
        int rc = sqlite3_prepare_v2(db_,
                                    "DELETE FROM leaderboard WHERE id NOT IN (SELECT id FROM leaderboard "
                                    "ORDER BY score DESC, id ASC LIMIT ?1)",
                                    -1, &s, nullptr);
        if (rc == SQLITE_OK) {
            sqlite3_bind_int(s, 1, kept_scores);
            rc = sqlite3_step(s);
        }
        sqlite3_finalize(s);
        if (rc != SQLITE_DONE) fail("cannot drop the scores past the best " + std::to_string(kept_scores));
    }

    // Must run before close() and before another call on db_, since it reads the connection's
    // latest error.
    void fail(const std::string& what) {
        if (report_) report_("leaderboard " + path_.string() + ": " + what + ": " + (db_ ? sqlite3_errmsg(db_) : "?"));
    }
    void close() {
        // Clearing the handle sends later calls to memory and makes the destructor's close()
        // harmless.
        if (db_) sqlite3_close_v2(db_);
        db_ = nullptr;
    }

    std::filesystem::path path_;
    std::function<void(const std::string&)> report_;
    std::function<void()> on_show_;
    sqlite3* db_ = nullptr;
    std::vector<LeaderboardEntry> memory_;
};

}  // namespace

// The report callback may run before this returns, because the file is opened in the constructor.
std::unique_ptr<Leaderboard> open_sqlite_leaderboard(const std::filesystem::path& path,
                                                     std::function<void(const std::string&)> report,
                                                     std::function<void()> on_show) {
    return std::make_unique<SqliteLeaderboard>(path, std::move(report), std::move(on_show));
}

}  // namespace pursuit
