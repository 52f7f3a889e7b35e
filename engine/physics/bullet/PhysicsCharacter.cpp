// Character moves of the physics facade: a capsule swept through the world that slides along
// walls, steps over low obstacles and is pushed out of anything it ends up inside.
#include "engine/physics/bullet/PhysicsWorldImpl.h"

#include "engine/core/Log.h"

#include <algorithm>
#include <cmath>

namespace zs {

namespace {

/// Nearest solid shape in the way of a moving capsule, ignoring surfaces it moves away from.
struct CharacterSweep : btCollisionWorld::ClosestConvexResultCallback {
    const PhysicsWorld::Impl& w;
    int selfBody;
    int layer;
    btVector3 dir;

    CharacterSweep(const PhysicsWorld::Impl& world, int body, int shapeLayer,
                   const btVector3& from, const btVector3& to)
        : ClosestConvexResultCallback(from, to), w(world), selfBody(body), layer(shapeLayer),
          dir((to - from).normalized()) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (o->getUserIndex() == selfBody || o->getUserIndex3() != 0) return false;
        return (uint32_t(proxy->m_collisionFilterGroup) & w.layers.collisionMask(layer)) != 0;
    }

    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorld) override {
        int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        const ShapeRec* s = w.shapeOf(r.m_hitCollisionObject, child, nullptr);
        if (!s || s->def.trigger || !w.layers.collides(layer, s->def.layer))
            return m_closestHitFraction;
        btVector3 n = normalInWorld ? r.m_hitNormalLocal
                                    : r.m_hitCollisionObject->getWorldTransform().getBasis() *
                                          r.m_hitNormalLocal;
        if (n.dot(dir) > btScalar(-1e-4)) return m_closestHitFraction;  // leaving that surface
        return ClosestConvexResultCallback::addSingleResult(r, normalInWorld);
    }
};

/// Deepest penetration of the capsule into a solid shape.
struct CharacterOverlap : btCollisionWorld::ContactResultCallback {
    const PhysicsWorld::Impl& w;
    const btCollisionObject* self;
    int selfBody;
    int layer;
    btScalar deepest = 0;
    btVector3 push{0, 0, 0};

    CharacterOverlap(const PhysicsWorld::Impl& world, const btCollisionObject* probe, int body,
                     int shapeLayer)
        : w(world), self(probe), selfBody(body), layer(shapeLayer) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (o->getUserIndex() == selfBody || o->getUserIndex3() != 0) return false;
        return (uint32_t(proxy->m_collisionFilterGroup) & w.layers.collisionMask(layer)) != 0;
    }

    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int i0,
                             const btCollisionObjectWrapper* w1, int, int i1) override {
        bool selfFirst = w0->getCollisionObject() == self;
        const btCollisionObject* other =
            selfFirst ? w1->getCollisionObject() : w0->getCollisionObject();
        const ShapeRec* s = w.shapeOf(other, selfFirst ? i1 : i0, nullptr);
        if (!s || s->def.trigger || !w.layers.collides(layer, s->def.layer)) return 0;
        if (cp.getDistance() < deepest) {
            deepest = cp.getDistance();
            push = selfFirst ? cp.m_normalWorldOnB : -cp.m_normalWorldOnB;
        }
        return 0;
    }
};

}  // namespace

