// The engine's seedable random source. Same seed, same sequence, on every platform (its own
// generator, no std distributions), which is what makes a seeded headless run repeatable.
#pragma once

#include "engine/core/Math.h"

#include <cstdint>

namespace zs {

class Random {
public:
    explicit Random(uint64_t seed = 1) { this->seed(seed); }

    /// Restarts the sequence.
    void seed(uint64_t seed);
    /// Integer in [a, b): b is never returned; a == b returns a; a > b gives (b, a].
    int range(int a, int b);
    /// Float in [a, b], both ends included; a == b returns a; order of a and b does not matter.
    float range(float a, float b);
    /// Float in [0, 1], both ends included.
    float value();
    /// Uniform point in the unit ball.
    Vec3 insideUnitSphere();
    /// Uniform point in the unit disc.
    Vec2 insideUnitCircle();
    /// Uniform point on the unit sphere (length 1).
    Vec3 onUnitSphere();
    /// Uniformly distributed rotation.
    Quat rotationUniform();
    /// Next raw 32 bits.
    uint32_t next();

private:
    uint64_t state_ = 0;
    uint64_t inc_ = 0;
};

}  // namespace zs
