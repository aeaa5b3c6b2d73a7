// The browser's saves read from whatever a page's storage holds: any text as
// the settings item or the scores item, with storage that has room or not.
// Each must open (a damaged item set aside or dropped), keep what this run
// sets, save it when there is room, and never crash, recurse without end, or
// put an unbounded line in the log.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/services/item_leaderboard.hpp"
#include "platform/store/item_store.hpp"
#include "tests/platform/store/memory_item_storage.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    // The first byte picks the item and how much room storage has; the rest is the item.
    const uint8_t how = data[0];
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    auto storage = std::make_shared<pursuit::test::MemoryItemStorage>();
    const bool scores = how & 1;
    storage->items[scores ? pursuit::leaderboard_item_key : pursuit::settings_item_key] = text;
    const size_t held = storage->used();
    switch ((how >> 1) & 3) {
        case 0: break;                                   // room to spare
        case 1: storage->quota = held; break;            // full
        case 2: storage->quota = held + 64; break;       // a little room
        default: storage->quota = held / 2; break;       // already past its room
    }
    storage->other_page = how & 8;
    size_t longest = 0;
    const auto sink = [&](const std::string& line) { longest = std::max(longest, line.size()); };

    if (!scores) {
        auto store = pursuit::open_item_store(storage, sink);
        store->set("money", 1234);
        store->set_many({{"level", 7}, {"player", 3}});
        if (store->get("money") != 1234 || store->get("level") != 7) std::abort();
        if (!storage->other_page && storage->quota == SIZE_MAX &&
            pursuit::open_item_store(storage, sink)->get("money") != 1234)
            std::abort();  // room and the saves: what was set is saved
    } else {
        auto board = pursuit::open_item_leaderboard(storage, sink);
        for (const auto& e : board->top(pursuit::item_leaderboard_kept + 5))
            if (e.date.size() > pursuit::leaderboard_date_max) std::abort();
        board->post_score(500, 2);
        if (board->top(pursuit::item_leaderboard_kept + 5).size() > static_cast<size_t>(pursuit::item_leaderboard_kept))
            std::abort();
    }
    if (longest > 2000) std::abort();  // a report quoting the whole item
    return 0;
}
