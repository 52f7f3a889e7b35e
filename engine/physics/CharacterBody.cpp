/*
 * Moves an upright capsule through the physics world and keeps its vertical speed between fixed
 * steps. Walking, gravity and root motion all end in move(), which stores whether ground was
 * touched; the next fixed step reads that to choose between sticking and falling.
 */
#include "engine/physics/CharacterBody.h"

#include "engine/physics/PhysicsSystem.h"
#include "engine/scene/Object.h"
#include "engine/scene/Scene.h"

#include <algorithm>
#include <cmath>

namespace zs {

namespace {
// Downward speed kept while standing, so every step's move finds the ground again.
constexpr float kStickSpeed = 1.f;
}  // namespace

void CharacterBody::describe(TypeBuilder<CharacterBody>& t) {
    t.inherit<Collider>();
    t.field("radius", &CharacterBody::radius_);
    t.field("height", &CharacterBody::height_);
    t.field("slopeLimit", &CharacterBody::slopeLimit);
    t.field("stepOffset", &CharacterBody::stepOffset);
    t.field("skinWidth", &CharacterBody::skinWidth);
    t.field("useGravity", &CharacterBody::useGravity_);
}

void CharacterBody::onEnable() {
    Collider::onEnable();
    scene().system<PhysicsSystem>().addCharacter(*this);
}

void CharacterBody::onDisable() {
    // Undoes onEnable in reverse order, and skips the character removal when the scene no longer
    // has a physics system.
    if (PhysicsSystem* s = scene().findSystem<PhysicsSystem>()) s->removeCharacter(*this);
    Collider::onDisable();
}

void CharacterBody::setRadius(float r) {
    radius_ = std::fabs(r);
    refreshShape();
}

void CharacterBody::setHeight(float h) {
    height_ = std::fabs(h);
    refreshShape();
}

ShapeDef CharacterBody::shapeDef(const Vec3& scale) const {
    Vec3 s = glm::abs(scale);
    float r = radius_ * std::max(s.x, s.z);
    return {.type = ShapeType::Capsule, .radius = r, .height = std::max(height_ * s.y, 2.f * r),
            .direction = 1};
}

CollisionFlags CharacterBody::move(const Vec3& delta) {
    PhysicsSystem* s = scene().findSystem<PhysicsSystem>();
    // Outside the physics world the object is displaced without a sweep, and grounded_ keeps its
    // earlier value.
    if (!s || !isInWorld()) {
        transform().setPosition(transform().position() + delta);
        return {};
    }
    CharacterMoveResult r = s->moveCharacter(*this, delta);
    grounded_ = r.below;
    return {r.below, r.sides, r.above};
}

void CharacterBody::fixedStepMove(float dt) {
    // Written as a negation so that NaN is rejected along with zero and negative steps; the
    // division by dt below relies on it.
    if (!(dt > 0.f)) return;
    Vec3 before = transform().position();
    if (useGravity_) {
        // An upward speed skips the stick branch, so a jump set while grounded survives and
        // gravity wears it down.
        if (grounded_ && verticalSpeed_ <= 0.f)
            verticalSpeed_ = -kStickSpeed;
        else
            verticalSpeed_ += scene().system<PhysicsSystem>().world().gravity().y * dt;
    }
    CollisionFlags f = move(walkVelocity_ * dt + Vec3(0.f, verticalSpeed_ * dt, 0.f));
    if (f.above && verticalSpeed_ > 0.f) verticalSpeed_ = 0.f;
    // Landing at -9 resets the speed to -1, so fall speed doesn't carry over to the next ledge.
    if (f.below && verticalSpeed_ < -kStickSpeed) verticalSpeed_ = -kStickSpeed;
    velocity_ = (transform().position() - before) / dt;
}

}  // namespace zs
