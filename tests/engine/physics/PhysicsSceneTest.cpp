// The physics components in a running scene: bodies and their objects, trigger and collision
// hooks, queries through Physics, joints, the character body and clean unloads.
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CharacterBody.h"
#include "engine/physics/Collision.h"
#include "engine/physics/ConfigurableJoint.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/SphereCollider.h"

#include "engine/core/Log.h"
#include "engine/scene/Engine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zs {
namespace {

/// Records the physics hooks it hears as "enter:Other", "stay:Other", "hit:Other" ...
class Probe : public Component {
public:
    // The joint break hook is bound by name to jointBroke, while the trigger and collision hooks
    // are virtual overrides. Without this binding no "broke:" entry would reach the log.
    static void describe(TypeBuilder<Probe>& t) { t.handles("OnJointBreak", &Probe::jointBroke); }
    // The entry names the object that carries the other collider, not the one that carries its
    // body. A collider on a child therefore logs the child's name, such as Hull under Mover.
    void onTriggerEnter(Collider& c) override { log.push_back("enter:" + c.object().name()); }
    void onTriggerStay(Collider& c) override { log.push_back("stay:" + c.object().name()); }
    void onTriggerExit(Collider& c) override { log.push_back("exit:" + c.object().name()); }
    void onCollisionEnter(const Collision& c) override {
        log.push_back("hit:" + c.object()->name());
        // Each new contact overwrites this, so read it before a second body can touch the object.
        lastImpulse = c.impulse;
    }
    void onCollisionExit(const Collision& c) override { log.push_back("left:" + c.object()->name()); }
    // The force is cut to a whole number, so 19.6 is logged as "broke:19". A test that looks for
    // the entry has to truncate its own value in the same way.
    void jointBroke(float force) { log.push_back("broke:" + std::to_string(int(force))); }

    // Matches whole entries only: "enter:Hull" does not count "enter:Hull2".
    int count(const std::string& entry) const {
        return int(std::count(log.begin(), log.end(), entry));
    }
    std::vector<std::string> log;
    Vec3 lastImpulse{0.f};
};

// GoogleTest builds a new fixture for each test, so bodies and joint counts never carry over from
// one test to the next.
class PhysicsSceneTest : public ::testing::Test {
protected:
    // No RigidBody is added, so the box is static geometry. The size is in full edge lengths:
    // height 1 at y = -0.5 puts the top face at y = 0.
    Object& box(const char* name, Vec3 pos, Vec3 size, bool trigger = false) {
        Object& o = scene.createObject(name);
        o.transform().setPosition(pos);
        auto& c = o.addComponent<BoxCollider>();
        c.setSize(size);
        c.setTrigger(trigger);
        return o;
    }
    // Unlike box(), this adds a RigidBody, so the object falls unless kinematic is set.
    Object& ball(const char* name, Vec3 pos, float radius, bool kinematic = false) {
        Object& o = scene.createObject(name);
        o.transform().setPosition(pos);
        o.addComponent<SphereCollider>().setRadius(radius);
        o.addComponent<RigidBody>().setIsKinematic(kinematic);
        return o;
    }
    /// One fixed step per frame.
    void steps(int n) { engine.runFrames(n, 0.02f); }
    // Reaches past the components to the world beneath them, to check what really arrived there.
    PhysicsWorld& world() { return scene.system<PhysicsSystem>().world(); }

