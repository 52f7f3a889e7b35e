// The physics facade on real Bullet: queries, layers, triggers, joints, forces, characters.
#include "engine/physics/PhysicsWorld.h"

#include "engine/core/Log.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace zs {
namespace {

// Length of one step in seconds. Many expected values below are worked out from it, such as 0.1 m
// per step at 5 m/s, so a change here means going over them again.
constexpr float kDt = 0.02f;

// Each test gets a fresh world. Tests that loop over cases and need a clean start build a local
// PhysicsWorld instead of using this one.
class PhysicsWorldTest : public ::testing::Test {
protected:
    // The body has no shape yet, so a test has to add one before anything can touch or hit it.
    BodyId body(BodyType type, Vec3 pos, float mass = 1.f) {
        return world.createBody({.type = type, .position = pos, .mass = mass});
    }
    // Takes half extents, unlike the full sizes of BoxCollider: Vec3(0.5f) is a cube of one metre.
    // The centre is an offset in the body's own space.
    ShapeId box(BodyId b, Vec3 half, int layer = 0, bool trigger = false, Vec3 center = {}) {
        return world.addShape(b, {.type = ShapeType::Box, .center = center, .halfExtents = half,
                                  .trigger = trigger, .layer = layer});
    }
    ShapeId sphere(BodyId b, float r, int layer = 0, bool trigger = false) {
        return world.addShape(b, {.type = ShapeType::Sphere, .radius = r, .trigger = trigger,
                                  .layer = layer});
    }
    /// A static floor of two triangles at y = 0, facing up, `half` metres each way.
    ShapeId meshFloor(float half) {
        auto mesh = std::make_shared<PhysicsMesh>();
        mesh->vertices = {{-half, 0, -half}, {-half, 0, half}, {half, 0, half}, {half, 0, -half}};
        mesh->indices = {0, 1, 2, 0, 2, 3};
        // The body handle is dropped on purpose of use: only the shape is returned, and the floor
        // stays until the world goes.
        return world.addShape(body(BodyType::Static, {}), {.type = ShapeType::Mesh, .mesh = mesh});
    }
    // Events of the earlier steps are gone when this returns. A test that needs all of them calls
    // world.step() itself and reads the events after each step.
    void steps(int n) {
        for (int i = 0; i < n; ++i) world.step(kDt);
    }

