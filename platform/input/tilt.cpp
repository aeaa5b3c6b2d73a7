#include "platform/input/tilt.hpp"

#include <cmath>

namespace pursuit {

std::optional<Vec3> tilt_from_motion(const MotionReading& reading, int screen_angle, MotionSigns signs) {
    if (!std::isfinite(reading.x) || !std::isfinite(reading.y) || !std::isfinite(reading.z)) return std::nullopt;
    if (screen_angle % 90 != 0) return std::nullopt;
    const double size = std::sqrt(reading.x * reading.x + reading.y * reading.y + reading.z * reading.z);
    if (size > max_motion_g * standard_gravity) return std::nullopt;

    // Gravity in g, in the device's frame: the W3C reading points away from
    // the ground, gravity toward it; iOS's reading already points toward it.
    const double to_gravity = (signs == MotionSigns::ios ? 1.0 : -1.0) / standard_gravity;
    const double gx = reading.x * to_gravity, gy = reading.y * to_gravity, gz = reading.z * to_gravity;

    // The picture is turned against the device, so the player's right is the
    // device's right turned by the screen angle. Exact quarter turns: no sine
    // of a float may put a stray 1e-8 into the steering of a level device.
    switch (((screen_angle / 90) % 4 + 4) % 4) {
        case 1: return Vec3(static_cast<float>(-gy), static_cast<float>(gx), static_cast<float>(gz));
        case 2: return Vec3(static_cast<float>(-gx), static_cast<float>(-gy), static_cast<float>(gz));
        case 3: return Vec3(static_cast<float>(gy), static_cast<float>(-gx), static_cast<float>(gz));
        default: return Vec3(static_cast<float>(gx), static_cast<float>(gy), static_cast<float>(gz));
    }
}

}  // namespace pursuit
