// The local leaderboard in browser item storage: ordered like the file one,
// kept across a reload next to the settings, and as careful with damaged items
// and storage that is off or full as the settings are.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <regex>

#include "platform/services/item_leaderboard.hpp"
#include "tests/platform/store/memory_item_storage.hpp"

using namespace pursuit;
using pursuit::test::MemoryItemStorage;

namespace {

// The item that holds the whole table. Damaged copies get this name with ".corrupt-" and a time
// added, which moved_aside() relies on.
const std::string key = "pursuit.leaderboard";

// Collects what the stores and boards report. The sink captures this, so a Reports object must
// outlive whatever was opened with it and must not be moved meanwhile.
struct Reports {
    std::vector<std::string> lines;
    StoreErrorSink sink() {
        return [this](const std::string& m) { lines.push_back(m); };
    }
    // All reports in one string, one per line, for searching and for the text of failed checks.
    std::string all() const {
        std::string out;
        for (const auto& l : lines) out += l + "\n";
        return out;
    }
};

// Reduces entries to their scores in the order given, so one comparison checks both the values and
// the sorting.
std::vector<int32_t> scores(const std::vector<LeaderboardEntry>& entries) {
    std::vector<int32_t> out;
    for (const auto& e : entries) out.push_back(e.score);
    return out;
}

// Names of the items a board has put aside. Calling rfind with position 0 only tries the start of
// the name, so this is a prefix test and the live item itself does not match.
std::vector<std::string> moved_aside(const MemoryItemStorage& storage) {
    std::vector<std::string> out;
    for (const auto& [k, v] : storage.items)
        if (k.rfind(key + ".corrupt-", 0) == 0) out.push_back(k);
    return out;
}

}  // namespace

TEST(ItemLeaderboard, BestScoresFirstAndKeptAcrossReloadNextToTheSettings) {
    auto storage = std::make_shared<MemoryItemStorage>();
    Reports reports;
    {
        auto store = open_item_store(storage, reports.sink());
        store->set("money", 1234);
        auto board = open_item_leaderboard(storage, reports.sink());
        // Read after both opens and the settings write, so the difference below counts the post
        // alone.
        const int sets_before = storage->sets;
        board->post_score(500, 1);
        EXPECT_EQ(storage->sets, sets_before + 1) << "a post is one item written once";
        board->post_score(9000, 3);
        board->post_score(500, 2);  // a tie keeps the earlier one ahead
        board->post_score(-20, 4);
        board->post_score(7000);    // no level known
        auto top = board->top(3);
        ASSERT_EQ(top.size(), 3u);
        // Posted as 500, 9000, 500, -20, 7000. The best three are 9000, 7000 and one of the 500s,
        // and the level check below shows it is the earlier one.
        EXPECT_EQ(scores(top), (std::vector<int32_t>{9000, 7000, 500}));
        EXPECT_EQ(top[0].level, 3);
        // A post without a level is kept as level 0.
        EXPECT_EQ(top[1].level, 0);
        EXPECT_EQ(top[2].level, 1);
        EXPECT_TRUE(std::regex_match(top[0].date, std::regex("[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}")))
            << top[0].date;
    }
    std::vector<std::string> keys;
    for (const auto& [k, v] : storage->items) keys.push_back(k);
    // Also shows that nothing was moved aside: a damaged item would have left a third key.
    EXPECT_EQ(keys, (std::vector<std::string>{"pursuit.leaderboard", "pursuit.settings"}));

    // The first store and board are gone by now, so whatever is read from here on comes from the
    // storage itself.
    EXPECT_EQ(open_item_store(storage, reports.sink())->get("money"), 1234);
    auto board = open_item_leaderboard(storage, reports.sink());
    auto all = board->top(100);
    EXPECT_EQ(scores(all), (std::vector<int32_t>{9000, 7000, 500, 500, -20}));
    // The second 500 in the list is the one posted later, so the order of ties survives the reload
    // as well.
    EXPECT_EQ(all[3].level, 2);
    // A count of zero or less gives an empty list, not an error and not the whole table.
    EXPECT_TRUE(board->top(0).empty());
    EXPECT_TRUE(board->top(-5).empty());
    EXPECT_TRUE(reports.lines.empty()) << reports.all();
}

