#pragma once
// Small race and checkpoint scenes: a stand-in car that a test moves by hand,
// and the game's own gate, race and challenger templates.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game_fixture.hpp"
#include "platform/engine/engine.hpp"

namespace pursuit::testing::goals {

// Named and tagged like the car, with its body and collider, but no driving of its own.
inline Json stand_in_car(float z) {
    return Json{{"name", "Player"},
                {"tag", "Player"},
                {"position", {2.6, 0.194, z}},
                {"collider", {{"center", {0, 0.7, 0}}, {"size", {2, 1.4, 4.6}}}},
                {"body", {{"mass", 1500}}}};
}

inline Json gate(float x, float z) { return Json{{"template", "CheckPoint"}, {"position", {x, 0, z}}}; }

class GoalGame : public GameFixture {
public:
    explicit GoalGame(std::vector<Json> objects) : GameFixture({{"Goal_Test", Json{{"objects", objects}}}}, one_step_per_frame()) {
        EXPECT_TRUE(start("Goal_Test"));
    }
    void move_car_to(float z) {
        Object& car = must("Player");
        Vec3 p = car.position();
        p.z = z;
        car.set_position(p);
    }
    int live(const std::string& name) { return count_live(engine(), name); }
};

}  // namespace pursuit::testing::goals
