// The browser item store's own duties: one whole item per save, damaged items
// kept under a new key, and storage that is off or full never costing the run
// its settings. What it shares with every store is in store_contract_test.cpp.
#include "store_test_support.hpp"
#include "tests/platform/store/memory_item_storage.hpp"

#include <nlohmann/json.hpp>

#include <ctime>
#include <regex>

namespace pursuit::test {
namespace {

// Moved-aside copies are named after this item: key, then ".corrupt-", then a UTC stamp, and "-1"
// after that when the plain name is taken.
const std::string key = "pursuit.settings";

// gmtime_r fills a local tm, so the result doesn't hang on the machine's time zone. The format
// gives 16 characters, e.g. 20270102T080000Z, which fit the buffer with room for the closing zero.
std::string utc_stamp(std::time_t t) {
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &tm);
    return buf;
}

// The keys holding moved-aside copies of the settings item.
std::vector<std::string> moved_aside(const MemoryItemStorage& storage) {
    std::vector<std::string> out;
    // rfind with position 0 can match only at the start, so this is a prefix test. Names with a
    // numbered suffix count too, while the settings item itself does not. The map is ordered, so
    // the names come out sorted.
    for (const auto& [k, v] : storage.items)
        if (k.rfind(key + ".corrupt-", 0) == 0) out.push_back(k);
    return out;
}

// The storage stands for the browser and outlives any one store, so opening a second store on it
// acts as a page reload: what that store reads must have been saved. Tests that loop over cases
// put a new storage in place and clear the reports, as both would otherwise carry over.
class ItemStoreTest : public ::testing::Test {
protected:
    std::unique_ptr<SettingsStore> open() { return open_item_store(storage, reports.sink()); }

