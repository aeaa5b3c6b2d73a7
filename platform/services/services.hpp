#pragma once
// The services around the game: advertising, analytics, HTTP, leaderboard,
// opening addresses, sound output and the application itself. Each backend
// supplies real ones; the headless backend records every call as an event so
// tests can ask "was X requested".
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace pursuit {

class SettingsStore;

struct Event {
    double time;
    std::string service;
    std::string call;
    nlohmann::json args;
};

class EventRecorder {
public:
    // The clock that stamps events (the simulator's frames / fps).
    std::function<double()> clock;
    // Only the newest events stay, however long the run; the rest are counted.
    static constexpr size_t max_events = 20000;

    void record(std::string service, std::string call, nlohmann::json args = nlohmann::json::array());
    const std::deque<Event>& events() const { return events_; }
    size_t dropped() const { return dropped_; }

private:
    std::deque<Event> events_;
    size_t dropped_ = 0;
};

class Advertising {
public:
    virtual ~Advertising() = default;
    virtual void initialize(const std::string& game_id, bool test_mode) = 0;
    virtual void show() = 0;  // the default (interstitial) placement
    virtual void show(const std::string& placement) = 0;
    virtual void banner_show(const std::string& placement) = 0;
    virtual void banner_set_position(const std::string& position) = 0;
    virtual void banner_hide() = 0;
    // Whether the game should put up its own advert cards for these calls: only a
    // test's service does, to see what a real advert would cover. Real, local and
    // recording services say no.
    virtual bool wants_cards() const { return false; }
};

class Analytics {
public:
    virtual ~Analytics() = default;
    virtual void initialize() = 0;
};

// A downloaded picture, decoded to 8-bit RGBA rows, top row first.
struct DecodedPicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
};

struct HttpResponse {
    bool ok = false;
    int status = 0;
    // Which of the two kinds of failure it was: the request never got an answer
    // (refused address, no connection, timeout, too large) or the server said no.
    bool network_error = false;
    bool http_error = false;
    std::string error;  // what went wrong, when !ok
    std::string body;   // text, or the picture's bytes
    // For Kind::picture: the decoded picture, when the download was one we accept.
    std::shared_ptr<const DecodedPicture> picture;
};

class HttpClient {
public:
    virtual ~HttpClient() = default;
    enum class Kind { text, picture };
    // `done` runs on the main thread, from poll(), never inside get().
    virtual void get(const std::string& url, Kind kind, std::function<void(const HttpResponse&)> done) = 0;
    virtual void poll() = 0;
};

struct LeaderboardEntry {
    int32_t score = 0;
    int32_t level = 0;
    std::string date;  // UTC, "YYYY-MM-DD HH:MM"
};

// The date a score posted now is stamped with, as LeaderboardEntry::date has it.
std::string leaderboard_date_now();

// A stored date is whatever the file holds: one longer than any date we write
// is cut (on a whole UTF-8 character) so the table's row stays on screen.
inline constexpr size_t leaderboard_date_max = 32;
std::string leaderboard_date_cut(std::string date);

class Leaderboard {
public:
    virtual ~Leaderboard() = default;
    virtual void post_score(int32_t score) = 0;
    virtual void show_all() = 0;
    // The level the score was made on, for the table; services that keep no
    // levels take the plain score.
    virtual void post_score(int32_t score, int32_t level) {
        (void)level;
        post_score(score);
    }
    // The best `count` scores, best first; empty for services that keep none.
    virtual std::vector<LeaderboardEntry> top(int count) const {
        (void)count;
        return {};
    }
};

class AddressOpener {
public:
    virtual ~AddressOpener() = default;
    // Returns false when the address was refused or could not be opened.
    virtual bool open(const std::string& address) = 0;
};

class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    // `source` names the sound source (the object's path); a one-shot does not
    // cut what the source is already playing.
    virtual void play(const std::string& source, const std::string& clip, float volume, float pitch, bool loop,
                      bool one_shot) = 0;
    virtual void stop(const std::string& source) = 0;
};

class Application {
public:
    virtual ~Application() = default;
    virtual void quit() = 0;
    virtual bool quit_requested() const = 0;
    virtual std::string platform() const = 0;         // "desktop", "web", "iphone", …
    virtual std::string device_language() const = 0;  // a language tag: "en", "pt-BR", …
    virtual void set_target_frame_rate(int fps) = 0;
};

// What the engine and the game reach the outside world through.
struct Services {
    SettingsStore* store = nullptr;
    Advertising* ads = nullptr;
    Analytics* analytics = nullptr;
    HttpClient* http = nullptr;
    Leaderboard* leaderboard = nullptr;
    AddressOpener* opener = nullptr;
    AudioOutput* audio = nullptr;
    Application* app = nullptr;
    EventRecorder* events = nullptr;
};

// ---- the headless ones: every call becomes an event ----

class RecordingAdvertising final : public Advertising {
public:
    explicit RecordingAdvertising(EventRecorder& r) : r_(r) {}
    void initialize(const std::string& game_id, bool test_mode) override;
    void show() override;
    void show(const std::string& placement) override;
    void banner_show(const std::string& placement) override;
    void banner_set_position(const std::string& position) override;
    void banner_hide() override;

private:
    EventRecorder& r_;
};

class RecordingAnalytics final : public Analytics {
public:
    explicit RecordingAnalytics(EventRecorder& r) : r_(r) {}
    void initialize() override;

private:
    EventRecorder& r_;
};

// The simulator has no network: every request fails on the next poll, which is
// the game's ordinary error path.
class OfflineHttp final : public HttpClient {
public:
    explicit OfflineHttp(EventRecorder& r) : r_(r) {}
    void get(const std::string& url, Kind kind, std::function<void(const HttpResponse&)> done) override;
    void poll() override;

private:
    EventRecorder& r_;
    std::vector<std::function<void(const HttpResponse&)>> pending_;
};

class RecordingLeaderboard final : public Leaderboard {
public:
    explicit RecordingLeaderboard(EventRecorder& r) : r_(r) {}
    void post_score(int32_t score) override;
    void post_score(int32_t score, int32_t level) override;
    void show_all() override;

private:
    EventRecorder& r_;
};

class RecordingOpener final : public AddressOpener {
public:
    explicit RecordingOpener(EventRecorder& r) : r_(r) {}
    bool open(const std::string& address) override;

private:
    EventRecorder& r_;
};

class RecordingAudio final : public AudioOutput {
public:
    explicit RecordingAudio(EventRecorder& r) : r_(r) {}
    void play(const std::string& source, const std::string& clip, float volume, float pitch, bool loop,
              bool one_shot) override;
    void stop(const std::string& source) override;

private:
    EventRecorder& r_;
};

class RecordingApplication final : public Application {
public:
    RecordingApplication(EventRecorder& r, std::string platform, std::string language)
        : r_(r), platform_(std::move(platform)), language_(std::move(language)) {}
    void quit() override;
    bool quit_requested() const override { return quit_; }
    std::string platform() const override { return platform_; }
    std::string device_language() const override { return language_; }
    void set_target_frame_rate(int fps) override;

private:
    EventRecorder& r_;
    std::string platform_;
    std::string language_;
    bool quit_ = false;
};

}  // namespace pursuit
