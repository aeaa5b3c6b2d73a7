// Box2D times every island it solves and every phase of a step for its profile,
// reading the clock two or three times per island (about 100 reads a step on a
// busy road). Nothing here reads that profile, so its timer never looks at the
// clock: the same as the physics engine's own timer on targets without one (the
// web build), and the clock reads' cost is gone from every native step.
#include <box2d/b2_timer.h>

b2Timer::b2Timer() {}

void b2Timer::Reset() {}

float b2Timer::GetMilliseconds() const { return 0.0f; }
