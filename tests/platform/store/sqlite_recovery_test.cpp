// A settings file we cannot read must be kept, byte for byte, under a new name,
// and the game must carry on with a fresh store that really is on disk.
#include "store_test_support.hpp"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <functional>
#include <random>
#include <regex>

namespace pursuit::test {
namespace {

// A moved-aside file has this name, then ".corrupt-" and a UTC stamp; its companions add their own
// ending after that.
const std::string file_name = "settings.db";

// The fields run from year to second at fixed width, so comparing two stamps as text compares
// their times. The time zone test relies on this.
std::string utc_stamp(std::time_t t) {
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &tm);
    return buf;
}

bool is_companion(const std::string& name) {
    // The length test comes first because the subtraction is unsigned: for a name shorter than the
    // ending it would wrap to a huge position, and compare would throw. A "-1" from a numbered
    // copy is not among the endings, so such a copy counts as a main file.
    for (const char* s : {"-wal", "-shm", "-journal"})
        if (name.size() > std::strlen(s) && name.compare(name.size() - std::strlen(s), std::string::npos, s) == 0)
            return true;
    return false;
}

// The moved-aside main files in `dir`, sorted by name.
std::vector<fs::path> moved_aside(const fs::path& dir) {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        // Companions are left out so that a damaged file moved together with its -wal counts as
        // one copy.
        if (name.rfind(file_name + ".corrupt-", 0) == 0 && !is_companion(name)) out.push_back(e.path());
    }
    // A directory is listed in no set order. Sorted, a plain name comes before the same name with
    // "-1".
    std::sort(out.begin(), out.end());
    return out;
}

// The generator's output is fixed by the standard, so a seed gives the same bytes in each run and
// a failure can be repeated. Different seeds tell two damaged files apart. The cast keeps the low
// 8 bits of each number.
std::string garbage(size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (auto& c : s) c = static_cast<char>(rng());
    return s;
}

// A genuine store with enough rows to span many pages, as bytes.
std::string real_store_bytes(const fs::path& scratch) {
    {
        auto store = open_sqlite_store(scratch, nullptr);
        StoreEntries rows;
        // The cases below cut the file after three pages and overwrite the sixth, so it has to be
        // longer than six pages of 4096 bytes.
        for (int i = 0; i < 3000; ++i) rows.emplace_back(numbered("best_lap.track", i), i);
        store->set_many(rows);
    }
    return read_bytes(scratch);  // closing checkpointed everything into the main file
}

// Makes a file from plain SQL, for tables the game's store would not create itself. Bad SQL
// throws, or the case would go on with a file other than the one it describes. The inner block
// closes the database before its bytes are read.
std::string database_bytes(const fs::path& scratch, const std::string& sql) {
    {
        RawDb raw(scratch);
        if (auto err = raw.exec(sql); !err.empty()) throw std::runtime_error(err);
    }
    return read_bytes(scratch);
}

class RecoveryTest : public ::testing::Test {
protected:
    // Must stay above path, whose initial value is built from it: members are set up in the order
    // they are declared.
    TempDir dir;
    fs::path path = dir / file_name;
};

// bytes is a function so that a file is built only when its case runs, at a scratch path in that
// case's own directory. The result is then written to the real name, which no store has opened
// before.
struct BadFile {
    const char* name;
    std::function<std::string(const fs::path& scratch)> bytes;
};

