#pragma once
// Number formats used by every label, so the whole game rounds and pads alike.
#include <cstdint>
#include <string>

namespace pursuit {

// Rounded to a whole number (halves away from zero), no separators: 2.5 -> "3".
std::string format_f0(float v);
// One decimal, halves away from zero: 0.25 -> "0.3".
std::string format_f1(float v);
// At least two digits, zero padded: 5 -> "05", 123 -> "123", -3 -> "-03".
std::string format_00(int32_t v);
// Plain decimal: the shortest text that reads back as the same float (1.5, 100, 0.1).
std::string format_plain(float v);
std::string format_plain(int32_t v);

// The fewest significant digits that read back as the same float, and the power
// of ten of the first one: 0.1f is {"1", -1}, 100000.f is {"1", 5}.
struct ShortestDigits {
    bool negative = false;
    std::string digits;
    int exponent = 0;
};
ShortestDigits shortest_digits(float v);
// The float's shortest text, fixed or scientific, whichever is shorter: the text
// every platform's dumps give for it.
std::string shortest_text(float v);
// Cash paid into money drops the fraction.
int32_t drop_fraction(float v);

}  // namespace pursuit
