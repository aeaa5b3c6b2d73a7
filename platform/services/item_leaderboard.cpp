// The scores are a JSON array in the order they were posted, each
// {"score": int32, "level": int32, "date": "YYYY-MM-DD HH:MM"}; the posting order
// is what breaks ties, as the file leaderboard's row ids do.
#include "platform/services/item_leaderboard.hpp"

#include <algorithm>
#include <climits>
#include <numeric>
#include <nlohmann/json.hpp>

namespace pursuit {

namespace {

using json = nlohmann::json;

bool is_int32(const json& v) {
    if (v.is_number_unsigned()) return v.get<uint64_t>() <= static_cast<uint64_t>(INT32_MAX);
    if (v.is_number_integer()) return v.get<int64_t>() >= INT32_MIN && v.get<int64_t>() <= INT32_MAX;
    return false;
}

class ItemLeaderboard final : public Leaderboard {
public:
    ItemLeaderboard(std::shared_ptr<ItemStorage> storage, StoreErrorSink report, std::function<void()> on_show)
        : record_(std::move(storage), leaderboard_item_key, "leaderboard", std::move(report)),
          on_show_(std::move(on_show)) {
        // Runs in the body, when every member is constructed, because read() fills entries_, which
        // is declared after record_.
        record_.load([this](const std::string& text) { return read(text); });
    }

    void post_score(int32_t score) override { post_score(score, 0); }

    void post_score(int32_t score, int32_t level) override {
        entries_.push_back(LeaderboardEntry{score, level, leaderboard_date_now()});
        trim();
        save();
    }

    void show_all() override {
        if (on_show_) on_show_();
    }

    std::vector<LeaderboardEntry> top(int count) const override {
        if (count <= 0) return {};
        std::vector<LeaderboardEntry> out = entries_;
        // Sorts a copy, as entries_ must keep its posting order. Stability puts the earlier of two
        // equal scores first: 10, 30, 30 with a count of 2 gives both 30s in the order posted.
        std::stable_sort(out.begin(), out.end(),
                         [](const LeaderboardEntry& a, const LeaderboardEntry& b) { return a.score > b.score; });
        if (out.size() > static_cast<size_t>(count)) out.resize(static_cast<size_t>(count));
        return out;
    }

private:
    // Keeps the scores that would fill the table's first item_leaderboard_kept
    // rows, in the order posted: one sort however many there are too many (an
    // item written elsewhere may hold any number), not one search per score.
    void trim() {
        const size_t kept = static_cast<size_t>(item_leaderboard_kept);
        if (entries_.size() <= kept) return;
        std::vector<size_t> order(entries_.size());
        std::iota(order.begin(), order.end(), size_t{0});
        std::stable_sort(order.begin(), order.end(),
                         [this](size_t a, size_t b) { return entries_[a].score > entries_[b].score; });
        std::vector<char> keep(entries_.size(), 0);
        for (size_t i = 0; i < kept; ++i) keep[order[i]] = 1;
        std::vector<LeaderboardEntry> out;
        out.reserve(kept);
        for (size_t i = 0; i < entries_.size(); ++i)
            if (keep[i]) out.push_back(std::move(entries_[i]));
        entries_ = std::move(out);
    }

    // Returns what is wrong with `text`, or "" once its scores are taken.
    std::string read(const std::string& text) {
        json j;
        try {
            j = json::parse(text);
        } catch (const json::exception& e) {
            return e.what();
        }
        if (!j.is_array()) return "not a JSON list of scores";
        std::vector<LeaderboardEntry> entries;
        entries.reserve(j.size());
        for (size_t i = 0; i < j.size(); ++i) {
            const json& e = j[i];
            const std::string which = "score #" + std::to_string(i + 1);
            if (!e.is_object()) return which + " is not an object";
            const auto score = e.find("score"), level = e.find("level"), date = e.find("date");
            if (score == e.end() || !is_int32(*score)) return which + " has no whole-number \"score\"";
            if (level == e.end() || !is_int32(*level)) return which + " has no whole-number \"level\"";
            if (date == e.end() || !date->is_string()) return which + " has no \"date\" text";
            entries.push_back(LeaderboardEntry{static_cast<int32_t>(score->get<int64_t>()),
                                               static_cast<int32_t>(level->get<int64_t>()),
                                               leaderboard_date_cut(date->get<std::string>())});
        }
        entries_ = std::move(entries);
        trim();
        return "";
    }

    void save() {
        json j = json::array();
        for (const LeaderboardEntry& e : entries_)
            j.push_back(json{{"score", e.score}, {"level", e.level}, {"date", e.date}});
        // Compact and pure ASCII. A date with invalid UTF-8 gets replacement characters, where the
        // default handler would throw out of post_score().
        record_.save(j.dump(-1, ' ', true, json::error_handler_t::replace));
    }

    ItemRecord record_;
    std::function<void()> on_show_;
    std::vector<LeaderboardEntry> entries_;  // in the order posted
};

}  // namespace

std::unique_ptr<Leaderboard> open_item_leaderboard(std::shared_ptr<ItemStorage> storage, StoreErrorSink report,
                                                   std::function<void()> on_show) {
    return std::make_unique<ItemLeaderboard>(std::move(storage), std::move(report), std::move(on_show));
}

}  // namespace pursuit
