/*
 * Ties a collider's lifetime and property changes to the scene's physics system. Enabling
 * registers it, disabling removes it, and setters pass changes on only while a shape exists.
 */
#include "engine/physics/Collider.h"

#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/RigidBody.h"
#include "engine/scene/Object.h"
#include "engine/scene/Scene.h"

namespace zs {

void Collider::describe(TypeBuilder<Collider>& t) {
    t.field("isTrigger", &Collider::isTrigger_);
    t.field("center", &Collider::center_);
}

Collider::~Collider() {
    // With neither a shape nor a body of its own, there is nothing to forget and the scene isn't
    // touched.
    if (!shape_ && !ownBody_) return;
    if (PhysicsSystem* s = scene().findSystem<PhysicsSystem>()) s->forgetCollider(*this);
}

void Collider::onEnable() { scene().system<PhysicsSystem>().addCollider(*this); }

void Collider::onDisable() {
    // The scene may already have dropped its systems while it unloads.
    if (PhysicsSystem* s = scene().findSystem<PhysicsSystem>()) s->removeCollider(*this);
}

void Collider::setTrigger(bool trigger) {
    if (trigger == isTrigger_) return;
    isTrigger_ = trigger;
    // Without a shape the stored flag is enough; an existing one is switched in place, not
    // refreshed.
    if (shape_)
        if (PhysicsSystem* s = scene().findSystem<PhysicsSystem>())
            s->world().setShapeTrigger(shape_, trigger);
}

void Collider::setCenter(const Vec3& c) {
    center_ = c;
    refreshShape();
}

RigidBody* Collider::attachedRigidbody() const { return body_.get(); }

void Collider::refreshShape() {
    if (!shape_) return;
    if (PhysicsSystem* s = scene().findSystem<PhysicsSystem>()) s->refreshCollider(*this);
}

}  // namespace zs
