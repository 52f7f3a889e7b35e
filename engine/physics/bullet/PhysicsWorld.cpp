// Bodies, shapes and joints of the physics facade on Bullet.
#include "engine/physics/bullet/PhysicsWorldImpl.h"

#include "engine/core/Log.h"

#include <BulletCollision/CollisionShapes/btScaledBvhTriangleMeshShape.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace zs {

namespace {

// Keeps tables of bodies, shapes and joints addressed by index and generation, and mirrors the
// records into Bullet objects. Child shapes are merged into their body's rigid body by
// rebuildBody, which also sets mass and inertia and rebuilds the attached joints. Other shapes get
// collision objects of their own, which syncOwnObjects places from the body's pose. Bullet holds
// raw pointers to what the records own, so things leave the world before they are freed. Calls
// that add or remove objects go through locked() and are refused while the world is stepping.
constexpr float kFriction = 0.6f;
// A settled ragdoll sleeps only once every part stays under both speeds (averaged, see
// SettlingWorld) for a second; hands and feet pressed between a limit and the ground keep a
// slight tremble that lower thresholds never let through.
constexpr float kLinearSleep = 0.8f;
// Both thresholds go into the construction info in createBody and are read back from the body by
// SettlingWorld.
constexpr float kAngularSleep = 1.5f;
// Limits and linear locks correct most of their error within a step: at the soft default a foot
// pressed past its limit by the ground is pushed back and forth by the two for good. Locked
// angular axes keep the default, so the torque a held joint reports (and breaks at) does not
// overshoot the load.
constexpr float kJointLimitErp = 0.8f;
// Free and limited angular axes hold against this much torque (N·m), like the friction of a real
// joint: it takes the last tremble out of jointed chains at rest and is small against limb weights.
constexpr float kJointFriction = 0.5f;

// Gives rebuildBody the relative weights of a body's parts, as if all had one density. A capsule's
// height includes its caps: height 2 and radius 0.5 leave a cylinder of 1, so 0.785 + 0.524 =
// 1.309. A height below the diameter counts as a sphere.
float shapeVolume(const ShapeDef& d) {
    switch (d.type) {
    case ShapeType::Box: return 8.f * d.halfExtents.x * d.halfExtents.y * d.halfExtents.z;
    case ShapeType::Sphere: return 4.f / 3.f * kPi * d.radius * d.radius * d.radius;
    case ShapeType::Capsule: {
        float cyl = std::max(0.f, d.height - 2.f * d.radius);
        return kPi * d.radius * d.radius * cyl + 4.f / 3.f * kPi * d.radius * d.radius * d.radius;
    }
    // A triangle mesh need not be closed, so it has no volume to weigh.
    case ShapeType::Mesh: return 0.f;
    }
    return 0.f;
}

// Builds the joint's frame in its body's space: x along the main axis, z square to both given
// axes, y completing the right-handed set. Axes that are zero or parallel fall back to fixed ones,
// so the basis is still a rotation.
btTransform jointFrame(const JointDef& d) {
    Vec3 x = Normalized(d.axis);
    if (x == kVec3Zero) x = kVec3Right;
    Vec3 z = Normalized(Cross(x, d.secondaryAxis));
    // The secondary axis was zero or parallel to x. Up serves as the helper unless x itself is
    // close to vertical, where the cross product with up would nearly vanish.
    if (z == kVec3Zero) z = Normalized(Cross(x, std::fabs(x.y) < 0.9f ? kVec3Up : kVec3Right));
    Vec3 y = Cross(z, x);
    // Bullet takes the matrix row by row, so the three axes end up as its columns.
    btMatrix3x3 basis(x.x, y.x, z.x, x.y, y.y, z.y, x.z, y.z, z.z);
    return btTransform(basis, toBt(d.anchor));
}

// Takes the slot freed last, or appends one when none is free. The generation is left alone here
// because release() has already advanced it for a reused slot.
template <typename Rec, typename Slots>
uint32_t allocate(Slots& slots, std::vector<uint32_t>& freeList) {
    uint32_t index;
    if (!freeList.empty()) {
        index = freeList.back();
        freeList.pop_back();
    } else {
        index = uint32_t(slots.size());
        slots.emplace_back();
    }
    slots[index].alive = true;
    return index;
}

// Resetting the record destroys what it owns, so its Bullet objects must be out of the world by
// then. The higher generation makes old handles to the slot fail; on wrap-around from 0xFFFFFFFF
// the result 0 is replaced by 1.
template <typename Rec>
void release(Rec& rec, uint32_t index, std::vector<uint32_t>& freeList) {
    uint32_t generation = rec.generation + 1;
    rec = Rec{};
    rec.generation = generation == 0 ? 1 : generation;
    freeList.push_back(index);
}

}  // namespace

// ---- Impl ---------------------------------------------------------------------------------

bool PhysicsWorld::Impl::Filter::needBroadphaseCollision(btBroadphaseProxy* p0,
                                                         btBroadphaseProxy* p1) const {
    // Bullet stores the collision object in the proxy's client pointer. Its user index is the slot
    // of the body, set in createBody and in addOwnObject.
    auto* a = static_cast<const btCollisionObject*>(p0->m_clientObject);
    auto* b = static_cast<const btCollisionObject*>(p1->m_clientObject);
    // Triggers never make contact pairs: their overlaps come from tests after the step.
    if (a->getUserIndex3() != 0 || b->getUserIndex3() != 0) return false;
    // An own object carries the slot of the body it belongs to, so a mesh never collides with the
    // rigid body that carries it.
    if (a->getUserIndex() == b->getUserIndex()) return false;  // parts of one body
    // Neither side could be pushed by a contact, so the pair would only cost time.
    if (a->isStaticOrKinematicObject() && b->isStaticOrKinematicObject()) return false;
    // Both sides must accept the other; one refusing mask is enough to drop the pair.
    return (p0->m_collisionFilterGroup & p1->m_collisionFilterMask) &&
           (p1->m_collisionFilterGroup & p0->m_collisionFilterMask);
}

// Contacts on very long triangles are too imprecise for a body to come to rest on them (a street
// of two 240 m triangles keeps every ragdoll on it trembling); such triangles are split, along
// their longest edge, until no edge is longer than this.
constexpr float kMaxMeshEdge = 2.f;

// Fills `verts` and `tris` with `m`'s triangles split down to kMaxMeshEdge; false (and nothing
// filled) when no triangle needs it. Each piece keeps its triangle's winding.
static bool splitLongTriangles(const PhysicsMesh& m, std::vector<Vec3>& verts, std::vector<uint32_t>& tris) {
    // Lengths are compared squared to save the roots: 2 m becomes 4.
    const float limit = kMaxMeshEdge * kMaxMeshEdge;
    auto longest = [&](const std::vector<Vec3>& v, uint32_t a, uint32_t b, uint32_t c) {
        return std::max({SqrMagnitude(v[b] - v[a]), SqrMagnitude(v[c] - v[b]), SqrMagnitude(v[a] - v[c])});
    };
    // A first pass looks for one long edge, so that a mesh fine enough already is used in place by
    // makeShape, without a copy.
    bool needed = false;
    for (size_t t = 0; t + 2 < m.indices.size() && !needed; t += 3)
        needed = longest(m.vertices, m.indices[t], m.indices[t + 1], m.indices[t + 2]) > limit;
    if (!needed) return false;
    // The original vertices stay at the front, so the old indices remain valid and midpoints are
    // appended behind them.
    verts = m.vertices;
    tris.clear();
    // A stack of pieces still to be checked. It is empty again after each source triangle, so the
    // output keeps the triangles' order by source.
    std::vector<std::array<uint32_t, 3>> pending;
    for (size_t t = 0; t + 2 < m.indices.size(); t += 3) {
        pending.push_back({m.indices[t], m.indices[t + 1], m.indices[t + 2]});
        while (!pending.empty()) {
            const std::array<uint32_t, 3> tri = pending.back();
            pending.pop_back();
            int edge = 0;
            float best = -1.f;
            for (int k = 0; k < 3; ++k) {
                const float l = SqrMagnitude(verts[tri[(k + 1) % 3]] - verts[tri[k]]);
                // The strict comparison takes the first of equally long edges.
                if (l > best) best = l, edge = k;
            }
            if (best <= limit) {
                tris.insert(tris.end(), tri.begin(), tri.end());
                continue;
            }
            // The corners are rotated so that a-b is the longest edge and c lies opposite.
            // Rotation does not change the winding, and both halves below keep it.
            const uint32_t a = tri[edge], b = tri[(edge + 1) % 3], c = tri[(edge + 2) % 3];
            const uint32_t mid = uint32_t(verts.size());
            // An edge is split by its length alone and at its midpoint, so two triangles sharing
            // it divide it alike and no gap opens between them, though each appends its own
            // midpoint. A 240 m edge is halved seven times, down to 1.875 m.
            verts.push_back((verts[a] + verts[b]) * 0.5f);
            pending.push_back({a, mid, c});
            pending.push_back({mid, b, c});
        }
    }
    return true;
}

