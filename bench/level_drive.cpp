// A whole mission, headless: a level driven flat out with the heaviest traffic
// for 90 s of game time (and the same as a gunfight), reported as simulated
// seconds per wall-clock second. held_chase plays the heaviest level's chase
// for its whole clock with the car kept alive, so the figure is the cost of a
// chase, not of a score table.
//
// Under callgrind, only the played mission is counted:
//   valgrind --tool=callgrind --collect-atstart=no
//       build/release/bench/bench_level_drive --benchmark_filter=held_chase --benchmark_min_time=0
#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <string>
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_TOGGLE_COLLECT
#endif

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
    // Level_030 grown tenfold: ten suspects for each of its four, and ten traffic
    // creators where it has one, each a tenth of the spacing further on, so the
    // road carries ten times the cars, spread out rather than stacked.
    {
        std::ifstream in(std::string(PURSUIT_ASSETS_DIR) + "/scenes/Level_030.json");
        Json scaled = Json::parse(in);
        const Json suspects = scaled["objects"];
        for (int k = 1; k < 10; ++k) {
            for (const Json& o : suspects) {
                if (!o.contains("position")) continue;
                Json copy = o;
                copy["position"][2] = o["position"][2].get<float>() + 500.0f * static_cast<float>(k);
                scaled["objects"].push_back(copy);
            }
            scaled["objects"].push_back(Json{
                {"name", "Bench_Vehicle_Creator_" + std::to_string(k)},
                {"position", Json::array({0, 6, 140})},
                {"behaviours", Json::array({Json{{"class", "Vehicle_Creator"},
                                                 {"vehicle_set", Json::array({"vehicle_set_01", "vehicle_set_02",
                                                                              "vehicle_set_03", "vehicle_set_04"})},
                                                 {"vehicle_qty", 4},
                                                 {"position_target", 10.0 * k}}})}});
        }
        assets.add_scene("Bench_Level_030_x10", scaled);
    }
    auto order = assets.build_order();
    order.push_back("Bench_Level");
    order.push_back("Bench_Chase");
    order.push_back("Bench_Level_030_x10");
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
// Level_030 as the campaign reaches it (level 30 selected), the accelerator held
// from the start, the car's life set back to full every 2 s so the chase is never
// cut short. The iteration's time is the mission from its first frame to the
// frame its clock stops play (start-up left out); the score table's next 5 s are
// timed beside it.
void play_held_chase(benchmark::State& state, const char* scene) {
    const AssetSet assets = bench_assets();
    constexpr int fps = 60;
    constexpr int table_frames = 5 * fps;
    constexpr int most_frames = 120 * fps;
    double played = 0, table_s = 0, table_frames_run = 0, objects = 0;
    int64_t frames_played = 0;
    using clock = std::chrono::steady_clock;
    for (auto _ : state) {
        game::registry().reset_statics();
        game::Controller::level_selected = 30;
        HeadlessOptions options;
        options.fps = fps;
        HeadlessPlatform p(game::registry(), assets, options);
        if (!p.engine().start(scene)) {
            state.SkipWithError("the level did not load");
            return;
        }
        p.input().press(Key::Up);
        bool was_playing = false;
        int frame = 0;
        const auto t0 = clock::now();
        CALLGRIND_TOGGLE_COLLECT;
        for (; frame < most_frames; ++frame) {
            if (frame > 0 && frame % (2 * fps) == 0) game::LifeBar_Player::life = 1;
            p.frame();
            if (game::Controller::can_play) was_playing = true;
            else if (was_playing) break;
        }
        CALLGRIND_TOGGLE_COLLECT;
        const auto t1 = clock::now();
        objects = static_cast<double>(p.engine().objects().size());
        for (int i = 0; i < table_frames; ++i) p.frame();
        const auto t2 = clock::now();
        if (!was_playing) {
            state.SkipWithError("play never started");
            return;
        }
        const double mission = std::chrono::duration<double>(t1 - t0).count();
        state.SetIterationTime(mission);
        played = static_cast<double>(frame + 1) / fps;
        frames_played = frame + 1;
        table_s += std::chrono::duration<double>(t2 - t1).count();
        table_frames_run += table_frames;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["mission_s"] = played;
    state.counters["frames"] = static_cast<double>(frames_played);
    state.counters["objects_at_end"] = objects;
    state.counters["sim_s_per_wall_s"] = benchmark::Counter(played * n, benchmark::Counter::kIsRate);
    state.counters["table_ms_per_sim_s"] = 1000.0 * table_s / (table_frames_run / fps);
}

void held_chase(benchmark::State& state) { play_held_chase(state, "Level_030"); }
// The same with ten times the suspects and the traffic: the cost should grow no
// faster than the scene does (compare instructions with held_chase's).
void held_chase_x10(benchmark::State& state) { play_held_chase(state, "Bench_Level_030_x10"); }

void level_drive(benchmark::State& state) { drive(state, "Bench_Level", false); }
void chase_drive(benchmark::State& state) { drive(state, "Bench_Chase", true); }
BENCHMARK(level_drive)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(chase_drive)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(held_chase)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseManualTime();
BENCHMARK(held_chase_x10)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