    // Must be declared before scene, whose initializer already uses the engine.
    Engine engine;
    Scene& scene = engine.scenes().createScene("physics");
};

TEST_F(PhysicsSceneTest, DynamicBodiesWriteBackAndKinematicOnesFollow) {
    box("Floor", {0, -0.5f, 0}, {20, 1, 20});
    Object& falling = ball("Falling", {0, 3, 0}, 0.5f);
    // 100 steps are 2 s. The drop of 2.5 m takes about 0.7 s, which leaves time to settle with the
    // centre one radius above the floor.
    steps(100);
    EXPECT_NEAR(falling.transform().position().y, 0.5f, 0.03f);
    // A kinematic body goes where its object is put and shoves a dynamic one.
    Object& pusher = ball("Pusher", {-2, 0.5f, 0}, 0.5f, true);
    // The pusher advances 0.05 m per step, or 2.5 m/s, and ends at -2 + 0.05 × 39 = -0.05. With
    // two radii of 0.5 the ball has to end near x = 0.95 or beyond.
    for (int i = 0; i < 40; ++i) {
        pusher.transform().setPosition({-2.f + 0.05f * float(i), 0.5f, 0});
        steps(1);
    }
    // Read from the world and not from the transform, which would only return the value the loop
    // has just set.
    EXPECT_NEAR(world().position(pusher.getComponent<RigidBody>()->bodyId()).x, -0.05f, 1e-3f);
    EXPECT_GT(falling.transform().position().x, 0.5f);
    // Switched to dynamic at run time, it falls too (gravity off keeps it floating).
    auto* rb = pusher.getComponent<RigidBody>();
    // Gravity goes off before the body turns dynamic, so that no step can pull it down in between.
    rb->setUseGravity(false);
    rb->setIsKinematic(false);
    pusher.transform().setPosition({-5, 4, 0});
    steps(10);
    EXPECT_NEAR(pusher.transform().position().y, 4.f, 1e-3f);
    rb->setUseGravity(true);
    // Ten steps are 0.2 s, a fall of roughly 0.2 m, enough to pass below 3.9.
    steps(10);
    EXPECT_LT(pusher.transform().position().y, 3.9f);
}

TEST_F(PhysicsSceneTest, CollidersOnChildrenMoveWithTheBody) {
    box("Floor", {0, -0.5f, 0}, {20, 1, 20});
    Object& root = scene.createObject("Crate");
    root.transform().setPosition({0, 3, 0});
    Object& part = scene.createObject("Part", &root.transform());
    part.transform().setLocalPosition({1, 0, 0});
    part.addComponent<BoxCollider>();
    // The body comes after its collider: the collider moves over to it.
    auto& rb = root.addComponent<RigidBody>();
    EXPECT_EQ(part.getComponent<BoxCollider>()->attachedRigidbody(), &rb);
    // The body's only shape sits at the child's offset: (0, 3, 0) + (1, 0, 0) = (1, 3, 0). The
    // centre of mass has to be right before any step has run.
    EXPECT_NEAR(Distance(rb.worldCenterOfMass(), Vec3(1, 3, 0)), 0.f, 1e-4f);
    steps(150);
    EXPECT_NEAR(part.transform().position().y, 0.5f, 0.05f);
    // Without the body it is static geometry where it lies.
    rb.setEnabled(false);
    EXPECT_EQ(part.getComponent<BoxCollider>()->attachedRigidbody(), nullptr);
    Physics physics(scene);
    // The ray starts 5 m above the part and meets it before the floor, so a hit on Floor would
    // mean that the collider was lost with the body.
    auto hit = physics.raycast(part.transform().position() + Vec3(0, 5, 0), kVec3Down);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->object(), &part);
}

TEST_F(PhysicsSceneTest, TriggerHooksReachBothObjectsAndTheBodyObject) {
    Object& zone = box("Zone", {0, 0, 0}, {2, 2, 2}, true);
    auto& zoneProbe = zone.addComponent<Probe>();
    // The moving collider sits on a child of the object that carries the body.
    Object& mover = scene.createObject("Mover");
    mover.transform().setPosition({-3, 0, 0});
    auto& rb = mover.addComponent<RigidBody>();
    rb.setUseGravity(false);
    auto& moverProbe = mover.addComponent<Probe>();
    Object& hull = scene.createObject("Hull", &mover.transform());
    hull.addComponent<SphereCollider>().setRadius(0.25f);
    auto& hullProbe = hull.addComponent<Probe>();
    // At 5 m/s the hull moves 0.1 m per step. It overlaps the zone while its centre is between
    // -1.25 and 1.25, about 25 steps, so the lower bound of 10 stays is generous. After 100 steps
    // it is at x = 7, well outside.
    rb.setVelocity({5, 0, 0});
    steps(100);
    EXPECT_EQ(zoneProbe.count("enter:Hull"), 1);
    EXPECT_EQ(zoneProbe.count("exit:Hull"), 1);
    EXPECT_GE(zoneProbe.count("stay:Hull"), 10);  // once per fixed step inside
    // The collider's own object and the parent with the body each hear every event once, while the
    // zone hears a single enter for the pair.
    for (Probe* p : {&moverProbe, &hullProbe}) {
        EXPECT_EQ(p->count("enter:Zone"), 1);
        EXPECT_EQ(p->count("exit:Zone"), 1);
        EXPECT_EQ(p->count("stay:Zone"), zoneProbe.count("stay:Hull"));
    }
    EXPECT_EQ(zoneProbe.log.front(), "enter:Hull");
    EXPECT_EQ(zoneProbe.log.back(), "exit:Hull");
}

