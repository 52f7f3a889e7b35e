/*
 * Runs a scene full of random behaviour twice with one seed and once with another, then compares
 * hashes of the end states. Turns, speeds, timers and spawn offsets draw on random(), so one extra
 * or reordered draw shifts the later ones and shows in the hash.
 */
#include "engine/scene/Engine.h"

#include <gtest/gtest.h>

#include <cstring>

namespace zs {
namespace {

// Wanders with random turns and speeds; spawns and destroys on random timers.
class Wanderer : public Component {
public:
    void start() override { startRoutine(spawnLoop()); }
    void fixedUpdate() override {
        transform().rotate(Vec3(0, random().range(-30.f, 30.f), 0));
        transform().translate(Vec3(0, 0, random().range(0.f, 2.f) * time().deltaTime()));
    }

private:
    Routine spawnLoop() {
        for (;;) {
            co_await waitSeconds(random().range(0.1f, 0.5f));
            Object& o = scene().createObject("spark");
            o.transform().setPosition(transform().position() + random().insideUnitSphere());
            destroy(o, random().range(0.2f, 1.f));
        }
    }
};

uint64_t runAndHash(uint64_t seed) {
    Engine engine({.seed = seed});
    Scene& scene = engine.scenes().createScene("s");
    for (int i = 0; i < 20; ++i) scene.createObject("w").addComponent<Wanderer>();
    engine.runFrames(300, 1.f / 60.f);
    uint64_t h = 1469598103934665603ULL;  // FNV-1a over the end state
    auto mix = [&h](const void* p, size_t n) {
        auto* b = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ULL;
    };
    for (auto& o : scene.objects()) {
        Vec3 pos = o->transform().position();
        Quat rot = o->transform().rotation();
        // Hashes raw bytes, so even a difference in the last bit of a float counts; objects are
        // mixed in scene order, which must therefore repeat too.
        mix(&pos, sizeof pos);
        mix(&rot, sizeof rot);
    }
    size_t count = scene.objectCount();
    mix(&count, sizeof count);
    return h;
}

TEST(Determinism, SameSeedSameEndState) {
    const uint64_t a = runAndHash(42);
    EXPECT_EQ(a, runAndHash(42));
    // Guards against a hash that ignores the seed.
    EXPECT_NE(a, runAndHash(43));
}

}  // namespace
}  // namespace zs
