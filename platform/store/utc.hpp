#pragma once
// The time now in UTC, by strftime's `format`; by default the stamp a damaged
// save's moved-aside copy is named with ("20261225T101500Z"), in every store.
#include <string>

namespace pursuit {

std::string utc_text(const char* format = "%Y%m%dT%H%M%SZ");

}  // namespace pursuit
