// Where an object is: local position, rotation and scale under an optional parent, with the
// world values derived and cached. Every object has exactly one (Object::transform()).
#pragma once

#include "engine/core/Math.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace zs {

class Object;

/// Whether a translation or rotation is given in the object's own axes or the world's.
enum class Space { Self, World };

class Transform {
public:
    explicit Transform(Object& owner) : object_(&owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    /// The object this transform places.
    Object& object() const { return *object_; }

    // ---- world ---------------------------------------------------------------------------
    Vec3 position() const;
    void setPosition(const Vec3& position);
    Quat rotation() const;
    void setRotation(const Quat& rotation);
    void setPositionAndRotation(const Vec3& position, const Quat& rotation);
    /// World Euler angles in degrees (see EulerAngles).
    Vec3 eulerAngles() const { return EulerAngles(rotation()); }
    void setEulerAngles(const Vec3& degrees) { setRotation(Euler(degrees)); }
    /// World scale as the product of the local scales (exact without skew).
    Vec3 lossyScale() const;

    // ---- local (relative to the parent; world when there is none) ------------------------
    const Vec3& localPosition() const { return localPosition_; }
    void setLocalPosition(const Vec3& position);
    const Quat& localRotation() const { return localRotation_; }
    void setLocalRotation(const Quat& rotation);
    Vec3 localEulerAngles() const { return EulerAngles(localRotation_); }
    void setLocalEulerAngles(const Vec3& degrees) { setLocalRotation(Euler(degrees)); }
    const Vec3& localScale() const { return localScale_; }
    void setLocalScale(const Vec3& scale);

    // ---- axes and conversions ------------------------------------------------------------
    /// World +z, +x and +y of this object.
    Vec3 forward() const { return rotation() * kVec3Forward; }
    Vec3 right() const { return rotation() * kVec3Right; }
    Vec3 up() const { return rotation() * kVec3Up; }
    /// Turns so forward points at `target` (world point), keeping `up` as close as possible.
    void lookAt(const Vec3& target, const Vec3& worldUp = kVec3Up);
    void lookAt(const Transform& target, const Vec3& worldUp = kVec3Up) {
        lookAt(target.position(), worldUp);
    }
    /// Local point to world point (position, rotation and scale).
    Vec3 transformPoint(const Vec3& local) const;
    Vec3 inverseTransformPoint(const Vec3& world) const;
    /// Local direction to world direction (rotation only; length kept).
    Vec3 transformDirection(const Vec3& local) const { return rotation() * local; }
    Vec3 inverseTransformDirection(const Vec3& world) const { return Inverse(rotation()) * world; }
    /// Local vector to world vector (rotation and scale).
    Vec3 transformVector(const Vec3& local) const;
    /// Moves by `delta`, given in this object's axes (Self) or the world's.
    void translate(const Vec3& delta, Space space = Space::Self);
    /// Rotates by Euler angles in degrees about this object's axes (Self) or the world's.
    void rotate(const Vec3& eulerDegrees, Space space = Space::Self);
    void rotate(const Vec3& axis, float degrees, Space space = Space::Self);
    /// Rotates position and orientation about a world point and axis.
    void rotateAround(const Vec3& point, const Vec3& axis, float degrees);
    const Mat4& localToWorldMatrix() const;
    Mat4 worldToLocalMatrix() const;

    // ---- hierarchy -----------------------------------------------------------------------
    Transform* parent() const { return parent_; }
    /// Re-parents (nullptr: to the scene root). With worldPositionStays the world pose is kept,
    /// else the local values are. Refuses (error line) to parent under itself or a descendant,
    /// or across scenes.
    void setParent(Transform* parent, bool worldPositionStays = true);
    /// Children in order.
    int childCount() const { return static_cast<int>(children_.size()); }
    /// Child at `index`, nullptr when out of range.
    Transform* child(int index) const;
    const std::vector<Transform*>& children() const { return children_; }
    /// Descendant by name or by a path of names ("Arm/Hand"), searched from this transform's
    /// children; nullptr if none. Inactive children are found too.
    Transform* find(std::string_view path) const;
    /// The topmost ancestor (this when it has no parent).
    Transform& root();
    bool isChildOf(const Transform& ancestor) const;
    int siblingIndex() const;
    /// Moves this among its siblings (clamped to the valid range).
    void setSiblingIndex(int index);
    void setAsFirstSibling() { setSiblingIndex(0); }
    void setAsLastSibling();

    /// Rises on every change of this object's world transform, including changes of a parent.
    /// Physics and rendering compare it to skip objects that did not move.
    uint64_t version() const { return version_; }

private:
    friend class Object;
    friend class Scene;
    void markChanged();
    void updateWorld() const;
    void detachChild(Transform* child);

    Object* object_;
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    Vec3 localPosition_{0.f};
    Quat localRotation_{1.f, 0.f, 0.f, 0.f};
    Vec3 localScale_{1.f};
    uint64_t version_ = 1;
    mutable bool worldDirty_ = true;
    mutable Vec3 worldPosition_{0.f};
    mutable Quat worldRotation_{1.f, 0.f, 0.f, 0.f};
    mutable Vec3 worldScale_{1.f};
    mutable Mat4 localToWorld_{1.f};
};

}  // namespace zs
