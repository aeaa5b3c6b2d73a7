// Frames per second of the headless loop: 500 objects, each with a collider, a
// moving body and two small behaviours, stepped at 60 frames per second.
#include <benchmark/benchmark.h>

#include "platform/assets/assets.hpp"
#include "platform/backends/headless/headless.hpp"

namespace {
using namespace pursuit;

// Drives forward and weaves, like traffic.
class Mover : public Behaviour {
public:
    static void describe(Describe<Mover>& d) { d.field("speed", &Mover::speed); }
    float speed = 10;
    void on_physics_step() override {
        Object& o = object();
        const float t = static_cast<float>(engine().game_time());
        o.local_position.z += speed * engine().delta_time();
        // The phase mixes game time with the car's own z, so cars weave out of step. The sideways
        // move is at most 0.02 a step and, unlike the forward one, is not scaled by the frame
        // time.
        o.local_position.x += std::sin(t + o.local_position.z * 0.1f) * 0.02f;
    }
};

// Reads shared state every frame, like the counters and labels do.
class Counter : public Behaviour {
public:
    static void describe(Describe<Counter>& d) { d.message("Bump", &Counter::Bump); }
    // One total for all Counters; nothing here sets it back, so it runs on from one call of
    // headless_loop to the next.
    static inline int total = 0;
    int hits = 0;
    void on_frame() override { total += object().position().z > 1000 ? 1 : 0; }
    void on_collision_begin(const Collision&) override { ++hits; }
    void Bump() { ++hits; }
};

void headless_loop(benchmark::State& state) {
    Registry reg;
    reg.add<Mover>("Mover");
    reg.add<Counter>("Counter");
    AssetSet assets;
    Json objects = Json::array();
    const int count = static_cast<int>(state.range(0));
    for (int i = 0; i < count; ++i) {
        // Four lanes at x = -7.7, -2.6, 2.5 and 7.6, in rows 9 apart. Of 500 cars the last, i =
        // 499, gets lane 3 and row 124, so z = 1116, already past the 1000 that Counter tests.
        const float lane = static_cast<float>(i % 4) * 5.1f - 7.7f;
        const float z = static_cast<float>(i / 4) * 9.0f;
        // The class names must match those given to reg.add. Speeds run from 8 to 12.
        objects.push_back({{"name", "car_" + std::to_string(i)},
                           {"tag", "vehicle"},
                           {"position", {lane, 0, z}},
                           {"collider", {{"size", {2, 1.5, 4.5}}}},
                           {"body", {{"mass", 1200}}},
                           {"behaviours", {{{"class", "Mover"}, {"speed", 8 + (i % 5)}}, {{"class", "Counter"}}}}});
    }
    assets.add_scene("Road", {{"objects", objects}});
    assets.set_build_order({"Road"});
    HeadlessPlatform platform(reg, assets, HeadlessOptions{});
    // After SkipWithError the loop below runs no frames, so no return is needed.
    if (!platform.engine().start("Road")) state.SkipWithError("scene did not load");
    for (auto _ : state) platform.frame();
    // The library divides a rate by CPU time unless real time is asked for.
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(headless_loop)->Arg(500)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
