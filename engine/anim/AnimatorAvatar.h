// Which bones of a skeleton the Animator's IK, look-at and body centre use, by name.
#pragma once

#include <string>

namespace zs {

struct AnimatorAvatar {
    std::string leftUpperArm = "LeftUpperArm";
    std::string leftLowerArm = "LeftLowerArm";
    std::string leftHand = "LeftHand";
    std::string rightUpperArm = "RightUpperArm";
    std::string rightLowerArm = "RightLowerArm";
    std::string rightHand = "RightHand";
    std::string head = "Head";
    std::string hips = "Hips";  ///< the body centre (bodyPosition)
};

/// The two hand goals of the IK pass.
enum class AvatarIKGoal { LeftHand = 0, RightHand = 1 };

}  // namespace zs
