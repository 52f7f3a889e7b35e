// The four zombie templates as the room creates them: every field of the zombie wired (bodies
// in their order with names, tags and layers, the skin pieces by index, the loose limbs inactive
// on their joints, the controller variants with the animation vocabulary), the body kinematic
// while it lives, the kinds built apart, and a ragdoll that comes to rest and sleeps within 5 s
// of the death, on flat ground and on the level's own mesh.
#include "content/BodyPart.h"
#include "content/ContentModule.h"
#include "content/LevelBuilder.h"
#include "content/LevelGeometry.h"
#include "content/MapTemplateScene.h"
#include "content/ZombieClips.h"
#include "content/ZombieTemplates.h"
#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/nav/NavAgent.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Collider.h"
#include "engine/physics/ConfigurableJoint.h"
#include "engine/physics/Layers.h"
#include "engine/physics/Physics.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/BlobShadow.h"
#include "engine/render/Bounds.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Scene.h"
#include "net/NetView.h"
#include "weapons/GunShootingBase.h"
#include "zombies/RagdollControl_Lite.h"
#include "zombies/ZAttackTrigger.h"
#include "zombies/ZSpawner.h"
#include "zombies/ZombieManager.h"
#include "zombies/ZombieNavAction.h"
#include "zombies/ZombiesModule.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <random>
#include <set>

namespace zs {
namespace {

class ZombieTemplateTest : public ::testing::Test {
protected:
    ZombieTemplateTest() {
        AudioSystem::install(engine, true);
        registerContent(engine);
        registerZombieTypes();
        scene = &engine.scenes().createScene("zombies");
    }

    ZombieManager& spawn(std::string_view name, const Vec3& pos = kVec3Zero, const Quat& rot = kQuatIdentity) {
        Object* root = scene->instantiate(std::string(name), pos, rot);
        EXPECT_NE(root, nullptr) << name;
        return *root->getComponent<ZombieManager>();
    }

    void flatGround() {
        Object& ground = scene->createObject("Ground");
        ground.transform().setPosition({0.f, -0.5f, 0.f});
        ground.addComponent<BoxCollider>().setSize({400.f, 1.f, 400.f});
    }

