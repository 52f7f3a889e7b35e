/*
 * Keeps bones in parallel arrays where a parent's index is lower than its child's. addBone
 * enforces that order, and both the upward walk in isDescendant and the single pass in
 * computeModelPose depend on it.
 */
#include "engine/anim/Skeleton.h"

namespace zs {

int Skeleton::addBone(std::string name, int parent, const Vec3& bindPosition,
                      const Quat& bindRotation) {
    // The new bone's index will be boneCount(), so this also stops a bone being its own parent:
    // with 3 bones, parent 3 becomes -1.
    if (parent >= boneCount()) parent = -1;  // parents come first; anything else hangs off the root
    names_.push_back(std::move(name));
    parents_.push_back(parent);
    bindPositions_.push_back(bindPosition);
    bindRotations_.push_back(bindRotation);
    return boneCount() - 1;
}

int Skeleton::find(std::string_view name) const {
    for (int i = 0; i < boneCount(); ++i)
        if (names_[i] == name) return i;
    return -1;
}

bool Skeleton::isDescendant(int bone, int ancestor) const {
    for (int b = bone; b >= 0; b = parents_[b])
        if (b == ancestor) return true;
    return false;
}

void Skeleton::computeModelPose(const std::vector<Vec3>& localPos,
                                const std::vector<Quat>& localRot, std::vector<Vec3>& modelPos,
                                std::vector<Quat>& modelRot) const {
    for (int i = 0; i < boneCount(); ++i) {
        int p = parents_[i];
        if (p < 0) {
            modelPos[i] = localPos[i];
            modelRot[i] = localRot[i];
        } else {
            // Since p < i, the parent's model pose is already final here.
            modelPos[i] = modelPos[p] + modelRot[p] * localPos[i];
            modelRot[i] = modelRot[p] * localRot[i];
        }
    }
}

}  // namespace zs
