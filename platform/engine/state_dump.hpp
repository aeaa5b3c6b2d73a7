#pragma once
// The game's state as JSON (every registered static field, every object with its
// components, the log and the recorded service events) and setting a static field
// by name: what the simulator's --dump and `set`, and the page's test hook, offer.
#include <cstdint>
#include <string>

#include "platform/reflect/reflect.hpp"
#include "platform/services/services.hpp"

namespace pursuit {

class Engine;

// `clock` and `frames` are the backend's own count; `recorded` may be null (no recorder).
Json dump_state(Engine& engine, double clock, uint64_t frames, const EventRecorder* recorded);

// A --set or script value: JSON when it reads as JSON (numbers, true, false,
// "quoted"), else the plain text as a string.
Json value_of(const std::string& text);

// Sets "Class.field" from its text; false with `why` naming what was expected.
bool set_static(const Registry& registry, const std::string& qualified, const std::string& text, std::string& why);

}  // namespace pursuit
