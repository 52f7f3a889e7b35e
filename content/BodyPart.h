// The sixteen body parts of a humanoid, in the fixed order the zombie body model keeps them.
// Each part is one bone object of the rig, named as listed; hits are matched to parts by the
// hash of the struck object's name.
//
//   0 head          the skull, above the neck
//   1 leftArm       left forearm, elbow to wrist
//   2 leftShoulder  left upper arm, shoulder to elbow
//   3 rightArm      right forearm
//   4 rightShoulder right upper arm
//   5 leftLeg       left lower leg, knee to ankle (the foot rides on it)
//   6 leftUpLeg     left thigh, hip to knee
//   7 rightLeg      right lower leg
//   8 rightUpLeg    right thigh
//   9 upTorso       chest
//  10 lowTorso      belly
//  11 hips          pelvis, the root of the skeleton
//  12 leftPalm      left hand
//  13 leftElbow     left elbow joint (between upper arm and forearm)
//  14 rightPalm     right hand
//  15 rightElbow    right elbow joint
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace zs {

enum class BodyPart : int {
    Head,
    LeftArm,
    LeftShoulder,
    RightArm,
    RightShoulder,
    LeftLeg,
    LeftUpLeg,
    RightLeg,
    RightUpLeg,
    UpTorso,
    LowTorso,
    Hips,
    LeftPalm,
    LeftElbow,
    RightPalm,
    RightElbow,
};

inline constexpr int kBodyPartCount = 16;

/// Bone object names, indexed by BodyPart.
inline constexpr std::array<std::string_view, kBodyPartCount> kBodyPartNames = {
    "head",     "leftArm",    "leftShoulder", "rightArm", "rightShoulder", "leftLeg",
    "leftUpLeg", "rightLeg",  "rightUpLeg",   "upTorso",  "lowTorso",      "hips",
    "leftPalm", "leftElbow",  "rightPalm",    "rightElbow"};

/// Names of the skin piece drawn on each part (a child of the part's bone), indexed by BodyPart.
inline constexpr std::array<std::string_view, kBodyPartCount> kBodyPartSkinNames = {
    "head_Skin",        "LeftArm_Skin",     "LeftShoulder_Skin", "RightArm_Skin",
    "RightShoulder_Skin", "LeftDownLeg_Skin", "LeftUpLeg_Skin",   "RightDownLeg_Skin",
    "RightUpLeg_Skin",  "UpTorso_Skin",     "LowTorso_Skin",     "Hips_Skin",
    "LeftPalm_Skin",    "LeftElbow_Skin",   "RightPalm_Skin",    "RightElbow_Skin"};

constexpr std::string_view bodyPartName(BodyPart part) { return kBodyPartNames[static_cast<int>(part)]; }

/// 32-bit FNV-1a of an object name: stable across runs and peers, so every zombie's parts
/// hash alike.
uint32_t bodyPartHash(std::string_view objectName);

/// The part whose bone is named `objectName`, if any.
std::optional<BodyPart> bodyPartFromName(std::string_view objectName);

}  // namespace zs
