/*
 * Checks poses, hierarchy and change versions on a parent and child pair, with numbers simple
 * enough to work out by hand. World values are derived from the parent's pose and the child's
 * local one, so most tests set one side and read the other. The axes are left-handed, with +z as
 * forward and positive turns about y taking +z to +x.
 */
#include "engine/scene/Engine.h"

#include "engine/core/Log.h"

#include <gtest/gtest.h>

namespace zs {
namespace {

// Compares each axis on its own within eps and prints both whole vectors on failure, since one
// wrong axis says little about a bad rotation.
void expectNear(const Vec3& a, const Vec3& b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps) << a << " vs " << b;
    EXPECT_NEAR(a.y, b.y, eps) << a << " vs " << b;
    EXPECT_NEAR(a.z, b.z, eps) << a << " vs " << b;
}

class TransformTest : public ::testing::Test {
protected:
    Engine engine;
    // Each reference below is initialised from an earlier member, so the order of these
    // declarations matters.
    Scene& scene = engine.scenes().createScene("s");
    Object& parent = scene.createObject("parent");
    Object& child = scene.createObject("child", &parent.transform());
    Transform& p = parent.transform();
    Transform& c = child.transform();
};

TEST_F(TransformTest, WorldFollowsParentPositionRotationAndScale) {
    p.setPosition(Vec3(10, 0, 0));
    p.setRotation(Euler(0, 90, 0));  // forward (+z) turns to +x
    p.setLocalScale(Vec3(2));
    c.setLocalPosition(Vec3(0, 0, 1));
    // The child's (0, 0, 1) is doubled to (0, 0, 2), turned to (2, 0, 0) and moved by 10, giving x
    // = 12.
    expectNear(c.position(), Vec3(12, 0, 0));
    expectNear(c.forward(), Vec3(1, 0, 0));
    expectNear(c.lossyScale(), Vec3(2));
    expectNear(p.transformPoint(Vec3(0, 0, 1)), Vec3(12, 0, 0));
    expectNear(p.inverseTransformPoint(Vec3(12, 0, 0)), Vec3(0, 0, 1));
    // Directions are only turned: neither the scale of 2 nor the position of 10 shows in the
    // result.
    expectNear(p.transformDirection(Vec3(0, 0, 1)), Vec3(1, 0, 0));
    expectNear(p.inverseTransformDirection(Vec3(1, 0, 0)), Vec3(0, 0, 1));
    // Setting the world pose of the child writes the matching local pose.
    c.setPosition(Vec3(10, 4, 0));
    // The world offset from the parent is (0, 4, 0); the turn about y leaves it alone and the
    // scale halves it.
    expectNear(c.localPosition(), Vec3(0, 2, 0));
    c.setRotation(kQuatIdentity);
    // Cancelling the parent's 90 takes a local turn of -90, which is reported as 270.
    expectNear(c.localEulerAngles(), Vec3(0, 270, 0), 1e-3f);
}

TEST_F(TransformTest, ReparentingKeepsWorldOrLocalPose) {
    p.setPosition(Vec3(5, 0, 0));
    c.setLocalPosition(Vec3(1, 0, 0));
    c.setParent(nullptr);  // world stays
    expectNear(c.position(), Vec3(6, 0, 0));
    c.setParent(&p, false);  // local stays
    // The local x is now 6, taken over from the world position, so the parent's 5 makes it 11.
    expectNear(c.position(), Vec3(11, 0, 0));
    EXPECT_EQ(p.childCount(), 1);
    LogCapture log;
    p.setParent(&c);  // a cycle
    // The refused call leaves the hierarchy as it was, with p still a root.
    EXPECT_EQ(p.parent(), nullptr);
    EXPECT_EQ(log.count("Error:"), 1);
}

TEST_F(TransformTest, ChildrenByIndexNameAndPathInOrder) {
    Object& second = scene.createObject("second", &p);
    Object& deep = scene.createObject("deep", &second.transform());
    EXPECT_EQ(p.child(0), &c);
    EXPECT_EQ(p.child(1), &second.transform());
    EXPECT_EQ(p.child(2), nullptr);
    EXPECT_EQ(p.find("second/deep"), &deep.transform());
    EXPECT_EQ(p.find("second/none"), nullptr);
    EXPECT_EQ(&deep.transform().root(), &p);
    second.transform().setSiblingIndex(0);
    EXPECT_EQ(p.child(0), &second.transform());
    // Moving second to the front pushes c back by one.
    EXPECT_EQ(c.siblingIndex(), 1);
}

TEST_F(TransformTest, LookAtTranslateRotate) {
    c.setParent(nullptr);
    c.setPosition(Vec3(0));
    c.lookAt(Vec3(-5, 0, 0));
    expectNear(c.forward(), Vec3(-1, 0, 0));
    c.translate(Vec3(0, 0, 2));  // along its own forward
    expectNear(c.position(), Vec3(-2, 0, 0));
    c.translate(Vec3(0, 0, 2), Space::World);
    expectNear(c.position(), Vec3(-2, 0, 2));
    c.rotate(Vec3(0, 90, 0));  // left-handed: -x turns to +z
    expectNear(c.forward(), Vec3(0, 0, 1));
    c.rotateAround(Vec3(0), kVec3Up, 180.f);
    // Half a turn about the y axis through the origin negates x and z: (-2, 0, 2) becomes (2, 0,
    // -2).
    expectNear(c.position(), Vec3(2, 0, -2));
}

TEST_F(TransformTest, VersionRisesForEveryWorldChangeIncludingParents) {
    uint64_t v = c.version();
    (void)c.position();  // reads change nothing
    EXPECT_EQ(c.version(), v);
    p.setPosition(Vec3(1, 0, 0));
    EXPECT_GT(c.version(), v);
    v = c.version();
    const uint64_t pv = p.version();
    c.setLocalScale(Vec3(3));
    EXPECT_GT(c.version(), v);
    // Changes travel down the hierarchy only, so scaling the child leaves the parent's version
    // alone.
    EXPECT_EQ(p.version(), pv);
}

}  // namespace
}  // namespace zs
