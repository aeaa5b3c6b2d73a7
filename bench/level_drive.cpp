// A whole mission, headless: a level driven flat out with the heaviest traffic
// for 90 s of game time (and the same as a gunfight), reported as simulated
// seconds per wall-clock second.
#include <benchmark/benchmark.h>

#include "game/register.hpp"
#include "game/state/controller.hpp"
#include "game/suspects/suspects.hpp"
#include "game/player/health.hpp"
#include "game/weapons/weapon.hpp"
#include "game/player/player.hpp"
#include <cstdio>
#include "platform/assets/assets.hpp"
#include "platform/backends/headless/headless.hpp"

#ifndef PURSUIT_ASSETS_DIR
#define PURSUIT_ASSETS_DIR "assets"
#endif

namespace {
using namespace pursuit;

AssetSet bench_assets() {
    std::vector<std::string> errors;
    AssetSet assets = AssetSet::load(PURSUIT_ASSETS_DIR, errors);
    // Every traffic set in the draw (the fastest car is chosen in drive()).
    assets.add_scene("Bench_Level", Json::parse(R"({
        "base": "level",
        "set": {"Road/Vehicle_Creator": {"Vehicle_Creator": {"vehicle_qty": 4}}}
    })"));
    // The same, as a chase: the gun firing all along and two gunmen firing back.
    assets.add_scene("Bench_Chase", Json::parse(R"({
        "base": "level",
        "set": {"Road/Vehicle_Creator": {"Vehicle_Creator": {"vehicle_qty": 4}},
                "Pickups/PowerUp_Creator": {"PowerUp_Creator": {"powerup_qty": 3}}},
        "objects": [{"template": "Chase"},
                    {"template": "Suspect_Gunman", "position": [-2.6, 0.193, 60]},
                    {"template": "Suspect_02_Gunman", "position": [7.7, 0.193, 90]}]
    })"));
    auto order = assets.build_order();
    order.push_back("Bench_Level");
    order.push_back("Bench_Chase");
    assets.set_build_order(order);
    assets.compose(errors);
    return assets;
}

void drive(benchmark::State& state, const char* scene, bool fire) {
    const AssetSet assets = bench_assets();
    constexpr int fps = 60;
    constexpr int frames = 90 * fps;
    size_t objects_at_end = 0;
    for (auto _ : state) {
        game::registry().reset_statics();
        game::Controller::control = 1;
        game::Controller::player = 20;  // the level swaps in the chosen car: the fastest
        HeadlessOptions options;
        options.fps = fps;
        HeadlessPlatform p(game::registry(), assets, options);
        if (!p.engine().start(scene)) {
            state.SkipWithError("the bench level did not load");
            return;
        }
        p.input().press(Key::Up);  // accelerate held from the start
        for (int i = 0; i < frames; ++i) {
            // The trigger counts from its press, and only once play is live: it is
            // pressed anew every second, so the gun fires from the end of the
            // countdown on.
            if (fire && i % fps == 0) {
                p.input().release(Key::X);
                p.frame();
                p.input().press(Key::X);
                ++i;
            }
            p.frame();
        }
        objects_at_end = p.engine().objects().size();
    }
    state.counters["sim_s_per_wall_s"] =
        benchmark::Counter(90.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["objects_at_end"] = static_cast<double>(objects_at_end);
}
void level_drive(benchmark::State& state) { drive(state, "Bench_Level", false); }
void chase_drive(benchmark::State& state) { drive(state, "Bench_Chase", true); }
BENCHMARK(level_drive)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(chase_drive)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace

BENCHMARK_MAIN();