TEST(ItemLeaderboard, ShowAllRunsTheCallback) {
    auto storage = std::make_shared<MemoryItemStorage>();
    int shown = 0;
    auto board = open_item_leaderboard(storage, nullptr, [&] { ++shown; });
    board->show_all();
    EXPECT_EQ(shown, 1);
    // A null sink is accepted too, so a board can be opened with neither reports nor callback.
    open_item_leaderboard(storage, nullptr)->show_all();  // no callback: nothing to run
}

TEST(ItemLeaderboard, DamagedItemsAreMovedAsideAndTheTableStartsEmpty) {
    // Some of these are valid JSON with the wrong shape: an object instead of a list, bare numbers
    // as entries, a missing date, a score of 1.5 or in quotes. The level 4294967296 is 2^32, one
    // more than 32 bits can hold, so it must be rejected and not wrapped to 0.
    const char* cases[] = {
        "[{\"score\": 10, \"level\": 1, \"date\": \"2026-12-25 09:00\"}",  // cut off
        "{\"score\": 10}",
        "[10, 20]",
        "[{\"score\": 10, \"level\": 1}]",
        "[{\"score\": 1.5, \"level\": 1, \"date\": \"2026-12-25 09:00\"}]",
        "[{\"score\": \"10\", \"level\": 1, \"date\": \"2026-12-25 09:00\"}]",
        "[{\"score\": 10, \"level\": 4294967296, \"date\": \"2026-12-25 09:00\"}]",
        "[{\"score\": 10, \"level\": 1, \"date\": 20261225}]",
    };
    for (const char* original : cases) {
        SCOPED_TRACE(original);
        auto storage = std::make_shared<MemoryItemStorage>();
        storage->items[key] = original;
        Reports reports;
        auto board = open_item_leaderboard(storage, reports.sink());
        // Looked at before any post: opening the board is what moves the damaged item.
        const auto moved = moved_aside(*storage);
        ASSERT_EQ(moved.size(), 1u) << reports.all();
        EXPECT_EQ(storage->items.at(moved[0]), original);
        EXPECT_TRUE(std::regex_match(moved[0], std::regex("pursuit\\.leaderboard\\.corrupt-[0-9]{8}T[0-9]{6}Z")))
            << moved[0];
        ASSERT_EQ(reports.lines.size(), 1u) << reports.all();
        // The report names the new key, so the old contents can be found again.
        EXPECT_NE(reports.lines[0].find(moved[0]), std::string::npos) << reports.all();

        EXPECT_TRUE(board->top(10).empty());
        board->post_score(77, 5);
        // Reopened, the table holds just the new score, so the post went to a fresh item under the
        // usual key.
        EXPECT_EQ(scores(open_item_leaderboard(storage, nullptr)->top(10)), (std::vector<int32_t>{77}));
        // Checked again after the post, since saving the new table must not touch the copy put
        // aside.
        EXPECT_EQ(storage->items.at(moved[0]), original);
    }
}

TEST(ItemLeaderboard, StorageOffOrFullKeepsTheRunsScoresAndSaysSoOnce) {
    struct Case {
        const char* name;
        // A plain function pointer, which the lambdas below convert to because they capture
        // nothing.
        void (*arrange)(MemoryItemStorage&);
    };
    // For "full" the quota is set to what is already in use, so reading still works but nothing
    // more fits.
    const Case cases[] = {
        {"turned off", [](MemoryItemStorage& s) { s.enabled = false; }},
        {"every call throws", [](MemoryItemStorage& s) { s.throw_on_access = true; }},
        {"full", [](MemoryItemStorage& s) { s.quota = s.used(); }},
    };
    const std::string saved = "[{\"score\": 300, \"level\": 2, \"date\": \"2026-12-24 20:15\"}]";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto storage = std::make_shared<MemoryItemStorage>();
        storage->items[key] = saved;
        // Has to follow the line that stores the saved table, because the "full" case measures the
        // space in use at this moment.
        c.arrange(*storage);
        Reports reports;
        auto board = open_item_leaderboard(storage, reports.sink());
        for (int32_t s : {100, 900, 400}) board->post_score(s, 1);
        const auto top = scores(board->top(10));
        // Only the two ends are compared. Whether the saved 300 could be read depends on the case,
        // and it would fall between 900 and 100 without changing either.
        EXPECT_EQ(top.front(), 900);
        EXPECT_EQ(top.back(), 100);
        // Three posts that cannot be saved still give one report, not one each.
        EXPECT_EQ(reports.lines.size(), 1u) << reports.all();
        EXPECT_NE(reports.all().find(key), std::string::npos) << reports.all();
        // Read directly from the map, past the switches set by arrange: the failed writes must
        // leave the old table as it was.
        EXPECT_EQ(storage->items.at(key), saved);
    }
}

