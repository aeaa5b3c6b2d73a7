#pragma once
#include "platform/reflect/reflect.hpp"

namespace pursuit::game {

// The registry of every game class, built once on first use (at process start,
// before any field changes, so static resets restore the true starting values).
const Registry& registry();

}  // namespace pursuit::game
