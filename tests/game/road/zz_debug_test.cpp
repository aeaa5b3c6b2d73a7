/*
 * Moves the player onto the Level_Creator's trigger six times for each of two templates and prints
 * to stderr the trigger's place and the physics body count. Only the scene start is asserted.
 */
#include <gtest/gtest.h>
#include "road_support.hpp"
using namespace pursuit;
using namespace pursuit::testing;
using namespace pursuit::testing::road;
TEST(ZZDebug, Trigger) {
    for (const char* tpl : {"rain_drop", "road_segment_01"}) {
    Json scene = scene_of({stand_in_player(0, 0),
                     {{"name", "Level_Creator"},
                      {"position", {0.5, 1, 100}},
                      {"collider", {{"size", {40, 4, 4}}, {"trigger", true}}},
                      {"behaviours",
                       {{{"class", "Level_Creator"}, {"level_01", tpl}, {"level_02", tpl}}}}}});
    GameFixture game{{{"T", scene}}};
    ASSERT_TRUE(game.start("T"));
    fprintf(stderr, "---- %s\n", tpl);
    for (int i = 0; i < 6; ++i) {
        // Read before the frames run, so the line printed below can set the old place beside the
        // new one.
        float z = game.find("Level_Creator")->position().z;
        move_to_z(*game.find("Player"), z);
        game.frames(2);
        fprintf(stderr, "cycle %d trigger was %f now %f bodies %zu\n", i, z, game.find("Level_Creator")->position().z, game.engine().physics().body_count());
    }
    }
}
