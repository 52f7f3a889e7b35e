// Ray and sphere queries of the physics facade on Bullet.
#include "engine/physics/bullet/PhysicsWorldImpl.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <cmath>

namespace zs {

namespace {

/// Whether an object can hold a shape that the query accepts (the exact test is per shape).
bool objectPasses(const btCollisionObject* o, uint32_t mask, QueryTriggers triggers,
                  const PhysicsWorld::Impl& w) {
    if (o->getUserIndex3() == kMarkNoShape) return false;
    if (o->getUserIndex3() == kMarkTrigger && triggers == QueryTriggers::Ignore) return false;
    // An index of zero or more names a shape directly, so that shape's layer decides. Otherwise
    // the object stands for a body with several children and passes when at least one layer in
    // childLayers is wanted; shapePasses then judges the child really hit.
    if (o->getUserIndex2() >= 0) {
        const ShapeRec& s = w.shapes[size_t(o->getUserIndex2())];
        return (mask >> s.def.layer) & 1u;
    }
    int b = o->getUserIndex();
    return b >= 0 && (w.bodies[size_t(b)].childLayers & mask) != 0;
}

bool shapePasses(const ShapeRec& s, uint32_t mask, QueryTriggers triggers) {
    // Needed after objectPasses because children of one body can differ in layer. The mask has one
    // bit per layer: layer 3 passes mask 8, since 8 >> 3 leaves bit 0 set.
    if (s.def.trigger && triggers == QueryTriggers::Ignore) return false;
    return (mask >> s.def.layer) & 1u;
}

/// True when a world point lies strictly inside a primitive shape (never for meshes).
bool containsPoint(const PhysicsWorld::Impl& w, const ShapeRec& s, const btVector3& p) {
    if (s.def.type == ShapeType::Mesh) return false;
    const BodyRec& b = w.bodies[s.body];
    // Body frame times the shape's offset is the shape's pose. Its inverse brings the point into
    // shape space, so the tests below can ignore rotation.
    btTransform frame = w.bodyFrame(b) * toBt(s.def.center, s.def.rotation);
    Vec3 local = fromBt(frame.invXform(p));
    const ShapeDef& d = s.def;
    switch (d.type) {
    case ShapeType::Box:
        return std::fabs(local.x) < d.halfExtents.x && std::fabs(local.y) < d.halfExtents.y &&
               std::fabs(local.z) < d.halfExtents.z;
    case ShapeType::Sphere: return Magnitude(local) < d.radius;
    case ShapeType::Capsule: {
        // Half the length of the segment between the cap centres. Height 2 and radius 0.5 give
        // 0.5; a height below twice the radius gives 0, which leaves a sphere.
        float half = std::max(0.f, d.height * 0.5f - d.radius);
        float along = local[Clamp(d.direction, 0, 2)];
        Vec3 axisPoint(0.f);
        // Nearest point of the segment to the tested point. With half 0.5, a point 0.9 along the
        // axis is measured from 0.5, so it is 0.4 away and inside a radius of 0.5.
        axisPoint[Clamp(d.direction, 0, 2)] = Clamp(along, -half, half);
        return Distance(local, axisPoint) < d.radius;
    }
    case ShapeType::Mesh: break;
    }
    return false;
}

// Turns Bullet's ray hits into PhysicsRayHit. With `all` set it keeps the nearest hit of each
// shape; without it `hits` holds at most one entry, the closest so far.
struct RayQuery : btCollisionWorld::RayResultCallback {
    const PhysicsWorld::Impl& w;
    btVector3 from, to;
    float length;
    uint32_t mask;
    QueryTriggers triggers;
    bool all;
    std::vector<PhysicsRayHit> hits;

    RayQuery(const PhysicsWorld::Impl& world, const btVector3& f, const btVector3& t, uint32_t m,
             QueryTriggers tr, bool everyHit)
        : w(world), from(f), to(t), length(float((t - f).length())), mask(m), triggers(tr),
          all(everyHit) {
        // Level meshes are one-sided, as the content expects: rays from behind pass.
        m_flags |= btTriangleRaycastCallback::kF_FilterBackfaces;
    }

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return objectPasses(static_cast<const btCollisionObject*>(proxy->m_clientObject), mask,
                            triggers, w);
    }

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
        // For a compound, Bullet passes the child index in m_triangleIndex. Without local info -1
        // is handed on, and shapeOf resolves the shape from the object.
        int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        uint32_t index;
        const ShapeRec* s = w.shapeOf(r.m_collisionObject, child, &index);
        // Returning the fraction unchanged drops this hit without shortening the ray, so shapes
        // behind it can still be found.
        if (!s || !shapePasses(*s, mask, triggers)) return m_closestHitFraction;
        if (containsPoint(w, *s, from)) return m_closestHitFraction;  // starts inside: no hit
        btVector3 n = normalInWorld ? r.m_hitNormalLocal
                                    : r.m_collisionObject->getWorldTransform().getBasis() *
                                          r.m_hitNormalLocal;
        PhysicsRayHit hit;
        // The fraction runs from 0 at `from` to 1 at `to`: 0.25 on a ray of length 40 is a
        // distance of 10.
        hit.distance = float(r.m_hitFraction) * length;
        hit.point = fromBt(from.lerp(to, r.m_hitFraction));
        hit.normal = Normalized(fromBt(n));
        hit.shape = w.shapeId(index);
        hit.body = w.bodyId(s->body);
        hit.userData = s->def.userData;
        if (all) {
            // One shape can be hit more than once, for example on several triangles of a mesh, so
            // a nearer hit replaces the stored one. The closest fraction stays as it was, or
            // Bullet would skip the shapes farther away.
            auto same = std::find_if(hits.begin(), hits.end(),
                                     [&](const PhysicsRayHit& h) { return h.shape == hit.shape; });
            if (same == hits.end())
                hits.push_back(hit);
            else if (hit.distance < same->distance)
                *same = hit;
            return m_closestHitFraction;
        }
        if (r.m_hitFraction <= m_closestHitFraction) {
            // Shrinking the fraction lets Bullet pass over whatever lies beyond this hit.
            m_closestHitFraction = r.m_hitFraction;
            m_collisionObject = r.m_collisionObject;
            hits.assign(1, hit);
        }
        return m_closestHitFraction;
    }
};

