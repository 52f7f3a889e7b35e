// On the survivor's body: hands the animation's IK pass to the controller among its parents,
// which places the hands on the weapon.
#pragma once

#include "engine/core/Handle.h"
#include "engine/scene/Component.h"
#include "engine/scene/TypeBuilder.h"

namespace zs {

class PlayerMovement;

class PlayerAnimIK : public Component {
public:
    static void describe(TypeBuilder<PlayerAnimIK>&) {}
    void start() override;
    void onAnimatorIK(int layer) override;

private:
    Handle<PlayerMovement> pm_;
};

}  // namespace zs
