// The look of the four zombie kinds on the humanoid rig: grey-green skin, torn and bloodied
// clothes, sunken eyes and a bloody mouth, each kind with its own build (the fat one wide, the
// woman slim with long hair, the soldier in fatigues and helmet). Every piece is vertex-coloured
// and drawn with one white material, so a zombie's tint (multiplied into that material) colours
// skin and clothes alike; the one-piece skin is rebuilt from the same meshes.
#pragma once

#include "content/HumanoidRig.h"

#include <array>
#include <string_view>

namespace zs {

class Object;
class Scene;

enum class ZombieKind : int { Man, Fat, Soldier, Woman };
inline constexpr int kZombieKindCount = 4;
inline constexpr std::array<ZombieKind, kZombieKindCount> kZombieKinds = {ZombieKind::Man, ZombieKind::Fat,
                                                                          ZombieKind::Soldier, ZombieKind::Woman};

/// Body proportions of a kind (the rig's bones are moved to fit them).
struct ZombieBuild {
    float scale;       ///< overall (1: about 1.8 units tall)
    float width;       ///< torso and hips width factor
    float depth;       ///< torso depth factor (the belly)
    float limb;        ///< limb thickness factor
    float shoulderX;   ///< shoulder bone distance from the spine
    float hipX;        ///< thigh bone distance from the spine
    float mass;        ///< body mass factor
};

class ZombieLook {
public:
    static const ZombieBuild& build(ZombieKind kind);
    /// "man", "fat", "soldier", "woman": used in clip and mesh names.
    static std::string_view key(ZombieKind kind);

    /// Dresses a humanoid built by HumanoidBuilder (pieces shown, one-piece skin off) as `kind`:
    /// moves the shoulders and hips to the kind's build, swaps every piece's mesh for the kind's
    /// vertex-coloured one, dresses the wound pieces, adds the hair (a helmet for the soldier)
    /// and the piece shown at death (`deathPiece`, inactive), and rebuilds the one-piece skin
    /// (shown, together with the pieces until the zombie's set-up hides them).
    static void dress(Scene& scene, HumanoidRig& rig, ZombieKind kind);
    /// The piece shown at death, made by dress(): blood soaking the chest and the mouth.
    static constexpr std::string_view kDeathPieceName = "DeathBlood_Skin";
};

}  // namespace zs