struct SphereQuery : btCollisionWorld::ContactResultCallback {
    const PhysicsWorld::Impl& w;
    const btCollisionObject* self;
    uint32_t mask;
    QueryTriggers triggers;
    std::vector<uint32_t> found;

    SphereQuery(const PhysicsWorld::Impl& world, const btCollisionObject* query, uint32_t m,
                QueryTriggers tr)
        : w(world), self(query), mask(m), triggers(tr) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return objectPasses(static_cast<const btCollisionObject*>(proxy->m_clientObject), mask,
                            triggers, w);
    }

    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int i0,
                             const btCollisionObjectWrapper* w1, int, int i1) override {
        // Bullet can report points that are still apart; a distance of zero or less means touching
        // or overlapping.
        if (cp.getDistance() > 0) return 0;
        // The probe may arrive as either of the two objects, so the child index has to be taken
        // from the same side as the other object.
        bool selfFirst = w0->getCollisionObject() == self;
        const btCollisionObject* other =
            selfFirst ? w1->getCollisionObject() : w0->getCollisionObject();
        uint32_t index;
        const ShapeRec* s = w.shapeOf(other, selfFirst ? i1 : i0, &index);
        if (s && shapePasses(*s, mask, triggers)) found.push_back(index);
        return 0;
    }
};

}  // namespace

std::optional<PhysicsRayHit> PhysicsWorld::raycast(const Vec3& origin, const Vec3& direction,
                                                   float maxDistance, uint32_t layerMask,
                                                   QueryTriggers triggers) const {
    Vec3 dir = Normalized(direction);
    float len = std::min(maxDistance, kMaxRayDistance);
    // The negated comparison also turns away a NaN length. An infinite maxDistance was already cut
    // to kMaxRayDistance, which keeps the end point usable.
    if (dir == kVec3Zero || !(len > 0.f)) return std::nullopt;
    btVector3 from = toBt(origin), to = toBt(origin + dir * len);
    RayQuery q(*impl_, from, to, layerMask, triggers, false);
    impl_->world.rayTest(from, to, q);
    if (q.hits.empty()) return std::nullopt;
    return q.hits.front();
}

std::vector<PhysicsRayHit> PhysicsWorld::raycastAll(const Vec3& origin, const Vec3& direction,
                                                    float maxDistance, uint32_t layerMask,
                                                    QueryTriggers triggers) const {
    Vec3 dir = Normalized(direction);
    float len = std::min(maxDistance, kMaxRayDistance);
    if (dir == kVec3Zero || !(len > 0.f)) return {};
    btVector3 from = toBt(origin), to = toBt(origin + dir * len);
    RayQuery q(*impl_, from, to, layerMask, triggers, true);
    impl_->world.rayTest(from, to, q);
    // Hits arrive in the order Bullet visits objects. Sorting by distance, with the shape id
    // breaking ties, gives callers a repeatable order.
    std::sort(q.hits.begin(), q.hits.end(), [](const PhysicsRayHit& a, const PhysicsRayHit& b) {
        return a.distance != b.distance ? a.distance < b.distance : a.shape < b.shape;
    });
    // A member of a local is not moved implicitly on return, so without std::move the vector would
    // be copied.
    return std::move(q.hits);
}

std::optional<PhysicsRayHit> PhysicsWorld::linecast(const Vec3& start, const Vec3& end,
                                                    uint32_t layerMask,
                                                    QueryTriggers triggers) const {
    // raycast normalizes the difference, so the length is passed separately. Equal end points give
    // a zero direction and no hit.
    return raycast(start, end - start, Distance(start, end), layerMask, triggers);
}

std::vector<ShapeId> PhysicsWorld::overlapSphere(const Vec3& center, float radius,
                                                 uint32_t layerMask,
                                                 QueryTriggers triggers) const {
    if (!(radius > 0.f)) return {};
    btSphereShape sphere(radius);
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), toBt(center)));
    SphereQuery q(*impl_, &probe, layerMask, triggers);
    impl_->world.contactTest(&probe, q);
    // A shape is added once per contact point, and std::unique removes only neighbours, so the
    // sort must come first: 5, 2, 5 becomes 2, 5.
    std::sort(q.found.begin(), q.found.end());
    q.found.erase(std::unique(q.found.begin(), q.found.end()), q.found.end());
    std::vector<ShapeId> out;
    out.reserve(q.found.size());
    for (uint32_t s : q.found) out.push_back(impl_->shapeId(s));
    return out;
}

bool PhysicsWorld::checkSphere(const Vec3& center, float radius, uint32_t layerMask,
                               QueryTriggers triggers) const {
    // Builds the whole overlap list, so it costs as much as overlapSphere. A radius of zero or
    // less gives false.
    return !overlapSphere(center, radius, layerMask, triggers).empty();
}

}  // namespace zs
