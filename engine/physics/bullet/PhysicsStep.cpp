// The step of the physics facade: damping, Bullet's step, joint breaking, and the contact and
// trigger events read from the world once the step is over.
#include "engine/physics/bullet/PhysicsWorldImpl.h"

#include "engine/core/Log.h"

#include <algorithm>
#include <cmath>

namespace zs {

namespace {

// Points with a gap up to this size still count as touching, so a resting pair that parts by a
// hair does not exit and enter again.
constexpr btScalar kContactSlop = btScalar(0.01);

// Orders by trigger, then by the other shape, and ignores the phase, so entries from different
// lists can be matched. pairSame must use the same key, or the merge in collectTriggers falls out
// of step.
bool pairLess(const TriggerEvent& a, const TriggerEvent& b) {
    if (a.trigger != b.trigger) return a.trigger < b.trigger;
    return a.other < b.other;
}
bool pairSame(const TriggerEvent& a, const TriggerEvent& b) {
    return a.trigger == b.trigger && a.other == b.other;
}

/// Collects the shapes overlapping one trigger shape at its current place.
struct TriggerOverlap : btCollisionWorld::ContactResultCallback {
    const PhysicsWorld::Impl& w;
    const btCollisionObject* self;
    uint32_t selfShape;
    int selfLayer;
    int selfBody;
    bool selfStatic;
    std::vector<uint32_t> found;

    // Needs a shape with a collision object of its own, because that object is what the contact
    // test is run with.
    TriggerOverlap(const PhysicsWorld::Impl& world, uint32_t shapeIndex)
        : w(world), self(world.shapes[shapeIndex].object.get()), selfShape(shapeIndex),
          selfLayer(world.shapes[shapeIndex].def.layer),
          selfBody(int(world.shapes[shapeIndex].body)),
          selfStatic(world.bodies[world.shapes[shapeIndex].body].def.type == BodyType::Static) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        // Shapes of the trigger's own body are left out, so a body never triggers itself.
        if (o == self || o->getUserIndex() == selfBody) return false;
        if (o->getUserIndex3() == kMarkNoShape) return false;
        // Overlaps between two static things are not events (a level's zones and its walls).
        if (selfStatic && o->isStaticObject()) return false;
        // First layer test, on the object's group bits. addSingleResult repeats it with the layer
        // of the shape actually touched.
        return (uint32_t(proxy->m_collisionFilterGroup) & w.layers.collisionMask(selfLayer)) != 0;
    }

    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int i0,
                             const btCollisionObjectWrapper* w1, int, int i1) override {
        // Points that are still apart do not count as an overlap.
        if (cp.getDistance() > 0) return 0;
        bool selfFirst = w0->getCollisionObject() == self;
        const btCollisionObject* other = selfFirst ? w1->getCollisionObject() : w0->getCollisionObject();
        uint32_t s;
        const ShapeRec* rec = w.shapeOf(other, selfFirst ? i1 : i0, &s);
        if (!rec || !w.layers.collides(selfLayer, rec->def.layer)) return 0;
        // Two triggers see each other from both sides; the lower shape reports the pair.
        if (rec->def.trigger && s < selfShape) return 0;
        // The same shape is added again for each of its contact points; collectTriggers removes
        // the repeats.
        found.push_back(s);
        return 0;
    }
};

/// Collects the trigger shapes a moving solid shape passes through.
struct TriggerSweep : btCollisionWorld::ConvexResultCallback {
    const PhysicsWorld::Impl& w;
    int layer;
    int selfBody;
    std::vector<uint32_t> found;

    TriggerSweep(const PhysicsWorld::Impl& world, int shapeLayer, int body)
        : w(world), layer(shapeLayer), selfBody(body) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        // Solid objects are skipped here, so they cannot stop the sweep or hide a trigger behind
        // them.
        if (o->getUserIndex3() != kMarkTrigger || o->getUserIndex() == selfBody) return false;
        int s = o->getUserIndex2();
        return s >= 0 && w.layers.collides(layer, w.shapes[size_t(s)].def.layer);
    }

    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool) override {
        // The cast is valid because needsCollision let through only objects with a shape index of
        // zero or more.
        found.push_back(uint32_t(r.m_hitCollisionObject->getUserIndex2()));
        return m_closestHitFraction;  // keep 1 so every trigger on the way is reported
    }
};

