// The parts of a built humanoid, kept on its root object: the sixteen bone objects (named as
// BodyPart lists them), the skin piece on each bone, the extra pieces (feet, neck stump, opened
// belly, hair), the one-piece skin and the loose limb pieces. Game code hides and shows pieces
// through it and finds a bone by part.
#pragma once

#include "content/BodyPart.h"
#include "engine/scene/Component.h"
#include "engine/scene/TypeBuilder.h"

#include <array>

namespace zs {

/// Loose physical pieces, inactive until released: forearms with hands, hands, lower legs.
enum class LoosePiece : int { LeftElbow, RightElbow, LeftPalm, RightPalm, LeftDownLeg, RightDownLeg };
inline constexpr int kLoosePieceCount = 6;
/// Object names of the loose pieces, indexed by LoosePiece.
inline constexpr std::array<std::string_view, kLoosePieceCount> kLoosePieceNames = {
    "LeftElbow_Phys", "RightElbow_Phys", "LeftPalm_Phys",
    "RightPalm_Phys", "LeftDownLeg_Phys", "RightDownLeg_Phys"};

class HumanoidRig : public Component {
public:
    static void describe(TypeBuilder<HumanoidRig>& t);

    /// The bone object of `part` (nullptr once it is gone).
    Object* bone(BodyPart part) const { return bones[index(part)].get(); }
    /// The skin piece drawn on `part`.
    Object* skin(BodyPart part) const { return skins[index(part)].get(); }
    /// Shows or hides the skin piece of one part; the others and the bones are untouched.
    void setPartVisible(BodyPart part, bool visible);
    bool isPartVisible(BodyPart part) const;
    /// Switches between the one-piece skin (true: pieces hidden) and the piece-wise skin.
    void setOnePiece(bool onePiece);
    bool onePiece() const;
    Object* loosePiece(LoosePiece piece) const { return loose[static_cast<int>(piece)].get(); }

    std::array<Handle<Object>, kBodyPartCount> bones;
    std::array<Handle<Object>, kBodyPartCount> skins;
    Handle<Object> leftFoot;
    Handle<Object> rightFoot;
    /// Hidden until the head is blown off.
    Handle<Object> neckStump;
    /// Hidden until the belly is torn open.
    Handle<Object> openTorso;
    Handle<Object> hair;
    /// The whole body as one mesh that follows the bones.
    Handle<Object> fullSkin;
    std::array<Handle<Object>, kLoosePieceCount> loose;

private:
    static int index(BodyPart part) { return static_cast<int>(part); }
    // Piece visibility the piece-wise skin returns to when the one-piece skin is switched off.
    std::array<bool, kBodyPartCount> shown_{};
    bool shownInit_ = false;
};

}  // namespace zs
