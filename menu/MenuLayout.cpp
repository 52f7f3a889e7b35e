/*
 * Copies one of two stored placements into each entry's rect, at start and again when the screen
 * turns between tall and wide. Between turns nothing is rewritten, so a rect moved by other code
 * stays where it was put.
 */
#include "menu/MenuLayout.h"

#include "engine/input/Input.h"
#include "engine/scene/Engine.h"
#include "engine/ui/RectTransform.h"

namespace zs {

void MenuLayout::describe(TypeBuilder<MenuLayout>&) {}

void MenuLayout::start() {
    const Input& in = engine().input();
    // A square screen counts as landscape, since the height must exceed the width.
    apply(in.screenHeight() > in.screenWidth());
}

void MenuLayout::update() {
    const Input& in = engine().input();
    const bool tall = in.screenHeight() > in.screenWidth();
    if (!applied_ || tall != portrait_) apply(tall);
}

void MenuLayout::apply(bool portrait) {
    portrait_ = portrait;
    applied_ = true;
    for (const Entry& e : entries) {
        RectTransform* r = e.rect.get();
        if (!r) continue;
        const Placement& p = portrait ? e.portrait : e.landscape;
        r->anchorMin = p.anchorMin;
        r->anchorMax = p.anchorMax;
        r->pivot = p.pivot;
        r->anchoredPosition = p.anchoredPosition;
        r->sizeDelta = p.sizeDelta;
    }
}

}  // namespace zs
