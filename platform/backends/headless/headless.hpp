#pragma once
// The headless backend: the engine with recording services, scripted input and
// a fixed frame rate. Used by the simulator, the tests and the benchmarks.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/engine.hpp"
#include "platform/input/input.hpp"
#include "platform/services/services.hpp"
#include "platform/store/store.hpp"

namespace pursuit {

class AssetSet;

struct HeadlessOptions {
    uint64_t seed = 1;
    int fps = 60;
    std::string platform = "desktop";
    std::string language = "en";
    // A store file; none means an in-memory store.
    std::optional<std::filesystem::path> store_path;
    // Real services a test wires in instead of the recording ones (not owned;
    // they must outlive the platform). Calls to them are not recorded as events.
    HttpClient* http = nullptr;
    AddressOpener* opener = nullptr;
    // As a window's or a page's game, for playing back their replays: the local
    // advertising and analytics stand-ins (which write to the log and put up the
    // game's own advert cards), the other services' calls not recorded, events
    // unstamped, and the clock the sum of the frames' own time steps.
    bool live_services = false;
};

class HeadlessPlatform {
public:
    HeadlessPlatform(const Registry& registry, const AssetSet& assets, const HeadlessOptions& options);

    Engine& engine() { return *engine_; }
    Input& input() { return input_; }
    EventRecorder& events() { return events_; }
    SettingsStore& store() { return *store_; }
    Application& app() { return app_; }
    // One frame of 1/fps seconds.
    // Events recorded during frame k carry the time k / fps, the frame's end.
    void frame() {
        ++frames_;
        clock_ = static_cast<double>(frames_) / fps_;
        engine_->tick(1.0 / fps_);
    }
    // One frame of `dt` seconds, as a window's frame is.
    void frame(double dt) {
        ++frames_;
        clock_ += dt;
        engine_->tick(dt);
    }
    uint64_t frames() const { return frames_; }
    // The simulator's clock: frames / fps since the run began (during a frame,
    // counting that frame), or the sum of the frames' steps.
    double clock() const { return clock_; }
    // Used instead of the platform's own from now on (before the first scene opens).
    void use_store(SettingsStore& store) { services_.store = &store; }
    void use_leaderboard(Leaderboard& leaderboard) { services_.leaderboard = &leaderboard; }
    int fps() const { return fps_; }

private:
    int fps_;
    uint64_t frames_ = 0;
    double clock_ = 0;
    EventRecorder events_;
    EventRecorder unseen_;  // the services' calls a live game does not record
    EventRecorder& service_events_;
    RecordingAdvertising ads_{service_events_};
    RecordingAnalytics analytics_{service_events_};
    OfflineHttp http_{service_events_};
    RecordingLeaderboard leaderboard_{service_events_};
    RecordingOpener opener_{service_events_};
    RecordingAudio audio_{service_events_};
    RecordingApplication app_;
    std::unique_ptr<Advertising> local_ads_;
    std::unique_ptr<Analytics> local_analytics_;
    std::vector<std::string> store_problems_;
    std::unique_ptr<SettingsStore> store_;
    Services services_;
    Input input_;
    std::unique_ptr<Engine> engine_;
};

}  // namespace pursuit
