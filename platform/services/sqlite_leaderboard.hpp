#pragma once
// The local leaderboard: every posted score with its level and date, kept in
// the settings store's SQLite file in a table of its own ("leaderboard"), so a
// player's scores travel with their progress.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/services/services.hpp"

namespace pursuit {

// `report` receives problems (the engine's log). A file that cannot be opened
// leaves a leaderboard that keeps scores in memory for this run.
// `on_show` runs for show_all(): the game side puts up its panel.
std::unique_ptr<Leaderboard> open_sqlite_leaderboard(const std::filesystem::path& path,
                                                     std::function<void(const std::string&)> report,
                                                     std::function<void()> on_show = {});

}  // namespace pursuit
