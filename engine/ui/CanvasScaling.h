// How many screen pixels one layout unit of a screen canvas takes, so one layout designed at
// a reference resolution fits a desktop window and a phone held either way.
#pragma once

#include "engine/core/Math.h"

namespace zs {

enum class CanvasScaleMode {
    /// One unit is `scaleFactor` pixels whatever the screen.
    ConstantPixelSize,
    /// Scaled from `referenceResolution` to the screen by width, height or a mix (below).
    ScaleWithScreenSize,
    /// Keeps physical size: the factor is the screen DPI over `referenceDpi`.
    ConstantPhysicalSize,
};

enum class ScreenMatchMode {
    /// Blend of width and height scales by `matchWidthOrHeight` (0 width, 1 height), averaged
    /// logarithmically so 0.5 treats doubling width and halving height alike.
    MatchWidthOrHeight,
    /// The smaller scale: the whole reference layout stays on screen.
    Expand,
    /// The larger scale: the reference layout fills the screen, edges may be cut.
    Shrink,
};

struct CanvasScaling {
    CanvasScaleMode mode = CanvasScaleMode::ConstantPixelSize;
    float scaleFactor = 1.f;
    Vec2 referenceResolution{800.f, 600.f};
    ScreenMatchMode screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
    float matchWidthOrHeight = 0.f;
    /// For ConstantPhysicalSize: the DPI at which one unit is one pixel.
    float referenceDpi = 96.f;

    /// Pixels per layout unit on a `screen` of that size and DPI (never zero or negative).
    float factor(Vec2 screen, float dpi) const;
};

}  // namespace zs
