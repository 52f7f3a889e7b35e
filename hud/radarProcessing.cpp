/*
 * Runs two loops that meet in a locked snapshot and an atomic sum. The sweep routine turns the
 * beam, places the marker from the latest sum, waits, then publishes; the worker thread keeps
 * copying the snapshot and summing it. The marker therefore reflects a bearing published at an
 * earlier step. Both loops run while isRunning is set, and stopping joins the thread.
 */
#include "hud/radarProcessing.h"

#include "engine/core/Random.h"
#include "engine/render/Camera.h"
#include "engine/scene/Object.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "engine/ui/RectTransform.h"

#include <chrono>

namespace zs {

namespace {

Vec3 horizontalUnit(const Vec3& v) { return Normalized(Vec3(v.x, 0.f, v.z)); }

std::atomic<int> gLiveWorkers{0};

}  // namespace

float radarProcessing::beamWeight(const Vec3& fwd, const Vec3& playerPos, std::span<const Vec3> poses) {
    float sum = 0.f;
    for (const Vec3& p : poses) {
        Vec3 dir = horizontalUnit(p - playerPos);
        // Maps cosines 0.98..1 to 0..1. A cosine of 0.99 gives 0.5, whose fourth power is 0.0625;
        // at distance 5 that adds 0.0625 * 10 / 5 = 0.125.
        float l = Clamp((Dot(fwd, dir) - 0.98f) * 50.f, 0.f, 1.f);
        // Only a zombie near the beam counts, so one standing on the player (no bearing, no
        // distance) adds nothing instead of dividing by zero.
        if (l <= 0.f) continue;
        float m = l * l * l * l;
        sum += m * 10.f / Distance(playerPos, p);
    }
    return sum;
}

int radarProcessing::liveWorkers() { return gLiveWorkers.load(); }

void radarProcessing::describe(TypeBuilder<radarProcessing>& t) {
    t.field("peleng", &radarProcessing::peleng);
}

// Destroying a std::thread that is still joinable terminates the program.
radarProcessing::~radarProcessing() { stopWorker(); }

void radarProcessing::start() {
    Camera* cam = Camera::main(scene());
    player = cam ? cam->object().handle() : Handle<Object>();
    {
        auto& s = shared(engine());
        std::lock_guard guard(s.lock);
        s.posesDict.clear();
    }
    begun_ = true;
    begin();
}

void radarProcessing::onEnable() {
    // begun_ leaves the first launch to start(), after the table is cleared; joinable() prevents a
    // second worker.
    if (begun_ && !worker_.joinable()) begin();
}

void radarProcessing::onDisable() { stopWorker(); }

void radarProcessing::onDestroy() { stopWorker(); }

void radarProcessing::begin() {
    isRunning = true;
    peleng = 0.f;
    // Published before the thread exists, so its first pass sees the current table.
    publish();
    gLiveWorkers.fetch_add(1);
    worker_ = std::thread([this] { workerLoop(); });
    startRoutine(sweep());
}

void radarProcessing::stopWorker() {
    // Must come before the join, or the worker would never leave its loop.
    isRunning = false;
    if (worker_.joinable()) worker_.join();
}

void radarProcessing::publish() {
    auto& s = shared(engine());
    // The table lock is taken first, then the snapshot lock; the worker takes only the second, so
    // the two cannot deadlock.
    std::lock_guard tableGuard(s.lock);
    std::lock_guard guard(snapshotLock_);
    snapshot_.poses.clear();
    for (const auto& [hash, pos] : s.posesDict) snapshot_.poses.push_back(pos);
    snapshot_.fwd = fwd;
    snapshot_.playerPos = playerPos;
}

void radarProcessing::workerLoop() {
    Snapshot pass;
    while (isRunning.load()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        {
            std::lock_guard guard(snapshotLock_);
            // Only the copy is made under the lock; the sum runs after it is released, so
            // publish() does not wait for it.
            pass.poses.assign(snapshot_.poses.begin(), snapshot_.poses.end());
            pass.fwd = snapshot_.fwd;
            pass.playerPos = snapshot_.playerPos;
        }
        weight.store(beamWeight(pass.fwd, pass.playerPos, pass.poses));
        passes_.fetch_add(1);
    }
    gLiveWorkers.fetch_sub(1);
}

Routine radarProcessing::sweep() {
    while (isRunning.load()) {
        Object* cam = player.get();
        Vec3 heading = cam ? horizontalUnit(cam->transform().forward()) : kVec3Zero;
        fwd = AngleAxis(peleng, kVec3Up) * heading;
        if (RectTransform* beam = radar.get()) beam->transform().setLocalRotation(AngleAxis(-peleng, kVec3Forward));
        peleng += 4.f;
        // Keeps the bearing in 0..360: 356 + 4 becomes 0, so a turn takes 90 steps.
        if (peleng >= 360.f) peleng -= 360.f;
        float w = Clamp(weight.load(), 0.f, 1.7f);
        weight.store(w);
        if (RectTransform* m = marker.get())
            m->anchoredPosition = {0.f, 85.f + 20.f * w * random().range(0.9f, 1.1f)};
        co_await waitSeconds(0.01f);
        if (Object* moved = player.get()) playerPos = moved->transform().position();
        publish();
    }
}

}  // namespace zs
