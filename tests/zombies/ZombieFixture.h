// One game with the content kit and a flat lit ground, where tests create the game's own zombie
// ("ZMan_mult_mob") and strike its parts as the weapons do.
#pragma once

#include "content/BodyPart.h"
#include "content/ContentModule.h"
#include "content/HumanoidBuilder.h"
#include "content/HumanoidClips.h"
#include "engine/anim/Animator.h"
#include "engine/physics/ConfigurableJoint.h"
#include "engine/render/BlobShadow.h"
#include "net/NetView.h"
#include "engine/audio/AudioSystem.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/RigidBody.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Object.h"
#include "engine/scene/Scene.h"
#include "zombies/ZombieManager.h"
#include "zombies/ZombiesModule.h"

#include <gtest/gtest.h>

#include <functional>

namespace zs::test {

/// Body part indices of ZombieManager::bodies (as BodyPart lists them).
enum class Part : int {
    Head, LeftArm, LeftShoulder, RightArm, RightShoulder, LeftLeg, LeftUpLeg, RightLeg, RightUpLeg,
    UpTorso, LowTorso, Hips, LeftPalm, LeftElbow, RightPalm, RightElbow, Count
};

inline constexpr const char* kZombieTemplate = "ZMan_mult_mob";

// STAND-IN until the content kit's zombie lands (removed then).
inline void registerStandIn(Engine& engine) {
    if (engine.templates().has(kZombieTemplate)) return;
    engine.templates().add(kZombieTemplate, [](Scene& s) -> Object& {
        Object& root = HumanoidBuilder::build(s, HumanoidLook::zombie(), "ZMan");
        root.setActive(false);
        root.addComponent<NetView>();
        auto* rig = root.getComponent<HumanoidRig>();
        auto& z = root.addComponent<ZombieManager>();
        z.animator = Handle<Animator>(root.getComponent<Animator>());
        z.fs_shadow = Handle<BlobShadow>(root.getComponent<BlobShadow>());
        z.animVariants = {HumanoidClips::controller()};
        for (int i = 0; i < kBodyPartCount; ++i) {
            Object& bone = *rig->bones[i].get();
            bone.setTag("Enemy");
            bone.addComponent<BoxCollider>().setSize(Vec3(0.14f));
            auto& rb = bone.addComponent<RigidBody>();
            rb.setIsKinematic(true);
            z.bodies.push_back(rb.handle<RigidBody>());
        }
        auto sk = [&](BodyPart p) { return rig->skins[static_cast<int>(p)]; };
        z.bodySkins.resize(22);
        z.bodySkins[1] = rig->neckStump;
        z.bodySkins[2] = sk(BodyPart::Head);
        z.bodySkins[3] = sk(BodyPart::LeftShoulder);
        z.bodySkins[4] = sk(BodyPart::LeftElbow);
        z.bodySkins[5] = sk(BodyPart::LeftArm);
        z.bodySkins[6] = sk(BodyPart::LeftPalm);
        z.bodySkins[7] = sk(BodyPart::RightShoulder);
        z.bodySkins[8] = sk(BodyPart::RightElbow);
        z.bodySkins[9] = sk(BodyPart::RightArm);
        z.bodySkins[10] = sk(BodyPart::RightPalm);
        z.bodySkins[11] = sk(BodyPart::LowTorso);
        z.bodySkins[12] = rig->openTorso;
        z.bodySkins[13] = rig->leftFoot;
        z.bodySkins[15] = sk(BodyPart::LeftLeg);
        z.bodySkins[16] = sk(BodyPart::LeftUpLeg);
        z.bodySkins[17] = rig->rightFoot;
        z.bodySkins[19] = sk(BodyPart::RightLeg);
        z.bodySkins[20] = sk(BodyPart::RightUpLeg);
        z.fullSkin = rig->fullSkin;
        rig->fullSkin->setActive(true);
        z.hair_Skin = rig->hair;
        for (int i = 0; i < kLoosePieceCount; ++i) {
            Object& o = *rig->loose[i].get();
            o.addComponent<BoxCollider>().setSize(Vec3(0.1f));
            o.addComponent<RigidBody>();
            if (i == 2 || i == 3) o.addComponent<ConfigurableJoint>();
        }
        z.LeftElbow_Phys = rig->loose[0];
        z.RightElbow_Phys = rig->loose[1];
        z.LeftPalm_Phys = rig->loose[2];
        z.RightPalm_Phys = rig->loose[3];
        z.LeftDownLeg_Phys = rig->loose[4];
        z.RightDownLeg_Phys = rig->loose[5];
        Object& flame = s.createObject("Flame", &root.transform());
        flame.setActive(false);
        z.flame = flame.handle();
        z.forwardSensor = root.handle();
        for (int i = 0; i < 4; ++i) {
            Object& g = s.createObject("gore", &rig->bones[10]->transform());
            g.addComponent<RigidBody>();
            g.addComponent<BoxCollider>().setSize(Vec3(0.05f));
            g.setActive(false);
            z.liver.push_back(g.handle());
        }
        z.bloods = {"fx_blood_entry", "fx_blood_head", "fx_blood_exit", "", "fx_blood_burst",
                    "fx_blood_fountain", "fx_blood_limb", "", "fx_blood_gore"};
        root.setActive(true);
        return root;
    });
}

class ZombieFixture : public ::testing::Test {
protected:
    ZombieFixture() {
        AudioSystem::install(engine, true);
        registerContent(engine);
        registerZombieTypes();
        registerStandIn(engine);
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
