// The survivor's object stream as a hostile peer could send it: typed values in any order,
// count and range reach a replica, which then runs frames. Nothing may crash or go non-finite.
#include "tests/player/SurvivorRig.h"

#include "engine/core/Log.h"
#include "net/NetStream.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

namespace {

struct Reader {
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

zs::NetArray decode(const uint8_t* data, size_t size) {
    Reader r{data, size};
    zs::NetArray out;
    uint8_t kind = 0;
    while (out.size() < 32 && r.take(&kind, 1)) {
        switch (kind % 5) {
            case 0: out.emplace_back(bool(kind & 0x80)); break;
            case 1: out.emplace_back(r.f()); break;
            case 2: out.emplace_back(zs::Vec3(r.f(), r.f(), r.f())); break;
            case 3: {
                const float x = r.f(), y = r.f(), z = r.f(), w = r.f();
                out.emplace_back(zs::Quat(w, x, y, z));
                break;
            }
            default: out.emplace_back(int32_t(kind)); break;
        }
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::unique_ptr<zs::test::SurvivorRig> rig = [] {
        zs::Log::setQuiet(true);
        zs::test::RigOptions o;
        o.replica = true;
        auto r = std::make_unique<zs::test::SurvivorRig>(o);
        r->frames(1);
        return r;
    }();
    zs::NetStream in(decode(data, size));
    rig->pm->readStream(in);
    rig->frames(1);
    const zs::Vec3 p = rig->body->transform().position();
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) __builtin_trap();
    return 0;
}
