// On a survivor's kicking leg: touching a zombie's body part delivers one hit with the sniper's
// weapon code, once per contact.
#pragma once

#include "engine/core/Handle.h"
#include "engine/scene/Component.h"
#include "engine/scene/TypeBuilder.h"

namespace zs {

class Object;

class ZKickHandler : public Component {
public:
    static void describe(TypeBuilder<ZKickHandler>& t);
    void start() override;
    void onTriggerEnter(Collider& c) override;
    void onTriggerExit(Collider& c) override;

    Handle<Object> rootBone;
    bool runOnce = false;
};

}  // namespace zs
