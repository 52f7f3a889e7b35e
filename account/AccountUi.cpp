/*
 * Builds interface widgets as objects in a scene, each function creating an object, attaching its
 * components and returning a reference for further setup. Layout goes through place, and a button
 * is assembled from a panel and a label. The scene makes every object, so the returned references
 * are for use, not for deletion.
 */
#include "account/AccountUi.h"

#include "engine/scene/Object.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

#include <utility>

namespace zs::accountui {

// Can be called again on the same object, since an existing RectTransform is reused. With equal
// anchors the size is taken as given; with anchors 0 to 1 it is added to the parent's span, so a
// width of -40 in a 640 wide parent gives 600.
RectTransform& place(Object& o, Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot, Vec2 pos, Vec2 size) {
    auto* r = o.getComponent<RectTransform>();
    if (!r) r = &o.addComponent<RectTransform>();
    r->anchorMin = anchorMin;
    r->anchorMax = anchorMax;
    r->pivot = pivot;
    r->anchoredPosition = pos;
    r->sizeDelta = size;
    return *r;
}

Object& screenCanvas(Scene& scene, const std::string& name, int sortingOrder) {
    Object& o = scene.createObject(name);
    auto& canvas = o.addComponent<Canvas>();
    canvas.sortingOrder = sortingOrder;
    canvas.scaling.mode = CanvasScaleMode::ScaleWithScreenSize;
    canvas.scaling.referenceResolution = {1280.f, 720.f};
    canvas.scaling.matchWidthOrHeight = 0.5f;
    place(o, {0.f, 0.f}, {1.f, 1.f}, {0.5f, 0.5f}, {0.f, 0.f}, {0.f, 0.f});
    return o;
}

Object& panel(Scene& scene, Transform* parent, const std::string& name, const Color& color, bool catchInput) {
    Object& o = scene.createObject(name, parent);
    auto& image = o.addComponent<Image>();
    image.color = color;
    image.raycastTarget = catchInput;
    return o;
}

Text& label(Scene& scene, Transform& parent, const std::string& name, const std::string& text, int size,
            TextAnchor align, FontStyle style, Color color) {
    Object& o = scene.createObject(name, &parent);
    place(o, {0.f, 0.f}, {1.f, 1.f}, {0.5f, 0.5f}, {0.f, 0.f}, {0.f, 0.f});
    auto& t = o.addComponent<Text>();
    t.text = text;
    t.fontSize = size;
    t.alignment = align;
    t.fontStyle = style;
    t.color = color;
    // Keeps the text out of pointer hits, so a click on a caption lands on the button's panel
    // beneath it.
    t.raycastTarget = false;
    return t;
}

Button& button(Scene& scene, Transform& parent, const std::string& name, const std::string& caption, const Color& color,
               std::function<void()> onClick) {
    // The panel catches input by default, which the button needs. It has no rect yet, so the
    // caller must place the button.
    Object& o = panel(scene, &parent, name, color);
    auto& b = o.addComponent<Button>();
    b.colors.highlightedColor = {1.18f, 1.18f, 1.18f, 1.f};
    b.colors.pressedColor = {0.68f, 0.68f, 0.68f, 1.f};
    b.onClick.addListener(std::move(onClick));
    label(scene, o.transform(), "Label", caption, 24, TextAnchor::MiddleCenter, FontStyle::Bold);
    return b;
}

}  // namespace zs::accountui
