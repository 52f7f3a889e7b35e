// The state behind PhysicsWorld: Bullet's world and the slot tables that the handles index.
// Private to engine/physics/bullet.
#pragma once

#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/bullet/BulletConversions.h"

#include <BulletDynamics/ConstraintSolver/btGeneric6DofSpring2Constraint.h>

#include <deque>
#include <memory>
#include <unordered_map>
#include <vector>

namespace zs {

/// userIndex3 marks of collision objects that never form contact pairs.
constexpr int kMarkTrigger = 1;  // trigger shape: overlaps are found by contact tests after a step
constexpr int kMarkNoShape = 2;  // dynamic body without solid shapes: moves, touches nothing

struct MeshEntry {
    std::shared_ptr<const PhysicsMesh> mesh;
    // The triangles Bullet sees when the mesh's own were too long (split copies), else empty.
    std::vector<Vec3> vertices;
    std::vector<uint32_t> indices;
    std::unique_ptr<btTriangleIndexVertexArray> array;
    std::unique_ptr<btBvhTriangleMeshShape> shape;
    int users = 0;
};

struct ShapeRec {
    uint32_t generation = 1;
    bool alive = false;
    uint32_t body = 0;
    ShapeDef def;
    std::unique_ptr<btCollisionShape> shape;   // primitive or scaled mesh; null: mesh->shape
    MeshEntry* mesh = nullptr;                 // mesh shapes: the shared triangle data
    std::unique_ptr<btCollisionObject> object; // own object of triggers and meshes
    int childIndex = -1;                       // solid primitives: child of the body's compound
    bool inWorld = false;

    bool isChild() const { return !def.trigger && def.type != ShapeType::Mesh; }
    btCollisionShape* collisionShape() const { return shape ? shape.get() : mesh->shape.get(); }
};

struct BodyRec {
    uint32_t generation = 1;
    bool alive = false;
    BodyDef def;
    std::unique_ptr<btRigidBody> rb;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btSphereShape> placeholder;
    btTransform com = btTransform::getIdentity();     // centre-of-mass frame in the body frame
    btTransform comInv = btTransform::getIdentity();
    std::vector<uint32_t> shapes;    // every shape of the body
    std::vector<uint32_t> children;  // compound child index -> shape
    std::vector<uint32_t> joints;    // joints naming this body on either side
    bool inWorld = false;
    uint32_t childLayers = 0;        // union of the children's layer bits
    btTransform sweepStart = btTransform::getIdentity();  // centre-of-mass transform before the current step
    float calmLinear = 0.f, calmAngular = 0.f;  // speeds averaged for the sleep test
    bool stepped = false;                        // has been through a step of the world
};

/// Bullet's world with a steadier sleep test: a body counts as still while its speeds, averaged
/// over about a quarter of a second, stay under its sleeping thresholds. A jointed chain at rest
/// (a ragdoll's arm on the ground, its hand pressed between a joint and the floor) trembles in
/// single steps above the raw thresholds and would never sleep; averaged, it settles, while real
/// motion (a fall, a push) keeps it awake from the first steps.
class SettlingWorld : public btDiscreteDynamicsWorld {
public:
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
    /// The body table; a btRigidBody's user index is its slot.
    std::vector<BodyRec>* records = nullptr;

protected:
    void updateActivationState(btScalar timeStep) override;
};

struct JointRec {
    uint32_t generation = 1;
    bool alive = false;
    JointDef def;
    btTransform frameA = btTransform::getIdentity();  // joint frame in the body frame of def.body
    btTransform frameB = btTransform::getIdentity();  // in the body frame of def.connectedBody, or in world space
    std::unique_ptr<btGeneric6DofSpring2Constraint> constraint;
    btJointFeedback feedback{};
};

struct ContactPair {
    ShapeId a, b;  // a < b
    ContactEvent event;  // filled while collecting
};

struct PhysicsWorld::Impl {
    struct Filter : btOverlapFilterCallback {
        bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
    };

    Impl();
    ~Impl();

    // slots
    BodyRec* body(BodyId id);
    const BodyRec* body(BodyId id) const;
    ShapeRec* shape(ShapeId id);
    const ShapeRec* shape(ShapeId id) const;
    JointRec* joint(JointId id);
    const JointRec* joint(JointId id) const;
    BodyId bodyId(uint32_t index) const { return {index, bodies[index].generation}; }
    ShapeId shapeId(uint32_t index) const { return {index, shapes[index].generation}; }
    JointId jointId(uint32_t index) const { return {index, joints[index].generation}; }
    /// Shape hit on a collision object; child is a compound child index (or -1 / a triangle).
    const ShapeRec* shapeOf(const btCollisionObject* object, int child, uint32_t* index) const;
    bool locked(const char* what) const;
    /// Solid child k of a body and its place in the centre-of-mass frame (a body with one
    /// child uses that shape directly, without a compound).
    const btConvexShape* childShape(const BodyRec& b, size_t k) const {
        if (b.children.size() == 1)
            return static_cast<const btConvexShape*>(shapes[b.children[0]].shape.get());
        return static_cast<const btConvexShape*>(b.compound->getChildShape(int(k)));
    }
    btTransform childTransform(const BodyRec& b, size_t k) const {
        return b.children.size() == 1 ? btTransform::getIdentity()
                                      : b.compound->getChildTransform(int(k));
    }

    // bodies
    btTransform bodyFrame(const BodyRec& b) const;
    void rebuildBody(uint32_t index);
    void addBodyToWorld(BodyRec& b);
    void removeBodyFromWorld(BodyRec& b);
    void syncOwnObjects(const BodyRec& b);
    void applyForce(BodyRec& b, const btVector3& force, const btVector3* worldPoint,
                    ForceMode mode);

    // shapes
    std::unique_ptr<btCollisionShape> makeShape(ShapeRec& s);
    void releaseMesh(ShapeRec& s);
    void addOwnObject(ShapeRec& s, const BodyRec& b);
    void removeOwnObject(ShapeRec& s);
    void dropShapeEvents(ShapeId id);
    int filterGroup(int layer) const { return int(1u << (layer & 31)); }
    int filterMask(int layer) const { return int(layers.collisionMask(layer)); }

    // joints
    void buildConstraint(uint32_t index);
    void destroyConstraint(JointRec& j);
    void freeJoint(uint32_t index);
    void checkJointBreaks(float dt);

    // step
    void applyDamping(float dt);
    void collectTriggers();
    void collectContacts();

    Layers layers;
    Filter filter;
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    SettlingWorld world{&dispatcher, &broadphase, &solver, &config};

    std::vector<BodyRec> bodies;
    std::vector<ShapeRec> shapes;
    std::deque<JointRec> joints;  // stable addresses: constraints point at their feedback
    std::vector<uint32_t> freeBodies, freeShapes, freeJoints;
    std::unordered_map<const PhysicsMesh*, std::unique_ptr<MeshEntry>> meshes;
    int liveBodies = 0, liveShapes = 0, liveJoints = 0;

    bool stepping = false;
    std::vector<TriggerEvent> triggerEvents;
    std::vector<ContactEvent> contactEvents;
    std::vector<JointBreakEvent> jointBreakEvents;
    std::vector<TriggerEvent> triggerPairs;  // current overlaps, sorted by (trigger, other)
    std::vector<ContactPair> contactPairs;   // current solid contacts, sorted by (a, b)
};

}  // namespace zs
