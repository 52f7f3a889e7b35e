/*
 * Stores position, rotation and scale relative to the parent and derives the world values from
 * them on demand. Setters write local values and call markChanged, which flags the whole subtree;
 * getters call updateWorld, which refreshes the flagged ancestors first. World setters convert
 * into the parent's space before storing. Any new code that changes a local value or the parent
 * must call markChanged, or stale world values are returned.
 */
#include "engine/scene/Transform.h"

#include "engine/core/Log.h"
#include "engine/scene/Object.h"
#include "engine/scene/Scene.h"

#include <algorithm>

namespace zs {
namespace {

// Keeps a flattened parent from producing infinities: 6 over 2 gives 3, but 6 over 0 gives 0.
Vec3 safeDivide(const Vec3& a, const Vec3& b) {
    auto div = [](float x, float y) { return std::fabs(y) > 1e-12f ? x / y : 0.f; };
    return {div(a.x, b.x), div(a.y, b.y), div(a.z, b.z)};
}

}  // namespace

// Visits the whole subtree even when it is already dirty, because each version_ must rise with
// every change.
void Transform::markChanged() {
    ++version_;
    worldDirty_ = true;
    for (Transform* c : children_) c->markChanged();
}

void Transform::updateWorld() const {
    if (!worldDirty_) return;
    if (parent_) {
        // The parent's cached values are read directly below, so they must be fresh first.
        parent_->updateWorld();
        // Normalized at each level so rounding errors do not build up down a deep chain.
        worldRotation_ = Normalized(parent_->worldRotation_ * localRotation_);
        // Multiplied axis by axis, ignoring rotation. With a rotated child under an uneven scale
        // only the matrix is exact.
        worldScale_ = parent_->worldScale_ * localScale_;
        worldPosition_ = Vec3(parent_->localToWorld_ * Vec4(localPosition_, 1.f));
        localToWorld_ = parent_->localToWorld_ * TRS(localPosition_, localRotation_, localScale_);
    } else {
        worldRotation_ = localRotation_;
        worldScale_ = localScale_;
        worldPosition_ = localPosition_;
        localToWorld_ = TRS(localPosition_, localRotation_, localScale_);
    }
    worldDirty_ = false;
}

Vec3 Transform::position() const {
    updateWorld();
    return worldPosition_;
}

// Under an unrotated parent at x = 10 with scale 2, world x = 14 is stored as local x = 2.
void Transform::setPosition(const Vec3& position) {
    if (parent_) localPosition_ = parent_->inverseTransformPoint(position);
    else localPosition_ = position;
    markChanged();
}

Quat Transform::rotation() const {
    updateWorld();
    return worldRotation_;
}

void Transform::setRotation(const Quat& rotation) {
    // World rotation is parent * local, so the parent's inverse goes on the left to get the local
    // part back.
    localRotation_ = parent_ ? Normalized(Inverse(parent_->rotation()) * rotation) : Normalized(rotation);
    markChanged();
}

void Transform::setPositionAndRotation(const Vec3& position, const Quat& rotation) {
    setRotation(rotation);
    setPosition(position);
}

Vec3 Transform::lossyScale() const {
    updateWorld();
    return worldScale_;
}

void Transform::setLocalPosition(const Vec3& position) {
    localPosition_ = position;
    markChanged();
}

void Transform::setLocalRotation(const Quat& rotation) {
    localRotation_ = Normalized(rotation);
    markChanged();
}

void Transform::setLocalScale(const Vec3& scale) {
    localScale_ = scale;
    markChanged();
}

void Transform::lookAt(const Vec3& target, const Vec3& worldUp) {
    Vec3 dir = target - position();
    // A target within about a millionth of a unit gives no usable direction, so the rotation is
    // kept.
    if (glm::dot(dir, dir) < 1e-12f) return;
    setRotation(LookRotation(dir, worldUp));
}

Vec3 Transform::transformPoint(const Vec3& local) const {
    // w = 1 lets the matrix add its translation; transformVector uses 0 to leave it out.
    return Vec3(localToWorldMatrix() * Vec4(local, 1.f));
}

Vec3 Transform::inverseTransformPoint(const Vec3& world) const {
    return Vec3(glm::inverse(localToWorldMatrix()) * Vec4(world, 1.f));
}

Vec3 Transform::transformVector(const Vec3& local) const {
    return Vec3(localToWorldMatrix() * Vec4(local, 0.f));
}

void Transform::translate(const Vec3& delta, Space space) {
    // In Self space the delta is turned by the rotation but not scaled, so lengths stay in world
    // units.
    setPosition(position() + (space == Space::Self ? rotation() * delta : delta));
}

void Transform::rotate(const Vec3& eulerDegrees, Space space) {
    Quat q = Euler(eulerDegrees);
    // Multiplying on the right turns about the object's own axes, on the left about the world's.
    if (space == Space::Self) setLocalRotation(localRotation_ * q);
    else setRotation(q * rotation());
}

void Transform::rotate(const Vec3& axis, float degrees, Space space) {
    Quat q = AngleAxis(degrees, axis);
    if (space == Space::Self) setLocalRotation(localRotation_ * q);
    else setRotation(q * rotation());
}

void Transform::rotateAround(const Vec3& point, const Vec3& axis, float degrees) {
    Quat q = AngleAxis(degrees, axis);
    // Worked out from the old position before anything is written. A half turn about the y axis
    // through the origin takes (1, 0, 0) to (-1, 0, 0).
    Vec3 p = point + q * (position() - point);
    setRotation(q * rotation());
    setPosition(p);
}

const Mat4& Transform::localToWorldMatrix() const {
    updateWorld();
    return localToWorld_;
}

Mat4 Transform::worldToLocalMatrix() const { return glm::inverse(localToWorldMatrix()); }

void Transform::setParent(Transform* parent, bool worldPositionStays) {
    // Also keeps the sibling order, since the child is not removed and appended again.
    if (parent == parent_) return;
    // A cycle would make root() loop forever and markChanged recurse without end.
    if (parent && (parent == this || parent->isChildOf(*this))) {
        logError("Cannot parent \"", object_->name(), "\" under itself or one of its children");
        return;
    }
    // Read while the old parent is still linked; afterwards the world pose could not be recovered.
    const Vec3 wp = position();
    const Quat wr = rotation();
    const Vec3 ws = lossyScale();
    if (parent_) parent_->detachChild(this);
    // Cleared before a move between scenes, so the object is a root when its subtree changes
    // scene.
    parent_ = nullptr;
    if (parent && &parent->object().scene() != &object_->scene())
        object_->scene().moveSubtree(*object_, parent->object().scene());
    parent_ = parent;
    if (parent) parent->children_.push_back(this);
    if (worldPositionStays) {
        if (parent) {
            localPosition_ = parent->inverseTransformPoint(wp);
            localRotation_ = Normalized(Inverse(parent->rotation()) * wr);
            // An axis on which the new parent has zero scale gets local scale 0.
            localScale_ = safeDivide(ws, parent->lossyScale());
        } else {
            localPosition_ = wp;
            localRotation_ = wr;
            localScale_ = ws;
        }
    }
    // Needed even when the local values stay the same, since the world values now follow another
    // parent.
    markChanged();
    // A root has nothing above it to switch it off, so it counts as under an active parent.
    object_->updateActiveInHierarchy(parent ? parent->object().activeInHierarchy() : true);
}

void Transform::detachChild(Transform* child) {
    auto it = std::find(children_.begin(), children_.end(), child);
    if (it != children_.end()) children_.erase(it);
}

Transform* Transform::child(int index) const {
    if (index < 0 || index >= childCount()) return nullptr;
    return children_[static_cast<size_t>(index)];
}

// Takes the first live child with a matching name at each level and does not go back to try a
// namesake if a deeper segment fails.
Transform* Transform::find(std::string_view path) const {
    const Transform* current = this;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view segment = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        // Empty segments are skipped, so "/Arm//Hand" finds the same as "Arm/Hand".
        if (segment.empty()) continue;
        const Transform* next = nullptr;
        for (Transform* c : current->children_)
            if (c->object_->name() == segment && !c->object_->isDestroyed()) {
                next = c;
                break;
            }
        if (!next) return nullptr;
        current = next;
    }
    // An empty path, or one of slashes only, never leaves this transform and counts as not found.
    return current == this ? nullptr : const_cast<Transform*>(current);
}

