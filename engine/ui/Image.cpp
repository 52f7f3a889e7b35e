/*
 * Builds one triangle command for the image: either two triangles for the whole rect or the
 * partial shape from fillTriangles, with texture coordinates added when there is a sprite.
 */
#include "engine/ui/Image.h"

namespace zs {

void Image::appendDraw(UiDrawList& out, const UiRect& rect, float) const {
    Color c = drawnColor();
    if (c.a <= 0.f || rect.width <= 0.f || rect.height <= 0.f) return;
    UiTriangles tri;
    tri.color = c;
    tri.sprite = sprite;
    if (type == ImageType::Filled) {
        tri.points = fillTriangles(rect, fillMethod, fillOrigin, fillAmount, fillClockwise);
    } else {
        Vec2 lo = rect.min(), hi = rect.max();
        tri.points = {lo, {hi.x, lo.y}, hi, lo, hi, {lo.x, hi.y}};
    }
    if (tri.points.empty()) return;
    if (sprite) {
        tri.uvs.reserve(tri.points.size());
        // Coordinates are relative to the whole rect, not the filled part, so a half-filled
        // horizontal bar shows half of the sprite, unsqueezed.
        for (Vec2 p : tri.points) tri.uvs.push_back((p - rect.min()) / rect.size());
    }
    out.commands.push_back({std::move(tri)});
}

void Image::describe(TypeBuilder<Image>& t) {
    t.inherit<Graphic>();
    t.field("type", &Image::type);
    t.field("fillMethod", &Image::fillMethod);
    t.field("fillOrigin", &Image::fillOrigin);
    t.field("fillAmount", &Image::fillAmount);
    t.field("fillClockwise", &Image::fillClockwise);
}

}  // namespace zs