// The averaging window of the sleep test, how far above its thresholds a single step may go (a
// body really thrown is awake at once), and how long a body stays calm before it may sleep.
constexpr float kCalmWindow = 0.25f;
// A factor on the body's thresholds: with those set in createBody it means 8 m/s and 15 rad/s.
constexpr float kCalmSpike = 10.f;
// Seconds, compared with the body's deactivation time in place of Bullet's global default.
constexpr float kCalmTime = 1.f;

// Replaces Bullet's sleep test for a step. Speeds are averaged per body, a timer runs while the
// averages stay under the thresholds, and a timer past kCalmTime asks for sleep. Bullet's island
// pass then puts a dynamic body to sleep once its whole island agrees.
void SettlingWorld::updateActivationState(btScalar timeStep) {
    // The weight of the newest sample in a running average. At a step of 0.02 s it is 0.02 / 0.27,
    // about 0.074, so a one-step tremble hardly shows; a longer step weighs more.
    const float blend = timeStep / (kCalmWindow + timeStep);
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
        btRigidBody* body = m_nonStaticRigidBodies[i];
        if (!body) continue;
        const int state = body->getActivationState();
        // Sleeping bodies are left out, so their averages stay as they were when they fell asleep.
        if (state != ISLAND_SLEEPING && state != DISABLE_DEACTIVATION) {
            float lin = body->getLinearVelocity().length(), ang = body->getAngularVelocity().length();
            const float linLimit = body->getLinearSleepingThreshold(), angLimit = body->getAngularSleepingThreshold();
            // Tested on the raw speeds, before averaging. A hard hit resets the timer in the same
            // step, even while the average is still low.
            const bool spike = lin > kCalmSpike * linLimit || ang > kCalmSpike * angLimit;
            const int slot = body->getUserIndex();
            // A body without a record is judged by its raw speeds.
            if (records && slot >= 0 && size_t(slot) < records->size()) {
                BodyRec& r = (*records)[size_t(slot)];
                r.calmLinear += (lin - r.calmLinear) * blend;
                r.calmAngular += (ang - r.calmAngular) * blend;
                lin = r.calmLinear;
                ang = r.calmAngular;
            }
            if (!spike && lin < linLimit && ang < angLimit)
                body->setDeactivationTime(body->getDeactivationTime() + timeStep);
            else
                body->setDeactivationTime(0);
        }
        // The rest as Bullet does it, with the calm time above.
        const int now = body->getActivationState();
        const bool wantsSleeping = now != DISABLE_DEACTIVATION &&
                                   (now == ISLAND_SLEEPING || now == WANTS_DEACTIVATION ||
                                    body->getDeactivationTime() > kCalmTime);
        if (wantsSleeping) {
            // Static and kinematic bodies do not wait for an island and go to sleep directly.
            if (body->isStaticOrKinematicObject()) {
                body->setActivationState(ISLAND_SLEEPING);
            } else {
                // Only a request: the body still moves until its island as a whole is ready to
                // sleep.
                if (body->getActivationState() == ACTIVE_TAG) body->setActivationState(WANTS_DEACTIVATION);
                // Leftover speed is removed so that the body does not resume the old tremble when
                // it wakes.
                if (body->getActivationState() == ISLAND_SLEEPING) {
                    body->setAngularVelocity(btVector3(0, 0, 0));
                    body->setLinearVelocity(btVector3(0, 0, 0));
                }
            }
        } else if (body->getActivationState() != DISABLE_DEACTIVATION) {
            body->setActivationState(ACTIVE_TAG);
        }
    }
}

// Wires the members together: the world reads the body table for its sleep averages, and the pair
// cache asks the filter before it makes a pair.
PhysicsWorld::Impl::Impl() {
    world.records = &bodies;
    world.setGravity(btVector3(0, -9.81f, 0));
    broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&filter);
    world.getSolverInfo().m_numIterations = 10;
    // Static and own objects get their bounds refreshed when they move; only active bodies'
    // bounds need the step's pass.
    world.setForceUpdateAllAabbs(false);
}

// Constraints point at rigid bodies, so they go first, then the shapes' own objects, then the
// bodies. All must be out of the world before the records free them.
PhysicsWorld::Impl::~Impl() {
    for (JointRec& j : joints) destroyConstraint(j);
    for (ShapeRec& s : shapes)
        if (s.alive) removeOwnObject(s);
    for (BodyRec& b : bodies)
        if (b.alive) removeBodyFromWorld(b);
}

// Turns a handle into its record. It gives null for an empty handle, an index past the table, a
// freed slot, or a reused one: a handle of generation 1 fails once the slot has moved on to 2.
BodyRec* PhysicsWorld::Impl::body(BodyId id) {
    if (!id || id.index >= bodies.size()) return nullptr;
    BodyRec& b = bodies[id.index];
    return b.alive && b.generation == id.generation ? &b : nullptr;
}
// The lookup changes nothing, so the const version can borrow the other one; the const_cast only
// avoids writing it twice.
const BodyRec* PhysicsWorld::Impl::body(BodyId id) const {
    return const_cast<Impl*>(this)->body(id);
}
ShapeRec* PhysicsWorld::Impl::shape(ShapeId id) {
    if (!id || id.index >= shapes.size()) return nullptr;
    ShapeRec& s = shapes[id.index];
    return s.alive && s.generation == id.generation ? &s : nullptr;
}
const ShapeRec* PhysicsWorld::Impl::shape(ShapeId id) const {
    return const_cast<Impl*>(this)->shape(id);
}
JointRec* PhysicsWorld::Impl::joint(JointId id) {
    if (!id || id.index >= joints.size()) return nullptr;
    JointRec& j = joints[id.index];
    return j.alive && j.generation == id.generation ? &j : nullptr;
}
const JointRec* PhysicsWorld::Impl::joint(JointId id) const {
    return const_cast<Impl*>(this)->joint(id);
}

// Finds which shape a Bullet query or contact hit. An own object names its shape in user index 2;
// a rigid body has -1 there, and the child number picks the shape from the body's children.
const ShapeRec* PhysicsWorld::Impl::shapeOf(const btCollisionObject* object, int child,
                                            uint32_t* index) const {
    int own = object->getUserIndex2();
    uint32_t s;
    if (own >= 0) {
        s = uint32_t(own);
    } else {
        int b = object->getUserIndex();
        if (b < 0 || size_t(b) >= bodies.size()) return nullptr;
        const BodyRec& body = bodies[size_t(b)];
        if (body.children.empty()) return nullptr;
        // With one child rebuildBody installs the shape itself, without a compound, so the child
        // number from Bullet means nothing here.
        if (body.children.size() == 1) child = 0;
        if (child < 0 || size_t(child) >= body.children.size()) return nullptr;
        s = body.children[size_t(child)];
    }
    // Guards against a slot that has been freed; the caller gets null and `index` is left
    // unwritten.
    if (s >= shapes.size() || !shapes[s].alive) return nullptr;
    if (index) *index = s;
    return &shapes[s];
}

// True means the caller must give up: adding or removing objects would change Bullet's lists while
// the step walks them. The refusal is logged with the caller's own words.
bool PhysicsWorld::Impl::locked(const char* what) const {
    if (!stepping) return false;
    logError("Physics world is locked during its step: ", what, " refused");
    return true;
}

// Bullet's transform of a body sits at its centre of mass, along the principal axes; this takes it
// back to the frame callers use. With a centre of mass 1 m above the origin, a Bullet height of 3
// gives a body height of 2.
btTransform PhysicsWorld::Impl::bodyFrame(const BodyRec& b) const {
    return b.rb->getWorldTransform() * b.comInv;
}

