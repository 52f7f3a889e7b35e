// Builds a humanoid in a scene: a root object at the feet carrying the HumanoidRig, a blob
// shadow and (optionally) an Animator, the sixteen bone objects in a hierarchy the Animator
// reads as its skeleton (hips -> lowTorso -> upTorso -> head and shoulders -> elbows -> arms ->
// palms; hips -> upper legs -> lower legs), a skin piece on each bone, feet, hair, hidden wound
// pieces, the one-piece skin and the inactive loose limbs. About 1.8 units tall, facing +z.
#pragma once

#include "content/HumanoidRig.h"
#include "engine/anim/AnimatorAvatar.h"

#include <string>

namespace zs {

class Object;
class Scene;

/// Material names (ContentLibrary) for each kind of piece, and the build switches.
struct HumanoidLook {
    std::string skin = "skin";
    std::string shirt = "shirt";
    std::string pants = "pants";
    std::string shoes = "shoes";
    std::string hair = "hair";
    bool withHair = true;
    /// Start with the one-piece skin shown (the pieces hidden).
    bool onePiece = false;
    /// Add an Animator playing HumanoidClips::controller().
    bool animated = true;
    /// Overall scale (1: about 1.8 units tall).
    float scale = 1.f;

    /// The look of a survivor and of a zombie.
    static HumanoidLook survivor();
    static HumanoidLook zombie();
};

class HumanoidBuilder {
public:
    /// Builds the humanoid named `name` at the origin of `scene` and returns its root.
    static Object& build(Scene& scene, const HumanoidLook& look, const std::string& name = "Humanoid");
    /// Which bones the Animator's IK pass and body centre use on this rig.
    static AnimatorAvatar avatar();
    /// Height of the hips bone above the feet at scale 1.
    static constexpr float kHipsHeight = 0.98f;
};

}  // namespace zs