// One contact point with its pair put in order, the lower shape id as `a`. The normal points from
// b toward a, and the impulse along it is the one acting on a. The object pointers are borrowed
// from Bullet and used only within collectContacts.
struct ContactRecord {
    ShapeId a, b;
    PhysicsContactPoint point;
    Vec3 impulse{0.f};
    const btCollisionObject* objA;
    const btCollisionObject* objB;
};

}  // namespace

void PhysicsWorld::Impl::applyDamping(float dt) {
    for (BodyRec& b : bodies) {
        if (!b.alive || b.def.type != BodyType::Dynamic) continue;
        btRigidBody& rb = *b.rb;
        // Stored before the activity check, so a sleeping body that is woken during the step also
        // has a fresh start pose. An old one would make collectTriggers sweep a path the body did
        // not take in this step.
        b.sweepStart = rb.getWorldTransform();
        if (!rb.isActive()) continue;
        // Drag 2 with dt 0.02 keeps 0.96 of the velocity. Drag 100 would give a factor of -1, so
        // the clamp to 0 stops the body instead of reversing it.
        rb.setLinearVelocity(rb.getLinearVelocity() * std::max(0.f, 1.f - b.def.drag * dt));
        btVector3 w = rb.getAngularVelocity() * std::max(0.f, 1.f - b.def.angularDrag * dt);
        btScalar len = w.length();
        // Scaling the whole vector keeps the spin axis: a spin of 14 with a limit of 7 is halved.
        if (len > b.def.maxAngularVelocity) w *= b.def.maxAngularVelocity / len;
        rb.setAngularVelocity(w);
    }
}

void PhysicsWorld::Impl::checkJointBreaks(float) {
    for (uint32_t i = 0; i < joints.size(); ++i) {
        JointRec& j = joints[i];
        if (!j.alive || !j.constraint) continue;
        // With both limits infinite the joint cannot break, so the feedback need not be read.
        if (std::isinf(j.def.breakForce) && std::isinf(j.def.breakTorque)) continue;
        const btJointFeedback& fb = j.feedback;
        btScalar force = fb.m_appliedForceBodyA.length();
        // The solver's torque on A includes the lever of the linear rows; take that out so the
        // break torque compares with what the angular limits hold.
        const btRigidBody& a = j.constraint->getRigidBodyA();
        // The joint frame's origin is local to body A; the body's transform takes it to world
        // space, where the lever and the feedback force can be combined.
        btVector3 pivot = a.getWorldTransform() * j.constraint->getFrameOffsetA().getOrigin();
        btVector3 lever = pivot - a.getCenterOfMassPosition();
        // A force of 10 along y at a lever of 2 along x makes a torque of 20 about z. If the
        // solver reports 25 about z, 5 is left to compare with breakTorque.
        btScalar torque = (fb.m_appliedTorqueBodyA - lever.cross(fb.m_appliedForceBodyA)).length();
        // Lengths are never negative, so -1 can mean that the joint held. The force is tested
        // first and is the value reported when both limits are passed.
        float broke = -1.f;
        if (force > j.def.breakForce)
            broke = float(force);
        else if (torque > j.def.breakTorque)
            broke = float(torque);
        if (broke < 0.f) continue;
        // The event takes the id and userData from the record before freeJoint releases the joint.
        jointBreakEvents.push_back({jointId(i), j.def.userData, broke});
        freeJoint(i);
    }
}