TEST_F(RecoveryTest, UnreadableFilesAreMovedAsideAndReplacedByAnEmptyStore) {
    // A constant, so the lambdas can use its value without capturing it.
    constexpr size_t page = 4096;
    // From files that are no database at all, through real stores with parts cut off or
    // overwritten, to sound databases whose contents are not the game's. The last kind opens
    // without an error, so the store has to look at the tables to refuse it.
    const BadFile cases[] = {
        {"random bytes", [](const fs::path&) { return garbage(8192, 7); }},
        {"a few random bytes", [](const fs::path&) { return garbage(37, 8); }},
        {"text file", [](const fs::path&) { return std::string("volume=7\nmusic=on\n"); }},
        {"truncated mid-page", [](const fs::path& s) { auto b = real_store_bytes(s); return b.substr(0, b.size() / 2 + 100); }},
        {"truncated at a page boundary", [](const fs::path& s) { return real_store_bytes(s).substr(0, 3 * page); }},
        {"header only", [](const fs::path& s) { return real_store_bytes(s).substr(0, 100); }},
        {"page overwritten",
         [](const fs::path& s) {
             // Replaces bytes 20480 to 24575. The header and the length stay right, so the damage
             // shows only when that page is looked at.
             auto b = real_store_bytes(s);
             b.replace(5 * page, page, garbage(page, 9));
             return b;
         }},
        {"settings table of another shape",
         [](const fs::path& s) {
             return database_bytes(s, "CREATE TABLE settings(id INTEGER PRIMARY KEY, name TEXT, data BLOB);"
                                      "INSERT INTO settings(name, data) VALUES('x', x'00ff')");
         }},
        {"settings value stored as text",
         [](const fs::path& s) {
             return database_bytes(s, "CREATE TABLE settings(key TEXT PRIMARY KEY, value TEXT);"
                                      "INSERT INTO settings VALUES('volume', 'loud')");
         }},
        {"settings key not unique",
         [](const fs::path& s) { return database_bytes(s, "CREATE TABLE settings(key TEXT, value INTEGER)"); }},
        {"keys out of order (a quick check passes it; saves then read back 0)",
         [](const fs::path& s) {
             {
                 auto store = open_sqlite_store(s, nullptr);
                 StoreEntries rows;
                 // From 10 to 29, so each key has two digits and is 9 characters long. Two of them
                 // can then trade places without moving any other byte.
                 for (int i = 10; i < 30; ++i) rows.emplace_back("player_" + std::to_string(i), i);
                 store->set_many(rows);
             }
             auto b = read_bytes(s);
             // Both places are found before either is changed. After the first replacement, a
             // search for "player_27" could find the copy just written over player_13 and undo the
             // swap.
             const size_t a = b.find("player_13"), z = b.find("player_27");
             if (a == std::string::npos || z == std::string::npos) throw std::runtime_error("keys not found");
             b.replace(a, 9, "player_27");
             b.replace(z, 9, "player_13");
             return b;
         }},
        // A hand-made store that looks like ours but would act inside our own
        // queries (the trigger empties the settings at the first save), or holds
        // what this game never writes.
        {"a trigger beside the settings",
         [](const fs::path& s) {
             return database_bytes(s, "CREATE TABLE settings(key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL) "
                                      "WITHOUT ROWID; INSERT INTO settings VALUES('level', 12);"
                                      "CREATE TRIGGER wipe AFTER INSERT ON settings BEGIN DELETE FROM settings; END");
         }},
        {"a view beside the settings",
         [](const fs::path& s) {
             return database_bytes(s, "CREATE TABLE settings(key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL) "
                                      "WITHOUT ROWID; CREATE VIEW level AS SELECT value FROM settings");
         }},
        {"an index beside the settings",
         [](const fs::path& s) {
             return database_bytes(s, "CREATE TABLE settings(key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL) "
                                      "WITHOUT ROWID; CREATE INDEX by_value ON settings(value)");
         }},
        {"another program's table",
         [](const fs::path& s) { return database_bytes(s, "CREATE TABLE notes(t TEXT); INSERT INTO notes VALUES('hi')"); }},
        {"larger than any store of the game",
         [](const fs::path& s) {
             auto b = real_store_bytes(s);
             // A real store padded with zeros to 17 MiB, so the size is what sets it apart.
             b.resize((17u << 20), '\0');
             return b;
         }},
        {"settings is a view",
         [](const fs::path& s) {
             // The view has the right name and the right columns and can be queried like the
             // table, so only the kind of object gives it away.
             return database_bytes(s, "CREATE TABLE t(key TEXT PRIMARY KEY, value INTEGER);"
                                      "CREATE VIEW settings AS SELECT key, value FROM t");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir d;
        const fs::path target = d / file_name;
        const std::string original = c.bytes(d / "scratch.db");
        write_bytes(target, original);

        Reports r;
        auto store = open_sqlite_store(target, r.sink());
        // Taken before anything is saved, so opening alone must have moved the file.
        const auto moved = moved_aside(d.path());
        ASSERT_EQ(moved.size(), 1u) << r.all();
        // Byte for byte, so the file must not be repaired or otherwise written to before it is
        // moved.
        EXPECT_EQ(read_bytes(moved[0]), original);
        ASSERT_EQ(r.lines.size(), 1u) << r.all();
        EXPECT_TRUE(r.any_with(target.string(), moved[0].string())) << r.all();
        // The anchors make this cover the whole name. The directory is new for each case, so the
        // plain name is free and a numbered one would be wrong.
        EXPECT_TRUE(std::regex_search(moved[0].filename().string(),
                                      std::regex("^settings\\.db\\.corrupt-[0-9]{8}T[0-9]{6}Z$")))
            << moved[0];

        // Some of the damaged files still hold settings, such as lap times in the first half of a
        // cut store. The new store must begin empty and not carry over what could still be read.
        EXPECT_EQ(store->get("volume"), 0);
        EXPECT_EQ(store->get("best_lap.track1"), 0);
        store->set("volume", 4);
        // Closes the store, so the value read next comes from the file.
        store.reset();
        // The replacement is a real file store, not the in-memory fallback.
        Reports again;
        EXPECT_EQ(open_sqlite_store(target, again.sink())->get("volume"), 4);
        EXPECT_TRUE(again.lines.empty()) << again.all();
        EXPECT_EQ(read_bytes(moved[0]), original);
    }
}

TEST_F(RecoveryTest, EmptyFileIsANewStoreNotADamagedOne) {
    write_bytes(path, "");
    Reports r;
    // The store is a temporary that closes at the end of this statement, before the file is opened
    // again below.
    open_sqlite_store(path, r.sink())->set("volume", 3);
    EXPECT_TRUE(r.lines.empty()) << r.all();
    EXPECT_TRUE(moved_aside(dir.path()).empty());
    EXPECT_EQ(open_sqlite_store(path, r.sink())->get("volume"), 3);
}

// The counterpart to the "notes" table above: a table beside the settings is accepted when it is
// this one. The first open finds no settings table at all and must add it; the second finds both,
// and neither may report anything.
TEST_F(RecoveryTest, TheScoresTableTheGameKeepsBesideTheSettingsIsOurs) {
    write_bytes(path, database_bytes(dir / "scratch.db",
                                     "CREATE TABLE leaderboard(id INTEGER PRIMARY KEY, score INTEGER NOT NULL, "
                                     "level INTEGER NOT NULL, posted TEXT NOT NULL);"
                                     "INSERT INTO leaderboard(score, level, posted) VALUES(900, 3, '2027-01-02 08:00')"));
    Reports r;
    open_sqlite_store(path, r.sink())->set("volume", 3);
    EXPECT_TRUE(r.lines.empty()) << r.all();
    EXPECT_TRUE(moved_aside(dir.path()).empty());
    EXPECT_EQ(open_sqlite_store(path, r.sink())->get("volume"), 3);
    EXPECT_TRUE(r.lines.empty()) << r.all();
}

TEST_F(RecoveryTest, RepeatedDamageNeverOverwritesAnEarlierCopy) {
    // Usually within one second, so the second copy needs a name of its own.
    const std::string first = garbage(5000, 1), second = garbage(5000, 2);
    write_bytes(path, first);
    // Nothing is saved in between: opening moves the damaged file and leaves a new store, and the
    // reset closes it so that the next write can put damage in its place.
    open_sqlite_store(path, nullptr).reset();
    write_bytes(path, second);
    open_sqlite_store(path, nullptr).reset();

    const auto moved = moved_aside(dir.path());
    ASSERT_EQ(moved.size(), 2u);
    // Which copy has which name depends on whether the clock ticked between the two opens, so the
    // contents are sorted and compared without the names.
    std::vector<std::string> contents = {read_bytes(moved[0]), read_bytes(moved[1])};
    std::sort(contents.begin(), contents.end());
    std::vector<std::string> expected = {first, second};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(contents, expected);
}

TEST_F(RecoveryTest, TakenNameGetsANumberedSuffix) {
    // Occupy the plain name for every second the open could land in.
    const std::time_t now = std::time(nullptr);
    std::vector<std::pair<fs::path, std::string>> placeholders;
    for (std::time_t t = now - 1; t <= now + 5; ++t) {
        const fs::path p = dir / (file_name + ".corrupt-" + utc_stamp(t));
        // Each text holds its own stamp, so a placeholder that was overwritten or renamed to
        // another's name would show.
        placeholders.emplace_back(p, "placeholder " + utc_stamp(t));
        write_bytes(p, placeholders.back().second);
    }
    const std::string original = garbage(3000, 3);
    write_bytes(path, original);
    Reports r;
    open_sqlite_store(path, r.sink())->set("x", 1);

    for (const auto& [p, text] : placeholders) EXPECT_EQ(read_bytes(p), text) << p;
    std::vector<fs::path> fresh;
    // The seven placeholders match the name pattern as well, so the new copy is picked out by its
    // bytes.
    for (const auto& p : moved_aside(dir.path()))
        if (read_bytes(p) == original) fresh.push_back(p);
    ASSERT_EQ(fresh.size(), 1u) << r.all();
    EXPECT_TRUE(std::regex_search(fresh[0].filename().string(),
                                  std::regex("^settings\\.db\\.corrupt-[0-9]{8}T[0-9]{6}Z-1$")))
        << fresh[0];
    EXPECT_TRUE(r.any_with(fresh[0].string())) << r.all();
}

TEST_F(RecoveryTest, TimestampIsUtcWhateverTheLocalZone) {
    EnvOverride tz("TZ");
    // In this notation the sign is reversed: -5 puts local time ahead. A stamp made from local
    // time at 08:00 UTC would read 130000 and so be later than the one taken after the open.
    tz.set("XXX-5");  // five hours ahead of UTC, no zone files needed
    ::tzset();
    const std::string before = utc_stamp(std::time(nullptr));
    write_bytes(path, garbage(100, 4));
    open_sqlite_store(path, nullptr).reset();
    const std::string after = utc_stamp(std::time(nullptr));
    ::tzset();

    const auto moved = moved_aside(dir.path());
    ASSERT_EQ(moved.size(), 1u);
    // Takes just the 16 characters of the stamp, which leaves out a suffix if there is one.
    const std::string stamp = moved[0].filename().string().substr((file_name + ".corrupt-").size(), 16);
    // Bounded from both sides, as the clock may tick over during the open.
    EXPECT_LE(before, stamp);
    EXPECT_LE(stamp, after);
}

TEST_F(RecoveryTest, WalFileTravelsWithTheDamagedFile) {
    // The -wal may hold the last commits; left in place, the fresh store would
    // delete it on opening.
    const std::string wal = garbage(4000, 5);
    write_bytes(path, garbage(4096, 7));
    write_bytes(path.string() + "-wal", wal);

    auto store = open_sqlite_store(path, nullptr);
    const auto moved = moved_aside(dir.path());
    ASSERT_EQ(moved.size(), 1u);
    // SQLite looks for a log under the main file's name with "-wal" added, so the copy has to
    // follow the new name for the two to stay a pair.
    EXPECT_EQ(read_bytes(moved[0].string() + "-wal"), wal);
    store->set("x", 2);
    EXPECT_EQ(store->get("x"), 2);
    // The new store may keep a log of its own under this name, so the contents are compared and
    // not whether the file exists.
    EXPECT_NE(read_bytes(path.string() + "-wal"), wal);
}

}  // namespace
}  // namespace pursuit::test
