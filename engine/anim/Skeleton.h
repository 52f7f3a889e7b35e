// A skeleton as plain data: named bones with parents and bind poses, and the forward kinematics
// that turns local poses into poses relative to the skeleton's root. The Animator builds one from
// its object's transform hierarchy; tests and benchmarks build one by hand.
#pragma once

#include "engine/core/Math.h"

#include <string>
#include <string_view>
#include <vector>

namespace zs {

class Skeleton {
public:
    /// Adds a bone; `parent` is an earlier bone's index or -1 for a child of the root.
    /// Returns the new bone's index. Parents must come before their children.
    int addBone(std::string name, int parent, const Vec3& bindPosition,
                const Quat& bindRotation = kQuatIdentity);

    int boneCount() const { return static_cast<int>(names_.size()); }
    /// Index of the first bone with this name, or -1.
    int find(std::string_view name) const;
    const std::string& name(int bone) const { return names_[bone]; }
    int parent(int bone) const { return parents_[bone]; }
    const Vec3& bindPosition(int bone) const { return bindPositions_[bone]; }
    const Quat& bindRotation(int bone) const { return bindRotations_[bone]; }
    /// True when `bone` is `ancestor` or lies below it.
    bool isDescendant(int bone, int ancestor) const;

    /// Root-relative poses from local ones (arrays of boneCount()); writes into the out arrays,
    /// which must already have that size.
    void computeModelPose(const std::vector<Vec3>& localPos, const std::vector<Quat>& localRot,
                          std::vector<Vec3>& modelPos, std::vector<Quat>& modelRot) const;

private:
    std::vector<std::string> names_;
    std::vector<int> parents_;
    std::vector<Vec3> bindPositions_;
    std::vector<Quat> bindRotations_;
};

}  // namespace zs