TEST_F(PhysicsSceneTest, LeavingATriggerByDeactivationOrDestructionExitsOnce) {
    struct Case { const char* name; bool destroy; };
    for (Case c : {Case{"deactivated", false}, Case{"destroyed", true}}) {
        SCOPED_TRACE(c.name);
        // Each case runs in its own engine, so the counts start from zero and the destroyed
        // visitor cannot affect the other case.
        Engine e;
        Scene& s = e.scenes().createScene("case");
        Object& zone = s.createObject("Zone");
        zone.addComponent<BoxCollider>().setTrigger(true);
        auto& zoneProbe = zone.addComponent<Probe>();
        Object& visitor = s.createObject("Visitor");
        visitor.addComponent<SphereCollider>().setRadius(0.2f);
        // Both objects stay at the origin, so they overlap from the start. Kinematic keeps the
        // visitor from falling out, and its body makes it the moving side that a trigger pair
        // needs.
        visitor.addComponent<RigidBody>().setIsKinematic(true);
        auto& visitorProbe = visitor.addComponent<Probe>();
        e.runFrames(3, 0.02f);
        ASSERT_EQ(zoneProbe.count("enter:Visitor"), 1);
        if (c.destroy) {
            // visitorProbe refers into this object and must not be used once the next frame has
            // run, which is why only the other branch reads it.
            s.destroy(visitor);
            e.runFrames(1, 0.02f);  // freed at the end of this frame
        } else {
            visitor.setActive(false);
            EXPECT_TRUE(visitorProbe.log.back() != "exit:Zone");  // its own side hears nothing
        }
        e.runFrames(3, 0.02f);
        EXPECT_EQ(zoneProbe.count("exit:Visitor"), 1);
        EXPECT_EQ(zoneProbe.log.back(), "exit:Visitor");
        if (!c.destroy) {
            visitor.setActive(true);  // back inside: a fresh enter
            e.runFrames(2, 0.02f);
            EXPECT_EQ(zoneProbe.count("enter:Visitor"), 2);
        }
    }
}

TEST_F(PhysicsSceneTest, QueriesReachObjectTagAndLayer) {
    const int water = Layers::defaults().nameToLayer("Water");
    // The near faces along the ray are at 1.5 for the zone, 4.5 for the zombie and 9.5 for the
    // wall. The hits expected below follow from this order.
    Object& zombie = box("ZombiePart", {0, 0, 5}, {1, 1, 1});
    zombie.setTag("Enemy");
    zombie.setLayer(water);
    Object& wall = box("Wall", {0, 0, 10}, {1, 1, 1});
    Object& zone = box("Zone", {0, 0, 2}, {1, 1, 1}, true);
    steps(1);
    Physics physics(scene);
    auto hit = physics.raycast({0, 0, 0}, kVec3Forward, 100.f);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->object(), &zombie);
    EXPECT_EQ(hit->collider->object().tag(), "Enemy");
    EXPECT_EQ(hit->collider->object().layer(), water);
    EXPECT_NEAR(hit->distance, 4.5f, 1e-3f);
    // Toggling the water bit skips the zombie; asking for triggers finds the zone first.
    hit = physics.raycast({0, 0, 0}, kVec3Forward, 100.f, Layers::kAllLayers ^ (1u << water));
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->object(), &wall);
    hit = physics.raycast({0, 0, 0}, kVec3Forward, 100.f, Layers::kAllLayers, QueryTriggers::Collide);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->object(), &zone);
    // Two hits, the zombie and the wall: raycastAll also leaves triggers out by default.
    EXPECT_EQ(physics.raycastAll({0, 0, 0}, kVec3Forward).size(), 2u);
    // A layer change reaches the world with the next step.
    zombie.setLayer(0);
    steps(1);
    hit = physics.raycast({0, 0, 0}, kVec3Forward, 100.f, Layers::kAllLayers ^ (1u << water));
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->object(), &zombie);
    // The sphere covers z from 4 to 6. The zone ends at 2.5 and the wall begins at 9.5, so only
    // the zombie is inside.
    std::vector<Collider*> near = physics.overlapSphere({0, 0, 5}, 1.f);
    ASSERT_EQ(near.size(), 1u);
    EXPECT_EQ(&near[0]->object(), &zombie);
    EXPECT_TRUE(physics.checkSphere({0, 0, 10}, 0.6f));
    // Only the trigger zone is at this spot, and by default it does not count.
    EXPECT_FALSE(physics.checkSphere({0, 0, 2}, 0.6f));
    EXPECT_TRUE(physics.linecast({0, 0, 0}, {0, 0, 5}).has_value());
}

