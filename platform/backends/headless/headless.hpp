#pragma once
// The headless backend: the engine with recording services, scripted input and
// a fixed frame rate. Used by the simulator, the tests and the benchmarks.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/engine.hpp"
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
        engine_->tick(1.0 / fps_);
    }
    uint64_t frames() const { return frames_; }
    // The simulator's clock: frames / fps since the run began (during a frame,
    // counting that frame).
    double clock() const { return static_cast<double>(frames_) / fps_; }
    int fps() const { return fps_; }

private:
    int fps_;
    uint64_t frames_ = 0;
    EventRecorder events_;
    RecordingAdvertising ads_{events_};
    RecordingAnalytics analytics_{events_};
    OfflineHttp http_{events_};
    RecordingLeaderboard leaderboard_{events_};
    RecordingOpener opener_{events_};
    RecordingAudio audio_{events_};
    RecordingApplication app_;
    std::vector<std::string> store_problems_;
    std::unique_ptr<SettingsStore> store_;
    Services services_;
    Input input_;
    std::unique_ptr<Engine> engine_;
};

}  // namespace pursuit
