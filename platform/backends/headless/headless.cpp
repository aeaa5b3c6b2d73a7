#include "platform/backends/headless/headless.hpp"

#include <vector>

namespace pursuit {

HeadlessPlatform::HeadlessPlatform(const Registry& registry, const AssetSet& assets, const HeadlessOptions& options)
    : fps_(options.fps > 0 ? options.fps : 60), app_(events_, options.platform, options.language) {
    events_.clock = [this] { return clock(); };
    if (options.store_path) {
        // Problems met while opening are told once the log exists; later ones at once.
        store_ = open_sqlite_store(*options.store_path, [this](const std::string& m) {
            if (engine_) {
                engine_->log().error(m);
            } else {
                store_problems_.push_back(m);
            }
        });
    } else {
        store_ = make_memory_store();
    }
    services_.store = store_.get();
    services_.ads = &ads_;
    services_.analytics = &analytics_;
    services_.http = options.http ? options.http : &http_;
    services_.leaderboard = &leaderboard_;
    services_.opener = options.opener ? options.opener : &opener_;
    services_.audio = &audio_;
    services_.app = &app_;
    services_.events = &events_;
    EngineConfig config;
    config.seed = options.seed;
    engine_ = std::make_unique<Engine>(registry, assets, services_, input_, config);
    for (auto& m : store_problems_) engine_->log().error(m);
    store_problems_.clear();
}

}  // namespace pursuit
