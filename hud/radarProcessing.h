// The radar's table of zombie positions, one per peer: zombies add, move and remove themselves
// from the main thread; the radar's worker reads it under the same lock.
#pragma once

#include "engine/core/Math.h"
#include "engine/scene/Engine.h"

#include <cstdint>
#include <mutex>
#include <unordered_map>

namespace zs {

class radarProcessing {
public:
    struct Shared {
        std::mutex lock;
        /// Zombie position by the object hash of its moving body.
        std::unordered_map<int32_t, Vec3> posesDict;
    };
    static Shared& shared(Engine& e) { return e.shared<Shared>(); }

    static void addZombie(Engine& e, int32_t hash, const Vec3& pos) { set(e, hash, pos); }
    static void UpdateZombiePos(Engine& e, int32_t hash, const Vec3& pos) { set(e, hash, pos); }
    static void removeZombie(Engine& e, int32_t hash) {
        auto& s = shared(e);
        std::lock_guard guard(s.lock);
        s.posesDict.erase(hash);
    }

private:
    static void set(Engine& e, int32_t hash, const Vec3& pos) {
        auto& s = shared(e);
        std::lock_guard guard(s.lock);
        s.posesDict[hash] = pos;
    }
};

}  // namespace zs