TEST_F(PhysicsSceneTest, CollisionHooksOnTouchAndSeparation) {
    Object& floor = box("Floor", {0, -0.5f, 0}, {20, 1, 20});
    auto& floorProbe = floor.addComponent<Probe>();
    Object& falling = ball("Falling", {0, 2, 0}, 0.5f);
    auto& fallingProbe = falling.addComponent<Probe>();
    // 60 steps are 1.2 s, and the ball lands after about 0.55 s. The contact then lasts for many
    // steps, yet enter must be reported just once.
    steps(60);
    EXPECT_EQ(fallingProbe.count("hit:Floor"), 1);
    EXPECT_EQ(floorProbe.count("hit:Falling"), 1);
    EXPECT_GT(fallingProbe.lastImpulse.y, 0.f);  // the floor pushed it up
    falling.getComponent<RigidBody>()->setVelocity({0, 8, 0});
    // At 8 m/s the ball is still about 1.4 m up after 0.2 s, so it has left the floor and not yet
    // landed again.
    steps(10);
    EXPECT_EQ(fallingProbe.count("left:Floor"), 1);
}

TEST_F(PhysicsSceneTest, JointBreaksReportsAndGoes) {
    Object& hanging = ball("Hanging", {0, 5, 0}, 0.2f);
    hanging.getComponent<RigidBody>()->setMass(2.f);
    auto& probe = hanging.addComponent<Probe>();
    auto& joint = hanging.addComponent<ConfigurableJoint>();
    // No connected body is set, so the joint holds the ball to a fixed point in the world.
    joint.xMotion = joint.yMotion = joint.zMotion = JointMotion::Locked;
    joint.setBreakForce(1e6f);
    float reported = 0.f;
    joint.onBreak = [&](float f) { reported = f; };
    // The joint reference dangles once the break removes the component. The handle can still be
    // asked afterwards.
    Handle<ConfigurableJoint> handle(&joint);
    steps(20);
    EXPECT_NEAR(hanging.transform().position().y, 5.f, 0.02f);
    EXPECT_EQ(world().jointCount(), 1);
    joint.setBreakForce(10.f);  // below the 19.6 N weight
    steps(3);
    EXPECT_GT(reported, 10.f);
    EXPECT_EQ(probe.count("broke:" + std::to_string(int(reported))), 1);
    EXPECT_EQ(world().jointCount(), 0);
    EXPECT_FALSE(handle.get());  // the component is gone with the frame
    // 0.4 s of free fall is close to 0.8 m, which takes the ball from 5 to below 4.5.
    steps(20);
    EXPECT_LT(hanging.transform().position().y, 4.5f);
}

TEST_F(PhysicsSceneTest, JointConnectedBodyCanChange) {
    Object& a = ball("A", {0, 5, 0}, 0.2f, true);
    Object& b = ball("B", {3, 5, 0}, 0.2f, true);
    Object& hanging = ball("Hanging", {0, 4, 0}, 0.2f);
    auto& joint = hanging.addComponent<ConfigurableJoint>();
    joint.xMotion = joint.yMotion = joint.zMotion = JointMotion::Locked;
    // From the ball at y = 4 this offset reaches (0, 5, 0), the centre of A, so the ball hangs one
    // metre below its holder.
    joint.anchor = {0, 1, 0};
    joint.setConnectedBody(a.getComponent<RigidBody>());
    steps(20);
    EXPECT_NEAR(hanging.transform().position().y, 4.f, 0.02f);
    // Carried along with the kinematic holder it hangs from.
    a.transform().setPosition({0, 6, 0});
    steps(20);
    EXPECT_NEAR(hanging.transform().position().y, 5.f, 0.05f);
    // Re-connected to B, it keeps hanging where it is and now goes where B goes.
    joint.setConnectedBody(b.getComponent<RigidBody>());
    steps(5);
    EXPECT_NEAR(hanging.transform().position().y, 5.f, 0.05f);
    b.transform().setPosition({3, 3, 0});
    // A moves up while B goes down by 2, so the expected height 5 - 2 = 3 also shows that nothing
    // still ties the ball to A.
    a.transform().setPosition({0, 9, 0});
    steps(30);
    EXPECT_NEAR(hanging.transform().position().y, 3.f, 0.05f);
}

