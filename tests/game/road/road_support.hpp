#pragma once
// Small scene pieces and readers shared by the road and traffic tests.
#include <string>
#include <vector>

#include "game_fixture.hpp"

namespace pursuit::testing::road {

// A stand-in for the player's car: named and tagged as the car is, with the car's
// body and collider, but no driving of its own, so a test moves it by hand.
inline Json stand_in_player(float x, float z) {
    return Json{{"name", "Player"},
                {"tag", "Player"},
                {"position", {x, 1, z}},
                {"collider", {{"center", {0, 0.7, 0}}, {"size", {2, 1.4, 4.6}}}},
                {"body", {{"mass", 1500}}}};
}

inline Json scene_of(std::vector<Json> objects) { return Json{{"objects", objects}}; }

// Live root objects of exactly this name, in creation order.
inline std::vector<Object*> roots_named(Engine& engine, const std::string& name) {
    std::vector<Object*> out;
    for (const ObjectRef& r : engine.objects())
        if (!r->parent() && r->name == name && !r->destroyed()) out.push_back(r.get());
    return out;
}

inline void move_to_z(Object& o, float z) {
    Vec3 p = o.position();
    p.z = z;
    o.set_position(p);
}

}  // namespace pursuit::testing::road