    // Shared, so a test can look into the items, change them or set the quota while a store is
    // open on them.
    std::shared_ptr<MemoryItemStorage> storage = std::make_shared<MemoryItemStorage>();
    Reports reports;
};

// Counts set_item calls to show what each kind of save costs: four entries in a batch make one
// call, a single set makes the second, and an empty batch leaves the count at 2.
TEST_F(ItemStoreTest, EverySaveIsOneWholeItemOfJson) {
    auto store = open();
    EXPECT_EQ(storage->sets, 0) << "opening writes nothing";
    // The awkward keys are deliberate: one is not ASCII, and one holds a zero byte. The length 3
    // is needed there, as a plain literal would end at the zero and give just "a".
    store->set_many({{"money", 1500}, {"level", 4}, {"ключ", -7}, {std::string("a\0b", 3), 9}});
    EXPECT_EQ(storage->sets, 1) << "a batch is one item written once";
    store->set("money", 1400);
    EXPECT_EQ(storage->sets, 2);
    store->set_many({});
    EXPECT_EQ(storage->sets, 2) << "an empty batch writes nothing";

    ASSERT_EQ(storage->items.size(), 1u);
    ASSERT_TRUE(storage->items.count(key));
    const std::string& text = storage->items.at(key);
    // Read as unsigned: where char is signed, a byte of 0x80 or more would be negative and pass
    // the comparison. The Cyrillic key must therefore be stored as escapes.
    for (unsigned char c : text) EXPECT_LT(c, 0x80) << "the item is plain ASCII: " << text;
    const auto j = nlohmann::json::parse(text);
    // Compared as parsed JSON, so key order and spacing don't matter. The single set of money
    // rewrote the item with the other three entries still in it.
    EXPECT_EQ(j, (nlohmann::json{{"money", 1400}, {"level", 4}, {"ключ", -7}, {std::string("a\0b", 3), 9}}));

    store->delete_all();
    // Read through a second store, so the deletion must have reached the storage and not just the
    // first store's memory.
    EXPECT_EQ(open()->get("money"), 0);
    EXPECT_TRUE(reports.lines.empty()) << reports.all();
}

TEST_F(ItemStoreTest, HandWrittenRecordsThatAreSoundAreRead) {
    // Sound but unlike what a program would write: blanks around the object, a line break inside,
    // a negative zero, and é as an escape. The two limits are the last values accepted; one step
    // past either is damage in the next test.
    storage->items[key] = " {\"min\": -2147483648, \"max\": 2147483647,\n \"zero\": -0, \"\\u00e9t\\u00e9\": 3} ";
    auto store = open();
    EXPECT_EQ(store->get("min"), INT32_MIN);
    EXPECT_EQ(store->get("max"), INT32_MAX);
    EXPECT_EQ(store->get("zero"), 0);
    EXPECT_EQ(store->get("été"), 3);
    EXPECT_TRUE(moved_aside(*storage).empty());
    EXPECT_TRUE(reports.lines.empty()) << reports.all();

    // An empty item is a fresh record, not a damaged one.
    storage->items[key] = "";
    // The value read a moment ago is gone, and get answers 0 for a key that is not there.
    EXPECT_EQ(open()->get("min"), 0);
    EXPECT_TRUE(moved_aside(*storage).empty());
    EXPECT_TRUE(reports.lines.empty()) << reports.all();
}

TEST_F(ItemStoreTest, DamagedItemsAreMovedAsideAndTheGameStartsFresh) {
    // Four kinds of damage: text that is not JSON, JSON that is not an object, values that are not
    // whole numbers, and numbers outside 32 bits. 1e3 is refused although it equals 1000, and
    // 18446744073709551616 is 2^64, one too large even for an unsigned 64-bit integer.
    const char* cases[] = {
        "volume=7",
        "{\"money\": 1500, \"level\":",  // cut off mid-write by another program
        "[1, 2, 3]",
        "42",
        "null",
        "{\"money\": 1.5}",
        "{\"money\": 1e3}",
        "{\"money\": \"1500\"}",
        "{\"money\": true}",
        "{\"money\": null}",
        "{\"money\": {\"value\": 1}}",
        "{\"money\": 2147483648}",
        "{\"money\": -2147483649}",
        "{\"money\": 18446744073709551616}",
        "{\"a\": 1} trailing",
        "\xff\xfe{\"a\": 1}",
    };
    for (const char* original : cases) {
        SCOPED_TRACE(original);
        // A copy left from the last case would make two below, so each case has its own storage.
        storage = std::make_shared<MemoryItemStorage>();
        storage->items[key] = original;
        storage->items["other.app"] = "left alone";
        reports.lines.clear();

        auto store = open();
        const auto moved = moved_aside(*storage);
        // Stops the test here when there is no copy, since moved[0] is read next.
        ASSERT_EQ(moved.size(), 1u) << reports.all();
        EXPECT_EQ(storage->items.at(moved[0]), original);
        // regex_match must cover the whole name, so a numbered suffix fails: with the plain name
        // free, it has to be the one used.
        EXPECT_TRUE(std::regex_match(moved[0], std::regex("pursuit\\.settings\\.corrupt-[0-9]{8}T[0-9]{6}Z")))
            << moved[0];
        EXPECT_FALSE(storage->items.count(key)) << "the damaged item is moved, not copied";
        ASSERT_EQ(reports.lines.size(), 1u) << reports.all();
        EXPECT_TRUE(reports.any_with(key, moved[0])) << reports.all();
        EXPECT_EQ(storage->items.at("other.app"), "left alone");

        EXPECT_EQ(store->get("money"), 0);
        store->set("money", 20);
        // Its own reports, because the first store's line about the damage is still in the other.
        Reports again;
        EXPECT_EQ(open_item_store(storage, again.sink())->get("money"), 20) << "the fresh record really is saved";
        EXPECT_TRUE(again.lines.empty()) << again.all();
        EXPECT_EQ(storage->items.at(moved[0]), original);
    }
}

TEST_F(ItemStoreTest, ReportNamesWhatIsWrongAndWhere) {
    // The first entry is sound and only the second is wrong, so the report has to name the entry
    // at fault and its value.
    storage->items[key] = "{\"money\": 1500, \"level\": 2.5}";
    open();
    EXPECT_TRUE(reports.any_with("\"level\"", "2.5")) << reports.all();
    reports.lines.clear();
    // Columns count from 1: the brace is column 1, "money" with its quotes takes 2 to 8, the colon
    // is 9, the blank 10, the digits 11 and 12, and the stray x is 13.
    storage->items[key] = "{\"money\": 15x}";
    open();
    EXPECT_TRUE(reports.any_with("column 13")) << reports.all();
}

TEST_F(ItemStoreTest, TakenNameGetsANumberedSuffixAndEarlierCopiesStay) {
    const std::time_t now = std::time(nullptr);
    // Takes the plain name for each second the open could fall in, from one before now to five
    // after: seven names. Taking only the current one would fail when the clock ticks over before
    // the open.
    for (std::time_t t = now - 1; t <= now + 5; ++t) storage->items[key + ".corrupt-" + utc_stamp(t)] = "earlier";
    storage->items[key] = "not json";
    open();

    std::vector<std::string> fresh;
    for (const auto& name : moved_aside(*storage)) {
        // The new copy's stamp can't be known beforehand, so it is told from the earlier ones by
        // its contents.
        if (storage->items.at(name) == "not json")
            fresh.push_back(name);
        else
            EXPECT_EQ(storage->items.at(name), "earlier") << name;
    }
    ASSERT_EQ(fresh.size(), 1u) << reports.all();
    EXPECT_TRUE(std::regex_match(fresh[0], std::regex("pursuit\\.settings\\.corrupt-[0-9]{8}T[0-9]{6}Z-1"))) << fresh[0];
    // Seven earlier copies and the new one.
    EXPECT_EQ(moved_aside(*storage).size(), 8u);
}

// A damaged item larger than the room left: kept, it would stop every save for
// good. It is moved into the room it takes itself when the copy fits there, or
// else dropped; either way the player is told and the game saves again.
TEST_F(ItemStoreTest, DamagedItemWithNoRoomForACopyIsMovedOrDroppedAndSavesGoOn) {
    // Damaged because the object is never closed. The text is 12 characters and 5000 blanks, 5012
    // in all.
    const std::string original = "{\"money\": 15" + std::string(5000, ' ');
    // Only the length matters, and it is the same for any stamp: 16 for the key, 9 for ".corrupt-"
    // and 16 for the stamp, so 41.
    const size_t aside_name = (key + ".corrupt-20270102T080000Z").size();
    struct Case {
        const char* what;
        size_t quota;
        bool kept_aside;
    };
    // A copy takes 41 + 5012 = 5053 characters and the item itself 16 + 5012 = 5028. The first
    // quota, 5153, can't hold both but holds the copy once the item is gone, with 100 left for the
    // next save. The second, 5028, is just what the item takes, so the copy is 25 too long even
    // then.
    const Case cases[] = {
        {"the copy fits where the item was", aside_name + original.size() + 100, true},
        {"not even that", key.size() + original.size(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        storage = std::make_shared<MemoryItemStorage>();
        reports.lines.clear();
        // Written straight into the map, which passes by the quota check in set_item.
        storage->items[key] = original;
        storage->quota = c.quota;
        auto store = open();
        const auto aside = moved_aside(*storage);
        ASSERT_EQ(aside.size(), c.kept_aside ? 1u : 0u) << reports.all();
        if (c.kept_aside) {
            EXPECT_EQ(storage->items.at(aside[0]), original);
        }
        ASSERT_EQ(reports.lines.size(), 1u) << reports.all();
        EXPECT_TRUE(reports.any_with(key, "damaged")) << reports.all();
        if (!c.kept_aside) {
            EXPECT_TRUE(reports.any_with("removed")) << reports.all();
            // Here the player loses the record for good, so the page is told as well as the log.
            EXPECT_EQ(storage->notices, std::vector{ItemStorage::Notice::damaged_save_dropped});
        }
        store->set("money", 30);
        EXPECT_EQ(nlohmann::json::parse(storage->items.at(key)), (nlohmann::json{{"money", 30}})) << "saves again";
    }
}

// Two pages of the game on one storage: the one without the saves reads what
// was saved, says so plainly, and never writes, so nothing newer is lowered.
TEST_F(ItemStoreTest, APageWithoutTheSavesReadsThemAndNeverWrites) {
    // The two ways to be without the saves: from the start, or from some point in the middle of
    // play.
    struct Case {
        const char* what;
        bool other_at_start;
    };
    for (const Case& c : {Case{"another page holds the lock", true},
                          Case{"another page saved while this one played", false}}) {
        SCOPED_TRACE(c.what);
        storage = std::make_shared<MemoryItemStorage>();
        reports.lines.clear();
        storage->items[key] = "{\"level\":12,\"money\":50000}";
        storage->other_page = c.other_at_start;
        auto store = open();
        EXPECT_EQ(store->get("level"), 12);
        if (!c.other_at_start) {
            // Must be saved, as no other page is there yet. It leaves this store holding money
            // 50100 and level 12, both lower than what the other page saves next.
            store->set("money", 50100);  // this page saves while it is the only one
            EXPECT_EQ(nlohmann::json::parse(storage->items.at(key))["money"], 50100);
            storage->items[key] = "{\"level\":13,\"money\":60000}";  // the other page's save
            storage->other_page = true;
        }
        // Kept as exact text, so even a rewrite with the same values in another layout would show.
        const std::string newer = storage->items.at(key);
        // Each way of changing the record is tried, with values below the saved ones. Together
        // they may add up to one report and one notice, not one for each call.
        store->set_many({{"level", 1}, {"money", 0}});
        store->set("level", 2);
        store->delete_all();
        EXPECT_EQ(storage->items.at(key), newer) << "nothing the other page saved is lowered";
        EXPECT_EQ(storage->items.size(), 1u);
        ASSERT_EQ(reports.lines.size(), 1u) << reports.all();
        EXPECT_TRUE(reports.any_with(key, "another page")) << reports.all();
        EXPECT_EQ(storage->notices, std::vector{ItemStorage::Notice::other_page});
    }
}

// Hostile items: nested ten thousand deep, a megabyte where a number belongs.
// Each is damaged, said in a line of bounded length, and the game starts.
TEST_F(ItemStoreTest, HostileItemsAreRefusedAsDamagedWithABoundedMessage) {
    // Well-formed JSON, so only a limit on depth refuses it; a parser that calls itself for each
    // level could run out of stack here.
    const std::string deep = std::string(10000, '[') + std::string(10000, ']');
    struct Case {
        const char* what;
        std::string text;
        const char* says;
    };
    // The expected words show how far the check got. For the megabyte key, "is 1.5" must still be
    // in the line, so the key has to be cut short without losing what follows it.
    const Case cases[] = {
        {"a list ten thousand deep", deep, "nested more than"},
        {"an object ten thousand deep", [] {
             std::string t;
             for (int i = 0; i < 10000; ++i) t += "{\"a\":";
             return t + "1" + std::string(10000, '}');
         }(), "nested more than"},
        {"a deep value", "{\"money\": " + deep + "}", "nested more than"},
        {"a list for a number", "{\"money\": [1, 2, 3]}", "\"money\" is a list"},
        {"a megabyte string for a number", "{\"money\": \"" + std::string(1 << 20, 'x') + "\"}", "\"money\" is"},
        {"a megabyte key", "{\"" + std::string(1 << 20, 'k') + "\": 1.5}", "is 1.5"},
        {"a megabyte bad token", "{\"money\": " + std::string(1 << 20, '9') + "x}", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        storage = std::make_shared<MemoryItemStorage>();
        reports.lines.clear();
        storage->items[key] = c.text;
        auto store = open();
        // Failure messages are cut to 500 characters, or a failing case could print a megabyte.
        ASSERT_EQ(reports.lines.size(), 1u) << reports.all().substr(0, 500);
        EXPECT_TRUE(reports.any_with(key, "damaged")) << reports.all().substr(0, 500);
        EXPECT_TRUE(reports.any_with(c.says)) << reports.all().substr(0, 500);
        EXPECT_LT(reports.lines[0].size(), 800u);
        ASSERT_EQ(moved_aside(*storage).size(), 1u);
        // Only the report is shortened; the copy keeps the whole item.
        EXPECT_EQ(storage->items.at(moved_aside(*storage)[0]), c.text);
        store->set("money", 7);
        EXPECT_EQ(store->get("money"), 7);
    }
}

TEST_F(ItemStoreTest, StorageThatIsOffOrUnreadableLeavesTheGameOnMemoryAndSaysSoOnce) {
    // arrange is a plain function pointer, which the lambdas below convert to because they capture
    // nothing.
    struct Case {
        const char* name;
        void (*arrange)(MemoryItemStorage&);
    };
    const Case cases[] = {
        {"turned off", [](MemoryItemStorage& s) { s.enabled = false; }},
        {"every call throws", [](MemoryItemStorage& s) { s.throw_on_access = true; }},
        // Writing would replace the player's saved record with this run's values.
        {"reading throws", [](MemoryItemStorage& s) { s.throw_on_get = true; }},
    };
    const std::string saved = "{\"money\":900}";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        storage = std::make_shared<MemoryItemStorage>();
        storage->items[key] = saved;
        // After the item is in place. The checks at the end read the map directly, so a storage
        // that throws doesn't disturb them.
        c.arrange(*storage);
        reports.lines.clear();

        auto store = open();
        ASSERT_NE(store, nullptr);
        // Eight calls change values from here to the last set, and all of them together may give
        // one report.
        for (int i = 0; i < 5; ++i) store->set("money", 100 + i);
        store->set_many({{"level", 3}, {"cars", 2}});
        // The fake's remove_item erases even when storage is turned off, so a delete_all that got
        // through to it would lose the saved item and fail the last check.
        store->delete_all();
        store->set("level", 4);
        EXPECT_EQ(store->get("level"), 4);
        // Deleted from memory with the rest, while level was set after that and stays.
        EXPECT_EQ(store->get("money"), 0);
        EXPECT_EQ(reports.lines.size(), 1u) << reports.all();
        EXPECT_TRUE(reports.any_with(key)) << reports.all();
        EXPECT_EQ(storage->items.size(), 1u);
        EXPECT_EQ(storage->items.at(key), saved);
    }
}

TEST_F(ItemStoreTest, FullStorageKeepsTheRunsValuesAndSavesThemWhenRoomReturns) {
    auto store = open();
    store->set("money", 100);
    storage->items["pursuit.other"] = "x";
    // An item may be replaced by one of the same length but no longer. Going from 100 to 5000 adds
    // a digit, and that alone is one character too many.
    storage->quota = storage->used();  // nothing larger fits any more
    store->set("money", 5000);
    store->set_many({{"level", 12}, {"car.3", 1}});
    store->set("level", 13);
    EXPECT_EQ(store->get("money"), 5000);
    EXPECT_EQ(store->get("level"), 13);
    EXPECT_EQ(store->get("car.3"), 1);
    // Three saves were refused by now, but the player hears of it once.
    ASSERT_EQ(reports.lines.size(), 1u) << reports.all();
    EXPECT_TRUE(reports.any_with(key, "full")) << reports.all();
    EXPECT_EQ(storage->notices, std::vector{ItemStorage::Notice::storage_full}) << "the page says so, once";
    EXPECT_EQ(nlohmann::json::parse(storage->items.at(key)), (nlohmann::json{{"money", 100}}))
        << "a refused save leaves the last whole record";

    storage->quota = SIZE_MAX;  // the player freed some room
    // Sets only the level, yet money and car.3 must arrive too: a save writes the whole record, so
    // the first one that fits brings along what the refused ones could not store.
    store->set("level", 14);
    auto reopened = open();
    EXPECT_EQ(reopened->get("money"), 5000);
    EXPECT_EQ(reopened->get("car.3"), 1);
    EXPECT_EQ(reopened->get("level"), 14);
    // Still the line from before: neither the save that worked nor the reopening adds one.
    EXPECT_EQ(reports.lines.size(), 1u) << reports.all();
}

TEST_F(ItemStoreTest, ASinkThatThrowsDoesNotTakeTheStoreDown) {
    storage->enabled = false;
    // Storage that is off gives the store something to report, and the sink throws when it does.
    // An exception that got out of the store would fail the test, so no further check is needed
    // for that.
    auto store = open_item_store(storage, [](const std::string&) { throw std::runtime_error("log is gone"); });
    store->set("money", 3);
    EXPECT_EQ(store->get("money"), 3);
}

}  // namespace
}  // namespace pursuit::test
