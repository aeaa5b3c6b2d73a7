// The settings store on browser item storage, and the record machinery it
// shares with the leaderboard. See item_store.hpp for the rules.
#include "platform/store/item_store.hpp"
#include "platform/store/utc.hpp"

#include <climits>
#include <cstdint>
#include <ctime>
#include <exception>
#include <map>
#include <nlohmann/json.hpp>

namespace pursuit {

namespace {

using json = nlohmann::json;

// Damaged copies get a numbered suffix when their second is already taken;
// past this many the storage is plainly full of them and we stop looking.
constexpr int max_aside_suffix = 999;

std::string exception_text() {
    try {
        throw;
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

// Counts how deep the text nests and stops at the first level past the bound,
// before any value is built.
class DepthCheck final : public nlohmann::json_sax<json> {
public:
    explicit DepthCheck(int max_depth) : max_(max_depth) {}
    std::string why;

    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return enter(); }
    bool key(string_t&) override { return true; }
    bool end_object() override { return leave(); }
    bool start_array(std::size_t) override { return enter(); }
    bool end_array() override { return leave(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
        why = item_excerpt(e.what(), 200);
        return false;
    }

private:
    bool enter() {
        if (++depth_ <= max_) return true;
        why = "nested more than " + std::to_string(max_) + " deep";
        return false;
    }
    bool leave() {
        --depth_;
        return true;
    }
    int max_;
    int depth_ = 0;
};

}  // namespace

std::string item_excerpt(const std::string& text, size_t max) {
    if (text.size() <= max) return text;
    size_t end = max;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end) + "... (" + std::to_string(text.size()) + " bytes)";
}

std::string item_json_refusal(const std::string& text, int max_depth) {
    DepthCheck check(max_depth);
    try {
        if (json::sax_parse(text, &check)) return "";
    } catch (...) {
        return "not JSON (" + item_excerpt(exception_text(), 200) + ")";
    }
    return check.why.empty() ? "not JSON" : check.why;
}

// ---- the record --------------------------------------------------------------

ItemRecord::ItemRecord(std::shared_ptr<ItemStorage> storage, std::string key, std::string what,
                       StoreErrorSink report)
    : storage_(std::move(storage)), key_(std::move(key)), what_(std::move(what)), report_(std::move(report)) {}

void ItemRecord::report(const std::string& message) {
    if (!report_) return;
    // A log that fails must not take the game's saves down with it.
    try {
        report_(what_ + " " + key_ + ": " + message);
    } catch (...) {
    }
}

void ItemRecord::trouble(const std::string& message) {
    if (told_trouble_) return;
    told_trouble_ = true;
    report(message);
}

void ItemRecord::tell(ItemStorage::Notice n) {
    try {
        if (storage_) storage_->notice(n);
    } catch (...) {
    }
}

// Once another page has the saves, this one never writes again in this run:
// its values are older than what that page saved, or will save.
bool ItemRecord::other_page_saves() {
    if (other_page_) return true;
    bool other = false;
    try {
        other = storage_ && storage_->other_page_saves();
    } catch (...) {
        other = false;
    }
    if (!other) return false;
    other_page_ = true;
    writable_ = false;
    report("the game is open in another page, which saves; this one plays on but saves nothing, so it "
           "cannot overwrite that page's progress");
    tell(ItemStorage::Notice::other_page);
    return true;
}

bool ItemRecord::try_set(const std::string& key, const std::string& value) {
    try {
        return storage_->set_item(key, value);
    } catch (...) {
        return false;
    }
}

void ItemRecord::load(const std::function<std::string(const std::string& text)>& accept) {
    static const std::string unsaved = "this run's changes are kept only until the page closes";
    writable_ = false;
    bool available = false;
    try {
        available = storage_ && storage_->available();
    } catch (...) {
        available = false;
    }
    if (!available) {
        trouble("browser storage is turned off or refused; " + unsaved);
        return;
    }

    std::optional<std::string> text;
    try {
        text = storage_->get_item(key_);
    } catch (...) {
        trouble("cannot read the saved item (" + exception_text() + "); " + unsaved);
        return;
    }
    writable_ = true;
    if (!text || text->empty()) {
        other_page_saves();
        return;
    }

    std::string wrong = item_json_refusal(*text);
    if (wrong.empty()) wrong = accept(*text);
    if (wrong.empty()) {
        other_page_saves();
        return;
    }
    wrong = item_excerpt(wrong, 300);
    // Moving the item aside is a write, which a page without the saves must not do.
    if (other_page_saves()) return;
    std::string why;
    if (auto moved = move_aside(*text, why)) {
        report("the saved item is damaged (" + wrong + "); moved it to " + *moved + " and started afresh");
        return;
    }
    // No room for a copy, even in the room the item itself takes: kept, it would
    // stop every save from now on, so it goes (it cannot be read anyway).
    bool removed = true;
    try {
        storage_->remove_item(key_);
    } catch (...) {
        removed = false;
    }
    if (!removed) {
        writable_ = false;
        trouble("the saved item is damaged (" + wrong + "), " + why + ", and it cannot be removed; " + unsaved);
        tell(ItemStorage::Notice::storage_full);
        return;
    }
    report("the saved item is damaged (" + wrong + ") and " + why +
           "; it was removed so the game can save again, and started afresh");
    tell(ItemStorage::Notice::damaged_save_dropped);
}

std::optional<std::string> ItemRecord::move_aside(const std::string& text, std::string& why) {
    const std::string base = key_ + ".corrupt-" + utc_text();
    for (int n = 0; n <= max_aside_suffix; ++n) {
        const std::string name = n == 0 ? base : base + "-" + std::to_string(n);
        try {
            if (storage_->get_item(name)) continue;  // an earlier copy: never replaced
        } catch (...) {
            why = "cannot look for a free name to keep it under (" + exception_text() + ")";
            return std::nullopt;
        }
        if (!try_set(name, text)) {
            // The copy may fit in the room the item itself takes: a move, not a
            // copy. Should it not, the item goes back where it was.
            bool removed = true;
            try {
                storage_->remove_item(key_);
            } catch (...) {
                removed = false;
            }
            if (removed && try_set(name, text)) return name;
            if (removed) try_set(key_, text);
            why = "there is no room to keep a copy under " + name;
            return std::nullopt;
        }
        // Should the removal fail, the next save replaces the item anyway.
        try {
            storage_->remove_item(key_);
        } catch (...) {
        }
        return name;
    }
    why = "every name " + base + "-N up to " + std::to_string(max_aside_suffix) + " is taken";
    return std::nullopt;
}

bool ItemRecord::save(const std::string& text) {
    if (!writable_ || other_page_saves()) return false;
    const bool stored = try_set(key_, text);
    if (!stored && !told_trouble_) {
        trouble("cannot save (browser storage is full or refused writing); this run's changes are kept only "
                "until the page closes unless a later save finds room");
        tell(ItemStorage::Notice::storage_full);
    }
    return stored;
}

// ---- the settings store ------------------------------------------------------

namespace {

class ItemStore final : public SettingsStore {
public:
    ItemStore(std::shared_ptr<ItemStorage> storage, const StoreErrorSink& report)
        : record_(std::move(storage), settings_item_key, "settings store", report) {
        record_.load([this](const std::string& text) { return read(text); });
    }

