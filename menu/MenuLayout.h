// Lays the menu out for the window's shape: each entry is a rect with one placement for a
// landscape screen (a desktop window, a phone held sideways) and one for a portrait screen (a
// phone held upright). The placement follows the screen whenever its shape changes.
#pragma once

#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/TypeBuilder.h"
#include "engine/ui/RectLayout.h"

#include <vector>

namespace zs {

class RectTransform;

class MenuLayout : public Component {
public:
    /// Anchors, pivot, anchored position and size of one placement.
    using Placement = RectLayout;
    struct Entry {
        Handle<RectTransform> rect;
        Placement landscape;
        Placement portrait;
    };

    static void describe(TypeBuilder<MenuLayout>& t);

    std::vector<Entry> entries;

    void start() override;
    void update() override;
    /// Applies the placements of the current screen shape.
    void apply(bool portrait);
    bool portrait() const { return portrait_; }

private:
    bool portrait_ = false;
    bool applied_ = false;
};

}  // namespace zs
