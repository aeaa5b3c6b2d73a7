#include "game/state/controller.hpp"
#include "game/settings/tuning.hpp"

#include <cctype>
#include <climits>
#include <cstdint>
#include <map>

#include "game/suspects/suspects.hpp"
#include "platform/engine/engine.hpp"
#include "platform/services/services.hpp"
#include "platform/store/store.hpp"

namespace pursuit::game {
namespace {

std::string two(int i) { return (i < 10 ? "0" : "") + std::to_string(i); }

// Both ends are included: "player", 2, 20 gives player_02 to player_20, 19 keys. The padding from
// two() has to match the spelling in record_fields().
void numbered(std::vector<std::string>& out, const std::string& stem, int from, int to) {
    for (int i = from; i <= to; ++i) out.push_back(stem + "_" + two(i));
}

// The stored car and item keys, in the order both reading and writing use.
// Car 1 and the starting items are not among them: they are owned on every start.
void stored_cars_and_items(std::vector<std::string>& k) {
    numbered(k, "player", 2, 20);
    k.push_back("item_a");
    // Starts at 3 because variants 01 and 02 are owned from the start. Families b and c likewise
    // skip their starting variants, and item_d adds only the equipped choice since all four of its
    // variants begin owned.
    numbered(k, "item_a", 3, 20);
    k.push_back("item_b");
    numbered(k, "item_b", 2, 6);
    k.push_back("item_c");
    numbered(k, "item_c", 3, 10);
    k.push_back("item_d");
}

// Finds a field's address by key through a map built once, on first use. A key absent from
// record_fields() makes at() throw std::out_of_range, so a key added to the read or write order
// must be added there too.
int32_t* field(const std::string& key) {
    static const std::map<std::string, int32_t*> by_name = [] {
        std::map<std::string, int32_t*> m;
        for (const auto& [k, p] : Controller::record_fields()) m[k] = p;
        return m;
    }();
    return by_name.at(key);
}

// The values the game itself ever stores in a key; 0 is every key's value on a
// fresh install, so it is always among them.
struct Range {
    int32_t lo, hi;
    // Read a value past `hi` as `hi`, not 0: the keyboard key O raises the level
    // past the last one, and such a player keeps every level open.
    bool high_is_hi = false;
};

Range stored_range(const std::string& key) {
    static const std::map<std::string, Range> ranges = [] {
        std::map<std::string, Range> m = {
            {"level", {0, 31, true}},  // 31: all thirty won
            {"level_mode_02", {0, 12, true}},
            {"mode", {0, 4}},           {"money", {0, INT32_MAX}},    {"record", {INT32_MIN, INT32_MAX}},
            {"control", {0, 3}},        {"music", {0, 1}},            {"tank", {0, 12}},
            {"handle", {0, 10}},        {"mirror", {0, 14}},          {"tank_mode_02", {0, 12}},
            {"handle_mode_02", {0, 10}}, {"mirror_mode_02", {0, 14}}, {"player", {0, 20}},
            {"item_a", {0, 20}},        {"item_b", {0, 6}},           {"item_c", {0, 10}},
            {"item_d", {0, 4}},
        };
        std::vector<std::string> owned;
        stored_cars_and_items(owned);
        for (const std::string& k : owned)
            if (!m.count(k)) m[k] = {0, 1};  // an owned flag
        return m;
    }();
    auto it = ranges.find(key);
    return it == ranges.end() ? Range{INT32_MIN, INT32_MAX} : it->second;
}

}  // namespace

// Also lists values that are never stored, such as time, language and level_selected, because
// describe() shares every entry. The addresses stay valid for the whole run since the fields are
// static.
const std::vector<std::pair<std::string, int32_t*>>& Controller::record_fields() {
    static const std::vector<std::pair<std::string, int32_t*>> fields = {
        {"control", &control}, {"music", &music}, {"time", &time}, {"language", &language},
        {"player", &player}, {"player_01", &player_01}, {"player_02", &player_02}, {"player_03", &player_03},
        {"player_04", &player_04}, {"player_05", &player_05}, {"player_06", &player_06},
        {"player_07", &player_07}, {"player_08", &player_08}, {"player_09", &player_09},
        {"player_10", &player_10}, {"player_11", &player_11}, {"player_12", &player_12},
        {"player_13", &player_13}, {"player_14", &player_14}, {"player_15", &player_15},
        {"player_16", &player_16}, {"player_17", &player_17}, {"player_18", &player_18},
        {"player_19", &player_19}, {"player_20", &player_20},
        {"item_a", &item_a}, {"item_a_01", &item_a_01}, {"item_a_02", &item_a_02}, {"item_a_03", &item_a_03},
        {"item_a_04", &item_a_04}, {"item_a_05", &item_a_05}, {"item_a_06", &item_a_06},
        {"item_a_07", &item_a_07}, {"item_a_08", &item_a_08}, {"item_a_09", &item_a_09},
        {"item_a_10", &item_a_10}, {"item_a_11", &item_a_11}, {"item_a_12", &item_a_12},
        {"item_a_13", &item_a_13}, {"item_a_14", &item_a_14}, {"item_a_15", &item_a_15},
        {"item_a_16", &item_a_16}, {"item_a_17", &item_a_17}, {"item_a_18", &item_a_18},
        {"item_a_19", &item_a_19}, {"item_a_20", &item_a_20},
        {"item_b", &item_b}, {"item_b_01", &item_b_01}, {"item_b_02", &item_b_02}, {"item_b_03", &item_b_03},
        {"item_b_04", &item_b_04}, {"item_b_05", &item_b_05}, {"item_b_06", &item_b_06},
        {"item_c", &item_c}, {"item_c_01", &item_c_01}, {"item_c_02", &item_c_02}, {"item_c_03", &item_c_03},
        {"item_c_04", &item_c_04}, {"item_c_05", &item_c_05}, {"item_c_06", &item_c_06},
        {"item_c_07", &item_c_07}, {"item_c_08", &item_c_08}, {"item_c_09", &item_c_09},
        {"item_c_10", &item_c_10},
        {"item_d", &item_d}, {"item_d_01", &item_d_01}, {"item_d_02", &item_d_02}, {"item_d_03", &item_d_03},
        {"item_d_04", &item_d_04},
        {"tank", &tank}, {"handle", &handle}, {"mirror", &mirror}, {"tank_mode_02", &tank_mode_02},
        {"handle_mode_02", &handle_mode_02}, {"mirror_mode_02", &mirror_mode_02},
        {"level", &level}, {"level_mode_02", &level_mode_02}, {"money", &money}, {"record", &record},
        {"mode", &mode}, {"level_selected", &level_selected}, {"level_selected_mode_02", &level_selected_mode_02},
    };
    return fields;
}

// Keys read at start-up, in order: every key a save writes. The second
// family's progress is read back too, or a restart would lock its levels again.
const std::vector<std::string>& Controller::read_order() {
    static const std::vector<std::string> keys = [] {
        std::vector<std::string> k = {"level", "level_mode_02", "mode", "money", "record", "control", "music", "tank", "handle",
                                      "mirror", "tank_mode_02", "handle_mode_02", "mirror_mode_02", "player"};
        stored_cars_and_items(k);
        return k;
    }();
    return keys;
}

// Keys written by every save, in order.
const std::vector<std::string>& Controller::write_order() {
    static const std::vector<std::string> keys = [] {
        std::vector<std::string> k = {"level", "level_mode_02", "mode", "money", "record", "control", "music",
                                      "player"};
        stored_cars_and_items(k);
        // Upgrades come last here but before "player" when reading. The difference is harmless, as
        // values are matched by key and not by position.
        for (const char* u : {"tank", "handle", "mirror", "tank_mode_02", "handle_mode_02", "mirror_mode_02"})
            k.push_back(u);
        return k;
    }();
    return keys;
}

// Compares in lower case, so "EN_us" becomes "en_us" and gives 0. The separator after "en" is
// required: "enx" gives 1, as does an empty string.
int32_t language_for(const std::string& device_language) {
    std::string lower;
    // The cast to unsigned char is needed because tolower is undefined for negative values other
    // than EOF, which a plain char may hold for non-ASCII bytes.
    for (char c : device_language) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const bool english = lower == "en" || lower.rfind("en-", 0) == 0 || lower.rfind("en_", 0) == 0 ||
                         lower == "english";
    return english ? 0 : 1;
}

int32_t Controller::clamped_sum(int32_t a, int64_t b) {
    // Adding in 64 bits lets the overflow be seen before narrowing: 2147483647 + 1 gives
    // 2147483648, which is returned as 2147483647.
    const int64_t sum = static_cast<int64_t>(a) + b;
    if (sum > INT32_MAX) return INT32_MAX;
    if (sum < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(sum);
}

void Controller::describe(Describe<Controller>& d) {
    d.field("reset", &Controller::reset)
        .message("Post_Data", &Controller::Post_Data)
        .message("Load_Data", &Controller::Load_Data)
        .message("Load_Data_Local", &Controller::Load_Data_Local);
    d.shared("can_play", &can_play)
        .shared("game_started", &game_started)
        .shared("game_finished", &game_finished)
        .shared("paused", &paused)
        .shared("started", &started)
        .shared("finished", &finished);
    // Passing c_str() is sound because the names belong to a static table that outlives this call.
    for (const auto& [name, ptr] : record_fields()) d.shared(name.c_str(), ptr);
}

void Controller::on_start() {
    const Services& s = engine().services();
    // Without an app service the language falls back to "en", hence 0.
    language = language_for(s.app ? s.app->device_language() : std::string("en"));
    start_routine(Start_Controller());
    Load_Data_Local();
    // The tilt tuning and effects volume live in keys of their own, read with the record.
    Tilt_Tuning::load(engine().store());
    engine().set_effects_volume(Tilt_Tuning::effects_volume());
}

Routine Controller::Start_Controller() {
    // Stays ahead of the wait: on_start loads the record meanwhile, so a later wipe would let the
    // old values into the fields first.
    if (reset) engine().store().delete_all();
    engine().keep_across_scenes(object());
    co_await wait_seconds(3.0f);
    // Checked after the wait, when Load_Data_Local has already filled the fields, so a level
    // loaded as 0 becomes 1 before the menu opens.
    if (level == 0) level = 1;
    if (level_mode_02 == 0) level_mode_02 = 1;
    engine().load_scene("MainMenu");
}

void Controller::Load_Data_Local() {
    SettingsStore& store = engine().store();
    for (const std::string& key : read_order()) {
        int32_t value = store.get(key);
        // A value the game never stores (a hand-edited or damaged store) would be
        // acted on as it is: a level below 1 locking every level for good,
        // negative money. It is read as a fresh install's, and the log says so.
        const Range r = stored_range(key);
        if (value < r.lo || value > r.hi) {
            const int32_t mended = value > r.hi && r.high_is_hi ? r.hi : 0;
            engine().log().error("settings store: the stored " + key + " " + std::to_string(value) +
                                 " is not one from " + std::to_string(r.lo) + " to " + std::to_string(r.hi) +
                                 "; read as " + std::to_string(mended));
            value = mended;
        }
        *field(key) = value;
    }
    engine().log().info("Data Loaded LOCAL");
}

// Only logs; the record is left as Load_Data_Local set it.
void Controller::Load_Data() { engine().log().info("Data Loaded ONLINE"); }

Routine Controller::Post_Data() {
    co_await wait_seconds(0.2f);
    // The values saved are those of the record now, when the wait is over.
    StoreEntries entries;
    entries.reserve(write_order().size());
    // Copies each value, not its address, so the batch is a snapshot of one moment. Changes made
    // during the 0.2 second wait are included.
    for (const std::string& key : write_order()) entries.emplace_back(key, *field(key));
    engine().store().set_many(entries);
    if (EventRecorder* events = engine().services().events)
        events->record("store", "save", Json::array({static_cast<int>(entries.size())}));
    engine().log().info("Data Posted");
}

void GamePlay_Controller::describe(Describe<GamePlay_Controller>& d) {
    d.field("night_set", &GamePlay_Controller::night_set).shared("night", &night);
}

// The engine lights the world as `night` says, whether set here or by a script.
void GamePlay_Controller::on_late_frame() { engine().presentation().night = night; }

void GamePlay_Controller::on_create() {
    if (ObjectRef ads = engine().find("Ads")) engine().send(ads, "Banner_Hide");
    night = night_set;
    engine().presentation().night = night;
    // Only the chase counts stopped suspects; every other level's table must read 0.
    SuspectsStopped_Controller::suspects_stopped = 0;
    SuspectsStopped_Controller::suspects_stopped_counter = 0;
    Controller::can_play = false;
    Controller::game_started = false;
    Controller::game_finished = false;
}

}  // namespace pursuit::game
