// What every SettingsStore promises the game, run against the in-memory store,
// the SQLite store and the browser item store alike so the fallback behaves
// exactly like the real ones.
#include "store_test_support.hpp"
#include "tests/platform/store/memory_item_storage.hpp"

#include <climits>

namespace pursuit::test {
namespace {

struct StoreKind {
    const char* name;
    enum Backing { memory, sqlite, items } backing;
    bool persists() const { return backing != memory; }
};

void PrintTo(const StoreKind& kind, std::ostream* os) { *os << kind.name; }

class StoreContract : public ::testing::TestWithParam<StoreKind> {
protected:
    void SetUp() override { store = open(); }

    void TearDown() override {
        // None of these cases is a failure, so nothing may be reported.
        EXPECT_TRUE(reports.lines.empty()) << reports.all();
    }

    std::unique_ptr<SettingsStore> open() {
        switch (GetParam().backing) {
            case StoreKind::sqlite: return open_sqlite_store(dir / "settings.db", reports.sink());
            case StoreKind::items: return open_item_store(item_storage, reports.sink());
            case StoreKind::memory: break;
        }
        return make_memory_store();
    }

    // Closes and reopens the file (or the page's storage); the memory store has
    // nothing to reopen.
    bool reopen() {
        if (!GetParam().persists()) return false;
        store.reset();
        store = open();
        return true;
    }

    TempDir dir;
    std::shared_ptr<MemoryItemStorage> item_storage = std::make_shared<MemoryItemStorage>();
    Reports reports;
    std::unique_ptr<SettingsStore> store;
};

// Keys that must all stay apart: case, spaces, an embedded NUL, quotes and SQL
// text, LIKE wildcards, non-ASCII and a long key.
const std::vector<std::string>& distinct_keys() {
    static const std::vector<std::string> keys = {
        "",
        "a",
        "A",
        "a ",
        " a",
        std::string("a\0b", 3),
        "it's",
        "x'); DELETE FROM settings; --",
        "%",
        "_",
        "ключ",
        "best_time.track3",
        std::string(1000, 'k'),
    };
    return keys;
}

TEST_P(StoreContract, UnwrittenKeysReadZero) {
    EXPECT_EQ(store->get("volume"), 0);
    store->set("volume", 7);
    for (const char* near_miss : {"Volume", "volume ", "volum", "volumes", ""})
        EXPECT_EQ(store->get(near_miss), 0) << '"' << near_miss << '"';
}

TEST_P(StoreContract, ValuesRoundTripAcrossTheInt32Range) {
    const std::vector<int32_t> values = {0, 1, -1, 42, -42, 1 << 30, INT32_MAX, INT32_MAX - 1, INT32_MIN, INT32_MIN + 1};
    for (size_t i = 0; i < values.size(); ++i) store->set(numbered("v", i), values[i]);
    for (int pass = 0; pass < 2; ++pass) {
        for (size_t i = 0; i < values.size(); ++i)
            EXPECT_EQ(store->get(numbered("v", i)), values[i]) << "value " << values[i] << " pass " << pass;
        if (!reopen()) break;
    }
}

TEST_P(StoreContract, KeysAreComparedByteForByte) {
    const auto& keys = distinct_keys();
    for (size_t i = 0; i < keys.size(); ++i) store->set(keys[i], static_cast<int32_t>(i) + 1);
    for (int pass = 0; pass < 2; ++pass) {
        for (size_t i = 0; i < keys.size(); ++i)
            EXPECT_EQ(store->get(keys[i]), static_cast<int32_t>(i) + 1) << "key #" << i << " pass " << pass;
        if (!reopen()) break;
    }
}

TEST_P(StoreContract, SetManyKeepsKeysApartToo) {
    const auto& keys = distinct_keys();
    StoreEntries batch;
    for (size_t i = 0; i < keys.size(); ++i) batch.emplace_back(keys[i], -static_cast<int32_t>(i) - 1);
    store->set_many(batch);
    for (size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(store->get(keys[i]), -static_cast<int32_t>(i) - 1) << "key #" << i;
}

TEST_P(StoreContract, DefaultEmptyViewIsTheEmptyKey) {
    // std::string_view{} has a null data pointer; it must still mean "".
    store->set(std::string_view{}, 5);
    EXPECT_EQ(store->get(""), 5);
    store->set("", 6);
    EXPECT_EQ(store->get(std::string_view{}), 6);
}

TEST_P(StoreContract, LaterWritesReplaceEarlierOnes) {
    store->set("laps", 3);
    store->set("laps", 5);
    EXPECT_EQ(store->get("laps"), 5);

    store->set_many({{"laps", 7}, {"cars", 2}});
    EXPECT_EQ(store->get("laps"), 7);

    // Within one batch the last entry for a key wins.
    store->set_many({{"cars", 4}, {"laps", 1}, {"cars", 9}});
    EXPECT_EQ(store->get("cars"), 9);
    EXPECT_EQ(store->get("laps"), 1);

    store->set("laps", 0);
    EXPECT_EQ(store->get("laps"), 0);
    if (reopen()) {
        EXPECT_EQ(store->get("cars"), 9);
        EXPECT_EQ(store->get("laps"), 0);
    }
}

TEST_P(StoreContract, EmptyBatchChangesNothing) {
    store->set("kept", 11);
    store->set_many({});
    EXPECT_EQ(store->get("kept"), 11);
}

TEST_P(StoreContract, DeleteAllForgetsEverythingAndTheStoreStaysUsable) {
    store->set_many({{"a", 1}, {"b", 2}, {"c", 3}});
    store->delete_all();
    for (const char* k : {"a", "b", "c"}) EXPECT_EQ(store->get(k), 0) << k;

    store->set("b", 20);
    EXPECT_EQ(store->get("b"), 20);
    if (reopen()) {
        EXPECT_EQ(store->get("a"), 0);
        EXPECT_EQ(store->get("b"), 20);
    }
    store->delete_all();
    store->delete_all();  // on an empty store too
    EXPECT_EQ(store->get("b"), 0);
}

TEST_P(StoreContract, EverythingWrittenSurvivesReopening) {
    if (!GetParam().persists()) GTEST_SKIP() << "the memory store lives only as long as its object";
    store->set("single", -5);
    store->set_many({{"batch1", 100}, {"batch2", INT32_MIN}});
    store->set("single", 6);
    ASSERT_TRUE(reopen());
    EXPECT_EQ(store->get("single"), 6);
    EXPECT_EQ(store->get("batch1"), 100);
    EXPECT_EQ(store->get("batch2"), INT32_MIN);
    // And a second reopen of an already existing store changes nothing.
    ASSERT_TRUE(reopen());
    EXPECT_EQ(store->get("batch1"), 100);
}

INSTANTIATE_TEST_SUITE_P(AllStores, StoreContract,
                         ::testing::Values(StoreKind{"Memory", StoreKind::memory}, StoreKind{"Sqlite", StoreKind::sqlite},
                                           StoreKind{"Items", StoreKind::items}),
                         [](const ::testing::TestParamInfo<StoreKind>& info) { return info.param.name; });

}  // namespace
}  // namespace pursuit::test
