/*
 * Steps a 64-bit state and scrambles the old state into 32 bits; the integers, floats, points and
 * rotations are all built on next(). The rejection loops use a varying number of draws, so an
 * added or removed call shifts what later callers get from the same object.
 */
#include "engine/core/Random.h"

#include <cmath>

namespace zs {

// PCG32 (O'Neill): small, fast, and the same sequence everywhere.
void Random::seed(uint64_t seed) {
    state_ = 0;
    inc_ = (0xda3e39cb94b95bdbULL << 1u) | 1u;
    next();
    state_ += seed;
    next();
}

uint32_t Random::next() {
    uint64_t old = state_;
    state_ = old * 6364136223846793005ULL + inc_;
    auto xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
    auto rot = static_cast<uint32_t>(old >> 59u);
    // Rotates right by rot. The mask turns a left shift of 32, undefined for 32 bits, into 0 when
    // rot is 0.
    return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
}

int Random::range(int a, int b) {
    // Returns without drawing, so the sequence does not advance.
    if (a == b) return a;
    // range(5, 2) becomes range(3, 6) and gives 3, 4 or 5.
    if (a > b) return range(b + 1, a + 1);  // (b, a]
    auto span = static_cast<uint64_t>(static_cast<int64_t>(b) - static_cast<int64_t>(a));
    // Multiply-shift maps 32 random bits onto [0, span) without division.
    auto offset = static_cast<int64_t>((static_cast<uint64_t>(next()) * span) >> 32u);
    return static_cast<int>(static_cast<int64_t>(a) + offset);
}

float Random::value() {
    // 24 bits over 2^24 - 1 steps: both 0 and 1 are reachable, each float exactly.
    return static_cast<float>(next() >> 8u) / 16777215.f;
}

float Random::range(float a, float b) {
    if (a == b) return a;
    float t = value();
    if (t >= 1.f) return b;
    if (t <= 0.f) return a;
    float v = a + (b - a) * t;
    float lo = a < b ? a : b;
    float hi = a < b ? b : a;
    // Rounding in the line above can step just past an end.
    return v < lo ? lo : (v > hi ? hi : v);
}

Vec3 Random::insideUnitSphere() {
    for (;;) {
        Vec3 p(range(-1.f, 1.f), range(-1.f, 1.f), range(-1.f, 1.f));
        // Corners of the cube are thrown away, not pulled in, which keeps the density even.
        if (glm::dot(p, p) <= 1.f) return p;
    }
}

Vec2 Random::insideUnitCircle() {
    for (;;) {
        Vec2 p(range(-1.f, 1.f), range(-1.f, 1.f));
        if (glm::dot(p, p) <= 1.f) return p;
    }
}

Vec3 Random::onUnitSphere() {
    for (;;) {
        Vec3 p = insideUnitSphere();
        float len2 = glm::dot(p, p);
        // Points too near the centre are redrawn, as dividing by a tiny length would spoil the
        // direction.
        if (len2 > 1e-6f) return p / std::sqrt(len2);
    }
}

Quat Random::rotationUniform() {
    // Shoemake's uniform random quaternion.
    float u1 = value(), u2 = value() * 2.f * kPi, u3 = value() * 2.f * kPi;
    float s1 = std::sqrt(1.f - u1), s2 = std::sqrt(u1);
    return Normalized(Quat(s2 * std::cos(u3), s1 * std::sin(u2), s1 * std::cos(u2), s2 * std::sin(u3)));
}

}  // namespace zs
