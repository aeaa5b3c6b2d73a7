/*
 * Wires an Engine to a store, services and input in two stages. The store and service pointers are
 * set first, since the engine is built with services_; what needs the engine's log follows: the
 * local advertising and analytics, and the store messages held back until then.
 */
#include "platform/backends/headless/headless.hpp"

#include <vector>

#include "platform/services/local_services.hpp"

namespace pursuit {

// An fps of 0 or less becomes 60, because frame() divides by it.
HeadlessPlatform::HeadlessPlatform(const Registry& registry, const AssetSet& assets, const HeadlessOptions& options)
    : fps_(options.fps > 0 ? options.fps : 60),
      service_events_(options.live_services ? unseen_ : events_),
      app_(service_events_, options.platform, options.language) {
    if (!options.live_services) events_.clock = [this] { return clock(); };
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
    // Stays events_ even with live services, when the recording services write to unseen_:
    // events() then shows what reaches this pointer, without those services' calls.
    services_.events = &events_;
    EngineConfig config;
    config.seed = options.seed;
    engine_ = std::make_unique<Engine>(registry, assets, services_, input_, config);
    if (options.live_services) {
        local_ads_ = make_local_advertising(engine_->log());
        local_analytics_ = make_local_analytics(engine_->log());
        services_.ads = local_ads_.get();
        services_.analytics = local_analytics_.get();
    }
    for (auto& m : store_problems_) engine_->log().error(m);
    store_problems_.clear();
}

}  // namespace pursuit