    int32_t get(std::string_view key) override {
        auto it = values_.find(key);
        return it == values_.end() ? 0 : it->second;
    }

    void set(std::string_view key, int32_t value) override {
        put(key, value);
        save();
    }

    // One item written once: the batch lands whole or not at all.
    void set_many(const StoreEntries& entries) override {
        if (entries.empty()) return;
        for (const auto& [key, value] : entries) put(key, value);
        save();
    }

    void delete_all() override {
        values_.clear();
        save();
    }

private:
    void put(std::string_view key, int32_t value) {
        auto it = values_.find(key);
        if (it == values_.end())
            values_.emplace(std::string(key), value);
        else
            it->second = value;
    }

    // Returns what is wrong with `text`, or "" once its values are taken.
    std::string read(const std::string& text) {
        json j;
        try {
            j = json::parse(text);
        } catch (const json::exception& e) {
            return e.what();
        }
        if (!j.is_object()) return "not a JSON object of setting names and whole numbers";
        std::map<std::string, int32_t, std::less<>> values;
        for (const auto& [key, value] : j.items()) {
            bool fits = false;
            if (value.is_number_unsigned())
                fits = value.get<uint64_t>() <= static_cast<uint64_t>(INT32_MAX);
            else if (value.is_number_integer())
                fits = value.get<int64_t>() >= INT32_MIN && value.get<int64_t>() <= INT32_MAX;
            if (!fits) {
                const std::string shown = value.is_structured()
                                              ? std::string(value.is_object() ? "an object" : "a list")
                                              : value.dump(-1, ' ', true, json::error_handler_t::replace);
                return "the value of \"" + item_excerpt(key) + "\" is " + item_excerpt(shown) +
                       ", not a whole number from " + std::to_string(INT32_MIN) + " to " + std::to_string(INT32_MAX);
            }
            values.emplace(key, static_cast<int32_t>(value.get<int64_t>()));
        }
        values_ = std::move(values);
        return "";
    }

    void save() {
        json j = json::object();
        for (const auto& [key, value] : values_) j[key] = value;
        // Escaped to ASCII, so the item is the same text whatever the binding's
        // string conversion; a key that is not UTF-8 (the game makes none) is
        // saved with replacement characters rather than refused.
        record_.save(j.dump(-1, ' ', true, json::error_handler_t::replace));
    }

    ItemRecord record_;
    // std::less<> lets lookups take the string_view without building a string.
    std::map<std::string, int32_t, std::less<>> values_;
};

}  // namespace

std::unique_ptr<SettingsStore> open_item_store(std::shared_ptr<ItemStorage> storage, const StoreErrorSink& report) {
    return std::make_unique<ItemStore>(std::move(storage), report);
}

}  // namespace pursuit
