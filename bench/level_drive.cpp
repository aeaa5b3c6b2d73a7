// A whole mission, headless: a level driven flat out with the heaviest traffic
// for 90 s of game time, reported as simulated seconds per wall-clock second.
#include <benchmark/benchmark.h>

#include "game/register.hpp"
#include "game/state/controller.hpp"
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
    // The fastest car and every traffic set in the draw.
    assets.add_scene("Bench_Level", Json::parse(R"({
        "base": "level",
        "remove": ["Player_01"],
        "set": {"Road/Vehicle_Creator": {"Vehicle_Creator": {"vehicle_qty": 4}}},
        "objects": [{"template": "player_20", "position": [2.6, 0.194, 0]}]
    })"));
    auto order = assets.build_order();
    order.push_back("Bench_Level");
    assets.set_build_order(order);
    assets.compose(errors);
    return assets;
}

void level_drive(benchmark::State& state) {
    const AssetSet assets = bench_assets();
    constexpr int fps = 60;
    constexpr int frames = 90 * fps;
    size_t objects_at_end = 0;
    for (auto _ : state) {
        game::registry().reset_statics();
        game::Controller::control = 1;
        HeadlessOptions options;
        options.fps = fps;
        HeadlessPlatform p(game::registry(), assets, options);
        if (!p.engine().start("Bench_Level")) {
            state.SkipWithError("the bench level did not load");
            return;
        }
        p.input().press(Key::Up);  // accelerate held from the start
        for (int i = 0; i < frames; ++i) p.frame();
        objects_at_end = p.engine().objects().size();
    }
    state.counters["sim_s_per_wall_s"] =
        benchmark::Counter(90.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["objects_at_end"] = static_cast<double>(objects_at_end);
}
BENCHMARK(level_drive)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace

BENCHMARK_MAIN();
