// The full frame, offscreen at 1280x720: one simulated frame of the heaviest
// chase (most traffic, rain, night, suspects firing, the player's gun held)
// and drawing it, on whatever GL the machine has (Mesa's llvmpipe on CI: run
// with LP_NUM_THREADS=2). Reported as frames per second.
#include <benchmark/benchmark.h>

#include "game/register.hpp"
#include "game/state/controller.hpp"
#include "platform/assets/assets.hpp"
#include "platform/backends/headless/headless.hpp"
#include "platform/reflect/reflect.hpp"
#include "platform/render/screenshot.hpp"

#ifndef PURSUIT_ASSETS_DIR
#define PURSUIT_ASSETS_DIR "assets"
#endif

namespace {
using namespace pursuit;

AssetSet heavy_assets() {
    std::vector<std::string> errors;
    AssetSet assets = AssetSet::load(PURSUIT_ASSETS_DIR, errors);
    assets.add_scene("Bench_Night_Rain_Chase", Json::parse(R"({
        "base": "level",
        "set": {"GamePlay_Controller": {"GamePlay_Controller": {"night_set": true}},
                "Road/Vehicle_Creator": {"Vehicle_Creator": {"vehicle_qty": 4}},
                "Pickups/PowerUp_Creator": {"PowerUp_Creator": {"powerup_qty": 3}}},
        "objects": [{"template": "Chase"},
                    {"template": "Rain_Effect"},
                    {"template": "Suspect_Gunman", "position": [-2.6, 0.193, 60]},
                    {"template": "Suspect_02_Gunman", "position": [7.7, 0.193, 90]}]
    })"));
    auto order = assets.build_order();
    order.push_back("Bench_Night_Rain_Chase");
    assets.set_build_order(order);
    assets.compose(errors);
    return assets;
}

void BM_RenderFrame(benchmark::State& state) {
    const AssetSet assets = heavy_assets();
    game::registry().reset_statics();
    HeadlessOptions options;
    HeadlessPlatform p(game::registry(), assets, options);
    if (!p.engine().start("Bench_Night_Rain_Chase")) return state.SkipWithError("the bench level did not load");
    render::Screenshooter shooter;
    render::Image img;
    std::string error;
    // Into the chase first: countdown over, traffic and suspects on the road, the gun firing.
    p.input().press(Key::Up);
    p.input().press(Key::X);
    for (int i = 0; i < 6 * 60; ++i) p.frame();
    if (!shooter.render(p.engine(), img, error)) return state.SkipWithError(error.c_str());
    for (auto _ : state) {
        p.frame();
        shooter.render(p.engine(), img, error);
        benchmark::DoNotOptimize(img.rgba.data());
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["objects"] = static_cast<double>(p.engine().objects().size());
}
// Wall-clock time: the drawing happens on llvmpipe's own threads, not the calling one.
BENCHMARK(BM_RenderFrame)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
