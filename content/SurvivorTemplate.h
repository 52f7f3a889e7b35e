// The survivor templates: "Mult_MainPlayerLocal_S" (the player) and the bots' "..._M" and
// "..._F", which differ only in look. The root (tag and layer "Player") carries NetView (first),
// ZPlayerInput, PlayerMovement and CameraSFXProcessor; its children are the body (the humanoid
// with the survivor controller, root motion through a CharacterBody, the aim twist and the hand
// IK), the camera rig (pivot, holder, fps hand targets, side-view ray origin), the aim target
// with the world crosshairs, the melee camera mount, the ears (AudioListener), the screen
// crosshair canvas and the touch stick / pad canvas. The eight outfits hang on the body's bones,
// hidden until RPC_SetSkin picks one.
#pragma once

#include "engine/render/Material.h"

#include <array>
#include <string_view>
#include <vector>

namespace zs {

class Engine;
class HumanoidRig;
class Object;
class Scene;

class SurvivorTemplate {
public:
    static constexpr std::string_view kPlayer = "Mult_MainPlayerLocal_S";
    static constexpr std::string_view kBotMale = "Mult_MainPlayerLocal_M";
    static constexpr std::string_view kBotFemale = "Mult_MainPlayerLocal_F";
    static constexpr int kOutfitCount = 8;
    /// Colours each outfit piece can wear (the colour number indexes them).
    static constexpr int kColourCount = 6;
    static constexpr std::array<std::string_view, kOutfitCount> kOutfitNames = {
        "SURVIVOR", "RANGER", "SOLDIER", "BIKER", "DOCTOR", "HUNTER", "SWAT", "COMMANDO"};

    enum class Look { Player, BotMale, BotFemale };

    /// Colour groups of the outfit pieces: 0 cloth, 1 headwear, 2 gear.
    static constexpr int kOutfitGroupCount = 3;
    struct OutfitPiece {
        Object* object;
        int outfit;
        int group;
    };
    /// Hangs the pieces of the eight outfits on `rig`'s bones in colour 0 of their group (outfit
    /// 0 shown, the others hidden); the menu's figure wears them too.
    static std::vector<OutfitPiece> hangOutfits(Scene& scene, HumanoidRig& rig);
    /// The materials of colour group `group`, by colour number.
    static const std::vector<MaterialPtr>& outfitColours(Engine& engine, int group);

    /// Builds one survivor at the origin of `scene` and returns its root.
    static Object& build(Scene& scene, Look look);
    static void registerTemplates(Engine& engine);
};

}  // namespace zs
