// How the survivor stream fuzzer reads its input: a sequence of stream packets, each a count
// byte and that many typed values (a kind byte, then the value's bytes), each followed by a frame
// of a fresh replica. Shared with the regression test that replays the fuzzer's findings, so
// every input replays alone exactly as it ran.
#pragma once

#include "tests/player/SurvivorRig.h"

#include "net/NetStream.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace zs::fuzzing {

struct StreamBytes {
    const uint8_t* p;
    size_t n;
    bool take(void* out, size_t k) {
        if (n < k) return false;
        std::memcpy(out, p, k);
        p += k;
        n -= k;
        return true;
    }
    float f() {
        float v = 0.f;
        take(&v, sizeof v);
        return v;
    }
};

constexpr size_t kMaxStreamPackets = 256;
constexpr size_t kMaxValuesPerPacket = 32;

inline NetArray nextStreamPacket(StreamBytes& r) {
    NetArray out;
    uint8_t count = 0;
    r.take(&count, 1);
    uint8_t kind = 0;
    while (out.size() < count % (kMaxValuesPerPacket + 1) && r.take(&kind, 1)) {
        switch (kind % 5) {
            case 0: out.emplace_back(bool(kind & 0x80)); break;
            case 1: out.emplace_back(r.f()); break;
            case 2: {
                const float x = r.f(), y = r.f(), z = r.f();
                out.emplace_back(Vec3(x, y, z));
                break;
            }
            case 3: {
                const float x = r.f(), y = r.f(), z = r.f(), w = r.f();
                out.emplace_back(Quat(w, x, y, z));
                break;
            }
            default: out.emplace_back(int32_t(kind)); break;
        }
    }
    return out;
}

inline bool finitePosition(const Vec3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

/// Plays the packets into `replica`; false as soon as its body or camera holder is not finite.
inline bool replaySurvivorStream(test::SurvivorRig& replica, const uint8_t* data, size_t size) {
    StreamBytes r{data, size};
    for (size_t i = 0; i < kMaxStreamPackets && r.n > 0; ++i) {
        NetStream in(nextStreamPacket(r));
        replica.pm->readStream(in);
        replica.frames(1);
        if (!finitePosition(replica.body->transform().position()) ||
            !finitePosition(replica.holder->transform().position()))
            return false;
    }
    return true;
}

/// A replica survivor that has run its first frame, as a peer's view of another player.
inline test::RigOptions replicaOptions() {
    test::RigOptions o;
    o.replica = true;
    return o;
}

}  // namespace zs::fuzzing