    PhysicsWorld world;
};

// ---- ray casts ----------------------------------------------------------------------------

TEST_F(PhysicsWorldTest, RayStartingInsideAColliderHitsTheNextOne) {
    struct Case { const char* name; ShapeDef inner; };
    // Each inner shape surrounds the origin, where the ray starts, and ends well before the wall's
    // near face at z = 4.5. Direction 2 lays the capsule along z, so the ray runs down its length.
    const Case cases[] = {
        {"box", {.type = ShapeType::Box, .halfExtents = Vec3(1.f)}},
        {"sphere", {.type = ShapeType::Sphere, .radius = 1.f}},
        {"capsule along the ray", {.type = ShapeType::Capsule, .radius = 0.5f, .height = 3.f,
                                   .direction = 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PhysicsWorld w;
        ShapeId inner = w.addShape(w.createBody({}), c.inner);
        ShapeId wall = w.addShape(w.createBody({.position = {0, 0, 5}}),
                                  {.type = ShapeType::Box, .halfExtents = Vec3(0.5f)});
        auto hit = w.raycast({0, 0, 0}, {0, 0, 1});
        ASSERT_TRUE(hit);
        EXPECT_EQ(hit->shape, wall);
        EXPECT_NEAR(hit->distance, 4.5f, 1e-3f);
        EXPECT_NEAR(hit->point.z, 4.5f, 1e-3f);
        // The normal points back against the ray.
        EXPECT_NEAR(hit->normal.z, -1.f, 1e-3f);
        // The list form must skip the enclosing shape too, and not report it at distance 0.
        auto all = w.raycastAll({0, 0, 0}, {0, 0, 1});
        ASSERT_EQ(all.size(), 1u);
        EXPECT_EQ(all[0].shape, wall);
        // From outside, the same ray meets the inner shape first.
        auto outside = w.raycast({0, 0, -10}, {0, 0, 1});
        ASSERT_TRUE(outside);
        EXPECT_EQ(outside->shape, inner);
    }
}

TEST_F(PhysicsWorldTest, RayRespectsDistanceAndReportsOwner) {
    BodyId target = body(BodyType::Static, {0, 0, 10});
    ShapeId s = world.addShape(target, {.type = ShapeType::Sphere, .radius = 1.f, .userData = 77});
    // The sphere's near point is at 10 - 1 = 9, so 8.5 falls short and the 9.5 used below reaches
    // it.
    EXPECT_FALSE(world.raycast({0, 0, 0}, {0, 0, 1}, 8.5f));
    EXPECT_FALSE(world.raycast({0, 0, 0}, {0, 0, 0}));  // no direction, no hit
    auto hit = world.raycast({0, 0, 0}, {0, 0, 2}, 9.5f);  // direction need not be unit
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->shape, s);
    EXPECT_EQ(hit->body, target);
    EXPECT_EQ(hit->userData, 77u);
    // The distance is in metres even though the direction has length 2. Measured in units of that
    // direction it would be 4.5.
    EXPECT_NEAR(hit->distance, 9.f, 2e-3f);
    EXPECT_TRUE(world.linecast({0, 0, 0}, {0, 0, 9.5f}));
    EXPECT_FALSE(world.linecast({0, 0, 0}, {0, 0, 8.5f}));
}

TEST_F(PhysicsWorldTest, MeshFloorIsHitFromAboveOnly) {
    ShapeId floor = meshFloor(10.f);
    // With x equal to z the ray lands exactly on the diagonal edge shared by the two triangles,
    // and it still has to hit.
    auto down = world.raycast({1, 5, 1}, {0, -1, 0});
    ASSERT_TRUE(down);
    EXPECT_EQ(down->shape, floor);
    EXPECT_NEAR(down->distance, 5.f, 1e-3f);
    EXPECT_NEAR(down->normal.y, 1.f, 1e-3f);
    // From below the ray meets the back of the triangles, which does not count as a hit.
    EXPECT_FALSE(world.raycast({1, -5, 1}, {0, 1, 0}));
}

// ---- layers and triggers in queries ------------------------------------------------------

TEST_F(PhysicsWorldTest, LayerMasksExcludeExactlyTheToggledLayers) {
    const Layers& L = world.layers();
    const int player = L.nameToLayer("Player"), water = L.nameToLayer("Water"),
              enemy = L.nameToLayer("Enemy");
    ASSERT_GE(player, 0);
    ASSERT_GE(water, 0);
    ASSERT_GE(enemy, 0);
    // One box per layer along the ray, one unit apart.
    std::vector<ShapeId> boxes;
    for (int layer = 0; layer < Layers::kCount; ++layer)
        boxes.push_back(box(body(BodyType::Static, {0, 0, 2.f + layer}), Vec3(0.25f), layer));

    struct Case { const char* name; uint32_t mask; };
    // Every bit of kAllLayers is set, so the XOR in the first case clears exactly these three
    // bits. On a mask where a bit was already clear, the same XOR would switch it on.
    const uint32_t toggled = L.mask({"Player", "Water", "Enemy"});
    const Case cases[] = {
        {"all but three", Layers::kAllLayers ^ toggled},
        {"default raycast layers", Layers::kDefaultRaycastLayers},
        {"only the three", toggled},
        {"none", 0u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ShapeId> expected;
        for (int layer = 0; layer < Layers::kCount; ++layer)
            if ((c.mask >> layer) & 1u) expected.push_back(boxes[size_t(layer)]);
        std::vector<ShapeId> got;
        for (const PhysicsRayHit& h : world.raycastAll({0, 0, 0}, {0, 0, 1}, 100.f, c.mask))
            got.push_back(h.shape);
        EXPECT_EQ(got, expected);  // nearest first, which is layer order here

        // The sphere reaches from z = -2.5 to 37.5, around the whole row of boxes, so only the
        // mask decides. The comparison below also checks order, so overlaps have to come back in
        // the order the boxes were made.
        std::vector<ShapeId> overlapped = world.overlapSphere({0, 0, 17.5f}, 20.f, c.mask);
        EXPECT_EQ(overlapped, expected);

        auto first = world.raycast({0, 0, 0}, {0, 0, 1}, 100.f, c.mask);
        // The empty mask must give no hit at all, and expected.front() may only be read when there
        // is something in the list.
        EXPECT_EQ(first.has_value(), !expected.empty());
        if (first) {
            EXPECT_EQ(first->shape, expected.front());
        }
    }
    EXPECT_EQ(toggled, (1u << player) | (1u << water) | (1u << enemy));
}

TEST_F(PhysicsWorldTest, TriggersAreIgnoredByQueriesUnlessAsked) {
    // The zone fills z from 2 to 4, in front of the wall's near face at 5.5, so a ray that sees
    // triggers must stop at the zone.
    ShapeId zone = box(body(BodyType::Static, {0, 0, 3}), Vec3(1.f), 0, true);
    ShapeId wall = box(body(BodyType::Static, {0, 0, 6}), Vec3(0.5f));
    auto plain = world.raycast({0, 0, 0}, {0, 0, 1});
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->shape, wall);
    auto withTriggers = world.raycast({0, 0, 0}, {0, 0, 1}, 100.f, Layers::kAllLayers,
                                      QueryTriggers::Collide);
    ASSERT_TRUE(withTriggers);
    EXPECT_EQ(withTriggers->shape, zone);
    // The sphere spans z from 2.5 to 3.5, inside the zone and clear of the wall.
    EXPECT_FALSE(world.checkSphere({0, 0, 3}, 0.5f));
    EXPECT_TRUE(world.checkSphere({0, 0, 3}, 0.5f, Layers::kAllLayers, QueryTriggers::Collide));
}

TEST_F(PhysicsWorldTest, SphereOverlapFindsTouchingShapesOfCompoundBodies) {
    BodyId b = body(BodyType::Dynamic, {0, 5, 0});
    // The two boxes cover x from -2.5 to -1.5 and from 1.5 to 2.5, with a gap between them that
    // belongs to the body but to no shape.
    ShapeId left = box(b, Vec3(0.5f), 0, false, {-2, 0, 0});
    ShapeId right = box(b, Vec3(0.5f), 0, false, {2, 0, 0});
    EXPECT_EQ(world.overlapSphere({-2, 5, 0}, 0.2f), std::vector<ShapeId>{left});
    // The sphere reaches back to x = 2.4, which is 0.1 into the right box, although its centre
    // lies outside.
    EXPECT_EQ(world.overlapSphere({2.9f, 5, 0}, 0.5f), std::vector<ShapeId>{right});
    // The sphere ends at x = ±1.2, 0.3 short of either box. Testing against bounds around the
    // whole body would report a false overlap here.
    EXPECT_TRUE(world.overlapSphere({0, 5, 0}, 1.2f).empty());
    // Centre of mass sits between the two equal boxes.
    EXPECT_NEAR(Distance(world.worldCenterOfMass(b), Vec3(0, 5, 0)), 0.f, 1e-4f);
    auto hit = world.raycast({2, 10, 0}, {0, -1, 0});
    ASSERT_TRUE(hit);
    // Hits name the single shape that was struck and not just its body.
    EXPECT_EQ(hit->shape, right);
}

// ---- triggers --------------------------------------------------------------------------------

std::vector<PairPhase> phasesOf(const PhysicsWorld& w, ShapeId trigger, ShapeId other) {
    // Keeps the order in which the last step reported the events, so that an enter and an exit
    // from the same step can be told apart.
    std::vector<PairPhase> out;
    for (const TriggerEvent& e : w.triggerEvents())
        if (e.trigger == trigger && e.other == other) out.push_back(e.phase);
    return out;
}

TEST_F(PhysicsWorldTest, TriggerEnterStayExitAcrossSteps) {
    // Without gravity the ball keeps to a straight line, and its place after any number of steps
    // can be worked out.
    world.setGravity({0, 0, 0});
    ShapeId zone = box(body(BodyType::Static, {0, 0, 0}), Vec3(1.f), 0, true);
    BodyId ball = body(BodyType::Dynamic, {-3, 0, 0});
    ShapeId s = sphere(ball, 0.25f);
    world.setLinearVelocity(ball, {5, 0, 0});  // 0.1 per step: about 25 steps inside
    std::vector<PairPhase> seen;
    for (int i = 0; i < 100; ++i) {
        world.step(kDt);
        // Runs of the same phase are folded into one entry, so some 25 stays count once. A flicker
        // such as exit followed by another enter would add entries and fail the comparison.
        for (PairPhase p : phasesOf(world, zone, s))
            if (seen.empty() || seen.back() != p) seen.push_back(p);
    }
    EXPECT_EQ(seen, (std::vector<PairPhase>{PairPhase::Enter, PairPhase::Stay, PairPhase::Exit}));
    // The pair itself must be gone after the exit, not only its events.
    EXPECT_TRUE(world.triggerPairsOf(zone).empty());
}

TEST_F(PhysicsWorldTest, TriggerEnteredAndLeftInOneStep) {
    world.setGravity({0, 0, 0});
    ShapeId zone = box(body(BodyType::Static, {0, 0, 0}), {0.1f, 2.f, 2.f}, 0, true);
    BodyId ball = body(BodyType::Dynamic, {-1, 0, 0});
    ShapeId s = sphere(ball, 0.2f);
    world.setLinearVelocity(ball, {100, 0, 0});  // 2 m per step: across the 0.2 m slab at once
    world.step(kDt);
    EXPECT_GT(world.position(ball).x, 0.5f);
    // The ball goes from x = -1 to 1. With radius 0.2 it touches the slab between -0.1 and 0.1 at
    // neither end, so the pair can only be found along the path.
    EXPECT_EQ(phasesOf(world, zone, s), (std::vector<PairPhase>{PairPhase::Enter, PairPhase::Exit}));
    // The exit was already reported, so the next step must have nothing left to say about this
    // pair.
    world.step(kDt);
    EXPECT_TRUE(phasesOf(world, zone, s).empty());
}

TEST_F(PhysicsWorldTest, TriggerPairsNeedAMovingSideAndAMatchingLayer) {
    const int water = world.layers().nameToLayer("Water");
    ShapeId zone = box(body(BodyType::Static, {}), Vec3(2.f), 0, true);
    box(body(BodyType::Static, {}), Vec3(0.5f));  // a wall in a zone: no event
    BodyId k = body(BodyType::Kinematic, {0.5f, 0, 0});
    ShapeId moving = sphere(k, 0.3f);
    BodyId hidden = body(BodyType::Kinematic, {-0.5f, 0, 0});
    sphere(hidden, 0.3f, water);
    // The second sphere is inside the zone as well. With this pair of layers switched off it must
    // stay silent, which leaves one event out of three candidates.
    world.layers().setCollision(0, water, false);
    world.step(kDt);
    ASSERT_EQ(world.triggerEvents().size(), 1u);
    EXPECT_EQ(world.triggerEvents()[0].other, moving);
    // Removing a shape ends its pairs without events and leaves no stale pair behind.
    world.removeShape(moving);
    EXPECT_TRUE(world.triggerPairsOf(zone).empty());
    world.step(kDt);
    EXPECT_TRUE(world.triggerEvents().empty());
}

// ---- joints -------------------------------------------------------------------------------

TEST_F(PhysicsWorldTest, JointBreaksAboveItsLimitAndNotBelow) {
    const float mass = 2.f, weight = mass * 9.81f;
    // INFINITY switches one of the two limits off, so each case tests either force or torque
    // alone.
    struct Case { const char* name; float force, torque; Vec3 anchor; bool breaks; };
    const Case cases[] = {
        {"force below the weight", 0.8f * weight, INFINITY, {0, 0.5f, 0}, true},
        {"force above the weight", 1.25f * weight, INFINITY, {0, 0.5f, 0}, false},
        // Held 1 m to the side: the joint carries a torque of weight × 1 m.
        {"torque below the moment", INFINITY, 0.8f * weight, {-1, 0, 0}, true},
        {"torque above the moment", INFINITY, 1.25f * weight, {-1, 0, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PhysicsWorld w;
        BodyId b = w.createBody({.type = BodyType::Dynamic, .position = {0, 5, 0}, .mass = mass});
        w.addShape(b, {.type = ShapeType::Box, .halfExtents = Vec3(0.25f)});
        // No connected body is given, so the joint holds the box to the world.
        JointDef def{.body = b, .anchor = c.anchor};
        def.xMotion = def.yMotion = def.zMotion = JointMotion::Locked;
        // With the angles locked the box cannot swing down around its anchor. In the side cases
        // the joint therefore has to carry 19.62 N × 1 m, between the two torque limits of about
        // 15.7 and 24.5.
        def.angularXMotion = def.angularYMotion = def.angularZMotion = JointMotion::Locked;
        def.breakForce = c.force;
        def.breakTorque = c.torque;
        def.userData = 9;
        JointId j = w.createJoint(def);
        ASSERT_TRUE(w.isValid(j));
        bool broke = false;
        // Stops at the first break, because the joint is removed by it and a second event for it
        // is not expected.
        for (int i = 0; i < 100 && !broke; ++i) {
            w.step(kDt);
            for (const JointBreakEvent& e : w.jointBreakEvents()) {
                EXPECT_EQ(e.joint, j);
                EXPECT_EQ(e.userData, 9u);
                // Also holds in the torque case: the event reports the force the joint was
                // carrying, which has to be near the full weight even though torque broke it.
                EXPECT_GT(e.force, 0.7f * weight);
                broke = true;
            }
        }
        EXPECT_EQ(broke, c.breaks);
        EXPECT_EQ(w.isValid(j), !c.breaks);
        EXPECT_EQ(w.jointCount(), c.breaks ? 0 : 1);
        if (!c.breaks) {
            EXPECT_NEAR(w.position(b).y, 5.f, 0.05f);  // held in place
        } else {
            // 40 steps are 0.8 s, about 3 m of free fall, far below the limit of 4 once nothing
            // holds the box.
            for (int i = 0; i < 40; ++i) w.step(kDt);
            EXPECT_LT(w.position(b).y, 4.f);  // falls once broken
        }
    }
}

// A leg hanging from the hips, dropped onto a mesh floor: the foot ends up pressed between its
// limit and the ground. Ragdolls are only cleaned up once asleep, so every part must get there,
// also on a level's street made of two triangles 240 m long.
TEST_F(PhysicsWorldTest, JointedChainSettlesAndSleepsOnMeshFloor) {
    // Both center and joint are given in one shared frame for the upright leg, and joint is where
    // the part meets the one before it. The first part has nothing before it, so its joint is left
    // empty.
    struct Part { Vec3 center; ShapeDef shape; float mass; Vec3 joint; };
    const ShapeDef thigh{.type = ShapeType::Capsule, .radius = 0.07f, .height = 0.45f};
    const ShapeDef shin{.type = ShapeType::Capsule, .radius = 0.06f, .height = 0.42f};
    const Part parts[] = {
        {{0, 0.9f, 0}, {.type = ShapeType::Box, .halfExtents = {0.15f, 0.1f, 0.1f}}, 10, {}},
        {{0.1f, 0.68f, 0}, thigh, 7, {0.1f, 0.9f, 0}},
        {{0.1f, 0.27f, 0}, shin, 4, {0.1f, 0.47f, 0}},
        {{0.1f, 0.04f, 0.05f}, {.type = ShapeType::Box, .halfExtents = {0.05f, 0.04f, 0.1f}}, 1,
         {0.1f, 0.07f, 0}},
    };
    struct Floor {
        float halfX, halfZ;
    };
    // Two floors times three turns make six runs, each in a world of its own. The second floor is
    // 240 m by 9 m, which gives very long and thin triangles.
    for (Floor floor : {Floor{20.f, 20.f}, Floor{120.f, 4.5f}})
    for (float turn : {0.f, 120.f, 240.f}) {
        SCOPED_TRACE(turn);
        SCOPED_TRACE(floor.halfX);
        PhysicsWorld w;
        auto mesh = std::make_shared<PhysicsMesh>();
        mesh->vertices = {{-floor.halfX, 0, -floor.halfZ}, {-floor.halfX, 0, floor.halfZ},
                          {floor.halfX, 0, floor.halfZ}, {floor.halfX, 0, -floor.halfZ}};
        mesh->indices = {0, 1, 2, 0, 2, 3};
        w.addShape(w.createBody({}), {.type = ShapeType::Mesh, .mesh = mesh});
        // Rays find the floor where it is, whatever the solver makes of its triangles.
        for (float x : {-floor.halfX + 0.5f, 0.3f, floor.halfX - 0.5f}) {
            // Probes near both ends and close to the middle, since an error in the height of a
            // long triangle could show up at one end only.
            auto hit = w.raycast({x, 5, floor.halfZ * 0.5f}, kVec3Down, 10.f);
            ASSERT_TRUE(hit.has_value());
            EXPECT_NEAR(hit->point.y, 0.f, 1e-3f);
        }
        // Turns the whole leg around a slanted axis, so that it lands in a different pose in each
        // run.
        Quat rot = AngleAxis(turn, Normalized(Vec3(1, 0.3f, 0.5f)));
        std::vector<BodyId> chain;
        for (const Part& p : parts) {
            // The offset is rotated together with the body, so the parts keep their places
            // relative to each other and the joints start without strain.
            BodyId b = w.createBody({.type = BodyType::Dynamic, .position = Vec3(0, 1, 0) + rot * p.center,
                                     .rotation = rot, .mass = p.mass, .drag = 0.1f,
                                     .angularDrag = 0.5f});
            w.addShape(b, p.shape);
            if (!chain.empty()) {
                // The anchor is in the part's own space. For the thigh it is (0.1, 0.9, 0) - (0.1,
                // 0.68, 0) = (0, 0.22, 0). The plain subtraction works because all parts share the
                // same rotation.
                JointDef j{.body = b, .connectedBody = chain.back(), .anchor = p.joint - p.center};
                j.xMotion = j.yMotion = j.zMotion = JointMotion::Locked;
                j.angularXMotion = j.angularYMotion = j.angularZMotion = JointMotion::Limited;
                j.lowAngularXLimit = -40.f;
                j.highAngularXLimit = 60.f;
                j.angularYLimit = j.angularZLimit = 30.f;
                ASSERT_TRUE(w.isValid(w.createJoint(j)));
            }
            chain.push_back(b);
        }
        // One part that still jitters is enough to keep this false, so the loop below runs on
        // until the whole chain has come to rest or the time is up.
        auto allAsleep = [&] {
            return std::all_of(chain.begin(), chain.end(), [&](BodyId b) { return w.isSleeping(b); });
        };
        for (int i = 0; i < 250 && !allAsleep(); ++i) w.step(kDt);  // 5 s
        for (BodyId b : chain) {
            EXPECT_TRUE(w.isSleeping(b));
            EXPECT_GT(w.position(b).y, 0.f);  // on the floor, not through it
        }
        // Four parts in a row need three joints, and none may be lost while the leg settles.
        EXPECT_EQ(w.jointCount(), 3);
    }
}

TEST_F(PhysicsWorldTest, JointLimitsAndConnectedBody) {
    world.setGravity({0, -9.81f, 0});
    BodyId anchor = body(BodyType::Static, {0, 5, 0});
    box(anchor, Vec3(0.1f));
    BodyId hanging = body(BodyType::Dynamic, {0, 4, 0});
    box(hanging, Vec3(0.2f));
    // The anchor offset leads from y = 4 up to (0, 5, 0), the centre of the static body, so the
    // joint starts with no stretch.
    JointDef def{.body = hanging, .connectedBody = anchor, .anchor = {0, 1, 0}};
    def.xMotion = def.zMotion = JointMotion::Locked;
    def.yMotion = JointMotion::Limited;
    def.linearLimit = 0.5f;
    JointId j = world.createJoint(def);
    steps(100);
    // Free to slide half a metre down, no further.
    EXPECT_NEAR(world.position(hanging).y, 3.5f, 0.05f);
    // Re-connecting to the world keeps the anchor where it is now; the limit still holds.
    world.setJointConnectedBody(j, {});
    steps(50);
    // The slide is counted from the new anchor, which was taken at y = 3.5, so the body can sink
    // another 0.5 to 3.0.
    EXPECT_NEAR(world.position(hanging).y, 3.0f, 0.05f);
    // Destroying a body takes its joints along: the joint handle turns invalid without a call to
    // destroy the joint.
    world.destroyBody(hanging);
    EXPECT_FALSE(world.isValid(j));
    EXPECT_EQ(world.jointCount(), 0);
}

// ---- forces ---------------------------------------------------------------------------------

TEST_F(PhysicsWorldTest, ExplosionForceFallsOffToZeroAtTheRadius) {
    world.setGravity({0, 0, 0});
    // The speed falls in a straight line with distance: 10 × (1 - 2 / 4) = 5 half way, and 10 × (1
    // - 3.96 / 4) = 0.1 just inside the edge.
    struct Case { const char* name; float distance; float expectedSpeed; };
    const float force = 10.f, radius = 4.f;
    const Case cases[] = {
        {"half way", 2.f, 5.f},
        {"just inside the edge", 3.96f, 0.1f},
        {"at the edge", 4.f, 0.f},
        {"outside", 4.5f, 0.f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BodyId b = body(BodyType::Dynamic, {c.distance, 0, 0}, 3.f);
        sphere(b, 0.1f);
        // VelocityChange leaves mass out, so the 3 kg of the body must not show in the result. It
        // also acts at once, which is why the speed can be read without a step.
        world.addExplosionForce(b, force, {0, 0, 0}, radius, 0.f, ForceMode::VelocityChange);
        Vec3 v = world.linearVelocity(b);
        EXPECT_NEAR(Magnitude(v), c.expectedSpeed, 1e-4f);
        if (c.expectedSpeed > 0.f) {
            EXPECT_NEAR(v.x / Magnitude(v), 1.f, 1e-5f);  // straight away from the centre
        }
        // Removed before the next case, so that only one body at a time is in the world.
        world.destroyBody(b);
    }
    // The upward modifier lowers the point the push comes from, not the distance.
    BodyId b = body(BodyType::Dynamic, {2, 0, 0}, 3.f);
    sphere(b, 0.1f);
    world.addExplosionForce(b, force, {0, 0, 0}, radius, 2.f, ForceMode::VelocityChange);
    Vec3 v = world.linearVelocity(b);
    EXPECT_NEAR(Magnitude(v), 5.f, 1e-4f);
    EXPECT_NEAR(v.y, v.x, 1e-4f);  // from (0, -2, 0) toward (2, 0, 0): 45° up
}

TEST_F(PhysicsWorldTest, ForceModesScaleByMassAndTime) {
    world.setGravity({0, 0, 0});
    // The expected speeds are 0.04 for Force, 0.16 for Acceleration, 2 for Impulse and 8 for
    // VelocityChange. Only Force and Impulse divide by the mass, and only Force and Acceleration
    // are multiplied by the step.
    struct Case { ForceMode mode; float expectedSpeed; };
    // 4 kg body, value 8, one 0.02 s step where the mode acts over time.
    const Case cases[] = {{ForceMode::Force, 8.f / 4.f * kDt},
                          {ForceMode::Acceleration, 8.f * kDt},
                          {ForceMode::Impulse, 8.f / 4.f},
                          {ForceMode::VelocityChange, 8.f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.mode));
        BodyId b = body(BodyType::Dynamic, {}, 4.f);
        sphere(b, 0.5f);
        world.addForce(b, {8, 0, 0}, c.mode);
        // Force and Acceleration need this step to turn into speed. The other two modes must not
        // be applied a second time by it.
        world.step(kDt);
        EXPECT_NEAR(world.linearVelocity(b).x, c.expectedSpeed, 1e-4f);
        world.destroyBody(b);
    }
    // Off-centre pushes spin the body; kinematic bodies ignore forces.
    BodyId spun = body(BodyType::Dynamic, {}, 1.f);
    sphere(spun, 0.5f);
    // Pushing along z at a point one metre out on x gives a torque about the y axis.
    world.addForceAtPosition(spun, {0, 0, 1}, {1, 0, 0}, ForceMode::Impulse);
    EXPECT_GT(Magnitude(world.angularVelocity(spun)), 0.1f);
    world.setBodyType(spun, BodyType::Kinematic);
    world.addForce(spun, {100, 0, 0}, ForceMode::VelocityChange);
    // The body still had speed from the push above. An exact zero therefore also shows that
    // turning kinematic cleared it, besides the new push being ignored.
    EXPECT_EQ(world.linearVelocity(spun), Vec3(0.f));
}

// ---- bodies -----------------------------------------------------------------------------------

TEST_F(PhysicsWorldTest, BodyRestsOnMeshFloorAndSleeps) {
    meshFloor(20.f);
    BodyId b = body(BodyType::Dynamic, {0, 2, 0});
    ShapeId s = box(b, Vec3(0.5f));
    bool touched = false;
    for (int i = 0; i < 300; ++i) {
        world.step(kDt);
        for (const ContactEvent& e : world.contactEvents())
            if ((e.a == s || e.b == s) && e.phase == PairPhase::Enter) {
                touched = true;
                // The points have to be there already on enter, not only in later steps of the
                // contact.
                EXPECT_FALSE(e.points.empty());
            }
    }
    EXPECT_TRUE(touched);
    // The centre rests half an edge above the floor: 0.5 for the one metre cube.
    EXPECT_NEAR(world.position(b).y, 0.5f, 0.03f);
    EXPECT_TRUE(world.isSleeping(b));
    world.wakeUp(b);
    EXPECT_FALSE(world.isSleeping(b));
}

// A kinematic body made and then put in its place before any step did not travel there: turned
// dynamic (a ragdoll taking over), it must not fly off with the speed of that jump. Moved after
// a step, it keeps the speed of the move.
TEST_F(PhysicsWorldTest, KinematicBodyPlacedBeforeItsFirstStepHasNoSpeed) {
    BodyId placed = body(BodyType::Kinematic, {});
    sphere(placed, 0.1f);
    // The jump is about 5.8 m long. Taken as motion within one step of 0.02 s it would mean a
    // speed of some 290 m/s.
    world.setTransform(placed, {0, 5, 3}, kQuatIdentity);
    steps(1);
    world.setBodyType(placed, BodyType::Dynamic);
    EXPECT_LT(Magnitude(world.linearVelocity(placed)), 0.5f);

    BodyId moved = body(BodyType::Kinematic, {5, 5, 0});
    sphere(moved, 0.1f);
    // This step makes the starting place count as a real one. Without it the move below would be
    // treated as placement, as in the first half of the test.
    steps(1);
    world.setTransform(moved, {5, 5, 0.1f}, kQuatIdentity);
    steps(1);
    world.setBodyType(moved, BodyType::Dynamic);
    // 0.1 m in 0.02 s is 5 m/s, and the body keeps it when it turns dynamic.
    EXPECT_NEAR(world.linearVelocity(moved).z, 0.1f / kDt, 0.5f);
}

// A ragdoll turned kinematic once asleep must not keep the bodies lying on it awake; moving it
// again still wakes them.
TEST_F(PhysicsWorldTest, StillKinematicBodyLetsBodiesOnItSleep) {
    // The box is half a metre thick on each side of y = -0.5, so its top is at 0 and the body
    // above has only 0.1 m to drop.
    BodyId floor = body(BodyType::Kinematic, {0, -0.5f, 0});
    box(floor, {5, 0.5f, 5});
    BodyId b = body(BodyType::Dynamic, {0, 0.6f, 0});
    box(b, Vec3(0.5f));
    for (int i = 0; i < 250 && !world.isSleeping(b); ++i) world.step(kDt);
    EXPECT_TRUE(world.isSleeping(b));
    EXPECT_NEAR(world.position(b).y, 0.5f, 0.03f);
    // The floor moves 0.02 m per step, which is 1 m/s and 0.2 m in all. Friction has to take the
    // body along for at least a quarter of that.
    for (int i = 1; i <= 10; ++i) {
        world.setTransform(floor, {0.02f * float(i), -0.5f, 0}, kQuatIdentity);
        world.step(kDt);
    }
    EXPECT_FALSE(world.isSleeping(b));
    EXPECT_GT(world.position(b).x, 0.05f);  // carried along by the moving floor
}

TEST_F(PhysicsWorldTest, KinematicAndGravityFlagsSwitchAtRunTime) {
    BodyId b = body(BodyType::Dynamic, {0, 10, 0});
    sphere(b, 0.5f);
    world.setUseGravity(b, false);
    steps(10);
    // Gravity is off for this body alone, while the world keeps its own, so the height must not
    // drift at all.
    EXPECT_FLOAT_EQ(world.position(b).y, 10.f);
    world.setUseGravity(b, true);
    steps(10);
    EXPECT_LT(world.position(b).y, 9.9f);
    world.setBodyType(b, BodyType::Kinematic);
    Vec3 held = world.position(b);
    steps(10);
    // The body was falling when it was switched. An exact match shows that none of that speed is
    // left.
    EXPECT_EQ(world.position(b), held);
    // A kinematic body moved by code pushes a dynamic one in its way.
    world.setGravity({0, 0, 0});
    // The centres are 1.2 m apart and the radii add up to 1, which leaves a gap of 0.2 m before
    // they touch.
    BodyId pushed = body(BodyType::Dynamic, {held.x + 1.2f, held.y, held.z});
    sphere(pushed, 0.5f);
    for (int i = 1; i <= 20; ++i) {
        // Each target is worked out from held and not from the last position, so rounding does not
        // build up. The total way is 1 m, enough to close the gap and push the other ball on.
        world.setTransform(b, held + Vec3(0.05f * float(i), 0, 0), kQuatIdentity);
        world.step(kDt);
    }
    EXPECT_GT(world.position(pushed).x, held.x + 1.3f);
    world.setBodyType(b, BodyType::Dynamic);
    world.setUseGravity(b, true);
    world.setGravity({0, -9.81f, 0});
    steps(5);
    EXPECT_LT(world.position(b).y, held.y);
}

TEST_F(PhysicsWorldTest, DragAndMaxAngularVelocity) {
    world.setGravity({0, 0, 0});
    BodyId b = world.createBody({.type = BodyType::Dynamic, .drag = 5.f,
                                 .maxAngularVelocity = 2.f});
    sphere(b, 0.5f);
    world.setLinearVelocity(b, {10, 0, 0});
    world.step(kDt);
    // One step of drag takes off the share 5 × 0.02 = 0.1, so 10 m/s becomes 9.
    EXPECT_NEAR(world.linearVelocity(b).x, 10.f * (1.f - 5.f * kDt), 1e-3f);
    world.setAngularVelocity(b, {0, 50, 0});
    world.step(kDt);
    // The value set was 50 and the limit is 2. The check comes after a step, with a little room
    // for rounding.
    EXPECT_LE(Magnitude(world.angularVelocity(b)), 2.f + 1e-4f);
}

TEST_F(PhysicsWorldTest, CentreOfMassFollowsOffsetShapes) {
    BodyId b = world.createBody({.type = BodyType::Dynamic, .position = {1, 2, 3},
                                 .rotation = AngleAxis(90.f, kVec3Up)});
    box(b, Vec3(0.5f), 0, false, {0, 0, 1});
    // Local +z turned 90° about up points along world +x.
    EXPECT_NEAR(Distance(world.worldCenterOfMass(b), Vec3(2, 2, 3)), 0.f, 1e-4f);
    // The position stays the body's origin, even though its mass centre is a metre away. Mixing up
    // the two would shift every object with offset shapes.
    EXPECT_NEAR(Distance(world.position(b), Vec3(1, 2, 3)), 0.f, 1e-5f);
}

TEST_F(PhysicsWorldTest, HandlesGoStaleAndCountsReturnToZero) {
    BodyId a = body(BodyType::Dynamic, {});
    ShapeId s = sphere(a, 0.5f);
    world.destroyBody(a);
    EXPECT_FALSE(world.isValid(a));
    // The shape was never removed by hand: it goes with its body, and its handle goes stale too.
    EXPECT_FALSE(world.isValid(s));
    BodyId reused = body(BodyType::Dynamic, {});
    // The slot is used again, so the index alone cannot tell the two bodies apart. Code that keeps
    // a handle has to compare all of it, or ask isValid().
    EXPECT_EQ(reused.index, a.index);
    EXPECT_FALSE(world.isValid(a));  // the old handle never reaches the new body
    // A call through a stale handle does nothing. If only the index were checked, it would set the
    // new body moving.
    world.setLinearVelocity(a, {1, 0, 0});
    EXPECT_EQ(world.linearVelocity(reused), Vec3(0.f));
    world.destroyBody(reused);
    EXPECT_EQ(world.bodyCount(), 0);
    EXPECT_EQ(world.shapeCount(), 0);
    EXPECT_EQ(world.jointCount(), 0);
}

TEST_F(PhysicsWorldTest, BadInputIsRefusedWithALine) {
    LogCapture log;
    BodyId dyn = body(BodyType::Dynamic, {});
    auto mesh = std::make_shared<PhysicsMesh>();
    // Two vertices allow the indices 0 and 1, so index 2 in the triangle is the first one out of
    // range.
    mesh->vertices = {{0, 0, 0}, {1, 0, 0}};
    mesh->indices = {0, 1, 2};
    EXPECT_FALSE(world.addShape(body(BodyType::Static, {}), {.type = ShapeType::Mesh, .mesh = mesh}));
    EXPECT_TRUE(log.contains("triangle index 2"));
    // The third vertex makes the mesh itself valid, so the refusal that follows can only come from
    // putting it on a dynamic body.
    mesh->vertices.push_back({0, 0, 1});
    EXPECT_FALSE(world.addShape(dyn, {.type = ShapeType::Mesh, .mesh = mesh}));
    // A default BodyId refers to no body, so there is nothing to add the shape to.
    EXPECT_FALSE(world.addShape(BodyId{}, {}));
    BodyId light = world.createBody({.type = BodyType::Dynamic, .mass = 0.f});
    // The body is still created, but with a mass of 1 in place of the zero it was given.
    EXPECT_FLOAT_EQ(world.mass(light), 1.f);
    // One line for each bad input: the index, the mesh on a dynamic body, the missing body and the
    // zero mass.
    EXPECT_GE(log.count("Error: "), 4);
}

// ---- characters ----------------------------------------------------------------------------

class CharacterMoveTest : public PhysicsWorldTest {
protected:
    // The capsule is 2 m high and centred 1 m above the body, so the body's position is at the
    // feet. It starts 0.02 above the floor, the height at which the tests expect it to stand.
    void SetUp() override {
        meshFloor(50.f);
        character = world.createBody({.type = BodyType::Kinematic, .position = {0, 0.02f, 0}});
        world.addShape(character, {.type = ShapeType::Capsule, .center = {0, 1, 0},
                                   .radius = 0.4f, .height = 2.f});
    }
    BodyId character;
};

TEST_F(CharacterMoveTest, StandsOnTheFloorAndSlidesAlongWalls) {
    // Falling far in one move still stops on the floor.
    CharacterMoveResult r = world.moveCharacter(character, {0, -30, 0});
    EXPECT_TRUE(r.below);
    EXPECT_NEAR(r.position.y, 0.02f, 0.03f);
    // A wall across +z; pushing diagonally into it slides along x.
    box(body(BodyType::Static, {0, 1, 2}), {10, 2, 0.5f});
    Vec3 start = r.position;
    // The small downward part keeps the capsule pressed to the floor, so that below can be
    // reported on each move. Sideways the 40 moves add up to 4 m on each axis, of which only the x
    // part can be used up.
    for (int i = 0; i < 40; ++i) r = world.moveCharacter(character, {0.1f, -0.05f, 0.1f});
    EXPECT_TRUE(r.sides);
    EXPECT_TRUE(r.below);
    // The wall's near face is at 2 - 0.5 = 1.5. Less the radius of 0.4, the centre can get to
    // about 1.1.
    EXPECT_LT(r.position.z, 2.f - 0.5f - 0.4f + 0.01f);  // never into the wall
    EXPECT_GT(r.position.x - start.x, 3.5f);             // but along it
    EXPECT_NEAR(r.position.y, 0.02f, 0.03f);
    // The move is written to the body straight away, without a step of the world.
    EXPECT_LT(Distance(world.position(character), r.position), 1e-5f);
}

TEST_F(CharacterMoveTest, StepsOverLowObstaclesOnly) {
    // The kerb covers x from -2 to 2 and the wall x from 3 to 7, so each of the two walks meets
    // only one of them.
    box(body(BodyType::Static, {0, 0.1f, 1.5f}), {2, 0.1f, 0.3f});  // a 0.2 m kerb
    box(body(BodyType::Static, {5, 1.f, 1.5f}), {2, 1.f, 0.3f});     // a 2 m wall further on
    CharacterMoveResult r;
    // 30 moves of 0.1 m make 3 m, past the kerb's far side at z = 1.8.
    for (int i = 0; i < 30; ++i) r = world.moveCharacter(character, {0, -0.05f, 0.1f});
    EXPECT_GT(r.position.z, 2.f);  // crossed the kerb
    // Puts the capsule in front of the wall, back at z = 0, so the second walk has the same length
    // as the first and differs only in the obstacle.
    world.teleport(character, {5, 0.02f, 0}, kQuatIdentity);
    for (int i = 0; i < 30; ++i) r = world.moveCharacter(character, {0, -0.05f, 0.1f});
    EXPECT_LT(r.position.z, 1.5f - 0.3f - 0.4f + 0.01f);  // stopped at the wall
}

TEST_F(CharacterMoveTest, IgnoresTriggersAndIsPushedOutOfWhatMovedIntoIt) {
    box(body(BodyType::Static, {0, 1, 1.5f}), Vec3(1.f), 0, true);  // a zone in the way
    CharacterMoveResult r = world.moveCharacter(character, {0, 0, 3});
    // The way leads right through the zone, which fills z from 0.5 to 2.5, and none of the 3 m may
    // be lost.
    EXPECT_NEAR(r.position.z, 3.f, 1e-3f);
    BodyId crate = body(BodyType::Static, {0, 1, 3.5f});
    box(crate, Vec3(0.5f));  // now overlapping the capsule by 0.3 m
    // A move of zero length still has to resolve the overlap. The crate's near face is at z = 3,
    // so the way out is back toward -z.
    r = world.moveCharacter(character, {0, 0, 0});
    EXPECT_LT(r.position.z, 3.f - 0.25f);
}

}  // namespace
}  // namespace zs
