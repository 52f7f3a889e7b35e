// On a survivor's kicking leg: touching a zombie's body part delivers one hit with the sniper's
// weapon code, once per contact.
#pragma once

#include "engine/core/Handle.h"
#include "engine/scene/Component.h"
#include "engine/scene/TypeBuilder.h"

#include <string>

namespace zs {

class Animator;
class Collider;
class Object;

class ZKickHandler : public Component {
public:
    static void describe(TypeBuilder<ZKickHandler>& t);
    void start() override;
    void onTriggerEnter(Collider& c) override;
    void onTriggerExit(Collider& c) override;
    void update() override;

    /// The survivor's kick state (base layer): the volume is enabled while it plays; empty
    /// leaves the volume as it is.
    std::string kickState;
    Handle<Object> rootBone;
    bool runOnce = false;

private:
    Handle<Animator> animator_;
    Handle<Collider> volume_;
};

}  // namespace zs
