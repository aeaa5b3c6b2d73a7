/*
 * Expands one seed into four state words and draws integers and floats from them with integer
 * steps that don't depend on the platform.
 */
#include "platform/core/random.hpp"

namespace pursuit {
namespace {
uint64_t splitmix(uint64_t& x) {
    uint64_t z = (x += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}
uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
}  // namespace

void Random::reseed(uint64_t seed) {
    // splitmix advances seed on each call, so the four words differ and can't all be zero, a state
    // the generator would never leave.
    for (auto& s : s_) s = splitmix(seed);
}

// xoshiro256**
uint64_t Random::next_u64() {
    const uint64_t result = rotl(s_[1] * 5, 7) * 9;
    const uint64_t t = s_[1] << 17;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = rotl(s_[3], 45);
    return result;
}

int32_t Random::random_int(int32_t a, int32_t b) {
    // Returns without drawing, so the sequence does not advance.
    if (b <= a) return a;
    const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(b) - a);
    // Scales the top 32 bits to the span: for [0, 10) a draw of 0x80000000 gives 5. Both factors
    // fit 32 bits, so the product can't overflow.
    const uint64_t r = (next_u64() >> 32) * span >> 32;
    return static_cast<int32_t>(static_cast<int64_t>(a) + static_cast<int64_t>(r));
}

float Random::random_float(float a, float b) {
    // 24 random bits over 2^24 - 1 steps, so 0 and 1 are both reachable.
    const float u = static_cast<float>(next_u64() >> 40) / 16777215.0f;
    // Returns b itself, since a + (b - a) may round to a neighbouring value.
    if (u >= 1.0f) return b;
    return a + (b - a) * u;
}

}  // namespace pursuit
