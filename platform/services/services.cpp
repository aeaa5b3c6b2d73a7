/*
 * Turns calls on the game's services into events instead of real effects, and stamps and trims
 * leaderboard dates. The recording services share the EventRecorder they were built with, so their
 * events form one sequence in call order, which must outlive them. Beyond the log, only two things
 * are kept here: HTTP callbacks waiting for poll(), and the application's quit flag.
 */
#include "platform/services/services.hpp"

#include <ctime>

#include "platform/store/utc.hpp"

namespace pursuit {

using nlohmann::json;

std::string leaderboard_date_now() { return utc_text("%Y-%m-%d %H:%M"); }

std::string leaderboard_date_cut(std::string date) {
    if (date.size() <= leaderboard_date_max) return date;
    // The byte at `end` is the first one dropped. While it continues a character, step back to
    // that character's lead byte: a three-byte character at 31 to 33 gives end 31, so all of it
    // goes.
    size_t end = leaderboard_date_max;
    while (end > 0 && (static_cast<unsigned char>(date[end]) & 0xC0) == 0x80) --end;
    date.resize(end);
    return date;
}

void EventRecorder::record(std::string service, std::string call, json args) {
    // Without a clock, events are stamped 0.
    events_.push_back(Event{clock ? clock() : 0.0, std::move(service), std::move(call), std::move(args)});
    // One event goes in per call, so dropping one is enough to hold the cap.
    if (events_.size() > max_events) {
        events_.pop_front();
        ++dropped_;
    }
}

void RecordingAdvertising::initialize(const std::string& game_id, bool test_mode) {
    r_.record("ads", "initialize", json::array({game_id, test_mode}));
}
void RecordingAdvertising::show() { r_.record("ads", "show"); }
void RecordingAdvertising::show(const std::string& placement) { r_.record("ads", "show", json::array({placement})); }
void RecordingAdvertising::banner_show(const std::string& placement) {
    r_.record("ads", "banner_show", json::array({placement}));
}
void RecordingAdvertising::banner_set_position(const std::string& position) {
    r_.record("ads", "banner_set_position", json::array({position}));
}
void RecordingAdvertising::banner_hide() { r_.record("ads", "banner_hide"); }

void RecordingAnalytics::initialize() { r_.record("analytics", "initialize"); }

void OfflineHttp::get(const std::string& url, Kind kind, std::function<void(const HttpResponse&)> done) {
    r_.record("http", "get", json::array({url, kind == Kind::text ? "text" : "picture"}));
    pending_.push_back(std::move(done));
}

void OfflineHttp::poll() {
    // Taken out before any callback runs: a callback that calls get() again adds to pending_, not
    // to the list being walked, and is answered at the next poll.
    auto ready = std::move(pending_);
    pending_.clear();
    HttpResponse failed;
    failed.network_error = true;
    failed.error = "no network in the simulator";
    for (auto& done : ready) done(failed);
}

void RecordingLeaderboard::post_score(int32_t score) { r_.record("leaderboard", "post_score", json::array({score})); }
// Same call name as the plain score; the second argument tells them apart.
void RecordingLeaderboard::post_score(int32_t score, int32_t level) {
    r_.record("leaderboard", "post_score", json::array({score, level}));
}
void RecordingLeaderboard::show_all() { r_.record("leaderboard", "show_all"); }

bool RecordingOpener::open(const std::string& address) {
    r_.record("open", "open", json::array({address}));
    return true;
}

void RecordingAudio::play(const std::string& source, const std::string& clip, float volume, float pitch, bool loop,
                          bool one_shot) {
    // A one-shot shows only in the call's name, not in its arguments.
    r_.record("audio", one_shot ? "play_one_shot" : "play",
              json::array({source, clip, volume, pitch, loop}));
}
void RecordingAudio::stop(const std::string& source) { r_.record("audio", "stop", json::array({source})); }

void RecordingApplication::quit() {
    // Nothing stops here; quit_requested() reports the flag from now on.
    quit_ = true;
    r_.record("app", "quit");
}
void RecordingApplication::set_target_frame_rate(int fps) {
    r_.record("app", "set_target_frame_rate", json::array({fps}));
}

}  // namespace pursuit
