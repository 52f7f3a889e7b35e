// A coloured rect, optionally with a sprite, optionally showing only part of itself: a fill
// from one edge or a pie sweep (health bars, loading bars, circular gauges).
#pragma once

#include "engine/ui/Graphic.h"
#include "engine/ui/ImageFill.h"
#include "engine/ui/Sprite.h"

namespace zs {

enum class ImageType { Simple, Filled };

class Image : public Graphic {
public:
    static void describe(TypeBuilder<Image>& t);

    /// None: a solid colour.
    SpritePtr sprite;
    ImageType type = ImageType::Simple;
    FillMethod fillMethod = FillMethod::Horizontal;
    /// See FillOrigin (the meaning depends on the method).
    int fillOrigin = 0;
    /// 0..1, used when type is Filled.
    float fillAmount = 1.f;
    bool fillClockwise = true;

    void appendDraw(UiDrawList& out, const UiRect& rect, float pixelsPerUnit) const override;
};

}  // namespace zs
