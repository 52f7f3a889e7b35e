// Places the HUD widgets that move between a landscape and a portrait screen: each has one
// place for each, and the screen's shape picks which (applied again when it turns).
#pragma once

#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/TypeBuilder.h"

#include <vector>

namespace zs {

class RectTransform;

class HudLayout : public Component {
public:
    /// A widget's anchor, the anchored position of its centre and its size, in canvas units.
    struct Place {
        Vec2 anchor{0.5f, 0.5f};
        Vec2 pos{0.f, 0.f};
        Vec2 size{100.f, 100.f};
    };
    struct Entry {
        Handle<RectTransform> rect;
        Place landscape;
        Place portrait;
    };

    static void describe(TypeBuilder<HudLayout>&) {}
    void start() override { apply(); }
    void update() override { apply(); }

    std::vector<Entry> entries;
    /// Whether the portrait places are in use.
    bool portrait() const { return portrait_ == 1; }

private:
    void apply();
    int portrait_ = -1;  // -1 until first applied
};

}  // namespace zs
