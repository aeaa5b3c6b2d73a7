#pragma once
// Small scenes for the car's health, the pickups and the close calls: the game's
// own car and HUD templates, plus stand-ins that a test moves by hand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game_fixture.hpp"
#include "platform/engine/engine.hpp"

namespace pursuit::testing::health {

// The level's own opening (GamePlay_Controller clears the mission flags, which
// start the process as "finished") followed by `objects`.
inline Json scene_of(std::vector<Json> objects) {
    objects.insert(objects.begin(), Json{{"name", "GamePlay_Controller"},
                                         {"behaviours", {{{"class", "GamePlay_Controller"}, {"night_set", false}}}}});
    return Json{{"objects", objects}};
}

// Named and tagged like the car, with its body and collider, but no driving of
// its own; `children` ride on it (e.g. the side volumes).
inline Json stand_in_player(float x, float z, Json children = Json::array()) {
    return Json{{"name", "Player"},
                {"tag", "Player"},
                {"position", {x, 0.194, z}},
                {"collider", {{"center", {0, 0.7, 0}}, {"size", {2, 1.4, 4.6}}}},
                {"body", {{"mass", 1500}}},
                {"children", children}};
}

// A civilian vehicle (or anything else, by `tag`) that only moves when a test moves it.
inline Json block(const std::string& name, const std::string& tag, float x, float z) {
    return Json{{"name", name},
                {"tag", tag},
                {"layer", 10},
                {"position", {x, 0, z}},
                {"collider", {{"center", {0, 0.75, 0}}, {"size", {2, 1.5, 4.6}}}},
                {"body", {{"mass", 1300}}}};
}

inline Object* child_named(Object& parent, const std::string& name) {
    for (const ObjectRef& c : parent.children())
        if (c && c->name == name && !c->destroyed()) return c.get();
    return nullptr;
}

class HealthGame : public GameFixture {
public:
    explicit HealthGame(const Json& scene) : GameFixture({{"Health_Test", scene}}, one_step_per_frame()) {
        EXPECT_TRUE(start("Health_Test"));
        frames(1);
    }
};

}  // namespace pursuit::testing::health
