#pragma once
// Scene pieces shared by the suspect tests: a hand-moved stand-in for the
// player's car, a civilian vehicle that does not drive, and readers.
#include <string>
#include <vector>

#include "game/suspects/suspects.hpp"
#include "game_fixture.hpp"

namespace pursuit::testing::suspects {

inline Json scene_of(std::vector<Json> objects) { return Json{{"objects", objects}}; }

// Named and tagged as the car, with its collider, but no behaviour: a test moves it.
inline Json stand_in_player(float z) {
    return Json{{"name", "Player"},
                {"tag", "Player"},
                {"position", {0, 0.19, z}},
                {"collider", {{"center", {0, 0.7, 0}}, {"size", {2, 1.4, 4.6}}}},
                {"body", {{"mass", 1500}}}};
}

// A parked civilian car: the probes' "vehicle" tag, a body, no driving.
inline Json parked_vehicle(const std::string& name, float x, float z) {
    return Json{{"name", name},
                {"tag", "vehicle"},
                {"layer", 10},
                {"position", {x, 0, z}},
                {"collider", {{"center", {0, 0.75, 0}}, {"size", {2, 1.5, 4.6}}}},
                {"body", {{"mass", 1300}}}};
}

inline Json template_copy(const std::string& tpl, float x, float z) {
    return Json{{"template", tpl}, {"position", {x, 0.193, z}}};
}

template <class T>
T* behaviour_on(GameFixture& game, const std::string& path) {
    ObjectRef r = game.engine().find_path(path);
    return r ? r->get<T>() : nullptr;
}

inline void place(Object& o, float x, float z) {
    Vec3 p = o.position();
    o.set_position({x, p.y, z});
}

}  // namespace pursuit::testing::suspects
