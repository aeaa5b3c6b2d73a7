#pragma once
// Records kept in a browser's key/value item storage (the web build's
// localStorage), written as plain C++ behind a small interface so the browser
// binding stays a few lines and everything here runs in native tests.
//
// Each record (the settings, the leaderboard) is ONE item holding JSON, written
// with one set_item per save: the browser stores an item whole or not at all, so
// a save can never land halfway. Every key the game uses starts with "pursuit."
// so the game's items never mix with anything else the page's origin keeps.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/store/store.hpp"

namespace pursuit {

// What the browser offers, as the binding sees it. Any call may also throw (a
// browser that refuses storage throws on access); the records treat a throw
// like the failure the call would otherwise report.
class ItemStorage {
public:
    virtual ~ItemStorage() = default;
    // False when there is no storage to use at all (disabled, or refused in a
    // private window).
    virtual bool available() = 0;
    // The item's text, or nullopt when there is no such item.
    virtual std::optional<std::string> get_item(const std::string& key) = 0;
    // False when the item was not stored (the quota is used up, storage is off).
    virtual bool set_item(const std::string& key, const std::string& value) = 0;
    virtual void remove_item(const std::string& key) = 0;

    // True when another page of the game has the saves: it holds the page
    // lock, or (where there are no locks) wrote the game's items since this
    // page opened. Asked before every save, since either may become known late.
    virtual bool other_page_saves() { return false; }

    // Tells the player, once a page load for each kind, what the log says.
    enum class Notice { storage_full, other_page, damaged_save_dropped };
    virtual void notice(Notice) {}
};

// JSON read from storage may be nested this deep at most; deeper is damage (a
// record of ours is a list or an object of plain values) and is refused before
// anything is built from it, so no reader or printer recurses without end.
inline constexpr int item_max_depth = 8;

// Why `text` is not JSON nested at most `max_depth` deep, or "" when it is.
std::string item_json_refusal(const std::string& text, int max_depth = item_max_depth);

// A part of stored text put into a message: at most `max` bytes of it (on a
// whole UTF-8 character), so a megabyte value makes a line, not a megabyte.
std::string item_excerpt(const std::string& text, size_t max = 60);

// The part every record shares: reading its item once, moving an item that is
// not a record of its kind aside, and saving whole, with each kind of trouble
// reported once per run so a full quota does not flood the log on every save.
//
// When the stored item could not be read (storage off, or a read that failed),
// or another page of the game has the saves, the record is never written in
// this run: writing would replace what the player saved with this run's values.
// A damaged item is moved aside; when there is no room for a copy even with the
// item itself removed first, it is dropped, so the game can save again.
class ItemRecord {
public:
    // `what` names the record in reports ("settings store", "leaderboard").
    ItemRecord(std::shared_ptr<ItemStorage> storage, std::string key, std::string what, StoreErrorSink report);

    // Reads the item and hands its text to `accept`, which returns "" when the
    // text is a record of this kind, or else what is wrong with it. Such an item
    // is moved to "<key>.corrupt-<UTC YYYYMMDDTHHMMSSZ>" (a "-N" suffix when that
    // name is taken), reported, and the record starts empty (`accept` is not
    // called again). An absent or empty item is an empty record. Text nested
    // deeper than item_max_depth is damaged without `accept` seeing it.
    void load(const std::function<std::string(const std::string& text)>& accept);

    // Writes the whole record as one item. False when it was not saved; the
    // first failure of the run is reported. Storage that recovers (space freed)
    // takes the next save, which carries everything since the record is whole.
    bool save(const std::string& text);

    const std::string& key() const { return key_; }

private:
    void report(const std::string& message);
    void trouble(const std::string& message);  // reported once per run
    void tell(ItemStorage::Notice n);
    bool other_page_saves();
    std::optional<std::string> move_aside(const std::string& text, std::string& why);
    bool try_set(const std::string& key, const std::string& value);

    std::shared_ptr<ItemStorage> storage_;
    std::string key_;
    std::string what_;
    StoreErrorSink report_;
    bool writable_ = false;
    bool told_trouble_ = false;
    bool other_page_ = false;
};

// The key the settings record lives under.
inline constexpr const char* settings_item_key = "pursuit.settings";

// The settings store on item storage: a JSON object of key -> int32 in the item
// "pursuit.settings". The values live in memory too, so every value written in
// this run reads back even when storage is off or full (said once through
// `report`); a damaged item is moved aside (reported) and the store starts empty.
std::unique_ptr<SettingsStore> open_item_store(std::shared_ptr<ItemStorage> storage, const StoreErrorSink& report);

}  // namespace pursuit
