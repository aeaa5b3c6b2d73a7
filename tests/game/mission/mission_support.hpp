#pragma once
// Small readers shared by the mission tests.
#include <string>

#include "game_fixture.hpp"

namespace pursuit::testing {

// Live objects of exactly this name, active or not.
inline int count_named(Engine& engine, const std::string& name) {
    int n = 0;
    for (const ObjectRef& r : engine.objects())
        if (r->name == name) ++n;
    return n;
}

// The text of the label at `path`, or "<none>" when the object or its label is missing.
inline std::string label(Engine& engine, const std::string& path) {
    const Object* o = engine.find_path(path).get();
    return o && o->text ? o->text->text : "<none>";
}

}  // namespace pursuit::testing
