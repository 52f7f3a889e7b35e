// A bullet-sized trigger that makes a ragdoll-controlled character flinch when it passes through
// one of its body parts (layer "Water"): a random frontal hit of the character's animator.
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/TypeBuilder.h"

namespace zs {

class BullHandler : public Component {
public:
    static void describe(TypeBuilder<BullHandler>& t);
    void start() override;
    void onTriggerEnter(Collider& other) override;

private:
    int waterLayer_ = -1;
};

}  // namespace zs
