/*
 * Controls which skin objects are active while leaving the bones alone. Switching to the one-piece
 * skin first saves each piece's visibility, so switching back keeps lost parts hidden.
 */
#include "content/HumanoidRig.h"

namespace zs {

void HumanoidRig::describe(TypeBuilder<HumanoidRig>& t) {}

void HumanoidRig::setPartVisible(BodyPart part, bool visible) {
    if (Object* s = skin(part)) s->setActive(visible);
}

bool HumanoidRig::isPartVisible(BodyPart part) const {
    const Object* s = skin(part);
    return s && s->activeSelf();
}

bool HumanoidRig::onePiece() const {
    const Object* f = fullSkin.get();
    return f && f->activeSelf();
}

void HumanoidRig::setOnePiece(bool onePiece) {
    // Saving again while the pieces are already hidden would overwrite the remembered set with all
    // false.
    if (onePiece == this->onePiece()) return;
    if (onePiece) {
        for (int i = 0; i < kBodyPartCount; ++i) shown_[i] = isPartVisible(static_cast<BodyPart>(i));
        shownInit_ = true;
    }
    for (int i = 0; i < kBodyPartCount; ++i)
        setPartVisible(static_cast<BodyPart>(i), !onePiece && (!shownInit_ || shown_[i]));
    for (const Handle<Object>& h : {leftFoot, rightFoot})
        if (Object* o = h.get()) o->setActive(!onePiece);
    if (Object* f = fullSkin.get()) f->setActive(onePiece);
}

}  // namespace zs