    Engine engine;
    Scene* scene = nullptr;
};

TEST_F(ZombieTemplateTest, EveryKindIsWiredAsTheZombieExpects) {
    const int water = Layers::defaults().nameToLayer("Water");
    for (std::string_view name : ZombieTemplates::kTemplateNames) {
        SCOPED_TRACE(std::string(name));
        ZombieManager& zm = spawn(name);
        Object& root = zm.object();
        // The network view comes first and streams the manager.
        ASSERT_NE(root.getComponent<NetView>(), nullptr);
        EXPECT_EQ(root.getComponent<NetView>()->observed().size(), 1u);
        EXPECT_EQ(root.getComponent<NetView>()->observed()[0], static_cast<NetObserved*>(&zm));

        // Bodies in the fixed order, each a bone of the moving body root.
        Animator* anim = zm.animator.get();
        ASSERT_NE(anim, nullptr);
        Object& body = anim->object();
        ASSERT_EQ(zm.bodies.size(), 16u);
        for (int i = 0; i < kBodyPartCount; ++i) {
            RigidBody* rb = zm.bodies[i].get();
            ASSERT_NE(rb, nullptr);
            EXPECT_EQ(rb->object().name(), kBodyPartNames[i]);
            EXPECT_EQ(rb->object().tag(), "Enemy");
            EXPECT_EQ(rb->object().layer(), water);
            EXPECT_TRUE(rb->isKinematic());
            EXPECT_FALSE(rb->object().getComponents<Collider>().empty());
            if (kBodyPartNames[i] != "hips") {
                EXPECT_NE(rb->object().getComponent<ConfigurableJoint>(), nullptr);
            }
        }
        EXPECT_EQ(body.getComponent<NavAgent>(), zm.navAgent.get());
        auto* ragdoll = body.getComponent<RagdollControl_Lite>();
        ASSERT_NE(ragdoll, nullptr);
        EXPECT_NE(ragdoll->ragdollRendererHips.get(), nullptr);
        EXPECT_TRUE(anim->applyRootMotion());

        auto* nav = root.getComponent<ZombieNavAction>();
        ASSERT_NE(nav, nullptr);
        EXPECT_EQ(nav->ragdoll_root.get(), &body);
        EXPECT_NE(nav->forwardSource.get(), nullptr);
        EXPECT_NE(nav->navCompass.get(), nullptr);

        // Skin pieces by index; the wound pieces and the death piece wait hidden.
        ASSERT_GE(zm.bodySkins.size(), 22u);
        const std::pair<int, const char*> kSkins[] = {
            {1, "NeckStump_Skin"}, {2, "head_Skin"}, {3, "LeftShoulder_Skin"}, {4, "LeftElbow_Skin"},
            {5, "LeftArm_Skin"}, {6, "LeftPalm_Skin"}, {7, "RightShoulder_Skin"}, {8, "RightElbow_Skin"},
            {9, "RightArm_Skin"}, {10, "RightPalm_Skin"}, {11, "LowTorso_Skin"}, {12, "OpenTorso_Skin"},
            {13, "LeftFoot_Skin"}, {15, "LeftDownLeg_Skin"}, {16, "LeftUpLeg_Skin"}, {17, "RightFoot_Skin"},
            {19, "RightDownLeg_Skin"}, {20, "RightUpLeg_Skin"}, {21, "DeathBlood_Skin"}};
        for (auto [i, skinName] : kSkins) {
            ASSERT_NE(zm.bodySkins[i].get(), nullptr) << i;
            EXPECT_EQ(zm.bodySkins[i].get()->name(), skinName) << i;
            EXPECT_NE(zm.bodySkins[i].get()->getComponent<MeshRenderer>(), nullptr) << i;
        }
        ASSERT_NE(zm.fullSkin.get(), nullptr);
        EXPECT_NE(zm.fullSkin.get()->getComponent<ZVisibilityDetect>(), nullptr);
        ASSERT_NE(zm.hair_Skin.get(), nullptr);

        // Loose limbs: inactive, each with a body and a joint to hold on with.
        for (Handle<Object> piece : {zm.LeftElbow_Phys, zm.RightElbow_Phys, zm.LeftPalm_Phys, zm.RightPalm_Phys,
                                     zm.LeftDownLeg_Phys, zm.RightDownLeg_Phys}) {
            ASSERT_NE(piece.get(), nullptr);
            EXPECT_FALSE(piece.get()->activeSelf()) << piece.get()->name();
            EXPECT_NE(piece.get()->getComponent<RigidBody>(), nullptr) << piece.get()->name();
            EXPECT_NE(piece.get()->getComponent<ConfigurableJoint>(), nullptr) << piece.get()->name();
        }
        // The elbow's loose forearm carries its own hand as the second child.
        EXPECT_GE(zm.LeftElbow_Phys.get()->transform().childCount(), 2);

        // Effects and pieces named by the template exist.
        ASSERT_EQ(zm.bloods.size(), 9u);
        for (const std::string& b : zm.bloods) EXPECT_TRUE(engine.templates().has(b)) << b;
        EXPECT_TRUE(engine.templates().has(zm.ammoLut));
        EXPECT_GE(zm.liver.size(), 4u);
        ASSERT_NE(zm.flame.get(), nullptr);
        EXPECT_FALSE(zm.flame.get()->activeSelf());
        EXPECT_FALSE(zm.flame.get()->getComponentsInChildren<ParticleSystem>(true).empty());
        EXPECT_NE(zm.fs_shadow.get(), nullptr);
        ASSERT_NE(zm.headForSound.get(), nullptr);
        EXPECT_NE(zm.headForSound.get()->getComponent<AudioSource>(), nullptr);
        ASSERT_NE(zm.forwardSensor.get(), nullptr);
        for (const auto* set : {&zm.idleSFX, &zm.attackSFX, &zm.pursuitSFX, &zm.rageSFX, &zm.hurtSFX, &zm.onFireSFX})
            EXPECT_FALSE(set->empty());
        EXPECT_GE(zm.fleshImpact.size(), 6u);

        // The striking hands land blows through trigger volumes.
        int triggers = 0;
        for (auto* t : root.getComponentsInChildren<ZAttackTrigger>(true)) {
            ++triggers;
            auto* c = t->object().getComponent<Collider>();
            ASSERT_NE(c, nullptr);
            EXPECT_TRUE(c->isTrigger());
        }
        EXPECT_EQ(triggers, 2);
        scene->destroy(root);
    }
}

TEST_F(ZombieTemplateTest, ControllerVariantsSpeakTheZombieVocabulary) {
    struct Param {
        const char* name;
        AnimatorParameterType type;
    };
    const Param kParams[] = {{"IsAware", AnimatorParameterType::Bool},     {"Speed", AnimatorParameterType::Float},
                             {"Sprint", AnimatorParameterType::Bool},      {"Attack", AnimatorParameterType::Bool},
                             {"AttackType", AnimatorParameterType::Float}, {"crowing", AnimatorParameterType::Bool},
                             {"hitRandom", AnimatorParameterType::Float},  {"hitFlag", AnimatorParameterType::Trigger},
                             {"FireAttack", AnimatorParameterType::Trigger}, {"FireVariation", AnimatorParameterType::Float}};
    for (std::string_view name : ZombieTemplates::kTemplateNames) {
        SCOPED_TRACE(std::string(name));
        ZombieManager& zm = spawn(name);
        ASSERT_GE(zm.animVariants.size(), 2u);
        std::set<const AnimatorController*> distinct;
        for (const auto& c : zm.animVariants) {
            distinct.insert(c.get());
            for (const Param& p : kParams) {
                bool found = false;
                for (const AnimatorParameter& q : c->parameters) found |= q.name == p.name && q.type == p.type;
                EXPECT_TRUE(found) << p.name;
            }
            const AnimatorLayer& base = c->layers.at(0);
            EXPECT_EQ(base.defaultState, "Idle");
            auto state = [&](const char* s) -> const AnimatorState* {
                for (const AnimatorState& st : base.states)
                    if (st.name == s) return &st;
                return nullptr;
            };
            // Moving states carry root motion forward.
            for (const char* moving : {"Walk", "Sprint", "Crawl", "Attack0", "Attack1", "Attack2"}) {
                const AnimatorState* st = state(moving);
                ASSERT_NE(st, nullptr) << moving;
                EXPECT_GT(st->clip->rootVelocity.z, 0.f) << moving;
            }
            EXPECT_GT(state("Sprint")->clip->rootVelocity.z, 2.f * state("Walk")->clip->rootVelocity.z);
            ASSERT_NE(state("Death"), nullptr);
            EXPECT_FALSE(state("Death")->behaviours.empty());
        }
        EXPECT_EQ(distinct.size(), zm.animVariants.size());
        scene->destroy(zm.object());
    }
}

// The parameters the zombie's code sets lead to the states that show them.
TEST_F(ZombieTemplateTest, ParametersLeadToTheirStates) {
    flatGround();
    struct Case {
        const char* what;
        std::function<void(Animator&)> set;
        const char* state;
    };
    const Case kCases[] = {
        {"walking", [](Animator& a) { a.setFloat("Speed", 1.f); }, "Walk"},
        {"sprinting", [](Animator& a) { a.setFloat("Speed", 1.f), a.setBool("Sprint", true); }, "Sprint"},
        {"third attack", [](Animator& a) { a.setFloat("AttackType", 2.f), a.setBool("Attack", true); }, "Attack2"},
        {"flinch", [](Animator& a) { a.setFloat("hitRandom", -1.f), a.setTrigger("hitFlag"); }, "HitA"},
        {"legless", [](Animator& a) { a.setBool("crowing", true); }, "Crawl"},
        {"legless attack", [](Animator& a) { a.setBool("crowing", true), a.setBool("Attack", true); }, "CrawlAttack"},
        {"burning", [](Animator& a) { a.setFloat("FireVariation", 1.f), a.setTrigger("FireAttack"); }, "BurnB"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        ZombieManager& zm = spawn("ZSoldier_mult_mob");
        // Without a survivor the navigation reports no one near and the manager holds "Attack" down.
        zm.object().getComponent<ZombieNavAction>()->setEnabled(false);
        engine.runFrames(3);
        Animator& anim = *zm.animator.get();
        c.set(anim);
        engine.runFrames(30);
        EXPECT_TRUE(anim.isName(0, c.state));
        scene->destroy(zm.object());
        engine.runFrames(1);
    }
    // A burning zombie does not flinch.
    ZombieManager& zm = spawn("ZMan_mult_mob");
    engine.runFrames(3);
    Animator& anim = *zm.animator.get();
    anim.setTrigger("FireAttack");
    engine.runFrames(20);
    anim.setTrigger("hitFlag");
    engine.runFrames(5);
    EXPECT_TRUE(anim.isName(0, "BurnA"));
}

// The death clip's event drops the loot where the zombie falls, once.
TEST_F(ZombieTemplateTest, TheDeathClipDropsTheLootOnce) {
    flatGround();
    GunShootingBase::shared(engine).lutPossibility = 1.f;
    ZombieManager& zm = spawn("ZWoman_mult_mob");
    engine.runFrames(3);
    auto loot = [&] {
        int n = 0;
        for (const auto& o : scene->objects())
            if (!o->isDestroyed() && o->tag() == "weaponLut") ++n;
        return n;
    };
    zm.animator.get()->setTrigger("Dead");
    engine.runFrames(60);
    EXPECT_TRUE(zm.animator.get()->isName(0, "Death"));
    EXPECT_EQ(loot(), 1);
}

// What the kinds look like differs where a player sees it: width, height and pace.
TEST_F(ZombieTemplateTest, KindsDifferInBuildAndPace) {
    auto width = [&](std::string_view name) {
        ZombieManager& zm = spawn(name);
        engine.runFrames(1);
        Bounds b = zm.bodySkins[14].get()->getComponent<MeshRenderer>()->mesh()->bounds();
        scene->destroy(zm.object());
        return b.size().x;
    };
    const float man = width("ZMan_mult_mob"), fat = width("ZFat_mult_mob"), woman = width("ZWoman_mult_mob");
    EXPECT_GT(fat, man * 1.25f);
    EXPECT_LT(woman, man * 0.92f);
    EXPECT_LT(ZombieClips::pace(ZombieKind::Fat).walk, ZombieClips::pace(ZombieKind::Man).walk);
    EXPECT_GT(ZombieClips::pace(ZombieKind::Soldier).sprint, ZombieClips::pace(ZombieKind::Man).sprint);
}

// A zombie reads as one from its pose: bent forward at the chest, arms reaching ahead.
TEST_F(ZombieTemplateTest, StandsHunchedWithArmsReachingForward) {
    flatGround();
    for (std::string_view name : ZombieTemplates::kTemplateNames) {
        SCOPED_TRACE(std::string(name));
        ZombieManager& zm = spawn(name);
        engine.runFrames(20);
        Animator& anim = *zm.animator.get();
        EXPECT_TRUE(anim.isName(0, "Idle"));
        const Transform& body = anim.transform();
        const Transform& chest = zm.bodies[static_cast<int>(BodyPart::UpTorso)].get()->transform();
        const Transform& hand = zm.bodies[static_cast<int>(BodyPart::RightPalm)].get()->transform();
        const Transform& shoulder = zm.bodies[static_cast<int>(BodyPart::RightShoulder)].get()->transform();
        // The chest's up axis leans toward the body's forward.
        EXPECT_GT(Dot(chest.up(), body.forward()), std::sin(10.f * kDeg2Rad));
        // The hands hang ahead of the shoulders.
        EXPECT_GT(Dot(hand.position() - shoulder.position(), body.forward()), 0.1f);
        scene->destroy(zm.object());
        engine.runFrames(1);
    }
}

TEST_F(ZombieTemplateTest, StaysKinematicWhileAliveAndGoesLimpAtDeath) {
    flatGround();
    ZombieManager& zm = spawn("ZMan_mult_mob");
    engine.runFrames(30);
    const Vec3 head = zm.bodies[0].get()->position();
    EXPECT_GT(head.y, 1.4f);  // standing, not fallen
    for (auto& b : zm.bodies) EXPECT_TRUE(b.get()->isKinematic());
    zm.SetDead();
    engine.runFrames(3);
    for (auto& b : zm.bodies) EXPECT_FALSE(b.get()->isKinematic());
    engine.runFrames(120);
    EXPECT_LT(zm.bodies[0].get()->position().y, 0.6f);  // the head is down on the ground
}

// Twenty bodies of the real template dropped from varied headings, tilts and pushes, all of
// their parts asleep within 5 s of the death.
void dropTwenty(Engine& engine, Scene& scene, const std::vector<Vec3>& spots) {
    std::mt19937 rng(20261225);
    std::uniform_real_distribution<float> unit(-1.f, 1.f);
    std::vector<ZombieManager*> zombies;
    for (size_t i = 0; i < spots.size(); ++i) {
        const std::string name(ZombieTemplates::kTemplateNames[i % ZombieTemplates::kTemplateNames.size()]);
        Object* root = scene.instantiate(name, spots[i],
                                         AngleAxis(unit(rng) * 180.f, kVec3Up) * AngleAxis(unit(rng) * 25.f, kVec3Right) *
                                             AngleAxis(unit(rng) * 20.f, kVec3Forward));
        zombies.push_back(root->getComponent<ZombieManager>());
    }
    engine.runFrames(5);
    for (ZombieManager* z : zombies) z->SetDead();
    engine.runFrames(2);
    for (ZombieManager* z : zombies) {
        const Vec3 push(unit(rng) * 2.f, unit(rng), unit(rng) * 2.f);
        for (auto& b : z->bodies) b.get()->setVelocity(push);
    }
    // The rest of the 5 s since the death, at 60 frames a second.
    engine.runFrames(5 * 60 - 2);
    int awake = 0;
    for (ZombieManager* z : zombies)
        for (auto& b : z->bodies)
            if (!b.get()->isSleeping()) {
                ++awake;
                ADD_FAILURE() << z->object().name() << " " << b.get()->object().name() << " awake at "
                              << b.get()->position().x << "," << b.get()->position().y << "," << b.get()->position().z;
            }
    EXPECT_EQ(awake, 0);
}

TEST_F(ZombieTemplateTest, RagdollsSleepWithinFiveSecondsOnFlatGround) {
    flatGround();
    std::vector<Vec3> spots;
    for (int i = 0; i < 20; ++i) spots.push_back({-12.f + float(i % 5) * 6.f, 0.2f, -12.f + float(i / 5) * 6.f});
    dropTwenty(engine, *scene, spots);
}

TEST_F(ZombieTemplateTest, RagdollsSleepWithinFiveSecondsOnTheLevelMesh) {
    auto geometry = LevelGeometry::read(MapTemplateScene::path());
    ASSERT_TRUE(geometry.has_value());
    LevelBuilder::build(*scene, *geometry);
    engine.runFrames(1);
    // Spots on the level's own surfaces: the ground where a ray from above first lands.
    std::vector<Vec3> spots;
    Physics physics(*scene);
    // Where zombies walk: open ground, level for more than a body's length around.
    auto groundAt = [&](const Vec3& p) -> std::optional<Vec3> {
        auto hit = physics.raycast(p + Vec3(0.f, 30.f, 0.f), kVec3Down, 60.f);
        if (!hit || hit->normal.y < 0.95f) return std::nullopt;
        return hit->point;
    };
    // Along the street first, where the fighting is, then the yards beside it.
    for (int i = 0; spots.size() < 20 && i < 2000; ++i) {
        const Vec3 at(-40.f + float(i % 40) * 2.f, 0.f, -3.f + float(i / 40) * 3.f);
        auto centre = groundAt(at);
        if (!centre || centre->y > 1.f) continue;  // the street and yards, not the roofs
        bool flat = true;
        for (Vec3 d : {Vec3(2.f, 0.f, 0.f), Vec3(-2.f, 0.f, 0.f), Vec3(0.f, 0.f, 2.f), Vec3(0.f, 0.f, -2.f)}) {
            auto side = groundAt(at + d);
            flat &= side && std::fabs(side->y - centre->y) < 0.05f;
        }
        bool apart = true;
        for (const Vec3& s : spots) apart &= Distance(s, *centre) > 4.f;
        if (flat && apart) spots.push_back(*centre + Vec3(0.f, 0.2f, 0.f));
    }
    ASSERT_EQ(spots.size(), 20u);
    dropTwenty(engine, *scene, spots);
}

TEST_F(ZombieTemplateTest, LootIsASmallAmmunitionBoxThatFalls) {
    Object* loot = scene->instantiate(std::string(ZombieTemplates::kLootTemplate));
    ASSERT_NE(loot, nullptr);
    auto* rb = loot->getComponent<RigidBody>();
    ASSERT_NE(rb, nullptr);
    EXPECT_FALSE(rb->isKinematic());
    EXPECT_FALSE(loot->getComponentsInChildren<MeshRenderer>().empty());
}

}  // namespace
}  // namespace zs