void PhysicsWorld::Impl::addBodyToWorld(BodyRec& b) {
    if (b.inWorld) return;
    bool dynamic = b.def.type == BodyType::Dynamic;
    if (b.children.empty() && !dynamic) return;  // nothing to collide with or move
    // Bullet keeps one group and one mask per body, so the children's layers are merged. Children
    // on layers 0 and 3 give group 1 + 8 = 9 and the union of both layers' masks. A dynamic body
    // without children gets 0 for both and pairs with nothing.
    int mask = 0;
    for (int l = 0; l < Layers::kCount; ++l)
        if (b.childLayers & (1u << l)) mask |= int(layers.collisionMask(l));
    world.addRigidBody(b.rb.get(), int(b.childLayers), mask);
    b.inWorld = true;
}

void PhysicsWorld::Impl::removeBodyFromWorld(BodyRec& b) {
    if (!b.inWorld) return;
    world.removeRigidBody(b.rb.get());
    b.inWorld = false;
}

// Makes the Bullet body match its record after a change of type, children, layer or geometry. The
// pose is kept, and for a dynamic body the velocity too, while the centre of mass may move. The
// body is out of the world meanwhile, because Bullet files it by its flags, mask and bounds when
// it is added.
void PhysicsWorld::Impl::rebuildBody(uint32_t index) {
    BodyRec& b = bodies[index];
    btRigidBody& rb = *b.rb;
    // Must be read before com and comInv change below, since it is computed from the old ones.
    btTransform frame = bodyFrame(b);
    btVector3 linVel = rb.getLinearVelocity(), angVel = rb.getAngularVelocity();
    removeBodyFromWorld(b);

    bool dynamic = b.def.type == BodyType::Dynamic;
    auto compound = std::make_unique<btCompoundShape>(true);
    b.children.clear();
    b.childLayers = 0;
    std::vector<btScalar> masses;
    std::vector<btTransform> locals;
    for (uint32_t s : b.shapes) {
        ShapeRec& sr = shapes[s];
        // Shapes with their own object are left to syncOwnObjects. A child without geometry yet is
        // skipped as well.
        if (!sr.isChild() || !sr.shape) continue;
        sr.childIndex = int(b.children.size());
        b.children.push_back(s);
        b.childLayers |= 1u << sr.def.layer;
        locals.push_back(toBt(sr.def.center, sr.def.rotation));
        // Volumes stand in for masses here and are scaled to the real mass later.
        masses.push_back(shapeVolume(sr.def));
        compound->addChildShape(locals.back(), sr.shape.get());
    }

    btTransform principal = btTransform::getIdentity();
    btVector3 inertia(0, 0, 0);
    if (b.children.size() == 1) {
        // One primitive: the body is that shape, its frame at the shape's; no compound to walk.
        principal = locals[0];
        btCollisionShape* only = shapes[b.children[0]].shape.get();
        if (dynamic) only->calculateLocalInertia(b.def.mass, inertia);
        rb.setCollisionShape(only);
        rb.setUserIndex3(0);
        rb.setCollisionFlags(rb.getCollisionFlags() & ~btCollisionObject::CF_NO_CONTACT_RESPONSE);
    } else if (!b.children.empty()) {
        // Only a dynamic body needs its frame at the centre of mass. The others keep the identity,
        // so Bullet's frame and the body's own are the same.
        if (dynamic) {
            btScalar total = 0;
            for (btScalar m : masses) total += m;
            // Without any volume to weigh by, the parts count as equally heavy.
            if (total <= 0) {
                std::fill(masses.begin(), masses.end(), btScalar(1));
                total = btScalar(masses.size());
            }
            compound->calculatePrincipalAxisTransform(masses.data(), principal, inertia);
            // The inertia was computed for a total mass equal to the total volume. Volumes 1 and 3
            // with a body mass of 8 give a factor of 8 / 4 = 2.
            inertia *= b.def.mass / total;
            btTransform inv = principal.inverse();
            // The children move into the principal frame so that they stay put relative to the
            // body. Only the last call recomputes the compound's bounds, once all children are in
            // place.
            for (size_t k = 0; k < locals.size(); ++k)
                compound->updateChildTransform(int(k), inv * locals[k], k + 1 == locals.size());
        }
        rb.setCollisionShape(compound.get());
        rb.setUserIndex3(0);
        rb.setCollisionFlags(rb.getCollisionFlags() & ~btCollisionObject::CF_NO_CONTACT_RESPONSE);
    } else {
        // A body with no solid shape still falls and carries triggers; it touches nothing.
        if (!b.placeholder) b.placeholder = std::make_unique<btSphereShape>(btScalar(0.05));
        rb.setCollisionShape(b.placeholder.get());
        rb.setUserIndex3(kMarkNoShape);
        rb.setCollisionFlags(rb.getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
        // The placeholder's own inertia is not used; a mass of 2 gives 0.2 on each axis.
        inertia = btVector3(1, 1, 1) * (0.1f * b.def.mass);
    }
    // The previous compound is freed here, after the rigid body has been given its new shape.
    b.compound = std::move(compound);
    // From here on bodyFrame() works with the new centre of mass, so the transform below has to be
    // set to match.
    b.com = principal;
    b.comInv = principal.inverse();

    // Small parts (hands, feet) would get so little inertia that jointed chains jitter at a
    // 50 Hz step and never sleep; they turn at least as sluggishly as a 14 cm ball.
    inertia.setMax(btVector3(1, 1, 1) * (0.4f * b.def.mass * 0.02f));
    // Mass first: Bullet marks every zero-mass body static, which a kinematic one is not.
    if (dynamic)
        rb.setMassProps(b.def.mass, inertia);
    else
        rb.setMassProps(0, btVector3(0, 0, 0));
    // Setting a mass changes the static flag, so the flags are read again here and both type bits
    // cleared before the type decides.
    int flags = rb.getCollisionFlags() &
                ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT);
    switch (b.def.type) {
    case BodyType::Dynamic:
        rb.setCollisionFlags(flags);
        rb.forceActivationState(ACTIVE_TAG);
        rb.setDeactivationTime(0);
        // The sleep averages start afresh, so motion from before the rebuild has no say in them.
        b.calmLinear = b.calmAngular = 0.f;
        break;
    case BodyType::Kinematic:
        // Awake, a kinematic body wakes everything touching it on every step; one left in place
        // sleeps like the others (a removed ragdoll under a fresh one), and setTransform wakes it.
        rb.setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
        rb.forceActivationState(ACTIVE_TAG);
        rb.setDeactivationTime(0);
        break;
    case BodyType::Static:
        rb.setCollisionFlags(flags | btCollisionObject::CF_STATIC_OBJECT);
        rb.forceActivationState(ACTIVE_TAG);
        break;
    }
    // The flag keeps Bullet's world from giving this body the world gravity when it is added.
    rb.setFlags(b.def.useGravity ? rb.getFlags() & ~BT_DISABLE_WORLD_GRAVITY
                                 : rb.getFlags() | BT_DISABLE_WORLD_GRAVITY);
    // A factor of 0 cancels the turning part of forces and impulses on all three axes.
    rb.setAngularFactor(b.def.freezeRotation ? 0.f : 1.f);
    rb.updateInertiaTensor();
    if (dynamic) {
        // Continuous collision for pieces that move more than their own thickness in a step: a
        // falling hand or foot would otherwise pass through a thin level surface and stay
        // caught under it.
        btVector3 lo, hi;
        rb.getCollisionShape()->getAabb(btTransform::getIdentity(), lo, hi);
        const btVector3 half = (hi - lo) * btScalar(0.5);
        // About half of the thinnest side of the bounds, at least 1 cm. Half extents of 0.1, 0.05
        // and 0.2 give a threshold of 0.05 m per step and a swept sphere of radius 0.04, which
        // stays inside the shape.
        const btScalar thin = std::max(btScalar(0.01), std::min(half.x(), std::min(half.y(), half.z())));
        rb.setCcdMotionThreshold(thin);
        rb.setCcdSweptSphereRadius(btScalar(0.8) * thin);
    }
    // The old pose combined with the new centre of mass, so the body does not jump when its parts
    // change.
    rb.setCenterOfMassTransform(frame * principal);
    if (dynamic) {
        rb.setLinearVelocity(linVel);
        rb.setAngularVelocity(b.def.freezeRotation ? btVector3(0, 0, 0) : angVel);
    } else {
        rb.setLinearVelocity(btVector3(0, 0, 0));
        rb.setAngularVelocity(btVector3(0, 0, 0));
    }
    addBodyToWorld(b);
    // Set after the mass, from which Bullet derives the gravity force, and after adding, where
    // Bullet may write its own value.
    rb.setGravity(b.def.useGravity ? world.getGravity() : btVector3(0, 0, 0));
    syncOwnObjects(b);
    // Joint frames live in the centre-of-mass frame, which may have moved.
    std::vector<uint32_t> attached = b.joints;
    for (uint32_t j : attached)
        if (joints[j].alive) buildConstraint(j);
}

