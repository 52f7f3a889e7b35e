/*
 * Rewrites the listed rects only when the screen's shape changes, so most per-frame calls end at
 * one comparison.
 */
#include "hud/HudLayout.h"

#include "engine/input/Input.h"
#include "engine/ui/RectTransform.h"

namespace zs {

void HudLayout::apply() {
    const int tall = input().screenHeight() > input().screenWidth() ? 1 : 0;
    // The initial -1 matches neither shape, so the first call places everything; a square screen
    // counts as landscape.
    if (tall == portrait_) return;
    portrait_ = tall;
    for (const Entry& e : entries) {
        RectTransform* r = e.rect.get();
        if (!r) continue;
        const Place& p = tall ? e.portrait : e.landscape;
        r->anchorMin = r->anchorMax = p.anchor;
        r->pivot = {0.5f, 0.5f};
        r->anchoredPosition = p.pos;
        r->sizeDelta = p.size;
    }
}

}  // namespace zs
