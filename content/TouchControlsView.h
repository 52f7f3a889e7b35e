// Shows the touch stick and look pad graphics (the children of its object) only while the game
// runs with touch controls, so a desktop player sees no stick it cannot use.
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/TypeBuilder.h"

namespace zs {

class TouchControlsView : public Component {
public:
    static void describe(TypeBuilder<TouchControlsView>&) {}
    void start() override;
    void update() override;

private:
    void apply(bool shown);
    int shown_ = -1;  // -1 until first applied
};

}  // namespace zs