// Turns Bullet's manifolds into one record per touching point, sorts and groups the records into
// pairs, then compares these with the pairs of the previous step to find what began and what
// ended. It must run after stepSimulation, which fills the manifolds and the impulses.
void PhysicsWorld::Impl::collectContacts() {
    std::vector<ContactRecord> records;
    int manifolds = dispatcher.getNumManifolds();
    for (int m = 0; m < manifolds; ++m) {
        btPersistentManifold* man = dispatcher.getManifoldByIndexInternal(m);
        const btCollisionObject* o0 = man->getBody0();
        const btCollisionObject* o1 = man->getBody1();
        for (int p = 0; p < man->getNumContacts(); ++p) {
            const btManifoldPoint& pt = man->getContactPoint(p);
            if (pt.getDistance() > kContactSlop) continue;
            uint32_t s0, s1;
            if (!shapeOf(o0, pt.m_index0, &s0) || !shapeOf(o1, pt.m_index1, &s1)) continue;
            ContactRecord r;
            r.a = shapeId(s0);
            r.b = shapeId(s1);
            r.objA = o0;
            r.objB = o1;
            Vec3 n = fromBt(pt.m_normalWorldOnB);  // from o1 toward o0
            // Bullet may list a pair either way round. A fixed order gives the pair one key from
            // step to step; otherwise a swap would look like an exit and an enter. Shapes 7 and 3
            // become a = 3 and b = 7, and the normal is flipped so that it still points toward a.
            if (r.b < r.a) {
                std::swap(r.a, r.b);
                std::swap(r.objA, r.objB);
                n = -n;
            }
            r.point = {fromBt(pt.getPositionWorldOnB()), n, float(pt.getDistance())};
            r.impulse = n * float(pt.getAppliedImpulse());
            records.push_back(r);
        }
    }
    // Brings the points of a pair together even when they come from different manifolds. The
    // stable sort keeps the points of one pair in the order they were read, which decides the
    // first one used below.
    std::stable_sort(records.begin(), records.end(), [](const ContactRecord& x, const ContactRecord& y) {
        return x.a != y.a ? x.a < y.a : x.b < y.b;
    });
    std::vector<ContactPair> now;
    for (const ContactRecord& r : records) {
        // The records are sorted, so a change of ids starts a new pair and comparing with the last
        // one is enough.
        if (now.empty() || now.back().a != r.a || now.back().b != r.b) {
            ContactPair pair;
            pair.a = r.a;
            pair.b = r.b;
            pair.event.a = r.a;
            pair.event.b = r.b;
            // Velocity of a body at a world point, spin included. Bullet wants the offset from the
            // centre of mass, not the point itself.
            auto velocityAt = [this](const btCollisionObject* o, const btVector3& p) {
                const BodyRec& b = bodies[size_t(o->getUserIndex())];
                return fromBt(b.rb->getVelocityInLocalPoint(p - b.rb->getCenterOfMassPosition()));
            };
            btVector3 p = toBt(r.point.point);
            // Motion of a as seen from b at the pair's first point, read after the solver has run.
            pair.event.relativeVelocity = velocityAt(r.objA, p) - velocityAt(r.objB, p);
            now.push_back(std::move(pair));
        }
        now.back().event.points.push_back(r.point);
        now.back().event.impulse += r.impulse;
    }
    // Walk both sorted lists: new pairs entered, missing pairs exited.
    size_t i = 0, k = 0;
    // Must match the order of the sort above, or the walk below would miss pairs that are in both
    // lists.
    auto less = [](const ContactPair& x, const ContactPair& y) {
        return x.a != y.a ? x.a < y.a : x.b < y.b;
    };
    // With old pairs (1,2), (3,4) and new pairs (1,2), (2,5), the first is in both and passes
    // silently, (2,5) enters and (3,4) exits.
    while (i < now.size() || k < contactPairs.size()) {
        if (k == contactPairs.size() || (i < now.size() && less(now[i], contactPairs[k]))) {
            // Copied rather than moved, since `now` is kept as the pair list for the next step.
            ContactEvent e = now[i].event;
            e.phase = PairPhase::Enter;
            contactEvents.push_back(std::move(e));
            ++i;
        } else if (i == now.size() || less(contactPairs[k], now[i])) {
            // An exit carries the two ids; no points or impulse are filled in, as the shapes no
            // longer touch.
            ContactEvent e;
            e.phase = PairPhase::Exit;
            e.a = contactPairs[k].a;
            e.b = contactPairs[k].b;
            contactEvents.push_back(std::move(e));
            ++k;
        } else {
            ++i;
            ++k;
        }
    }
    contactPairs = std::move(now);
}

