// Rain: the emitter riding in front of the camera, how often it drops a streak at
// different frame rates, and the streaks' fall and end.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "game/road/weather.hpp"
#include "road_support.hpp"

using namespace pursuit;
using namespace pursuit::testing;
using namespace pursuit::testing::road;
using pursuit::game::Rain_Drop;

namespace {

HeadlessOptions at_fps(int fps) {
    HeadlessOptions o;
    o.fps = fps;
    return o;
}

Json rain_scene(bool with_camera) {
    std::vector<Json> objects;
    if (with_camera) objects.push_back({{"name", "Main Camera"}, {"position", {1, 5, -10}}});
    objects.push_back({{"template", "Rain_Effect"}, {"position", {3, 2, 50}}});
    return scene_of(objects);
}

// Streaks that were not there before, remembered in `seen` by handle (a new
// streak may take the memory of one that just went).
using Seen = std::set<std::pair<uint32_t, uint32_t>>;
int new_streaks(Engine& engine, Seen& seen) {
    int n = 0;
    for (const ObjectRef& r : engine.objects())
        if (r->get<Rain_Drop>() && seen.insert({r.index(), r.generation()}).second) ++n;
    return n;
}

}  // namespace

TEST(Rain, OneStreakAFrameBelowAHundredFramesAndFewerAbove) {
    struct Case {
        int fps;
        int min_gap, max_gap;  // frames from one streak to the next
    };
    // The timer restarts from 0 once it passes 0.01 s, so 0.01 s frames (100 fps)
    // need two frames and 0.005 s frames (200 fps) two or three.
    for (const Case& c : {Case{30, 1, 1}, Case{60, 1, 1}, Case{99, 1, 1}, Case{100, 2, 2}, Case{200, 2, 3}}) {
        SCOPED_TRACE(c.fps);
        GameFixture game{{{"Rain_Test", rain_scene(true)}}, at_fps(c.fps)};
        ASSERT_TRUE(game.start("Rain_Test"));
        Seen seen;
        std::vector<int> spawn_frames;
        for (int frame = 1; frame <= 40; ++frame) {
            game.frames(1);
            const int n = new_streaks(game.engine(), seen);
            ASSERT_LE(n, 1) << "at most one streak a frame";
            if (n) spawn_frames.push_back(frame);
        }
        ASSERT_GE(spawn_frames.size(), 10u);
        for (size_t i = 1; i < spawn_frames.size(); ++i) {
            const int gap = spawn_frames[i] - spawn_frames[i - 1];
            EXPECT_GE(gap, c.min_gap) << "frame " << spawn_frames[i];
            EXPECT_LE(gap, c.max_gap) << "frame " << spawn_frames[i];
        }
    }
}

TEST(Rain, RidesInFrontOfTheCameraOrStaysPutWithoutOne) {
    for (const bool camera : {true, false}) {
        SCOPED_TRACE(camera ? "camera" : "no camera");
        GameFixture game{{{"Rain_Test", rain_scene(camera)}}};
        ASSERT_TRUE(game.start("Rain_Test"));
        Object* rain = game.find("Rain_Effect");
        ASSERT_NE(rain, nullptr);
        const Vec3 local = camera ? Vec3{0, 1.6f, 4.6f} : Vec3{3, 2, 50};
        EXPECT_EQ(rain->parent(), camera ? game.find("Main Camera") : nullptr);
        EXPECT_FLOAT_EQ(rain->local_position.x, local.x);
        EXPECT_FLOAT_EQ(rain->local_position.y, local.y);
        EXPECT_FLOAT_EQ(rain->local_position.z, local.z);
        Seen seen;
        float lo = 1e9f, hi = -1e9f;
        for (int frame = 0; frame < 300; ++frame) {
            game.frames(1);
            for (const ObjectRef& r : game.engine().objects()) {
                if (!r->get<Rain_Drop>() || !seen.insert({r.index(), r.generation()}).second) continue;
                // Each streak starts in the emitter's frame at the emitter's own height and depth.
                EXPECT_EQ(r->parent(), rain);
                EXPECT_FLOAT_EQ(r->local_position.y, local.y);
                EXPECT_FLOAT_EQ(r->local_position.z, local.z);
                lo = std::min(lo, r->local_position.x);
                hi = std::max(hi, r->local_position.x);
            }
        }
        EXPECT_GE(lo, -10);
        EXPECT_LE(hi, 10);
        EXPECT_LT(lo, -9) << "spread across the whole width";
        EXPECT_GT(hi, 9);
        if (camera) {
            // It moves with the camera.
            game.find("Main Camera")->set_position({-4, 5, 200});
            const Vec3 at = rain->position();
            EXPECT_FLOAT_EQ(at.x, -4);
            EXPECT_FLOAT_EQ(at.y, 6.6f);
            EXPECT_FLOAT_EQ(at.z, 204.6f);
        }
    }
}

TEST(Rain, StreaksFallTwentyASecondAndGoAfterSixTenths) {
    // Inside a turned emitter: the fall is along the emitter's own y.
    const Json scene = scene_of({{{"name", "Emitter"},
                                  {"position", {0, 50, 0}},
                                  {"euler", {0, 0, 90}},
                                  {"children",
                                   {{{"name", "Streak"}, {"position", {2, 10, 4}}, {"behaviours", {{{"class", "Rain_Drop"}}}}}}}}});
    GameFixture game{{{"Streak_Test", scene}}, at_fps(50)};
    ASSERT_TRUE(game.start("Streak_Test"));
    game.frames(25);
    Object* streak = game.find("Streak");
    ASSERT_NE(streak, nullptr);
    EXPECT_NEAR(streak->local_position.y, 0, 1e-4);
    EXPECT_FLOAT_EQ(streak->local_position.x, 2);
    EXPECT_FLOAT_EQ(streak->local_position.z, 4);
    game.frames(4);  // 0.58 s
    ASSERT_NE(game.find("Streak"), nullptr);
    EXPECT_NEAR(streak->local_position.y, -1.6f, 1e-4);
    game.frames(2);  // 0.62 s
    EXPECT_EQ(game.find("Streak"), nullptr);
}