TEST(ItemLeaderboard, KeepsTheBestScoresUpToItsLimit) {
    // A full table: scores 1..kept, posted in that order, and a second 1 last.
    nlohmann::json stored = nlohmann::json::array();
    // Stops one short of the limit, so the extra 1 added after the loop fills the table exactly.
    for (int i = 1; i < item_leaderboard_kept; ++i)
        stored.push_back({{"score", i}, {"level", 1}, {"date", "2026-12-24 10:00"}});
    stored.push_back({{"score", 1}, {"level", 2}, {"date", "2026-12-24 11:00"}});
    auto storage = std::make_shared<MemoryItemStorage>();
    storage->items[key] = stored.dump();

    auto board = open_item_leaderboard(storage, nullptr);
    board->post_score(5000, 3);  // drops the later of the two 1s
    board->post_score(0, 4);     // lower than everything kept: dropped itself
    auto reloaded = open_item_leaderboard(storage, nullptr);
    // The board that took the posts and one read back from storage must agree, so a trim done only
    // in memory would be noticed.
    for (const Leaderboard* b : {board.get(), reloaded.get()}) {
        // Asks for more than the limit, since a request for exactly that many would hide a table
        // that had grown too long.
        const auto all = b->top(item_leaderboard_kept + 10);
        ASSERT_EQ(all.size(), static_cast<size_t>(item_leaderboard_kept));
        EXPECT_EQ(all.front().score, 5000);
        EXPECT_EQ(all.back().score, 1);
        EXPECT_EQ(all.back().level, 1) << "of equal scores the earlier one stays";
    }
}

// A stored list far past the limit, one with a date of a megabyte among them:
// the next post keeps the best scores at once, and no date reaches the table whole.
TEST(ItemLeaderboard, AnOverfullItemIsTrimmedOnceAndLongDatesAreCut) {
    constexpr int stored_count = 100000;
    nlohmann::json stored = nlohmann::json::array();
    // Scores run through 0 to 4999 twenty times (100000 / 5000), and the level is the row's own
    // number, so each row can be recognised.
    for (int i = 0; i < stored_count; ++i)
        stored.push_back({{"score", i % 5000}, {"level", i}, {"date", "2026-12-24 10:00"}});
    stored[4999]["date"] = std::string(1 << 20, '9');  // score 4999, the best, posted first
    auto storage = std::make_shared<MemoryItemStorage>();
    storage->items[key] = stored.dump();

    auto board = open_item_leaderboard(storage, nullptr);
    const auto best = board->top(1);
    ASSERT_EQ(best.size(), 1u);
    // Twenty rows share the score 4999, at levels 4999, 9999 and so on. The first of them wins,
    // and it is the one with the long date.
    EXPECT_EQ(best[0].level, 4999);
    // No post has been made yet, so the date is already cut when the stored list is read.
    EXPECT_LE(best[0].date.size(), leaderboard_date_max);

    // Level -1 occurs nowhere in the stored list, which marks this row for the check further down.
    board->post_score(4999, -1);  // ties with the best: comes after the earlier ones
    // Parses the item itself instead of asking a board, to see that the trimmed table was really
    // written.
    const auto saved = nlohmann::json::parse(storage->items[key]);
    EXPECT_EQ(saved.size(), static_cast<size_t>(item_leaderboard_kept));
    const auto all = open_item_leaderboard(storage, nullptr)->top(item_leaderboard_kept + 1);
    ASSERT_EQ(all.size(), static_cast<size_t>(item_leaderboard_kept));
    // 20 of each score from 4999 down: 1000 rows reach down to score 4950, and
    // the new 4999 sits after the twenty earlier ones.
    EXPECT_EQ(all[20].level, -1);
    // With the new row there are 21 of score 4999, then 20 each from 4998 to 4951 (960), which
    // makes 981. The last 19 places go to score 4950.
    EXPECT_EQ(all.back().score, 4950);
}
