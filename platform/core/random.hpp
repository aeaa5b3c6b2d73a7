#pragma once
// The engine's one random source. Seedable, and the same sequence on every
// platform (no std distributions, whose output differs between libraries).
#include <cstdint>

namespace pursuit {

class Random {
public:
    explicit Random(uint64_t seed = 1) { reseed(seed); }
    void reseed(uint64_t seed);
    // An integer in [a, b): b itself is never drawn. b <= a gives a.
    int32_t random_int(int32_t a, int32_t b);
    // A float in [a, b]: both ends can be drawn.
    float random_float(float a, float b);
    uint64_t next_u64();

private:
    uint64_t s_[4]{};
};

}  // namespace pursuit