void PhysicsWorld::Impl::collectTriggers() {
    std::vector<TriggerEvent> now;
    bool hasTriggers = false;
    for (uint32_t i = 0; i < shapes.size(); ++i) {
        const ShapeRec& s = shapes[i];
        if (!s.alive || !s.def.trigger || !s.inWorld) continue;
        hasTriggers = true;
        TriggerOverlap overlap(*this, i);
        world.contactTest(s.object.get(), overlap);
        // Stay is only a filler here; the merge below decides the phase that is reported.
        for (uint32_t o : overlap.found) now.push_back({PairPhase::Stay, shapeId(i), shapeId(o)});
    }
    // A body fast enough to cross a trigger between two steps still enters and leaves it.
    std::vector<TriggerEvent> swept;
    // Without a live trigger in the world there is nothing to cross, so the sweeps are skipped
    // altogether.
    for (uint32_t bi = 0; bi < bodies.size() && hasTriggers; ++bi) {
        const BodyRec& b = bodies[bi];
        if (!b.alive || b.def.type != BodyType::Dynamic || !b.inWorld || b.children.empty())
            continue;
        const btTransform& start = b.sweepStart;
        const btTransform& end = b.rb->getWorldTransform();
        btVector3 lo, hi;
        b.rb->getAabb(lo, hi);
        btVector3 size = hi - lo;
        btScalar smallest = std::min({size.x(), size.y(), size.z()});
        // Slower bodies overlap anything but the thinnest trigger on some step anyway.
        btScalar moved = (end.getOrigin() - start.getOrigin()).length();
        // The path must be at least as long as the smallest side of the body's bounds, and at
        // least 0.2. Sides of 2, 1 and 0.5 need 0.5; a body 0.1 wide needs 0.2. Only the origin's
        // travel counts, so turning on the spot starts no sweep.
        if (moved < std::max(smallest, btScalar(0.2))) continue;
        for (size_t c = 0; c < b.children.size(); ++c) {
            const ShapeRec& child = shapes[b.children[c]];
            const btConvexShape* convex = childShape(b, c);
            btTransform local = childTransform(b, c);
            TriggerSweep sweep(*this, child.def.layer, int(bi));
            // Each child is swept by itself, from its place before the step to its place after it,
            // so its own layer decides which triggers it can meet.
            world.convexSweepTest(convex, start * local, end * local, sweep);
            for (uint32_t t : sweep.found)
                swept.push_back({PairPhase::Enter, shapeId(t), shapeId(b.children[c])});
        }
    }
    // Several contact points, or a hit by both tests, can repeat a pair. The merge needs each list
    // sorted and free of repeats, because it moves past one entry per key.
    auto sortUnique = [](std::vector<TriggerEvent>& v) {
        std::sort(v.begin(), v.end(), pairLess);
        v.erase(std::unique(v.begin(), v.end(), pairSame), v.end());
    };
    sortUnique(now);
    sortUnique(swept);

    // Walks three sorted lists at once: pairs of the last step, pairs overlapping now and pairs
    // swept through. Each round takes the smallest key and moves every list that has it, so a pair
    // is handled once and the loop ends.
    size_t p = 0, n = 0, s = 0;
    const std::vector<TriggerEvent>& prev = triggerPairs;
    while (p < prev.size() || n < now.size() || s < swept.size()) {
        // The smallest key among the three heads.
        const TriggerEvent* key = nullptr;
        const TriggerEvent* heads[] = {p < prev.size() ? &prev[p] : nullptr,
                                       n < now.size() ? &now[n] : nullptr,
                                       s < swept.size() ? &swept[s] : nullptr};
        for (const TriggerEvent* c : heads)
            if (c && (!key || pairLess(*c, *key))) key = c;
        TriggerEvent k = *key;
        bool inPrev = p < prev.size() && pairSame(prev[p], k);
        bool inNow = n < now.size() && pairSame(now[n], k);
        bool inSwept = s < swept.size() && pairSame(swept[s], k);
        if (inPrev) ++p;
        if (inNow) ++n;
        if (inSwept) ++s;
        // Being in both lists means Stay, only in the new one Enter, only in the old one Exit. The
        // sweep matters only when neither list has the pair, so a fast body that ends inside a
        // trigger enters once.
        if (inNow && inPrev) {
            triggerEvents.push_back({PairPhase::Stay, k.trigger, k.other});
        } else if (inNow) {
            triggerEvents.push_back({PairPhase::Enter, k.trigger, k.other});
        } else if (inPrev) {
            triggerEvents.push_back({PairPhase::Exit, k.trigger, k.other});
        } else if (inSwept) {
            // The crossing began and ended within this step, so both events go out together. The
            // pair is not stored in triggerPairs, so no second Exit follows.
            triggerEvents.push_back({PairPhase::Enter, k.trigger, k.other});
            triggerEvents.push_back({PairPhase::Exit, k.trigger, k.other});
        }
    }
    for (TriggerEvent& e : now) e.phase = PairPhase::Stay;
    // Must come after the merge, as `prev` refers to this same vector.
    triggerPairs = std::move(now);
}

