#pragma once
// The road every mission is driven on, in world units (x across, z ahead): one
// place for what the cars, the pickups, the checkpoints and the autopilot all
// measure it by.
#include <array>

namespace pursuit::game::road {

// The centres of the four lanes, left to right.
inline constexpr std::array<float, 4> lane_centres{-7.7f, -2.6f, 2.6f, 7.7f};
// How far across a car may go: just beyond the outer lane centres, so the player's
// car can hug the kerb and no further.
inline constexpr float car_half_width = 9;
// How far across a suspect's target may go: the outer lanes' edges.
inline constexpr float lane_edge = 8;
// Pickups land within this, so every one can be reached from a lane.
inline constexpr float pickup_half_width = 8.5f;
// A car's pivot rests at this height on the road and never rises above it.
inline constexpr float ride_height = 0.194f;
// What the player's car has left this far behind leaves play: a suspect gets away,
// a pickup can no longer be taken, a checkpoint is missed.
inline constexpr float behind_limit = 40;
// A car's yaw (and its body's roll) per unit of sideways offset from where it steers.
inline constexpr float turn_per_offset = -4;

}  // namespace pursuit::game::road
