#pragma once
// From a browser's motion reading to the game's tilt (Input::tilt): the
// direction of gravity in g, in the frame of the screen as the player sees it
// now (x to the right, y up the screen, z out of it), so (0, 0, -1) lies flat
// and tipping the right side of the picture down gives a positive x, as pushing
// a gamepad's stick right does (PadMapper). Plain C++, so the web backend's
// browser binding only has to pass the numbers through.
#include <optional>

#include "platform/core/math.hpp"

namespace pursuit {

// `accelerationIncludingGravity` of a devicemotion event, in m/s², in the
// device's own frame as the W3C DeviceOrientation standard draws it: x toward the
// device's right side, y toward its top, z out of the screen, all in its
// natural (portrait) orientation. A component the browser gave as null is NaN.
struct MotionReading {
    double x = 0, y = 0, z = 0;
};

// Whose sign convention the reading follows.
//
// The W3C reading is the acceleration that holds the device up against
// gravity: lying flat, face up, it reads (0, 0, +9.81) (its Example 7; MDN's
// DeviceMotionEvent.accelerationIncludingGravity page says the same).
// Android's Chrome reports exactly that; Android's own accelerometer has this
// sign, which Chrome passes through (libgdx issue #1088 quotes Android's
// sensor documentation: +9.81 facing the sky).
//
// iOS reports every axis the other way round: lying flat it reads
// (0, 0, -9.81), as Core Motion does (1 g along -z, Apple's "Getting raw
// accelerometer events"). Seen and worked around in many places: a sensor
// logger's issues (tszheichoi/awesome-sensor-logger #2: "az is -9.8 on an
// iPhone face up, +9.8 on Android"; #20: "apply a negative sign to all three
// axes"), expo's sensors (expo/expo #3277 inverts iOS to match Android),
// cocos' engine (cocos/engine-native #2231, z opposite between the two) and
// page scripts that multiply every axis by -1 on iPhones. The platform's own
// test page for an upright screen even expects y = -9.81, iOS's sign
// (web-platform-tests orientation-event/motion/screen-upright-manual).
// Every iOS browser is WebKit, so the flag is about the system, not the
// browser's name (the page tells it by its devices: Chromium offers
// DeviceMotionEvent.requestPermission too, so that call tells nothing).
enum class MotionSigns {
    w3c,  // Android, and desktop browsers' sensor emulation
    ios,  // every browser on iPhone and iPad
};

// The reading's size past which it is refused: phones' accelerometers stop at
// 8 to 16 g, so anything larger is a knock, a drop or a broken reading, and
// steering by it would throw the car across the road.
inline constexpr double max_motion_g = 16.0;

// Standard gravity, which turns m/s² into g.
inline constexpr double standard_gravity = 9.80665;

// `screen_angle` is how far the device is turned counterclockwise from its
// natural orientation: `screen.orientation.angle` (0, 90, 180, 270), or the
// older `window.orientation` (0, 90, 180, -90). landscape-primary is 90 on
// phones, landscape-secondary 270; either way the tilt is in the picture's own
// frame, so both steer the same way for the player.
//
// Returns nullopt for a reading to ignore (keep the last tilt): a component that
// is NaN or infinite, a size beyond max_motion_g, or an angle that is not a
// multiple of 90 degrees.
std::optional<Vec3> tilt_from_motion(const MotionReading& reading, int screen_angle, MotionSigns signs);

}  // namespace pursuit
