// The humanoid rig: sixteen named parts that hide one at a time, the one-piece skin switch and
// its re-posing (only when drawn and seen), and the walk clip reaching the rig's bones through the Animator.
#include "content/BodyPart.h"
#include "content/HumanoidBuilder.h"
#include "content/HumanoidRig.h"
#include "content/OnePieceSkin.h"
#include "engine/anim/Animator.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/NullRenderer.h"
#include "engine/scene/Engine.h"

#include <gtest/gtest.h>

#include <set>

namespace zs {
namespace {

class HumanoidRigTest : public ::testing::Test {
protected:
    HumanoidRigTest() : scene(engine.scenes().createScene("test")) {}

    HumanoidRig& build(const HumanoidLook& look = HumanoidLook::survivor()) {
        Object& h = HumanoidBuilder::build(scene, look);
        return *h.getComponent<HumanoidRig>();
    }

    static int descendantsNamed(const Transform& t, std::string_view name) {
        int n = 0;
        for (Transform* c : t.children()) n += (c->object().name() == name) + descendantsNamed(*c, name);
        return n;
    }

    Engine engine;
    Scene& scene;
};

TEST_F(HumanoidRigTest, SixteenNamedPartsFoundByNameUnderTheRoot) {
    HumanoidRig& rig = build();
    std::set<uint32_t> hashes;
    for (int i = 0; i < kBodyPartCount; ++i) {
        const auto part = static_cast<BodyPart>(i);
        SCOPED_TRACE(std::string(bodyPartName(part)));
        ASSERT_NE(rig.bone(part), nullptr);
        EXPECT_EQ(rig.bone(part)->name(), bodyPartName(part));
        // The Animator finds bones by name among all descendants: one object per part name.
        EXPECT_EQ(descendantsNamed(rig.object().transform(), bodyPartName(part)), 1);
        EXPECT_TRUE(rig.bone(part)->transform().isChildOf(rig.object().transform()));
        EXPECT_EQ(bodyPartFromName(bodyPartName(part)), part);
        ASSERT_NE(rig.skin(part), nullptr);
        EXPECT_EQ(rig.skin(part)->transform().parent(), &rig.bone(part)->transform());
        auto* r = rig.skin(part)->getComponent<MeshRenderer>();
        ASSERT_NE(r, nullptr);
        EXPECT_GT(r->mesh()->triangleCount(), 0u);
        hashes.insert(bodyPartHash(bodyPartName(part)));
    }
    EXPECT_EQ(hashes.size(), size_t(kBodyPartCount));
    EXPECT_FALSE(bodyPartFromName("LeftArm_Skin").has_value());
}

TEST_F(HumanoidRigTest, EachPartHidesAloneAndComesBack) {
    HumanoidRig& rig = build();
    for (int i = 0; i < kBodyPartCount; ++i) {
        const auto hidden = static_cast<BodyPart>(i);
        SCOPED_TRACE(std::string(bodyPartName(hidden)));
        rig.setPartVisible(hidden, false);
        for (int j = 0; j < kBodyPartCount; ++j) {
            const auto part = static_cast<BodyPart>(j);
            const bool shouldShow = j != i;
            EXPECT_EQ(rig.isPartVisible(part), shouldShow) << bodyPartName(part);
            EXPECT_EQ(rig.skin(part)->getComponent<MeshRenderer>()->isActiveAndEnabled(), shouldShow)
                << bodyPartName(part);
            // Hiding a piece never takes the bones (and what hangs on them) along.
            EXPECT_TRUE(rig.bone(part)->activeInHierarchy()) << bodyPartName(part);
        }
        rig.setPartVisible(hidden, true);
        EXPECT_TRUE(rig.isPartVisible(hidden));
    }
}

TEST_F(HumanoidRigTest, OnePieceSkinSwitchKeepsHiddenPiecesHidden) {
    HumanoidRig& rig = build();
    rig.setPartVisible(BodyPart::Head, false);
    rig.setOnePiece(true);
    EXPECT_TRUE(rig.onePiece());
    for (int i = 0; i < kBodyPartCount; ++i) EXPECT_FALSE(rig.isPartVisible(static_cast<BodyPart>(i)));
    EXPECT_FALSE(rig.leftFoot->activeSelf());
    rig.setOnePiece(false);
    EXPECT_FALSE(rig.onePiece());
    EXPECT_FALSE(rig.isPartVisible(BodyPart::Head));
    EXPECT_TRUE(rig.isPartVisible(BodyPart::UpTorso));
    EXPECT_TRUE(rig.leftFoot->activeSelf());

    // A zombie starts whole: the one-piece skin, pieces hidden, loose limbs put away.
    HumanoidRig& zombie = build(HumanoidLook::zombie());
    EXPECT_TRUE(zombie.onePiece());
    EXPECT_FALSE(zombie.isPartVisible(BodyPart::LeftShoulder));
    for (int i = 0; i < kLoosePieceCount; ++i) {
        ASSERT_NE(zombie.loosePiece(static_cast<LoosePiece>(i)), nullptr);
        EXPECT_FALSE(zombie.loosePiece(static_cast<LoosePiece>(i))->activeSelf());
    }
    // The forearm piece carries the hand as its second child.
    EXPECT_EQ(zombie.loosePiece(LoosePiece::LeftElbow)->transform().child(1)->object().name(), "Palm");
}

TEST_F(HumanoidRigTest, OnePieceSkinFollowsItsBones) {
    HumanoidLook look = HumanoidLook::zombie();
    look.animated = false;
    HumanoidRig& rig = build(look);
    engine.runFrames(1);
    auto* skin = rig.fullSkin->getComponent<OnePieceSkin>();
    ASSERT_NE(skin, nullptr);
    const MeshPtr mesh = rig.fullSkin->getComponent<MeshRenderer>()->mesh();
    ASSERT_NE(mesh, nullptr);
    const Bounds before = mesh->bounds();
    // Raise the left arm sideways to shoulder height: the skin's box must widen to the left.
    rig.bone(BodyPart::LeftShoulder)->transform().setLocalRotation(AngleAxis(-90.f, kVec3Forward));
    engine.runFrames(1);
    const Bounds after = mesh->bounds();
    EXPECT_LT(after.min.x, before.min.x - 0.3f);
    EXPECT_NEAR(after.max.x, before.max.x, 1e-3f);
}

TEST_F(HumanoidRigTest, OnePieceSkinPosesItsVerticesOnlyWhenDrawnAndSeen) {
    HumanoidLook look = HumanoidLook::zombie();
    look.animated = false;
    HumanoidRig& rig = build(look);
    engine.runFrames(1);
    const MeshPtr mesh = rig.fullSkin->getComponent<MeshRenderer>()->mesh();
    ASSERT_NE(mesh, nullptr);
    auto positions = [&] {
        std::vector<Vec3> p;
        for (const MeshVertex& v : mesh->vertices()) p.push_back(v.position);
        return p;
    };
    auto tightBox = [&] {
        Bounds b;
        for (const MeshVertex& v : mesh->vertices()) b.encapsulate(v.position);
        return b;
    };
    Transform& shoulder = rig.bone(BodyPart::LeftShoulder)->transform();
    const std::vector<Vec3> rest = positions();

    // Headless: the box follows the raised arm, the vertices stay as they were.
    shoulder.setLocalRotation(AngleAxis(-90.f, kVec3Forward));
    engine.runFrames(1);
    EXPECT_EQ(positions(), rest);
    EXPECT_LT(mesh->bounds().min.x, tightBox().min.x - 0.3f);

    // Drawn and in view: posed, with the tight box of its vertices.
    engine.setService<Renderer>(std::make_unique<NullRenderer>());
    Object& cam = scene.createObject("Main Camera");
    cam.setTag("MainCamera");
    cam.addComponent<Camera>();
    cam.transform().setPosition(rig.transform().position() + Vec3(0.f, 1.f, -4.f));
    cam.transform().lookAt(rig.transform().position() + Vec3(0.f, 1.f, 0.f));
    engine.runFrames(1);
    const std::vector<Vec3> raised = positions();
    EXPECT_NE(raised, rest);
    const Bounds tight = tightBox();
    EXPECT_NEAR(mesh->bounds().min.x, tight.min.x, 1e-4f);
    EXPECT_NEAR(mesh->bounds().max.y, tight.max.y, 1e-4f);

    // Drawn but out of view: not posed again.
    cam.transform().lookAt(cam.transform().position() + kVec3Back);
    shoulder.setLocalRotation(Quat(1.f, 0.f, 0.f, 0.f));
    engine.runFrames(1);
    EXPECT_FALSE(rig.fullSkin->getComponent<MeshRenderer>()->isVisible());
    EXPECT_EQ(positions(), raised);
}

TEST_F(HumanoidRigTest, WalkClipSwingsTheLegsWhenSpeedRises) {
    HumanoidRig& rig = build();
    auto* anim = rig.getComponent<Animator>();
    ASSERT_NE(anim, nullptr);
    Transform& thigh = rig.bone(BodyPart::LeftUpLeg)->transform();
    anim->setFloat("Speed", 0.f);
    engine.runFrames(30);
    EXPECT_TRUE(anim->isName(0, "Idle"));
    anim->setFloat("Speed", 1.4f);
    float lowest = 1e9f, highest = -1e9f;
    for (int i = 0; i < 90; ++i) {
        engine.runFrames(1);
        const float swing = (thigh.localRotation() * kVec3Down).z;
        lowest = std::min(lowest, swing);
        highest = std::max(highest, swing);
    }
    EXPECT_TRUE(anim->isName(0, "Walk"));
    // The foot of the thigh swings both ahead of and behind the hip.
    EXPECT_GT(highest, 0.25f);
    EXPECT_LT(lowest, -0.25f);
}

}  // namespace
}  // namespace zs
