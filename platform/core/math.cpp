/*
 * Converts between Euler angles in degrees and quaternions, and blends numbers and angles. Angles
 * read back from a rotation all pass through wrap_degrees, so equal turns tend to read alike.
 */
#include "platform/core/math.hpp"

#include "platform/core/float_math.hpp"

#include <algorithm>
#include <numbers>

namespace pursuit {
namespace {
constexpr float deg_to_rad = std::numbers::pi_v<float> / 180.0f;
constexpr float rad_to_deg = 180.0f / std::numbers::pi_v<float>;

Quat axis_angle(float ax, float ay, float az, float degrees) {
    const float half = degrees * deg_to_rad * 0.5f;
    const float s = fmath::sin(half);
    return {fmath::cos(half), ax * s, ay * s, az * s};
}

float wrap_degrees(float d) {
    // fmod keeps the sign, so -90 becomes 270. A tiny negative remainder plus 360 can round to
    // exactly 360, which the second test brings back to 0.
    float r = std::fmod(d, 360.0f);
    if (r < 0) r += 360.0f;
    if (r >= 360.0f) r -= 360.0f;
    // Round away float dust so 90 reads as 90, not 89.99999.
    const float snapped = std::round(r * 10000.0f) / 10000.0f;
    // -0 and 360 both read as 0.
    return (snapped >= 360.0f || snapped == 0.0f) ? 0.0f : snapped;
}
}  // namespace

float distance(Vec3 a, Vec3 b) { return (a - b).length(); }

Quat Quat::from_euler(Vec3 e) {
    // The rightmost factor acts first on a vector, which gives the order z, x, y; to_euler relies
    // on this same order.
    return axis_angle(0, 1, 0, e.y) * axis_angle(1, 0, 0, e.x) * axis_angle(0, 0, 1, e.z);
}

Quat Quat::normalized() const {
    const float n = std::sqrt(w * w + x * x + y * y + z * z);
    // A zero quaternion has no direction to keep, so it becomes the identity instead of dividing
    // by zero.
    if (n <= 0) return {};
    return {w / n, x / n, y / n, z / n};
}

Vec3 Quat::to_euler() const {
    // Rotation matrix R = Ry * Rx * Rz; read the angles back from its entries.
    const Quat q = normalized();
    const float m02 = 2 * (q.x * q.z + q.w * q.y);
    const float m10 = 2 * (q.x * q.y + q.w * q.z);
    const float m11 = 1 - 2 * (q.x * q.x + q.z * q.z);
    const float m12 = 2 * (q.y * q.z - q.w * q.x);
    const float m22 = 1 - 2 * (q.x * q.x + q.y * q.y);
    const float m00 = 1 - 2 * (q.y * q.y + q.z * q.z);
    const float m20 = 2 * (q.x * q.z - q.w * q.y);
    // m12 is -sin(x). Rounding can push it just past 1, where asin would give NaN, hence the
    // clamp.
    const float sx = std::clamp(-m12, -1.0f, 1.0f);
    float ex = fmath::asin(sx), ey, ez;
    if (std::fabs(sx) < 0.99999f) {
        ey = fmath::atan2(m02, m22);
        ez = fmath::atan2(m10, m11);
    } else {
        // Within about 0.26 degrees of straight up or down, y and z turn about nearly the same
        // axis and can't be told apart. The whole turn is given to y and z is set to 0.
        ey = fmath::atan2(-m20, m00);
        ez = 0;
    }
    return {wrap_degrees(ex * rad_to_deg), wrap_degrees(ey * rad_to_deg), wrap_degrees(ez * rad_to_deg)};
}

float lerp(float a, float b, float t) { return a + (b - a) * std::clamp(t, 0.0f, 1.0f); }

float lerp_angle(float a, float b, float t) {
    float d = std::fmod(b - a, 360.0f);
    // From 350 to 10 the difference is -340, which becomes 20, so halfway gives 360: the result is
    // not wrapped.
    if (d > 180.0f) d -= 360.0f;
    if (d < -180.0f) d += 360.0f;
    return a + d * std::clamp(t, 0.0f, 1.0f);
}

}  // namespace pursuit
