// The full frame, offscreen at 1280x720: one simulated frame of the heaviest
// chase the campaign has (Level_030: night, rain, four suspects with gunmen,
// the most traffic; the player's gun held) and drawing it, on whatever GL the
// machine has (Mesa's llvmpipe on CI: run with LP_NUM_THREADS=2). Each frame
// ends as the windowed game's does: everything drawn and finished (the window
// would swap here); no pixels are read back. Reported as frames per second of
// wall-clock time, simulation and drawing together: the mean, the median frame, and the
// worst frame after the first beside its ratio to the median (a shader compiled in the
// middle of play shows there as one frame many times the median).
//
//   LP_NUM_THREADS=2 build/<dir>/bench/bench_render_frame
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "game/register.hpp"
#include "game/state/controller.hpp"
#include "platform/assets/assets.hpp"
#include "platform/backends/headless/headless.hpp"
#include "platform/reflect/reflect.hpp"
#include "platform/render/offscreen.hpp"
#include "platform/render/renderer.hpp"

#ifndef PURSUIT_ASSETS_DIR
#define PURSUIT_ASSETS_DIR "assets"
#endif

namespace {
using namespace pursuit;

constexpr const char* heaviest_level = "Level_030";
constexpr const char* stand_in = "Bench_Night_Rain_Chase";

// Level_030 when the campaign ships it; otherwise Level_01's road made as heavy by hand.
std::string heavy_level(AssetSet& assets, std::vector<std::string>& errors) {
    const auto order = assets.build_order();
    if (std::find(order.begin(), order.end(), heaviest_level) != order.end()) return heaviest_level;
    assets.add_scene(stand_in, Json::parse(R"({
        "base": "level",
        "set": {"GamePlay_Controller": {"GamePlay_Controller": {"night_set": true}},
                "Road/Vehicle_Creator": {"Vehicle_Creator": {"vehicle_qty": 4}},
                "Pickups/PowerUp_Creator": {"PowerUp_Creator": {"powerup_qty": 3}}},
        "objects": [{"template": "Chase"},
                    {"template": "Rain_Effect"},
                    {"template": "Suspect_Gunman", "position": [-2.6, 0.193, 60]},
                    {"template": "Suspect_Gunman", "position": [7.7, 0.193, 80]},
                    {"template": "Suspect_Gunman", "position": [-7.7, 0.193, 100]},
                    {"template": "Suspect_02_Gunman", "position": [2.6, 0.193, 120]}]
    })"));
    auto with = order;
    with.push_back(stand_in);
    assets.set_build_order(with);
    assets.compose(errors);
    return stand_in;
}

// CPU seconds spent so far by llvmpipe's drawing threads (Linux; 0 elsewhere). On a
// busy machine the wall-clock figure includes waiting for a core; this shows the work.
double raster_cpu_seconds() {
    double total = 0;
    std::error_code ec;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ec)) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        if (name.rfind("llvmpipe", 0) != 0) continue;
        std::ifstream stat(task.path() / "stat");
        std::string line;
        std::getline(stat, line);
        const size_t close = line.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream fields(line.substr(close + 2));
        std::string f;
        double ticks = 0;
        for (int i = 3; i <= 15 && fields >> f; ++i)
            if (i == 14 || i == 15) ticks += std::stod(f);  // utime, stime
        total += ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
    }
    return total;
}

void BM_RenderFrame(benchmark::State& state) {
    // Every run compiles its shaders as a first play does: Mesa's cache on disk would hide
    // a compile in the middle of play (MESA_SHADER_CACHE_DISABLE=false keeps the cache).
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
    std::vector<std::string> errors;
    AssetSet assets = AssetSet::load(PURSUIT_ASSETS_DIR, errors);
    const std::string level = heavy_level(assets, errors);
    game::registry().reset_statics();
    HeadlessOptions options;
    HeadlessPlatform p(game::registry(), assets, options);
    if (!p.engine().start(level)) return state.SkipWithError(("the level " + level + " did not load").c_str());
    std::string error;
    auto context = render::OffscreenContext::create(1280, 720, error);
    if (!context) return state.SkipWithError(error.c_str());
    std::vector<std::string> problems;
    render::RenderSettings settings;
    settings.models_dir = PURSUIT_MODELS_DIR;
    auto renderer = std::make_unique<render::Renderer>(settings, problems);
    if (!problems.empty()) return state.SkipWithError(problems.front().c_str());
    // Into the chase first: countdown over, traffic and suspects on the road, the gun firing.
    p.input().press(Key::Up);
    p.input().press(Key::X);
    for (int i = 0; i < 6 * 60; ++i) p.frame();
    context->bind();
    const double raster_before = raster_cpu_seconds();
    std::vector<double> frame_ms;
    frame_ms.reserve(4096);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        p.frame();
        renderer->draw(p.engine(), context->width(), context->height());
        context->finish();
        frame_ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    if (!frame_ms.empty()) {
        const double first_ms = frame_ms.front();
        const double worst_ms = frame_ms.size() > 1 ? *std::max_element(frame_ms.begin() + 1, frame_ms.end()) : first_ms;
        std::vector<double> sorted = frame_ms;
        std::nth_element(sorted.begin(), sorted.begin() + static_cast<long>(sorted.size() / 2), sorted.end());
        const double median_ms = sorted[sorted.size() / 2];
        state.counters["median_fps"] = 1000 / median_ms;
        state.counters["first_ms"] = first_ms;
        state.counters["worst_ms"] = worst_ms;  // after the first frame
        state.counters["worst_x_median"] = worst_ms / median_ms;
    }
    const double frames = std::max<double>(1, static_cast<double>(state.iterations()));
    state.counters["raster_cpu_ms"] = (raster_cpu_seconds() - raster_before) * 1000 / frames;
    state.counters["objects"] = static_cast<double>(p.engine().objects().size());
    state.SetLabel(level);
    renderer.reset();  // its GL objects go while the context is still current
}
// Wall-clock time: the drawing happens on llvmpipe's own threads, not the calling one.
BENCHMARK(BM_RenderFrame)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
