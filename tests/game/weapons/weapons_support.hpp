#pragma once
// Scene pieces and readers shared by the gun and gunfire tests.
#include <string>
#include <vector>

#include "game_fixture.hpp"

namespace pursuit::testing::weapons {

inline Json scene_of(std::vector<Json> objects) { return Json{{"objects", objects}}; }

// Named and tagged as the player's car, with its body and collider, moved by hand.
inline Json stand_in_player(float z) {
    return Json{{"name", "Player"},
                {"tag", "Player"},
                {"position", {0, 0.194, z}},
                {"collider", {{"center", {0, 0.7, 0}}, {"size", {2, 1.4, 4.6}}}},
                {"body", {{"mass", 1500}}}};
}

// Sounds played on the source at `path` so far.
inline std::vector<std::string> clips_played(HeadlessPlatform& p, const std::string& path) {
    std::vector<std::string> out;
    for (const Event& e : p.events().events())
        if (e.service == "audio" && e.call == "play" && e.args.size() > 1 && e.args[0] == path)
            out.push_back(e.args[1].get<std::string>());
    return out;
}

}  // namespace pursuit::testing::weapons
