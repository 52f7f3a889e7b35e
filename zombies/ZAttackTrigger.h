// On a zombie's striking limb: while the attack flag is up, touching a survivor's body hands the
// blow to the survivor's health.
#pragma once

#include "engine/core/Handle.h"
#include "engine/scene/Component.h"
#include "engine/scene/TypeBuilder.h"

namespace zs {

class Animator;

class ZAttackTrigger : public Component {
public:
    static void describe(TypeBuilder<ZAttackTrigger>& t);
    void start() override;
    void onTriggerEnter(Collider& c) override;

    Handle<Animator> animObj;
};

}  // namespace zs
