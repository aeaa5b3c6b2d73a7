#include "platform/core/float_math.hpp"

#include <cmath>
#include <limits>

namespace pursuit::fmath {
namespace {

constexpr double pi = 3.141592653589793238462643383279502884;
constexpr double half_pi = pi / 2;
constexpr double two_over_pi = 2 / pi;
// pi/2 in three parts of 33 bits or fewer, so k * part is exact for |k| < 2^20:
// x - k*p1 - k*p2 - k*p3 then loses nothing a float result could see.
constexpr double pio2_1 = 1.57079632673412561417e+00;
constexpr double pio2_2 = 6.07710050650619224932e-11;
constexpr double pio2_3 = 2.02226624879595063154e-21;
constexpr double reduce_limit = 1.6e6;  // |k| stays below 2^20

// x = k * pi/2 + r with |r| <= about pi/4. Beyond the limit the result is
// still the same on every platform, only no longer close to the true value
// (no input of the game is anywhere near it).
double reduce(double x, int& quadrant) {
    if (std::fabs(x) > reduce_limit) x = std::fmod(x, 2 * pi);
    const double k = std::nearbyint(x * two_over_pi);
    quadrant = static_cast<int>(static_cast<long long>(k) & 3);
    return ((x - k * pio2_1) - k * pio2_2) - k * pio2_3;
}

// Taylor series in Horner form on |r| <= pi/4: the first left-out term is below
// 3e-14 of the result, far under a float's half ulp (6e-8).
double sin_poly(double r) {
    const double r2 = r * r;
    double p = 1.0 / 6227020800.0;            //  1/13!
    p = p * r2 - 1.0 / 39916800.0;            // -1/11!
    p = p * r2 + 1.0 / 362880.0;              //  1/9!
    p = p * r2 - 1.0 / 5040.0;                // -1/7!
    p = p * r2 + 1.0 / 120.0;                 //  1/5!
    p = p * r2 - 1.0 / 6.0;                   // -1/3!
    return r + r * r2 * p;
}

double cos_poly(double r) {
    const double r2 = r * r;
    double p = 1.0 / 87178291200.0;           //  1/14!
    p = p * r2 - 1.0 / 479001600.0;           // -1/12!
    p = p * r2 + 1.0 / 3628800.0;             //  1/10!
    p = p * r2 - 1.0 / 40320.0;               // -1/8!
    p = p * r2 + 1.0 / 720.0;                 //  1/6!
    p = p * r2 - 1.0 / 24.0;                  // -1/4!
    p = p * r2 + 0.5;                         //  1/2!
    return 1.0 - r2 * p;
}

// atan for t >= 0, in double.
double atan_pos(double t) {
    if (std::isinf(t)) return half_pi;
    bool inverted = t > 1;
    if (inverted) t = 1 / t;
    // tan(pi/12) = 2 - sqrt(3): above it, atan(t) = pi/6 + atan((t*sqrt3 - 1)/(t + sqrt3)).
    constexpr double sqrt3 = 1.732050807568877293527446341505872367;
    bool shifted = t > 0.2679491924311227;
    if (shifted) t = (t * sqrt3 - 1) / (t + sqrt3);
    // |t| <= 0.268: the series t - t^3/3 + ... to t^31 leaves less than 1e-18.
    const double t2 = t * t;
    double p = 0;
    for (int n = 31; n >= 3; n -= 2) p = ((n / 2) % 2 ? -1.0 : 1.0) / n + t2 * p;
    double a = t + t * t2 * p;
    if (shifted) a += pi / 6;
    if (inverted) a = half_pi - a;
    return a;
}

}  // namespace

float sin(float x) {
    if (!std::isfinite(x)) return std::numeric_limits<float>::quiet_NaN();
    if (x == 0) return x;  // keeps the sign of zero
    int q;
    const double r = reduce(x, q);
    const double v = (q & 1) ? cos_poly(r) : sin_poly(r);
    return static_cast<float>(q & 2 ? -v : v);
}

float cos(float x) {
    if (!std::isfinite(x)) return std::numeric_limits<float>::quiet_NaN();
    int q;
    const double r = reduce(x, q);
    const double v = (q & 1) ? sin_poly(r) : cos_poly(r);
    return static_cast<float>((q == 1 || q == 2) ? -v : v);
}

float tan(float x) {
    if (!std::isfinite(x)) return std::numeric_limits<float>::quiet_NaN();
    if (x == 0) return x;
    int q;
    const double r = reduce(x, q);
    const double s = sin_poly(r), c = cos_poly(r);
    return static_cast<float>((q & 1) ? -c / s : s / c);
}

float asin(float x) {
    if (std::isnan(x) || std::fabs(x) > 1) return std::numeric_limits<float>::quiet_NaN();
    if (x == 0) return x;
    const double d = x;
    // d*d is exact in double (two 24-bit significands), and so is 1 - d*d.
    const double c = std::sqrt(1 - d * d);
    const double a = c == 0 ? half_pi : atan_pos(std::fabs(d) / c);
    return static_cast<float>(x < 0 ? -a : a);
}

float atan2(float y, float x) {
    if (std::isnan(x) || std::isnan(y)) return std::numeric_limits<float>::quiet_NaN();
    const bool y_neg = std::signbit(y), x_neg = std::signbit(x);
    double a;
    if (y == 0) {
        a = x_neg ? pi : 0;  // atan2(+-0, -0 or negative) = +-pi
    } else if (std::isinf(x) && std::isinf(y)) {
        a = x_neg ? 3 * pi / 4 : pi / 4;
    } else {
        // Both in double: the quotient of two floats never overflows there.
        a = x == 0 ? half_pi : atan_pos(std::fabs(static_cast<double>(y)) / std::fabs(static_cast<double>(x)));
        if (x_neg) a = pi - a;
    }
    return static_cast<float>(y_neg ? -a : a);
}

float hypot(float x, float y) {
    if (std::isinf(x) || std::isinf(y)) return std::numeric_limits<float>::infinity();
    if (std::isnan(x) || std::isnan(y)) return std::numeric_limits<float>::quiet_NaN();
    const double a = x, b = y;  // squares exact in double, no overflow
    return static_cast<float>(std::sqrt(a * a + b * b));
}

}  // namespace pursuit::fmath

extern "C" {
float pursuit_sinf(float x) { return pursuit::fmath::sin(x); }
float pursuit_cosf(float x) { return pursuit::fmath::cos(x); }
float pursuit_atan2f(float y, float x) { return pursuit::fmath::atan2(y, x); }
}
