#include "platform/core/format.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

ShortestDigits shortest_digits(float v) {
    ShortestDigits s;
    s.negative = std::signbit(v);
    if (v == 0) {
        s.digits = "0";
        return s;
    }
    // The fewest significant digits that read back as the same float (at most 9),
    // and among those the nearest to its exact value. The correctly rounded digits
    // at a length may miss while a neighbour one step away reads back, so both
    // neighbours are tried too.
    const float a = std::fabs(v);
    for (int precision = 1; precision <= 9; ++precision) {
        char buf[48];
        std::snprintf(buf, sizeof buf, "%.*e", precision - 1, static_cast<double>(a));
        const char* e = std::strchr(buf, 'e');
        uint64_t m = 0;
        for (const char* c = buf; c < e; ++c)
            if (*c != '.') m = m * 10 + static_cast<uint64_t>(*c - '0');
        const int exponent = std::atoi(e + 1);
        // The correctly rounded digits (printf rounds the exact value, ties to even)
        // when they read back; else the neighbour that does, the nearer if both.
        uint64_t best = 0;
        double best_error = -1;
        for (const uint64_t candidate : {m, m - 1, m + 1}) {
            if (candidate == 0) continue;
            char text[48];
            std::snprintf(text, sizeof text, "%llue%d", static_cast<unsigned long long>(candidate),
                          exponent - precision + 1);
            if (std::strtof(text, nullptr) != a) continue;
            const double error = std::fabs(std::strtod(text, nullptr) - static_cast<double>(a));
            if (candidate == m) {
                best = m, best_error = 0;
                break;
            }
            if (best_error < 0 || error < best_error) best = candidate, best_error = error;
        }
        if (best_error < 0 && precision < 9) continue;
        if (best_error < 0) best = m;
        s.digits = std::to_string(best);
        // m + 1 may carry into one more digit (999 -> 1000): the first digit moves up a power.
        s.exponent = exponent + static_cast<int>(s.digits.size()) - precision;
        while (s.digits.size() > 1 && s.digits.back() == '0') s.digits.pop_back();
        return s;
    }
    return s;
}

namespace {

// The shortest digits in fixed notation. A whole number prints exactly (every
// float that large is whole, and its exact value is as short as any other).
std::string fixed_text(float v, const ShortestDigits& s) {
    const int n = static_cast<int>(s.digits.size());
    if (s.exponent >= n - 1) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.0f", static_cast<double>(v));
        return buf;
    }
    std::string out = s.negative ? "-" : "";
    if (s.exponent < 0) {
        out += "0.";
        out.append(static_cast<size_t>(-s.exponent - 1), '0');
        out += s.digits;
    } else {
        out += s.digits.substr(0, static_cast<size_t>(s.exponent) + 1);
        out += '.';
        out += s.digits.substr(static_cast<size_t>(s.exponent) + 1);
    }
    return out;
}

}  // namespace

std::string format_plain(float v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
    // Fixed notation: the shortest form alone would print 100000 as "1e+05" on a
    // cash label. Written out by hand so every platform's C library gives the same text.
    return fixed_text(v, shortest_digits(v));
}

std::string shortest_text(float v) {
    if (std::isnan(v)) return "nan";
    if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
    const ShortestDigits s = shortest_digits(v);
    // Scientific or fixed, whichever is shorter; fixed on a tie.
    std::string sci = s.negative ? "-" : "";
    sci += s.digits[0];
    if (s.digits.size() > 1) sci += "." + s.digits.substr(1);
    char exp[16];
    std::snprintf(exp, sizeof exp, "e%c%02d", s.exponent < 0 ? '-' : '+', s.exponent < 0 ? -s.exponent : s.exponent);
    sci += exp;
    std::string fixed = fixed_text(v, s);
    return fixed.size() <= sci.size() ? fixed : sci;
}

std::string format_plain(int32_t v) { return std::to_string(v); }

int32_t drop_fraction(float v) {
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0f) return std::numeric_limits<int32_t>::max();
    if (v <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

}  // namespace pursuit
