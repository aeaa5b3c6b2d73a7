// The in-memory store: used by tests and simulations, and as the fallback when
// the settings file cannot be opened, so a run keeps its settings until it ends.
#include "platform/store/store.hpp"
#include "platform/store/utc.hpp"

#include <ctime>
#include <map>

namespace pursuit {
namespace {

class MemoryStore final : public SettingsStore {
public:
    int32_t get(std::string_view key) override {
        auto it = values_.find(key);
        return it == values_.end() ? 0 : it->second;
    }

    void set(std::string_view key, int32_t value) override { put(key, value); }

    // Nothing here can fail halfway, so applying the entries in order is already
    // all-or-nothing; a repeated key ends with its last value, as in the file store.
    void set_many(const StoreEntries& entries) override {
        for (const auto& [key, value] : entries) put(key, value);
    }

    void delete_all() override { values_.clear(); }

private:
    void put(std::string_view key, int32_t value) {
        auto it = values_.find(key);
        if (it == values_.end())
            values_.emplace(std::string(key), value);
        else
            it->second = value;
    }

    // std::less<> lets lookups take the string_view without building a string.
    std::map<std::string, int32_t, std::less<>> values_;
};

}  // namespace

std::unique_ptr<SettingsStore> make_memory_store() { return std::make_unique<MemoryStore>(); }

std::string utc_text(const char* format) {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char buf[64];
    std::strftime(buf, sizeof buf, format, &tm);
    return buf;
}

}  // namespace pursuit
