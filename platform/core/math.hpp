#pragma once
// Vectors and rotations for a left-handed, y-up world: z forward along the road,
// x across the lanes. Euler angles are degrees, applied z, then x, then y.
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace pursuit {

// A number's bits and back (the web's standard library has no std::bit_cast).
template <class To, class From>
To same_bits(From from) {
    static_assert(sizeof(To) == sizeof(From));
    To to;
    std::memcpy(&to, &from, sizeof to);
    return to;
}

struct Vec3 {
    float x = 0, y = 0, z = 0;
    constexpr Vec3() = default;
    constexpr Vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vec3 operator-() const { return {-x, -y, -z}; }
    Vec3& operator+=(Vec3 o) { x += o.x; y += o.y; z += o.z; return *this; }
    Vec3& operator-=(Vec3 o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    constexpr bool operator==(const Vec3&) const = default;
    float length() const { return std::sqrt(x * x + y * y + z * z); }
};

constexpr Vec3 scale_each(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
float distance(Vec3 a, Vec3 b);

struct Quat {
    float w = 1, x = 0, y = 0, z = 0;
    static Quat from_euler(Vec3 degrees);
    Vec3 to_euler() const;  // degrees, each in [0, 360)
    // Inline: transforms are composed up every parent chain, many times a step.
    Quat operator*(Quat o) const {
        return {w * o.w - x * o.x - y * o.y - z * o.z, w * o.x + x * o.w + y * o.z - z * o.y,
                w * o.y - x * o.z + y * o.w + z * o.x, w * o.z + x * o.y - y * o.x + z * o.w};
    }
    Vec3 rotate(Vec3 v) const {
        // v' = v + 2w(q x v) + 2 q x (q x v)
        const Vec3 t{2 * (y * v.z - z * v.y), 2 * (z * v.x - x * v.z), 2 * (x * v.y - y * v.x)};
        const Vec3 c{y * t.z - z * t.y, z * t.x - x * t.z, x * t.y - y * t.x};
        return {v.x + w * t.x + c.x, v.y + w * t.y + c.y, v.z + w * t.z + c.z};
    }
    Quat inverse() const { return {w, -x, -y, -z}; }
    Quat normalized() const;
};

// The components of a rotation, w first, as BitMemo keys take them.
inline std::array<float, 4> components(const Quat& q) { return {q.w, q.x, q.y, q.z}; }

// The last answer of a costly function of N floats, kept with the exact bits it
// was worked out from (compared bit for bit, so +0/-0 and NaNs never match
// wrongly): the same inputs again give the same answer without the work.
template <size_t N, typename Value>
class BitMemo {
public:
    template <typename Compute>
    const Value& get(const std::array<float, N>& inputs, Compute&& compute) {
        std::array<uint32_t, N> key;
        std::memcpy(key.data(), inputs.data(), sizeof key);
        if (!known_ || key != key_) {
            key_ = key;
            value_ = compute();
            known_ = true;
        }
        return value_;
    }

private:
    std::array<uint32_t, N> key_{};
    Value value_{};
    bool known_ = false;
};

// lerp(a, b, t) = a + (b - a) * t with t limited to 0..1.
float lerp(float a, float b, float t);
// The angle a moved toward b along the shorter way round, degrees.
float lerp_angle(float a, float b, float t);

}  // namespace pursuit
