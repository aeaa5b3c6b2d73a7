#include "platform/core/format.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <system_error>

namespace pursuit {
namespace {

// Rounds the float's exact decimal value to `decimals` places, halves away from
// zero. Working on the exact expansion avoids the double rounding of v * 10.
std::string round_fixed(float v, int decimals) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
    // Labels format every frame, so the usual sizes take a fast path: a float
    // times 1 or 10 is exact in a double (24 + 4 bits), and so is its rounding.
    if (decimals <= 1 && std::fabs(v) < 1e9f) {
        const double scaled = static_cast<double>(std::fabs(v)) * (decimals == 1 ? 10.0 : 1.0);
        const long long n = static_cast<long long>(std::floor(scaled + 0.5));
        char buf[40];
        char* at = buf;
        if (std::signbit(v) && n != 0) *at++ = '-';
        at = std::to_chars(at, buf + sizeof buf, decimals == 1 ? n / 10 : n).ptr;
        if (decimals == 1) {
            *at++ = '.';
            *at++ = static_cast<char>('0' + n % 10);
        }
        return std::string(buf, at);
    }
    char buf[128];
    // A float's exact decimal expansion has at most ~150 digits after the point,
    // but 60 places decide the rounding of any value we show.
    std::snprintf(buf, sizeof buf, "%.60f", static_cast<double>(std::fabs(v)));
    std::string digits(buf);
    const size_t point = digits.find('.');
    std::string whole = digits.substr(0, point);
    std::string frac = digits.substr(point + 1);
    std::string kept = whole + frac.substr(0, static_cast<size_t>(decimals));
    const bool round_up = frac[static_cast<size_t>(decimals)] >= '5';
    if (round_up) {
        int i = static_cast<int>(kept.size()) - 1;
        for (; i >= 0; --i) {
            if (kept[static_cast<size_t>(i)] == '9') {
                kept[static_cast<size_t>(i)] = '0';
            } else {
                ++kept[static_cast<size_t>(i)];
                break;
            }
        }
        if (i < 0) kept.insert(kept.begin(), '1');
    }
    std::string out = kept.substr(0, kept.size() - static_cast<size_t>(decimals));
    if (decimals > 0) out += "." + kept.substr(kept.size() - static_cast<size_t>(decimals));
    // "-0" reads as a glitch on a counter; a value that rounds to zero shows plain zero.
    const bool all_zero = out.find_first_not_of("0.") == std::string::npos;
    if (std::signbit(v) && !all_zero) out.insert(out.begin(), '-');
    return out;
}

}  // namespace

std::string format_f0(float v) { return round_fixed(v, 0); }
std::string format_f1(float v) { return round_fixed(v, 1); }

std::string format_00(int32_t v) {
    // The magnitude in 64 bits: -2147483648 has no positive int32 to pad.
    const long long magnitude = v < 0 ? -static_cast<long long>(v) : static_cast<long long>(v);
    char buf[24];
    char* at = buf;
    if (v < 0) *at++ = '-';
    if (magnitude < 10) *at++ = '0';
    at = std::to_chars(at, buf + sizeof buf, magnitude).ptr;
    return std::string(buf, at);
}

std::string format_plain(float v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
    // Fixed notation: the shortest form alone would print 100000 as "1e+05" on a
    // cash label. The largest float needs 39 digits, the smallest 0.000...1 about 50.
    char buf[128];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    if (ec != std::errc{}) return std::to_string(v);
    return std::string(buf, end);
}

std::string format_plain(int32_t v) { return std::to_string(v); }

int32_t drop_fraction(float v) {
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0f) return std::numeric_limits<int32_t>::max();
    if (v <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

}  // namespace pursuit
