// Animation figures: 30 characters of 20 bones with 3 layers (locomotion, an upper-body override
// and an additive breathing layer) updated, blended and posed per frame. Prints the median.
#include "bench/anim/BenchCharacter.h"
#include "engine/anim/AnimatorStateMachine.h"
#include "engine/core/Log.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

using namespace zs;
using Clock = std::chrono::steady_clock;
using namespace zs::bench;

int main() {
    Log::setQuiet(true);
    constexpr int kCharacters = 30;
    const Skeleton skeleton = humanoid();
    const auto ctrl = controller();
    struct Character {
        AnimatorStateMachine sm;
        std::vector<Vec3> localPos, modelPos;
        std::vector<Quat> localRot, modelRot;
    };
    std::vector<Character> chars(kCharacters);
    for (Character& c : chars) {
        c.sm.setController(ctrl, &skeleton);
        // Layer 1 is UpperBody. controller() sets no weight for it, unlike Breathing, so it is
        // raised to full weight here.
        c.sm.setLayerWeight(1, 1.f);
        // Sized once for the 20 bones of humanoid(), before the timing starts.
        c.localPos.resize(20), c.modelPos.resize(20), c.localRot.resize(20), c.modelRot.resize(20);
    }
    const float dt = 1.f / 60.f;
    std::vector<double> frames;
    for (int f = 0; f < 3000; ++f) {
        auto t0 = Clock::now();
        for (int i = 0; i < kCharacters; ++i) {
            Character& c = chars[i];
            // Swings between 0 and 1 and so crosses the 0.1 and 0.6 thresholds of the base layer;
            // adding i puts the characters out of step.
            const float wanted = 0.5f + 0.5f * std::sin(f * 0.01f + i);
            c.sm.setFloat("Speed", wanted, 0.15f, dt);
            // Each character reloads once in 240 frames, which is 4 s at this dt, and not all at
            // once: character 0 at frame 0, character 1 at frame 223.
            if ((f + i * 17) % 240 == 0) c.sm.setTrigger("Reload");
            c.sm.update(dt);
            c.sm.evaluate(c.localPos, c.localRot);
            // Needs the local pose that evaluate has just written.
            skeleton.computeModelPose(c.localPos, c.localRot, c.modelPos, c.modelRot);
        }
        frames.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
    }
    // Sorted, the 3000 frames give the median at index 1500 and p99 at index 2970.
    std::sort(frames.begin(), frames.end());
    std::printf("nproc %u\n", std::thread::hardware_concurrency());
    std::printf("30 characters x 20 bones x 3 layers per frame: %.3f ms median, %.3f ms p99 (%zu frames)\n",
                frames[frames.size() / 2] * 1e3, frames[frames.size() * 99 / 100] * 1e3, frames.size());
    return 0;
}