// Bullet does not move a body's extra objects with it, so they are placed here from the body's
// pose and the shape's local offset. It has to run after any change of pose.
void PhysicsWorld::Impl::syncOwnObjects(const BodyRec& b) {
    btTransform frame = bodyFrame(b);
    for (uint32_t s : b.shapes) {
        ShapeRec& sr = shapes[s];
        if (!sr.object) continue;
        sr.object->setWorldTransform(frame * toBt(sr.def.center, sr.def.rotation));
        // With the forced bounds pass switched off, the broadphase would otherwise keep looking
        // for the object at its old place.
        if (sr.inWorld) world.updateSingleAabb(sr.object.get());
    }
}

// The common path for pushes: bodies that are not dynamic ignore them. Forces pile up until the
// step uses them, while impulses change the velocity at once. Without a point the push goes
// through the centre of mass and causes no turning.
void PhysicsWorld::Impl::applyForce(BodyRec& b, const btVector3& force,
                                    const btVector3* worldPoint, ForceMode mode) {
    if (b.def.type != BodyType::Dynamic) return;
    btRigidBody& rb = *b.rb;
    btVector3 rel = worldPoint ? *worldPoint - rb.getCenterOfMassPosition() : btVector3(0, 0, 0);
    btScalar m = b.def.mass;
    switch (mode) {
    case ForceMode::Force: rb.applyForce(force, rel); break;
    // Multiplying by the mass makes the result independent of it: an acceleration of 3 on a mass
    // of 2 becomes a force of 6, which Bullet divides by 2 again.
    case ForceMode::Acceleration: rb.applyForce(force * m, rel); break;
    case ForceMode::Impulse: rb.applyImpulse(force, rel); break;
    case ForceMode::VelocityChange: rb.applyImpulse(force * m, rel); break;
    }
    // A sleeping body would not be moved by the step, whatever force it holds.
    rb.activate(true);
}

// Builds the Bullet shape for a record, which then owns it. Null is a normal result for an
// unscaled mesh: the shape then uses the shared tree through s.mesh. A call for a mesh takes a
// share in its entry, which releaseMesh must give back.
std::unique_ptr<btCollisionShape> PhysicsWorld::Impl::makeShape(ShapeRec& s) {
    const ShapeDef& d = s.def;
    switch (d.type) {
    case ShapeType::Box: {
        // Each half extent is at least 1 mm, since a flat box would have no inside. The margin
        // below is 0.04, or half the smallest half extent if that is less: 0.01 gives 0.005.
        btVector3 he = toBt(glm::max(d.halfExtents, Vec3(1e-3f)));
        auto box = std::make_unique<btBoxShape>(he);
        // Bullet keeps the margin inside the box; thin boxes need a thinner one.
        box->setMargin(std::min(btScalar(0.04), he[he.minAxis()] * btScalar(0.5)));
        return box;
    }
    case ShapeType::Sphere: return std::make_unique<btSphereShape>(std::max(d.radius, 1e-3f));
    case ShapeType::Capsule: {
        float r = std::max(d.radius, 1e-3f);
        // Bullet wants the length between the cap centres, not the full height. Height 2 with
        // radius 0.5 gives 1; a height under the diameter gives 0, which is a sphere.
        float cyl = std::max(0.f, d.height - 2.f * r);
        if (d.direction == 0) return std::make_unique<btCapsuleShapeX>(r, cyl);
        if (d.direction == 2) return std::make_unique<btCapsuleShapeZ>(r, cyl);
        return std::make_unique<btCapsuleShape>(r, cyl);
    }
    case ShapeType::Mesh: {
        // The tree is costly to build, so it is shared by all shapes that use the same mesh, with
        // the mesh's address as key. The entry holds the mesh too, which keeps that address from
        // being reused meanwhile.
        auto& entry = meshes[d.mesh.get()];
        if (!entry) {
            entry = std::make_unique<MeshEntry>();
            entry->mesh = d.mesh;
            const PhysicsMesh& m = *d.mesh;
            const bool split = splitLongTriangles(m, entry->vertices, entry->indices);
            const std::vector<Vec3>& verts = split ? entry->vertices : m.vertices;
            const std::vector<uint32_t>& tris = split ? entry->indices : m.indices;
            // Bullet reads these arrays in place and does not copy them. They belong to the entry
            // or to the mesh it holds, so both must outlive the tree and stay unchanged.
            entry->array = std::make_unique<btTriangleIndexVertexArray>(
                int(tris.size() / 3), reinterpret_cast<int*>(const_cast<uint32_t*>(tris.data())),
                int(3 * sizeof(uint32_t)), int(verts.size()),
                reinterpret_cast<btScalar*>(const_cast<Vec3*>(verts.data())), int(sizeof(Vec3)));
            entry->shape = std::make_unique<btBvhTriangleMeshShape>(entry->array.get(), true);
        }
        ++entry->users;
        s.mesh = entry.get();
        // Unscaled meshes use the tree directly: rays then walk it instead of a box query.
        if (d.meshScale == Vec3(1.f)) return nullptr;
        return std::make_unique<btScaledBvhTriangleMeshShape>(entry->shape.get(),
                                                              toBt(d.meshScale));
    }
    }
    return nullptr;
}

// Gives back the share in the mesh that makeShape took; the last user frees the tree. It does
// nothing for other shapes. The body or own object must have let go of the shape before.
void PhysicsWorld::Impl::releaseMesh(ShapeRec& s) {
    if (!s.mesh) return;
    // Taken before the count drops, because erasing destroys the entry the pointer is read from.
    const PhysicsMesh* key = s.mesh->mesh.get();
    s.shape.reset();  // the scaled wrapper goes before the mesh it wraps
    if (--s.mesh->users == 0) meshes.erase(key);
    s.mesh = nullptr;
}

