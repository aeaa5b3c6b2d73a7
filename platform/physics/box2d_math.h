#pragma once
// Seen first by every file of the physics engine and by every file of ours that
// includes its headers (its rotations are computed in inline header code): its
// sines, cosines and angles come from our portable float functions, so a body
// turns by the same bits on every platform.
#include <math.h>

#include <cmath>

extern "C" {
float pursuit_sinf(float x);
float pursuit_cosf(float x);
float pursuit_atan2f(float y, float x);
}

#define sinf pursuit_sinf
#define cosf pursuit_cosf
#define atan2f pursuit_atan2f
