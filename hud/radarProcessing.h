// The HUD's sweeping radar. A beam turns around the player 4 degrees per step; a worker thread
// sums, for the beam's bearing, the zombies close to it (10 / distance each, fully on the beam,
// nothing beyond about 11.5 degrees off), and the sum lifts the marker at the beam's tip.
//
// Zombies add, move and remove themselves in the peer's table (posesDict) from the main thread.
// The worker never reads that table: each sweep step the main thread publishes a snapshot of it
// with the beam's bearing and the camera's position under the radar's lock, and the worker copies
// the snapshot under the same lock at the start of a pass. The pass's sum comes back as one
// atomic float. The worker is stopped and joined when the radar is disabled or destroyed.
#pragma once

#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Engine.h"
#include "engine/scene/TypeBuilder.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <span>
#include <thread>
#include <unordered_map>
#include <vector>

namespace zs {

class RectTransform;

class radarProcessing : public Component {
public:
    /// The peer's zombie table, one per engine.
    struct Shared {
        /// Held for each change of posesDict (the table is only touched on the main thread).
        std::mutex lock;
        /// Zombie position by the object hash of its moving body.
        std::unordered_map<int32_t, Vec3> posesDict;
    };
    static Shared& shared(Engine& e) { return e.shared<Shared>(); }

    /// Each zombie adds its own key once.
    static void addZombie(Engine& e, int32_t hash, const Vec3& pos) { set(e, hash, pos); }
    static void UpdateZombiePos(Engine& e, int32_t hash, const Vec3& pos) { set(e, hash, pos); }
    static void removeZombie(Engine& e, int32_t hash) {
        auto& s = shared(e);
        std::lock_guard guard(s.lock);
        s.posesDict.erase(hash);
    }

    /// The sum one worker pass makes: for each zombie, (clamp((cos of its angle off `fwd`) −
    /// 0.98) × 50, 0, 1))^4 × 10 / its distance from `playerPos`. `fwd` is a horizontal unit
    /// vector; a zombie off the beam (or standing on the player) adds nothing.
    static float beamWeight(const Vec3& fwd, const Vec3& playerPos, std::span<const Vec3> poses);

    static void describe(TypeBuilder<radarProcessing>& t);
    ~radarProcessing() override;

    /// Takes the main camera, clears the table, starts the worker and the sweep.
    void start() override;
    /// After a disable (the sweep routine is gone then), starts them again.
    void onEnable() override;
    /// Stops the sweep and the worker (joined before this returns).
    void onDisable() override;
    void onDestroy() override;

    /// The moving marker (a child of the beam: its height is its distance from the centre).
    Handle<RectTransform> marker;
    /// The beam image, turned with the beam.
    Handle<RectTransform> radar;
    /// The worker and the sweep run while set.
    std::atomic<bool> isRunning{true};
    /// The beam's bearing: a horizontal unit vector.
    Vec3 fwd{0.f};
    /// The camera's position at the last sweep step.
    Vec3 playerPos{0.f};
    /// The sum of the last completed pass, clamped to 0..1.7 by the sweep.
    std::atomic<float> weight{0.f};

    /// The camera whose position and heading the radar follows.
    Handle<Object> player;
    /// The beam's bearing in degrees from the camera's heading.
    float peleng = 0.f;

    /// Worker passes completed (tests and figures).
    uint64_t passes() const { return passes_.load(); }
    /// Whether this radar's worker thread exists now.
    bool workerAlive() const { return worker_.joinable(); }
    /// Worker threads of every radar in the process that have not ended yet.
    static int liveWorkers();

private:
    static void set(Engine& e, int32_t hash, const Vec3& pos) {
        auto& s = shared(e);
        std::lock_guard guard(s.lock);
        s.posesDict[hash] = pos;
    }
    void begin();
    void stopWorker();
    void publish();
    void workerLoop();
    Routine sweep();

    struct Snapshot {
        std::vector<Vec3> poses;
        Vec3 fwd{0.f};
        Vec3 playerPos{0.f};
    };
    std::mutex snapshotLock_;
    Snapshot snapshot_;  // guarded by snapshotLock_
    std::thread worker_;
    std::atomic<uint64_t> passes_{0};
    bool begun_ = false;
};

}  // namespace zs