// Gives a shape its own collision object beside the rigid body. Both arguments must be elements of
// the tables, as their slots are worked out from their addresses.
void PhysicsWorld::Impl::addOwnObject(ShapeRec& s, const BodyRec& b) {
    auto obj = std::make_unique<btCollisionObject>();
    obj->setCollisionShape(s.collisionShape());
    uint32_t shapeIndex = uint32_t(&s - shapes.data());
    obj->setUserIndex(int(&b - bodies.data()));
    obj->setUserIndex2(int(shapeIndex));
    obj->setUserIndex3(s.def.trigger ? kMarkTrigger : 0);
    // On a dynamic body the object counts as kinematic: it follows through syncOwnObjects and is
    // not simulated itself.
    int flags = b.def.type == BodyType::Static ? btCollisionObject::CF_STATIC_OBJECT
                                               : btCollisionObject::CF_KINEMATIC_OBJECT;
    if (s.def.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    obj->setCollisionFlags(flags);
    obj->setFriction(kFriction);
    obj->setWorldTransform(bodyFrame(b) * toBt(s.def.center, s.def.rotation));
    world.addCollisionObject(obj.get(), filterGroup(s.def.layer), filterMask(s.def.layer));
    s.object = std::move(obj);
    s.inWorld = true;
}

// Calling it for a shape without an object does nothing, so callers need not check what kind of
// shape they have.
void PhysicsWorld::Impl::removeOwnObject(ShapeRec& s) {
    if (!s.object) return;
    if (s.inWorld) world.removeCollisionObject(s.object.get());
    s.inWorld = false;
    s.object.reset();
}

// Clears queued events as well as the ongoing pairs, so that nothing reported later names a shape
// that is gone or has changed its role.
void PhysicsWorld::Impl::dropShapeEvents(ShapeId id) {
    auto namesT = [id](const TriggerEvent& e) { return e.trigger == id || e.other == id; };
    std::erase_if(triggerEvents, namesT);
    std::erase_if(triggerPairs, namesT);
    auto namesC = [id](const ContactEvent& e) { return e.a == id || e.b == id; };
    std::erase_if(contactEvents, namesC);
    std::erase_if(contactPairs, [id](const ContactPair& p) { return p.a == id || p.b == id; });
}

// Builds the Bullet constraint anew from the record, replacing the old one. It runs when limits,
// the connected body or a body's centre of mass change. frameA and frameB are kept in body space,
// or world space for an unconnected side, so a rebuild does not shift the joint's rest pose.
void PhysicsWorld::Impl::buildConstraint(uint32_t index) {
    JointRec& j = joints[index];
    destroyConstraint(j);
    BodyRec* a = body(j.def.body);
    if (!a) return;
    BodyRec* b = body(j.def.connectedBody);
    // Bullet counts joint frames from the centre of mass, so the body-space frame is converted
    // with the current comInv.
    btTransform fa = a->comInv * j.frameA;
    // Without a connected body the other side is Bullet's fixed body, and frameB is then a world
    // frame already.
    btRigidBody* rbB = b ? b->rb.get() : &btTypedConstraint::getFixedBody();
    btTransform fb = b ? b->comInv * j.frameB : j.frameB;
    auto c = std::make_unique<btGeneric6DofSpring2Constraint>(*a->rb, *rbB, fa, fb, RO_XYZ);
    const JointDef& d = j.def;
    auto range = [](JointMotion m, float lo, float hi, int axis,
                    btGeneric6DofSpring2Constraint& con) {
        switch (m) {
        case JointMotion::Locked: con.setLimit(axis, 0, 0); break;
        case JointMotion::Limited: con.setLimit(axis, lo, hi); break;
        // In Bullet a lower limit above the upper one means that the axis is free.
        case JointMotion::Free: con.setLimit(axis, 1, -1); break;
        }
    };
    float L = std::max(0.f, d.linearLimit);
    range(d.xMotion, -L, L, 0, *c);
    range(d.yMotion, -L, L, 1, *c);
    range(d.zMotion, -L, L, 2, *c);
    range(d.angularXMotion, d.lowAngularXLimit * kDeg2Rad, d.highAngularXLimit * kDeg2Rad, 3, *c);
    // The middle axis of the x-y-z angle order cannot pass ±90°.
    float y = std::min(std::fabs(d.angularYLimit), 89.f) * kDeg2Rad;
    range(d.angularYMotion, -y, y, 4, *c);
    float z = std::min(std::fabs(d.angularZLimit), 180.f) * kDeg2Rad;
    range(d.angularZMotion, -z, z, 5, *c);
    const JointMotion motion[6] = {d.xMotion,        d.yMotion,        d.zMotion,
                                   d.angularXMotion, d.angularYMotion, d.angularZMotion};
    // Limited axes and linear locks get the stiffer correction. Angular axes that can turn also
    // get a motor with target speed 0, which works as friction up to its maximum torque; a locked
    // axis needs none.
    for (int axis = 0; axis < 6; ++axis) {
        bool linearLock = axis < 3 && motion[axis] == JointMotion::Locked;
        if (motion[axis] == JointMotion::Limited || linearLock)
            c->setParam(BT_CONSTRAINT_STOP_ERP, kJointLimitErp, axis);
        if (axis < 3 || motion[axis] == JointMotion::Locked) continue;
        c->enableMotor(axis, true);
        c->setTargetVelocity(axis, 0);
        c->setMaxMotorForce(axis, kJointFriction);
    }
    // The load measured on the previous constraint must not count for the new one.
    j.feedback.m_appliedForceBodyA.setZero();
    j.feedback.m_appliedTorqueBodyA.setZero();
    j.feedback.m_appliedForceBodyB.setZero();
    j.feedback.m_appliedTorqueBodyB.setZero();
    // Bullet keeps this pointer and writes the loads through it, so the record must stay at its
    // address while the constraint lives.
    c->setJointFeedback(&j.feedback);
    // Bullet's second argument switches collisions between the linked bodies off, hence the
    // negation.
    world.addConstraint(c.get(), !d.enableCollision);
    // A sleeping pair would not react to the new limits.
    a->rb->activate(true);
    if (b) b->rb->activate(true);
    j.constraint = std::move(c);
}

void PhysicsWorld::Impl::destroyConstraint(JointRec& j) {
    if (!j.constraint) return;
    world.removeConstraint(j.constraint.get());
    j.constraint.reset();
}

// Takes the joint out of both bodies' lists, so that no list names the slot once another joint
// reuses it. The definition is read for that before release() clears it.
void PhysicsWorld::Impl::freeJoint(uint32_t index) {
    JointRec& j = joints[index];
    destroyConstraint(j);
    for (BodyId id : {j.def.body, j.def.connectedBody})
        if (BodyRec* b = body(id)) std::erase(b->joints, index);
    release(j, index, freeJoints);
    --liveJoints;
}

// ---- PhysicsWorld: world --------------------------------------------------------------------

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) {}

// Objects still alive are only reported here; Impl's destructor takes them out of the world.
PhysicsWorld::~PhysicsWorld() {
    if (impl_->liveBodies || impl_->liveShapes || impl_->liveJoints)
        logInfo("Physics world closed with ", impl_->liveBodies, " bodies, ", impl_->liveShapes,
                " shapes and ", impl_->liveJoints, " joints still alive");
}

Layers& PhysicsWorld::layers() { return impl_->layers; }
const Layers& PhysicsWorld::layers() const { return impl_->layers; }

// Bullet copies group and mask into the proxy when an object is added. A change to the layer rules
// therefore reaches existing objects only when they are removed and added again, as done here.
void PhysicsWorld::refreshCollisionFilter() {
    if (impl_->locked("refreshing the collision filter")) return;
    for (uint32_t i = 0; i < impl_->bodies.size(); ++i) {
        BodyRec& b = impl_->bodies[i];
        if (!b.alive) continue;
        impl_->removeBodyFromWorld(b);
        impl_->addBodyToWorld(b);
        for (uint32_t s : b.shapes) {
            ShapeRec& sr = impl_->shapes[s];
            if (!sr.object) continue;
            impl_->removeOwnObject(sr);
            impl_->addOwnObject(sr, b);
        }
    }
}

Vec3 PhysicsWorld::gravity() const { return fromBt(impl_->world.getGravity()); }

void PhysicsWorld::setGravity(const Vec3& g) {
    impl_->world.setGravity(toBt(g));
    // Bullet passes a new gravity on to active bodies only; this loop reaches the sleeping ones
    // too, without waking them.
    for (BodyRec& b : impl_->bodies)
        if (b.alive && b.def.useGravity) b.rb->setGravity(toBt(g));
}

// ---- bodies -----------------------------------------------------------------------------------

BodyId PhysicsWorld::createBody(const BodyDef& def) {
    if (impl_->locked("creating a body")) return {};
    // Nothing above this line claims a slot, so a refused call leaves the table as it was.
    uint32_t index = allocate<BodyRec>(impl_->bodies, impl_->freeBodies);
    BodyRec& b = impl_->bodies[index];
    b.def = def;
    b.stepped = false;
    b.calmLinear = b.calmAngular = 0.f;
    // Written as a negation so that NaN is caught too.
    if (!(def.mass > 0.f)) {
        logError("Rigid body mass must be above 0, got ", def.mass, "; using 1");
        b.def.mass = 1.f;
    }
    b.compound = std::make_unique<btCompoundShape>(true);
    // The body starts with mass 0 and an empty compound; rebuildBody below gives it the real
    // shape, mass and type.
    btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, b.compound.get());
    info.m_friction = kFriction;
    info.m_linearSleepingThreshold = kLinearSleep;
    info.m_angularSleepingThreshold = kAngularSleep;
    b.rb = std::make_unique<btRigidBody>(info);
    b.rb->setUserIndex(int(index));
    b.rb->setUserIndex2(-1);
    // Pose and velocity have to be set before rebuildBody, which reads them back and applies them
    // to the finished body. A kinematic or static body loses the velocity there.
    b.rb->setWorldTransform(toBt(def.position, def.rotation));
    b.rb->setLinearVelocity(toBt(def.linearVelocity));
    ++impl_->liveBodies;
    impl_->rebuildBody(index);
    return impl_->bodyId(index);
}

// Joints go first, while the handle still resolves and the pose can still be read, then the rigid
// body, then its shapes. Releasing the record comes last and ends the handle.
void PhysicsWorld::destroyBody(BodyId id) {
    if (impl_->locked("destroying a body")) return;
    BodyRec* b = impl_->body(id);
    if (!b) return;
    // A copy, because freeing or re-anchoring a joint erases it from the body's own list.
    std::vector<uint32_t> attached = b->joints;
    for (uint32_t j : attached) {
        JointRec& jr = impl_->joints[j];
        if (!jr.alive) continue;
        // A joint belongs to the body named in its `body` field and dies with it. Where this body
        // is only the connected side, the joint lives on, held to the world.
        if (jr.def.body == id) {
            impl_->freeJoint(j);
        } else {
            // The other side holds on to where the anchor is now.
            jr.frameB = impl_->bodyFrame(*b) * jr.frameB;
            jr.def.connectedBody = {};
            std::erase(b->joints, j);
            impl_->buildConstraint(j);
        }
    }
    impl_->removeBodyFromWorld(*b);
    for (uint32_t s : b->shapes) {
        ShapeRec& sr = impl_->shapes[s];
        // The shape's handle is made while the slot still has its current generation, so it
        // matches the events that name it.
        impl_->dropShapeEvents(impl_->shapeId(s));
        impl_->removeOwnObject(sr);
        impl_->releaseMesh(sr);
        release(sr, s, impl_->freeShapes);
        --impl_->liveShapes;
    }
    b->shapes.clear();
    release(*b, id.index, impl_->freeBodies);
    --impl_->liveBodies;
}

