#pragma once
// The settings store: a persistent map from key names to 32-bit integers.
// Reads of a key that was never written give 0. A batch written with set_many is
// one transaction: a crash at any instant leaves either the whole old batch or the
// whole new one on disk.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pursuit {

using StoreEntries = std::vector<std::pair<std::string, int32_t>>;

class SettingsStore {
public:
    virtual ~SettingsStore() = default;
    virtual int32_t get(std::string_view key) = 0;
    virtual void set(std::string_view key, int32_t value) = 0;
    // Writes every entry in one transaction.
    virtual void set_many(const StoreEntries& entries) = 0;
    virtual void delete_all() = 0;
};

// Where problems opening or writing the store are reported (the engine's log).
using StoreErrorSink = std::function<void(const std::string& message)>;

std::unique_ptr<SettingsStore> make_memory_store();

// Opens (or creates, mode 0600, parent folders 0700) the SQLite store at `path`.
// A file that is not a readable store is reported through `report`, renamed to
// "<path>.corrupt-<UTC timestamp>" and replaced by an empty store; it is never
// overwritten. If even the fresh store cannot be opened, the game runs on an
// in-memory store (also reported) so progress in this run is not lost mid-game.
std::unique_ptr<SettingsStore> open_sqlite_store(const std::filesystem::path& path,
                                                 const StoreErrorSink& report);

// The desktop store's path: $XDG_DATA_HOME/pursuit/settings.db, else
// ~/.local/share/pursuit/settings.db.
std::filesystem::path default_store_path();

}  // namespace pursuit