TEST_F(PhysicsSceneTest, CharacterBodyStandsWalksAndSlides) {
    auto mesh = std::make_shared<PhysicsMesh>();
    mesh->vertices = {{-50, 0, -50}, {-50, 0, 50}, {50, 0, 50}, {50, 0, -50}};
    // The winding makes both triangles face up. In PhysicsWorldTest a mesh floor of the same order
    // is hit by rays from above only.
    mesh->indices = {0, 1, 2, 0, 2, 3};
    scene.createObject("Ground").addComponent<MeshCollider>().setMesh(mesh);
    box("Wall", {0, 1, 3}, {20, 2, 1});
    Object& survivor = scene.createObject("Survivor");
    survivor.transform().setPosition({0, 2, 0});
    auto& body = survivor.addComponent<CharacterBody>();
    // Lifts the shape by one metre so that the object's position lies at the feet. That is why the
    // standing height is near 0 and not near 1.
    body.setCenter({0, 1, 0});
    EXPECT_FALSE(body.isGrounded());
    steps(60);  // falls two metres and lands
    EXPECT_TRUE(body.isGrounded());
    EXPECT_NEAR(survivor.transform().position().y, 0.02f, 0.03f);
    // Walking into the wall at an angle slides along it.
    body.setWalkVelocity({2, 0, 2});
    // 2 m/s for 2 s gives about 4 m along x if the wall takes away only the z part. The wall's
    // near face is at 3 - 0.5 = 2.5.
    steps(100);
    Vec3 p = survivor.transform().position();
    EXPECT_LT(p.z, 2.5f - 0.5f + 0.01f);
    EXPECT_GT(p.x, 3.f);
    EXPECT_TRUE(body.isGrounded());
    EXPECT_NEAR(body.velocity().x, 2.f, 0.05f);
    // Root motion moves it through move(); the object follows.
    body.setWalkVelocity({0, 0, 0});
    // No step runs between this call and the checks: move() has to update the transform at once.
    CollisionFlags f = body.move({-1, 0, -1});
    EXPECT_TRUE(f.below);
    EXPECT_NEAR(survivor.transform().position().x, p.x - 1.f, 0.01f);
    // Rays see the survivor like any collider.
    Physics physics(scene);
    auto hit = physics.raycast(survivor.transform().position() + Vec3(0, 1, -5), kVec3Forward);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->object(), &survivor);
}

TEST(PhysicsSceneUnload, LeavesNothingAlive) {
    // Declared outside the block so that it outlives the engine and also catches what is logged
    // while the engine shuts down.
    LogCapture log;
    {
        Engine engine;
        // The callback fills the scene on each load, so both loads build the same bodies, shapes
        // and joints.
        engine.scenes().registerScene("level", [](Scene& s) {
            Object& floor = s.createObject("Floor");
            floor.addComponent<BoxCollider>().setSize({10, 1, 10});
            for (int i = 0; i < 3; ++i) {
                Object& o = s.createObject("Crate");
                o.transform().setPosition({float(i), 2.f, 0});
                o.addComponent<BoxCollider>();
                o.addComponent<RigidBody>();
                o.addComponent<ConfigurableJoint>();
            }
            s.createObject("Survivor").addComponent<CharacterBody>();
        });
        ASSERT_TRUE(engine.scenes().load("level"));
        engine.runFrames(5, 0.02f);
        engine.scenes().load("level");  // a second load unloads the first
        engine.runFrames(2, 0.02f);
    }
    // One line per load: the first scene closes when the second load replaces it, the second when
    // the engine is destroyed at the end of the block.
    EXPECT_EQ(log.count("Physics of scene \"level\" closed: 0 bodies, 0 shapes, 0 joints"), 2);
    EXPECT_FALSE(log.contains("Physics world closed with"));
}

}  // namespace
}  // namespace zs