bool PhysicsWorld::isValid(BodyId id) const { return impl_->body(id) != nullptr; }

BodyType PhysicsWorld::bodyType(BodyId id) const {
    const BodyRec* b = impl_->body(id);
    return b ? b->def.type : BodyType::Static;
}

// The rigid body is converted in place, so its handle and joints stay valid.
void PhysicsWorld::setBodyType(BodyId id, BodyType type) {
    if (impl_->locked("changing a body type")) return;
    BodyRec* b = impl_->body(id);
    if (!b || b->def.type == type) return;
    b->def.type = type;
    if (type == BodyType::Dynamic)
        for (uint32_t s : b->shapes)
            if (impl_->shapes[s].def.type == ShapeType::Mesh)
                logError("Mesh shapes cannot move as a dynamic body; the mesh stays in place");
    impl_->rebuildBody(id.index);
    // An own object's static or kinematic flag comes from the body's type, so it is made again.
    for (uint32_t s : b->shapes) {
        ShapeRec& sr = impl_->shapes[s];
        if (!sr.object) continue;
        impl_->removeOwnObject(sr);
        impl_->addOwnObject(sr, *b);
    }
}

Vec3 PhysicsWorld::position(BodyId id) const {
    const BodyRec* b = impl_->body(id);
    return b ? fromBt(impl_->bodyFrame(*b).getOrigin()) : Vec3(0.f);
}

Quat PhysicsWorld::rotation(BodyId id) const {
    const BodyRec* b = impl_->body(id);
    return b ? fromBt(impl_->bodyFrame(*b).getRotation()) : kQuatIdentity;
}

// Moves the body to a pose given in its own frame. A kinematic body is meant to travel there, so
// Bullet works out a velocity that pushes what it touches; a dynamic one is placed directly and
// keeps its velocity.
void PhysicsWorld::setTransform(BodyId id, const Vec3& position, const Quat& rotation) {
    if (impl_->locked("moving a body")) return;
    BodyRec* b = impl_->body(id);
    if (!b) return;
    btTransform t = toBt(position, Normalized(rotation)) * b->com;
    if (b->def.type == BodyType::Kinematic) {
        b->rb->setWorldTransform(t);  // velocity follows from the interpolation frame
        b->rb->activate(true);
        if (!b->stepped) {
            // Placed before its first step (made, then put where it belongs): it did not travel
            // there, and a ragdoll switched to dynamic would keep that speed.
            b->rb->setInterpolationWorldTransform(t);
            b->rb->setLinearVelocity(btVector3(0, 0, 0));
            b->rb->setAngularVelocity(btVector3(0, 0, 0));
        }
    } else {
        // This sets Bullet's interpolation transform as well for these types, so the jump is not
        // taken for motion.
        b->rb->setCenterOfMassTransform(t);
        if (b->def.type == BodyType::Dynamic) b->rb->activate(true);
    }
    // Static and sleeping bodies get no bounds update from the step.
    if (b->inWorld) impl_->world.updateSingleAabb(b->rb.get());
    impl_->syncOwnObjects(*b);
}

// Makes the old and new poses equal for a kinematic body, so that the jump is not turned into
// speed passed on to things it touches.
void PhysicsWorld::teleport(BodyId id, const Vec3& position, const Quat& rotation) {
    setTransform(id, position, rotation);
    BodyRec* b = impl_->body(id);
    if (!b || b->def.type != BodyType::Kinematic) return;
    b->rb->setInterpolationWorldTransform(b->rb->getWorldTransform());
    b->rb->setLinearVelocity(btVector3(0, 0, 0));
    b->rb->setAngularVelocity(btVector3(0, 0, 0));
}

float PhysicsWorld::mass(BodyId id) const {
    const BodyRec* b = impl_->body(id);
    return b ? b->def.mass : 0.f;
}

// Scales the inertia along with the mass, as for the same shape in a denser material: from 2 to 6
// kg it triples. For other types the mass is only stored, and rebuildBody uses it if the body
// becomes dynamic. Zero, negative or NaN leaves the old mass.
void PhysicsWorld::setMass(BodyId id, float mass) {
    BodyRec* b = impl_->body(id);
    if (!b) return;
    if (!(mass > 0.f)) {
        logError("Rigid body mass must be above 0, got ", mass);
        return;
    }
    float old = b->def.mass;
    b->def.mass = mass;
    if (b->def.type == BodyType::Dynamic) {
        b->rb->setMassProps(mass, b->rb->getLocalInertia() * (mass / old));
        b->rb->updateInertiaTensor();
    }
}

Vec3 PhysicsWorld::linearVelocity(BodyId id) const {
    const BodyRec* b = impl_->body(id);
    return b ? fromBt(b->rb->getLinearVelocity()) : Vec3(0.f);
}

void PhysicsWorld::setLinearVelocity(BodyId id, const Vec3& v) {
    BodyRec* b = impl_->body(id);
    if (!b || b->def.type != BodyType::Dynamic) return;
    b->rb->setLinearVelocity(toBt(v));
    b->rb->activate(true);
}

Vec3 PhysicsWorld::angularVelocity(BodyId id) const {
    const BodyRec* b = impl_->body(id);
    return b ? fromBt(b->rb->getAngularVelocity()) : Vec3(0.f);
}

void PhysicsWorld::setAngularVelocity(BodyId id, const Vec3& w) {
    BodyRec* b = impl_->body(id);
    if (!b || b->def.type != BodyType::Dynamic || b->def.freezeRotation) return;
    btVector3 v = toBt(w);
    // Too fast a spin is shortened without changing its axis: a speed of 14 with a limit of 7 is
    // multiplied by 0.5.
    if (v.length() > b->def.maxAngularVelocity) v *= b->def.maxAngularVelocity / v.length();
    b->rb->setAngularVelocity(v);
    b->rb->activate(true);
}

// Adds the turning part around the centre of mass to the linear velocity. A spin of 2 rad/s about
// y adds 2 m/s along -z at a point 1 m out along x.
Vec3 PhysicsWorld::pointVelocity(BodyId id, const Vec3& p) const {
    const BodyRec* b = impl_->body(id);
    if (!b) return Vec3(0.f);
    return fromBt(b->rb->getVelocityInLocalPoint(toBt(p) - b->rb->getCenterOfMassPosition()));
}

float PhysicsWorld::drag(BodyId id) const {
    const BodyRec* b = impl_->body(id);
    return b ? b->def.drag : 0.f;
}
// Only the record is changed, not Bullet's damping; negative values become 0.
void PhysicsWorld::setDrag(BodyId id, float drag) {
    if (BodyRec* b = impl_->body(id)) b->def.drag = std::max(0.f, drag);
}
float PhysicsWorld::angularDrag(BodyId id) const {
    const BodyRec* b = impl_->body(id);
    return b ? b->def.angularDrag : 0.f;
}
void PhysicsWorld::setAngularDrag(BodyId id, float drag) {
    if (BodyRec* b = impl_->body(id)) b->def.angularDrag = std::max(0.f, drag);
}
float PhysicsWorld::maxAngularVelocity(BodyId id) const {
    const BodyRec* b = impl_->body(id);
    return b ? b->def.maxAngularVelocity : 0.f;
}
// A spin above the new limit is not slowed by this call.
void PhysicsWorld::setMaxAngularVelocity(BodyId id, float w) {
    if (BodyRec* b = impl_->body(id)) b->def.maxAngularVelocity = std::max(0.f, w);
}
bool PhysicsWorld::useGravity(BodyId id) const {
    const BodyRec* b = impl_->body(id);
    return b && b->def.useGravity;
}

