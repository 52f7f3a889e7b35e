// Frame cost of the zombies at work in "map_template", headless and offline: four survivors
// (the player and three bots), ten living zombies chasing them, and ten zombies killed at the
// start settling as ragdolls (kept in the level while measured). Prints the median and the 95th percentile of the frame time over
// the measured frames, and how long after its death each ragdoll took to fall asleep.
//   zombies_bench [--frames N]        (run under `taskset -c 0` for one core)
#include "bench/support/BenchLevel.h"
#include "engine/physics/RigidBody.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Object.h"
#include "engine/scene/Scene.h"
#include "net/RoomClient.h"
#include "player/PlayerMovement.h"
#include "zombies/RagdollControl_Lite.h"
#include "zombies/ZSpawner.h"
#include "zombies/ZombieManager.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace zs {
namespace {

using namespace bench;

constexpr float kFrame = 1.f / 60.f;
constexpr const char* kZombieKinds[] = {"ZMan_mult_mob", "ZFat_mult_mob", "ZSoldier_mult_mob", "ZWoman_mult_mob"};

struct Corpse {
    Handle<Object> root;
    std::vector<Handle<RigidBody>> bodies;
    float diedAt = 0.f;
    float asleepAfter = -1.f;
    bool removed = false;
};

bool asleep(const Corpse& c) {
    for (const auto& h : c.bodies) {
        const RigidBody* rb = h.get();
        if (rb && !rb->isKinematic() && !rb->isSleeping()) return false;
    }
    return true;
}

int run(int frames) {
    int status = 0;
    {
        BenchLevel level("zombies");
        PlayerMovement* player = level.start();
        if (!player) return 1;
        Engine& engine = level.engine();
        RoomClient& rc = level.room();
        // The bench places its own crowd.
        const Vec3 centre = player->animatorObj->transform().position();
        for (int i = 0; i < 3; ++i) level.addBot(i, centre + Vec3(-4.f + 4.f * i, 0.f, 2.5f));

        std::vector<Handle<ZombieManager>> living;
        std::vector<Corpse> corpses;
        for (int i = 0; i < 20; ++i) {
            const bool chaser = i < 10;
            // Chasers come from both ends of the street; the dead lie further along it, out of the fight
            // (a kicked zombie bursts and would throw them about).
            const float side = i % 2 ? 1.f : -1.f;
            const Vec3 at = chaser ? centre + Vec3(side * (14.f + 2.f * i), 0.f, -2.f + 0.4f * i)
                                   : centre + Vec3(52.f + 2.5f * (i - 10), 0.f, side * 1.5f - 2.f);
            Object* z = rc.instantiate(kZombieKinds[i % 4], at, LookRotation(Normalized(centre - at), kVec3Up));
            ZombieManager* zm = z ? z->getComponentInChildren<ZombieManager>(true) : nullptr;
            if (!zm) {
                std::fprintf(stderr, "no zombie template %s\n", kZombieKinds[i % 4]);
                return 1;
            }
            if (chaser) living.push_back(zm->handle<ZombieManager>());
            else corpses.push_back({z->handle(), zm->bodies, 0.f, -1.f, false});
        }
        ZSpawner::shared(engine).zombiesTotalOnScene = 20;
        for (int i = 0; i < 30; ++i) engine.runFrame(kFrame);
        for (Corpse& c : corpses) {
            if (Object* root = c.root.get())
                if (auto* zm = root->getComponentInChildren<ZombieManager>(true)) zm->SetDead();
            c.diedAt = engine.time().time();
        }

        // Settling is what is measured here: the bodies stay however the level would take them away.
        for (int i = 0; i < 3; ++i) engine.runFrame(kFrame);
        for (Corpse& c : corpses)
            if (Object* root = c.root.get())
                if (auto* ragdoll = root->getComponentInChildren<RagdollControl_Lite>(true)) ragdoll->stopAllRoutines();

        std::vector<double> ms;
        ms.reserve(static_cast<size_t>(frames));
        for (int f = 0; f < frames; ++f) {
            const auto t0 = std::chrono::steady_clock::now();
            engine.runFrame(kFrame);
            ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
            for (Corpse& c : corpses) {
                if (c.asleepAfter >= 0.f || c.removed) continue;
                if (!c.root.get()) c.removed = true;  // taken away before it slept
                else if (asleep(c)) c.asleepAfter = engine.time().time() - c.diedAt;
            }
        }
        // The restless: per ragdoll, its fastest body's speed and spin at the end.
        for (size_t i = 0; i < corpses.size(); ++i) {
            float v = 0.f, w = 0.f;
            for (auto& h : corpses[i].bodies)
                if (const RigidBody* rb = h.get(); rb && !rb->isKinematic()) {
                    v = std::max(v, Magnitude(rb->velocity()));
                    w = std::max(w, Magnitude(rb->angularVelocity()));
                }
            if (corpses[i].asleepAfter < 0.f) std::printf("ragdoll %zu awake: fastest body %.2f m/s, %.2f rad/s\n", i, v, w);
        }
        int chasing = 0;
        for (auto& h : living)
            if (ZombieManager* zm = h.get(); zm && !zm->isDead) ++chasing;

        std::printf("zombies_bench: map_template, 4 survivors, 10 zombies chasing, 10 ragdolls, %d frames of 1/60 s\n",
                    frames);
        std::printf("frame median %.3f ms, p95 %.3f ms, max %.3f ms (zombies still alive at the end: %d)\n",
                    percentile(ms, 0.5), percentile(ms, 0.95), percentile(ms, 1.0), chasing);
        int asleepCount = 0;
        float latest = 0.f;
        std::printf("ragdolls asleep after death (s):");
        for (const Corpse& c : corpses) {
            if (c.asleepAfter >= 0.f) {
                ++asleepCount;
                latest = std::max(latest, c.asleepAfter);
                std::printf(" %.2f", c.asleepAfter);
            } else {
                std::printf(c.removed ? " removed" : " never");
            }
        }
        std::printf("\n%d of %zu ragdolls asleep; the last after %.2f s\n", asleepCount, corpses.size(), latest);
        if (asleepCount != static_cast<int>(corpses.size())) status = 2;
    }
    return status;
}

}  // namespace
}  // namespace zs

int main(int argc, char** argv) {
    int frames = 900;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--frames") == 0) frames = std::max(1, std::atoi(argv[i + 1]));
    return zs::run(frames);
}