void PhysicsWorld::step(float dt) {
    Impl& w = *impl_;
    // Returns before the lists are cleared, so a nested call leaves the events as they were.
    if (w.stepping) {
        logError("Physics step called from inside the physics step; ignored");
        return;
    }
    // The lists hold the events of the latest step only. A dt of zero, below zero or NaN still
    // empties them, but the stored pairs stay, so the next real step does not report lasting
    // contacts as new.
    w.triggerEvents.clear();
    w.contactEvents.clear();
    w.jointBreakEvents.clear();
    if (!(dt > 0.f)) return;
    w.stepping = true;
    // Has to run before Bullet moves anything, since it also records where each dynamic body
    // starts. Zero substeps in the call below make Bullet take dt as one step instead of dividing
    // it.
    w.applyDamping(dt);
    // The angular limit is applied before the step only: cutting what the solver left would
    // break the joint rows it just solved, and the next step would push the error back as spin.
    w.world.stepSimulation(dt, 0, dt);
    for (BodyRec& b : w.bodies) b.stepped = b.alive;
    // Reads the joint feedback that the step has just written.
    w.checkJointBreaks(dt);
    // More shapes than children means that some shapes have collision objects of their own. These
    // must be brought to the body's new pose before collectTriggers tests them, or they would be
    // tested where the body was.
    for (const BodyRec& b : w.bodies)
        if (b.alive && b.def.type == BodyType::Dynamic && b.shapes.size() > b.children.size())
            w.syncOwnObjects(b);
    w.collectContacts();
    w.collectTriggers();
    // Cleared only after the events are collected. An early return added above would have to clear
    // it too, or every later step would be refused.
    w.stepping = false;
}

bool PhysicsWorld::isStepping() const { return impl_->stepping; }
// This and the two getters below return the live lists, which the next step empties; copy what has
// to last longer.
const std::vector<TriggerEvent>& PhysicsWorld::triggerEvents() const {
    return impl_->triggerEvents;
}
const std::vector<ContactEvent>& PhysicsWorld::contactEvents() const {
    return impl_->contactEvents;
}
const std::vector<JointBreakEvent>& PhysicsWorld::jointBreakEvents() const {
    return impl_->jointBreakEvents;
}

}  // namespace zs