// The flag and the body's own gravity change together: the flag guards against Bullet's later
// writes, the value takes effect at the next step. The body is woken so that a resting one starts
// to fall or float.
void PhysicsWorld::setUseGravity(BodyId id, bool on) {
    BodyRec* b = impl_->body(id);
    if (!b || b->def.useGravity == on) return;
    b->def.useGravity = on;
    btRigidBody& rb = *b->rb;
    rb.setFlags(on ? rb.getFlags() & ~BT_DISABLE_WORLD_GRAVITY
                   : rb.getFlags() | BT_DISABLE_WORLD_GRAVITY);
    rb.setGravity(on ? impl_->world.getGravity() : btVector3(0, 0, 0));
    if (b->def.type == BodyType::Dynamic) rb.activate(true);
}

void PhysicsWorld::setFreezeRotation(BodyId id, bool on) {
    BodyRec* b = impl_->body(id);
    if (!b) return;
    b->def.freezeRotation = on;
    b->rb->setAngularFactor(on ? 0.f : 1.f);
    // The factor only blocks new turning; a spin already there would go on, so it is cleared.
    if (on) b->rb->setAngularVelocity(btVector3(0, 0, 0));
}

Vec3 PhysicsWorld::worldCenterOfMass(BodyId id) const {
    const BodyRec* b = impl_->body(id);
    return b ? fromBt(b->rb->getCenterOfMassPosition()) : Vec3(0.f);
}

// A kinematic body can be in Bullet's sleeping state as well, but is reported as not sleeping.
bool PhysicsWorld::isSleeping(BodyId id) const {
    const BodyRec* b = impl_->body(id);
    return b && b->def.type == BodyType::Dynamic &&
           b->rb->getActivationState() == ISLAND_SLEEPING;
}

// The speeds are cleared first, so the body does not move off again by itself when something wakes
// it.
void PhysicsWorld::sleep(BodyId id) {
    BodyRec* b = impl_->body(id);
    if (!b || b->def.type != BodyType::Dynamic) return;
    b->rb->setLinearVelocity(btVector3(0, 0, 0));
    b->rb->setAngularVelocity(btVector3(0, 0, 0));
    b->rb->forceActivationState(ISLAND_SLEEPING);
}

void PhysicsWorld::wakeUp(BodyId id) {
    BodyRec* b = impl_->body(id);
    if (b && b->def.type == BodyType::Dynamic) b->rb->activate(true);
}

uint64_t PhysicsWorld::bodyUserData(BodyId id) const {
    const BodyRec* b = impl_->body(id);
    return b ? b->def.userData : 0;
}

void PhysicsWorld::addForce(BodyId id, const Vec3& force, ForceMode mode) {
    if (BodyRec* b = impl_->body(id)) impl_->applyForce(*b, toBt(force), nullptr, mode);
}

void PhysicsWorld::addForceAtPosition(BodyId id, const Vec3& force, const Vec3& point,
                                      ForceMode mode) {
    btVector3 p = toBt(point);
    if (BodyRec* b = impl_->body(id)) impl_->applyForce(*b, toBt(force), &p, mode);
}

void PhysicsWorld::addTorque(BodyId id, const Vec3& torque, ForceMode mode) {
    BodyRec* b = impl_->body(id);
    // The frozen case must stop here, as VelocityChange writes the spin directly and would get
    // past the angular factor.
    if (!b || b->def.type != BodyType::Dynamic || b->def.freezeRotation) return;
    btRigidBody& rb = *b->rb;
    btVector3 t = toBt(torque);
    switch (mode) {
    case ForceMode::Force: rb.applyTorque(t); break;
    // Torque is inertia times angular acceleration. Bullet keeps the inverse of the world inertia,
    // so it is inverted back.
    case ForceMode::Acceleration: rb.applyTorque(rb.getInvInertiaTensorWorld().inverse() * t); break;
    case ForceMode::Impulse: rb.applyTorqueImpulse(t); break;
    case ForceMode::VelocityChange: rb.setAngularVelocity(rb.getAngularVelocity() + t); break;
    }
    rb.activate(true);
}

// Pushes a body away from a centre, weaker with distance and always through its centre of mass, so
// it causes no spin.
void PhysicsWorld::addExplosionForce(BodyId id, float force, const Vec3& center, float radius,
                                     float upwardsModifier, ForceMode mode) {
    BodyRec* b = impl_->body(id);
    if (!b || b->def.type != BodyType::Dynamic) return;
    btVector3 com = b->rb->getCenterOfMassPosition();
    btVector3 c = toBt(center);
    btScalar dist = (com - c).length();
    // A radius of 0 or less means no limit and no falloff.
    if (radius > 0.f && dist >= radius) return;
    // Falls off in a straight line to 0 at the edge: 2 m away with a radius of 8 leaves 0.75 of
    // the force.
    btScalar scale = radius > 0.f ? 1 - dist / radius : 1;
    // The direction is taken from a point below the centre, which lifts the push, while the
    // distance above uses the true centre. With a modifier of 1, a body 1 m to the side is pushed
    // up at 45 degrees.
    btVector3 dir = com - (c - btVector3(0, upwardsModifier, 0));
    // A body right at that point has no direction of its own and goes straight up.
    dir = dir.length2() > 1e-12f ? dir.normalized() : btVector3(0, 1, 0);
    impl_->applyForce(*b, dir * (force * scale), nullptr, mode);
}

// ---- shapes -----------------------------------------------------------------------------------

ShapeId PhysicsWorld::addShape(BodyId bodyId, const ShapeDef& def) {
    if (impl_->locked("adding a shape")) return {};
    BodyRec* b = impl_->body(bodyId);
    if (!b) {
        logError("Shape added to a body that does not exist");
        return {};
    }
    // The checks come before a slot is taken, so a refused shape leaves nothing behind. Bullet
    // reads the vertices through these indices without checking them.
    if (def.type == ShapeType::Mesh) {
        if (!def.mesh || def.mesh->indices.size() < 3 || def.mesh->indices.size() % 3 != 0) {
            logError("Mesh shape without triangles refused");
            return {};
        }
        for (uint32_t i : def.mesh->indices)
            if (i >= def.mesh->vertices.size()) {
                logError("Mesh shape refused: triangle index ", i, " past ",
                         def.mesh->vertices.size(), " vertices");
                return {};
            }
        if (b->def.type == BodyType::Dynamic) {
            logError("Mesh shapes go on static or kinematic bodies only; shape refused");
            return {};
        }
    }
    uint32_t index = allocate<ShapeRec>(impl_->shapes, impl_->freeShapes);
    ShapeRec& s = impl_->shapes[index];
    b = impl_->body(bodyId);  // the body table did not move, but keep the lookup honest
    s.body = bodyId.index;
    s.def = def;
    // The layer is used as a bit position in a 32-bit mask, so it must be in range before any
    // shift.
    if (s.def.layer < 0 || s.def.layer >= Layers::kCount) {
        logError("Collider layer must be between 0 and 31, got ", def.layer, "; using 0");
        s.def.layer = 0;
    }
    // Needs s.def, and has to come before rebuildBody, which skips children without a shape.
    s.shape = impl_->makeShape(s);
    b->shapes.push_back(index);
    ++impl_->liveShapes;
    // A child changes the body's shape, mass and centre of mass; any other shape only hangs its
    // own object on the body.
    if (s.isChild())
        impl_->rebuildBody(bodyId.index);
    else
        impl_->addOwnObject(s, *b);
    return impl_->shapeId(index);
}

// The shape leaves the body's list and the body is rebuilt without it before its geometry is
// freed, because the rigid body or compound still points at it until then.
void PhysicsWorld::removeShape(ShapeId id) {
    if (impl_->locked("removing a shape")) return;
    ShapeRec* s = impl_->shape(id);
    if (!s) return;
    impl_->dropShapeEvents(id);
    BodyRec& b = impl_->bodies[s->body];
    bool child = s->isChild();
    impl_->removeOwnObject(*s);
    std::erase(b.shapes, id.index);
    if (child) impl_->rebuildBody(s->body);
    impl_->releaseMesh(*s);
    release(*s, id.index, impl_->freeShapes);
    --impl_->liveShapes;
}

bool PhysicsWorld::isValid(ShapeId id) const { return impl_->shape(id) != nullptr; }

BodyId PhysicsWorld::shapeBody(ShapeId id) const {
    const ShapeRec* s = impl_->shape(id);
    return s ? impl_->bodyId(s->body) : BodyId{};
}

const ShapeDef* PhysicsWorld::shapeDef(ShapeId id) const {
    const ShapeRec* s = impl_->shape(id);
    return s ? &s->def : nullptr;
}

uint64_t PhysicsWorld::shapeUserData(ShapeId id) const {
    const ShapeRec* s = impl_->shape(id);
    return s ? s->def.userData : 0;
}

