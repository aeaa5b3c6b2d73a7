#pragma once
// Browser item storage in memory for tests, with the ways a real browser's
// storage lets the game down: turned off, throwing on access, or out of quota.
#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/store/item_store.hpp"

namespace pursuit::test {

class MemoryItemStorage final : public ItemStorage {
public:
    std::map<std::string, std::string> items;
    bool enabled = true;           // available() answers this
    bool throw_on_access = false;  // every call throws, as a refusing browser does
    bool throw_on_get = false;     // only reading throws
    // The most characters (keys plus values, as browsers count) all items may
    // hold; a set_item past it is refused and changes nothing.
    size_t quota = SIZE_MAX;
    int sets = 0;  // set_item calls, stored or not
    bool other_page = false;  // another page holds the lock, or has saved
    std::vector<Notice> notices;  // what the player was told, in order

    bool available() override {
        check();
        return enabled;
    }
    std::optional<std::string> get_item(const std::string& key) override {
        check();
        if (throw_on_get) throw std::runtime_error("the item cannot be read");
        auto it = items.find(key);
        if (it == items.end()) return std::nullopt;
        return it->second;
    }
    bool set_item(const std::string& key, const std::string& value) override {
        check();
        ++sets;
        size_t used = key.size() + value.size();
        for (const auto& [k, v] : items)
            if (k != key) used += k.size() + v.size();
        if (!enabled || used > quota) return false;
        items[key] = value;
        return true;
    }
    void remove_item(const std::string& key) override {
        check();
        items.erase(key);
    }
    bool other_page_saves() override { return other_page; }
    void notice(Notice n) override { notices.push_back(n); }

    // The characters held now, for setting a quota just above or below it.
    size_t used() const {
        size_t n = 0;
        for (const auto& [k, v] : items) n += k.size() + v.size();
        return n;
    }

private:
    void check() const {
        if (throw_on_access) throw std::runtime_error("SecurityError: storage is disabled");
    }
};

}  // namespace pursuit::test
