// The scene's physics: one PhysicsWorld stepped at the fixed step. Before the step it places
// kinematic and static bodies where their objects are and runs the character bodies; after it
// writes dynamic bodies back to their objects and delivers joint breaks, trigger and collision
// hooks (never during the step). Components reach it through scene.system<PhysicsSystem>().
#pragma once

#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/SceneSystem.h"

#include <vector>

namespace zs {

class CharacterBody;
class Collider;
class ConfigurableJoint;
class Object;
class RigidBody;

class PhysicsSystem : public SceneSystem {
public:
    explicit PhysicsSystem(Scene& scene);
    /// Logs how many bodies, shapes and joints were still alive (0 after a clean unload).
    ~PhysicsSystem() override;

    void fixedStep(float dt) override;

    PhysicsWorld& world() { return world_; }
    const PhysicsWorld& world() const { return world_; }
    /// The collider behind a shape of this world, nullptr when it is gone.
    Collider* colliderOf(ShapeId shape) const;

    // ---- internal, for the physics components ---------------------------------------------
    void addCollider(Collider& c);
    /// Leaves the world; the colliders it overlapped hear onTriggerExit now.
    void removeCollider(Collider& c);
    void refreshCollider(Collider& c);
    /// Leaves the world without telling anyone (a collider being freed).
    void forgetCollider(Collider& c);
    void addBody(RigidBody& b);
    void removeBody(RigidBody& b);
    void addJoint(ConfigurableJoint& j);
    void removeJoint(ConfigurableJoint& j);
    void addCharacter(CharacterBody& c);
    void removeCharacter(CharacterBody& c);
    CharacterMoveResult moveCharacter(CharacterBody& c, const Vec3& delta);

private:
    ShapeDef placedDef(const Collider& c, const RigidBody* body) const;
    void attach(Collider& c);
    void detach(Collider& c, bool tellOthers);
    void reattachUnder(Object& root);
    void syncBeforeStep(float dt);
    void buildJoints();
    void writeBack();
    void deliverJointBreaks();
    void deliverTriggers();
    void deliverContacts();

    PhysicsWorld world_;
    std::vector<Collider*> colliders_;
    std::vector<RigidBody*> bodies_;
    std::vector<ConfigurableJoint*> joints_;
    std::vector<CharacterBody*> characters_;
};

}  // namespace zs
