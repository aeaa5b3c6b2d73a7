#pragma once
// Small readers shared by the mission tests.
#include <string>

#include "game_fixture.hpp"

namespace pursuit::testing {

// The text of the label at `path`, or "<none>" when the object or its label is missing.
inline std::string label(Engine& engine, const std::string& path) {
    const Object* o = engine.find_path(path).get();
    return o && o->text ? o->text->text : "<none>";
}

}  // namespace pursuit::testing