Transform& Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return *t;
}

bool Transform::isChildOf(const Transform& ancestor) const {
    for (const Transform* t = parent_; t; t = t->parent_)
        if (t == &ancestor) return true;
    return false;
}

int Transform::siblingIndex() const {
    if (!parent_) {
        auto roots = object_->scene().rootObjects();
        for (size_t i = 0; i < roots.size(); ++i)
            if (roots[i] == object_) return static_cast<int>(i);
        return 0;
    }
    auto& siblings = parent_->children_;
    return static_cast<int>(std::find(siblings.begin(), siblings.end(), this) - siblings.begin());
}

void Transform::setSiblingIndex(int index) {
    if (!parent_) return;  // root order is creation order
    auto& siblings = parent_->children_;
    auto it = std::find(siblings.begin(), siblings.end(), this);
    if (it == siblings.end()) return;
    siblings.erase(it);
    // Clamped after the removal, so the index counts the other siblings: moving A to 2 in A, B, C
    // gives B, C, A.
    index = std::clamp(index, 0, static_cast<int>(siblings.size()));
    siblings.insert(siblings.begin() + index, this);
}

void Transform::setAsLastSibling() {
    // The count still includes this child, so it is one too high after the removal and the clamp
    // brings it to the end.
    if (parent_) setSiblingIndex(static_cast<int>(parent_->children_.size()));
}

}  // namespace zs
