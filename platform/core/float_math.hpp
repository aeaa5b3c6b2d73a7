#pragma once
// Trigonometry for float that gives the same bits on every platform we build
// for. The C libraries' sinf, cosf, asinf, atan2f, hypotf and tanf differ in the
// last bit between platforms on a few percent of inputs, and one bit in a car's
// heading is enough for a chase to play out differently. These are computed in
// double with only the basic IEEE operations (add, multiply, divide, sqrt, which
// round the same way everywhere) and rounded once to float: within about half
// an ulp of the true value. Any result that can reach play (positions,
// headings, physics, random draws) goes through these; drawing may use libm.
//
// The file is compiled without contracting multiply-adds, so a compiler that
// could fuse them on one target does not change the bits there.
namespace pursuit::fmath {

float sin(float x);
float cos(float x);
float tan(float x);
float asin(float x);  // NaN outside [-1, 1]
float atan2(float y, float x);
float hypot(float x, float y);

}  // namespace pursuit::fmath

// The same functions with C linkage, for C and C++ code we build from source
// (the physics engine) whose calls to sinf, cosf and atan2f are mapped to them.
extern "C" {
float pursuit_sinf(float x);
float pursuit_cosf(float x);
float pursuit_atan2f(float y, float x);
}
