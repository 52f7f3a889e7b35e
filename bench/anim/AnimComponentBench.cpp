// The same 30 characters as anim_bench, as Animator components on scene objects: state machine,
// blend, writing the bone transforms and root motion, timed through the scene's AnimationSystem.
#include "bench/anim/BenchCharacter.h"
#include "engine/anim/AnimationSystem.h"
#include "engine/anim/Animator.h"
#include "engine/core/Log.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

using namespace zs;
using namespace zs::bench;
using Clock = std::chrono::steady_clock;

int main() {
    Log::setQuiet(true);
    Engine engine;
    Scene& scene = engine.scenes().createScene("bench");
    const auto ctrl = controller();
    std::vector<Animator*> animators;
    for (int c = 0; c < 30; ++c) {
        Object& root = scene.createObject("Character");
        root.transform().setPosition({float(c), 0.f, 0.f});
        std::vector<Object*> bones;
        for (int b = 0; b < 20; ++b) {
            // Parents come before their children in kParents, so bones[kParents[b]] already
            // exists; the hips, with parent -1, hang from the character's root.
            Transform* parent = kParents[b] < 0 ? &root.transform() : &bones[kParents[b]]->transform();
            Object& bone = scene.createObject(kBones[b], parent);
            // The same offset as in humanoid(), so both benchmarks pose the same skeleton.
            bone.transform().setLocalPosition({0.f, 0.2f, 0.f});
            bones.push_back(&bone);
        }
        Animator& a = root.addComponent<Animator>();
        a.setRuntimeAnimatorController(ctrl);
        // The Walk and Run clips carry a forward rootVelocity, which gives root motion something
        // to apply.
        a.setApplyRootMotion(true);
        a.setLayerWeight(1, 1.f);
        animators.push_back(&a);
    }
    AnimationSystem& system = scene.system<AnimationSystem>();
    const float dt = 1.f / 60.f;
    std::vector<double> frames;
    for (int f = 0; f < 3000; ++f) {
        // Parameters are set before the clock starts, so the figure covers the animate call alone;
        // AnimBench times setFloat and setTrigger too.
        for (int i = 0; i < 30; ++i) {
            animators[i]->setFloat("Speed", 0.5f + 0.5f * std::sin(f * 0.01f + i), 0.15f, dt);
            // The same staggering as in AnimBench: each character is triggered every 240 frames,
            // at a different frame from its neighbours.
            if ((f + i * 17) % 240 == 0) animators[i]->setTrigger("Reload");
        }
        auto t0 = Clock::now();
        // One call advances all 30 animators, so each sample is the cost of a whole frame and not
        // of one character.
        system.animate(dt);
        frames.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
    }
    // The median is read at index 1500 of 3000 and p99 at index 2970.
    std::sort(frames.begin(), frames.end());
    std::printf("nproc %u\n", std::thread::hardware_concurrency());
    std::printf("30 Animators x 20 bones x 3 layers per frame (with transforms): %.3f ms median, %.3f ms p99\n",
                frames[frames.size() / 2] * 1e3, frames[frames.size() * 99 / 100] * 1e3);
    return 0;
}
