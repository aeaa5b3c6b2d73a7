#pragma once
// The local leaderboard on browser item storage (the web build's localStorage):
// the scores in one item, "pursuit.leaderboard", next to the settings' own, with
// the same rules as the settings (see platform/store/item_store.hpp): one whole
// item per save, a damaged item moved aside, and storage that is off or full
// keeping the scores for this run, said once.
#include <functional>
#include <memory>
#include <string>

#include "platform/services/services.hpp"
#include "platform/store/item_store.hpp"

namespace pursuit {

inline constexpr const char* leaderboard_item_key = "pursuit.leaderboard";

// The most scores the item keeps. Every post rewrites the whole item, and the
// browser's storage is small and written while the frame waits, so past this
// many the lowest score (the latest of equal ones) is dropped: it could never
// show in a table of this many rows.
inline constexpr int item_leaderboard_kept = 1000;

// Ordered as the file leaderboard: best first, an earlier score ahead of a later
// equal one. `on_show` runs for show_all(): the game side puts up its panel.
std::unique_ptr<Leaderboard> open_item_leaderboard(std::shared_ptr<ItemStorage> storage, StoreErrorSink report,
                                                   std::function<void()> on_show = {});

}  // namespace pursuit