CharacterMoveResult PhysicsWorld::moveCharacter(BodyId id, const Vec3& delta,
                                                const CharacterMoveDef& def) {
    CharacterMoveResult result;
    Impl& w = *impl_;
    BodyRec* b = w.body(id);
    if (!b) return result;
    btTransform frame = w.bodyFrame(*b);
    result.position = fromBt(frame.getOrigin());
    if (w.locked("moving a character")) return result;
    if (b->def.type == BodyType::Dynamic || b->children.size() != 1 ||
        w.shapes[b->children[0]].def.type != ShapeType::Capsule) {
        logError("Character moves need a static or kinematic body with one capsule");
        return result;
    }
    const ShapeRec& capsule = w.shapes[b->children[0]];
    const btConvexShape* cast = w.childShape(*b, 0);
    btTransform local = b->com * w.childTransform(*b, 0);
    btQuaternion rot = frame.getRotation();
    int selfBody = int(id.index);
    int layer = capsule.def.layer;
    auto place = [&](const btVector3& p) { return btTransform(rot, p) * local; };
    // Fraction of the way from `from` to `to` that is free; 1 when nothing is in the way.
    auto sweep = [&](const btVector3& from, const btVector3& to, btVector3& normal) -> btScalar {
        if ((to - from).length2() < btScalar(1e-12)) return 1;
        btTransform a = place(from), z = place(to);
        CharacterSweep cb(w, selfBody, layer, a.getOrigin(), z.getOrigin());
        w.world.convexSweepTest(cast, a, z, cb);
        if (!cb.hasHit()) return 1;
        normal = cb.m_hitNormalWorld;
        return cb.m_closestHitFraction;
    };

    const btScalar skin = std::max(0.f, def.skinWidth);
    const btScalar cosSlope = std::cos(def.slopeLimit * kDeg2Rad);
    const btVector3 up(0, 1, 0);
    btVector3 pos = frame.getOrigin();
    btVector3 horizontal(delta.x, 0, delta.z);
    bool walking = horizontal.length2() > btScalar(1e-12) && delta.y <= 0.f;
    btVector3 n;

    // Up: the upward part of the move, plus the step height when walking.
    btScalar rise = std::max(0.f, delta.y);
    btScalar upWanted = rise + (walking ? btScalar(def.stepOffset) : 0);
    btScalar raised = 0;
    if (upWanted > 0) {
        btScalar f = sweep(pos, pos + up * upWanted, n);
        btScalar travel = f < 1 ? std::max<btScalar>(0, f * upWanted - skin) : upWanted;
        pos += up * travel;
        if (f < 1 && rise > 0) result.above = true;
        raised = std::max<btScalar>(0, travel - rise);
    }

    // Across: slide along what is in the way.
    btVector3 remaining = horizontal;
    for (int i = 0; i < std::max(1, def.maxIterations); ++i) {
        btScalar len = remaining.length();
        if (len < btScalar(1e-6)) break;
        btScalar f = sweep(pos, pos + remaining, n);
        if (f >= 1) {
            pos += remaining;
            break;
        }
        pos += remaining / len * std::max<btScalar>(0, f * len - skin);
        if (n.y() >= cosSlope) {
            result.below = true;
        } else if (n.y() <= -cosSlope) {
            result.above = true;
        } else {
            result.sides = true;
            // Walls are treated as upright so sliding along them never lifts the body.
            n.setY(0);
            if (n.length2() > btScalar(1e-8)) n.normalize();
        }
        remaining *= 1 - f;
        btScalar into = remaining.dot(n);
        if (into < 0) remaining -= n * into;
    }

    // Down: back by the step height, then the downward part of the move; a walk also probes
    // one skin further so ground kept at skin distance still counts as touched.
    btScalar downWanted = raised + std::max(0.f, -delta.y);
    btScalar reach = downWanted + (walking || downWanted > 0 ? 2 * skin : 0);
    if (reach > 0) {
        btScalar f = sweep(pos, pos - up * reach, n);
        if (f < 1) {
            pos -= up * std::min(downWanted, std::max<btScalar>(0, f * reach - skin));
            if (n.y() >= cosSlope)
                result.below = true;
            else
                result.sides = true;
        } else {
            pos -= up * downWanted;
        }
    }

    // Out: if the move still ended inside something (it moved into us), leave by the shortest way.
    btCollisionObject probe;
    probe.setCollisionShape(const_cast<btConvexShape*>(cast));
    for (int i = 0; i < 4; ++i) {
        probe.setWorldTransform(place(pos));
        CharacterOverlap overlap(w, &probe, selfBody, layer);
        w.world.contactTest(&probe, overlap);
        if (overlap.deepest > btScalar(-1e-3)) break;
        pos += overlap.push * (-overlap.deepest + btScalar(1e-3));
        if (overlap.push.y() >= cosSlope) result.below = true;
    }

    result.position = fromBt(pos);
    setTransform(id, result.position, fromBt(rot));
    return result;
}

}  // namespace zs