void PhysicsWorld::setShapeLayer(ShapeId id, int layer) {
    if (impl_->locked("changing a shape layer")) return;
    ShapeRec* s = impl_->shape(id);
    if (!s || s->def.layer == layer) return;
    if (layer < 0 || layer >= Layers::kCount) {
        logError("Collider layer must be between 0 and 31, got ", layer);
        return;
    }
    s->def.layer = layer;
    BodyRec& b = impl_->bodies[s->body];
    // A child has no object of its own; its layer is part of the body's merged group and mask, so
    // the whole body is rebuilt.
    if (s->object) {
        impl_->removeOwnObject(*s);
        impl_->addOwnObject(*s, b);
    } else {
        impl_->rebuildBody(s->body);
    }
}

void PhysicsWorld::setShapeTrigger(ShapeId id, bool trigger) {
    if (impl_->locked("changing a shape trigger flag")) return;
    ShapeRec* s = impl_->shape(id);
    if (!s || s->def.trigger == trigger) return;
    // Existing pairs name the shape in its old role.
    impl_->dropShapeEvents(id);
    BodyRec& b = impl_->bodies[s->body];
    // isChild() has to be asked both before and after the flag changes, since the shape may move
    // between the body and an object of its own. The body is rebuilt if it was a child on either
    // side of the change.
    bool wasChild = s->isChild();
    impl_->removeOwnObject(*s);
    s->def.trigger = trigger;
    if (!s->isChild()) impl_->addOwnObject(*s, b);
    if (wasChild || s->isChild()) impl_->rebuildBody(s->body);
}

// Swaps size, offset or mesh under the same handle. Type, trigger flag, layer and user data stay
// as they are, whatever `def` says.
void PhysicsWorld::setShapeGeometry(ShapeId id, const ShapeDef& def) {
    if (impl_->locked("changing a shape")) return;
    ShapeRec* s = impl_->shape(id);
    if (!s) return;
    if (def.type == ShapeType::Mesh && (!def.mesh || def.mesh->indices.size() < 3)) {
        logError("Mesh shape without triangles refused");
        return;
    }
    BodyRec& b = impl_->bodies[s->body];
    bool own = s->object != nullptr;
    impl_->removeOwnObject(*s);
    ShapeDef next = def;
    next.type = s->def.type;
    next.trigger = s->def.trigger;
    next.layer = s->def.layer;
    next.userData = s->def.userData;
    // Reached when `def` describes another type without a mesh: the shape then keeps its mesh.
    // `next` holds it across the release below.
    if (next.type == ShapeType::Mesh && !next.mesh) next.mesh = s->def.mesh;
    // The compound must let go of the old shape before it is freed.
    if (!own) {
        std::erase(b.shapes, id.index);
        impl_->rebuildBody(s->body);
        // Put back at the end of the list, so its child number can differ after the second
        // rebuild.
        b.shapes.push_back(id.index);
    }
    impl_->releaseMesh(*s);
    s->def = next;
    s->shape = impl_->makeShape(*s);
    if (own)
        impl_->addOwnObject(*s, b);
    else
        impl_->rebuildBody(s->body);
}

// Returns a copy of the overlaps going on now, whether the shape is the trigger or the one inside
// it.
std::vector<TriggerEvent> PhysicsWorld::triggerPairsOf(ShapeId id) const {
    std::vector<TriggerEvent> out;
    for (const TriggerEvent& p : impl_->triggerPairs)
        if (p.trigger == id || p.other == id) out.push_back(p);
    return out;
}

// ---- joints -----------------------------------------------------------------------------------

JointId PhysicsWorld::createJoint(const JointDef& def) {
    if (impl_->locked("creating a joint")) return {};
    BodyRec* a = impl_->body(def.body);
    if (!a) {
        logError("Joint refused: its body does not exist");
        return {};
    }
    if (def.connectedBody == def.body) {
        logError("Joint refused: a body cannot be joined to itself");
        return {};
    }
    uint32_t index = allocate<JointRec>(impl_->joints, impl_->freeJoints);
    JointRec& j = impl_->joints[index];
    j.def = def;
    j.frameA = jointFrame(def);
    // Only the joint's own body is entered here; setJointConnectedBody enters the other side and
    // builds the constraint.
    a->joints.push_back(index);
    ++impl_->liveJoints;
    // A connected body that does not exist is not an error: the joint is then held to the world.
    setJointConnectedBody(impl_->jointId(index), def.connectedBody);
    return impl_->jointId(index);
}

void PhysicsWorld::destroyJoint(JointId id) {
    if (impl_->locked("destroying a joint")) return;
    if (impl_->joint(id)) impl_->freeJoint(id.index);
}

bool PhysicsWorld::isValid(JointId id) const { return impl_->joint(id) != nullptr; }

const JointDef* PhysicsWorld::jointDef(JointId id) const {
    const JointRec* j = impl_->joint(id);
    return j ? &j->def : nullptr;
}

// Moves the joint's other end to another body, or to the world for an empty or dead handle. The
// frame on its own body stays, so its axes and anchor there do not change.
void PhysicsWorld::setJointConnectedBody(JointId id, BodyId connected) {
    if (impl_->locked("re-connecting a joint")) return;
    JointRec* j = impl_->joint(id);
    if (!j) return;
    // Not checked for null: destroyBody frees the joints that belong to a body, so a live joint
    // has a live body.
    BodyRec* a = impl_->body(j->def.body);
    if (connected == j->def.body) {
        logError("A joint cannot connect its own body");
        return;
    }
    if (BodyRec* old = impl_->body(j->def.connectedBody)) std::erase(old->joints, id.index);
    BodyRec* b = impl_->body(connected);
    j->def.connectedBody = b ? connected : BodyId{};
    btTransform aWorld = impl_->bodyFrame(*a) * j->frameA;
    btTransform bFrame = b ? impl_->bodyFrame(*b) : btTransform::getIdentity();
    if (j->def.autoConfigureConnectedAnchor) {
        // Chosen so that both frames coincide at the present pose and nothing snaps. With the
        // anchor at x = 6 in the world and the other body unrotated at x = 4, the anchor on that
        // body is at x = 2.
        j->frameB = bFrame.inverse() * aWorld;
        j->def.connectedAnchor = fromBt(j->frameB.getOrigin());
    } else {
        // Here only the rotation comes from the present pose; the position is the caller's, so the
        // joint pulls the two anchors together if they are apart. The transpose of a rotation
        // matrix is its inverse.
        j->frameB = btTransform(bFrame.getBasis().transpose() * aWorld.getBasis(),
                                toBt(j->def.connectedAnchor));
    }
    if (b) b->joints.push_back(id.index);
    impl_->buildConstraint(id.index);
}

// Only stored: the constraint does not hold this value, so nothing is rebuilt and the bodies stay
// asleep.
void PhysicsWorld::setJointBreakForce(JointId id, float force) {
    if (JointRec* j = impl_->joint(id)) j->def.breakForce = force;
}

void PhysicsWorld::setJointBreakTorque(JointId id, float torque) {
    if (JointRec* j = impl_->joint(id)) j->def.breakTorque = torque;
}

// Takes over the motions, limits and break values only. Bodies, anchors and axes of `def` are
// ignored, so angles are still counted from the pose in which the joint was connected.
void PhysicsWorld::setJointLimits(JointId id, const JointDef& def) {
    if (impl_->locked("changing joint limits")) return;
    JointRec* j = impl_->joint(id);
    if (!j) return;
    JointDef& d = j->def;
    d.xMotion = def.xMotion;
    d.yMotion = def.yMotion;
    d.zMotion = def.zMotion;
    d.angularXMotion = def.angularXMotion;
    d.angularYMotion = def.angularYMotion;
    d.angularZMotion = def.angularZMotion;
    d.linearLimit = def.linearLimit;
    d.lowAngularXLimit = def.lowAngularXLimit;
    d.highAngularXLimit = def.highAngularXLimit;
    d.angularYLimit = def.angularYLimit;
    d.angularZLimit = def.angularZLimit;
    d.breakForce = def.breakForce;
    d.breakTorque = def.breakTorque;
    impl_->buildConstraint(id.index);
}

// ---- counts -----------------------------------------------------------------------------------

int PhysicsWorld::bodyCount() const { return impl_->liveBodies; }
int PhysicsWorld::shapeCount() const { return impl_->liveShapes; }
int PhysicsWorld::jointCount() const { return impl_->liveJoints; }

}  // namespace zs
