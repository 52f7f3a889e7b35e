// One game with the content kit and a flat ground, where tests create the game's own zombie
// ("ZMan_mult_mob") and strike its parts as the weapons do.
#pragma once

#include "content/ContentModule.h"
#include "engine/audio/AudioSystem.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/RigidBody.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Object.h"
#include "engine/scene/Scene.h"
#include "zombies/ZombieManager.h"

#include <gtest/gtest.h>

#include <functional>

namespace zs::test {

/// Body part indices of ZombieManager::bodies (as BodyPart lists them).
enum class Part : int {
    Head, LeftArm, LeftShoulder, RightArm, RightShoulder, LeftLeg, LeftUpLeg, RightLeg, RightUpLeg,
    UpTorso, LowTorso, Hips, LeftPalm, LeftElbow, RightPalm, RightElbow, Count
};

inline constexpr const char* kZombieTemplate = "ZMan_mult_mob";

class ZombieFixture : public ::testing::Test {
protected:
    ZombieFixture() {
        AudioSystem::install(engine, true);
        registerContent(engine);
        Scene& s = engine.scenes().createScene("zombies_test");
        scenePtr = &s;
        Object& ground = s.createObject("Ground");
        ground.transform().setPosition({0.f, -0.5f, 0.f});
        ground.addComponent<BoxCollider>().setSize({2000.f, 1.f, 2000.f});
    }

    /// The game's zombie at `pos`, set up as a spawner leaves it.
    ZombieManager& spawn(const Vec3& pos = kVec3Zero) {
        Object* root = scene().instantiate(kZombieTemplate);
        EXPECT_NE(root, nullptr) << kZombieTemplate << " is not a template";
        root->transform().setPosition(pos);
        ZombieManager* z = root->getComponentInChildren<ZombieManager>(true);
        EXPECT_NE(z, nullptr);
        return *z;
    }

    Scene& scene() { return *scenePtr; }
    RigidBody& partBody(ZombieManager& z, Part p) { return *z.bodies[static_cast<int>(p)].get(); }
    Object* skin(ZombieManager& z, int index) { return z.bodySkins[index].get(); }

    /// A hit on `p` from two units in front of it, as the impact handler hands it over.
    void hit(ZombieManager& z, Part p, int32_t code) {
        RigidBody& rb = partBody(z, p);
        const Vec3 at = rb.position();
        const Vec3 from = at + z.transform().root().forward() * 2.f;
        z.BulletImpact(from, at, rb.object().handle(), code, Normalized(from - at));
    }

    void runFrames(int n) { engine.runFrames(n); }
    /// Frames of 1/60 s until `done` holds; false after `seconds` of game time.
    bool runUntil(const std::function<bool()>& done, float seconds) {
        const int frames = static_cast<int>(seconds * 60.f) + 1;
        for (int i = 0; i < frames; ++i) {
            if (done()) return true;
            engine.runFrame(1.f / 60.f);
        }
        return done();
    }

    Engine engine;
    Scene* scenePtr = nullptr;
};

}  // namespace zs::test
