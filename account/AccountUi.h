// The few widget builders the account's panels and the intro screens share: a rect placed by
// anchors, a solid panel, a label and a button that looks pressable (lighter on hover, darker
// when pressed) with its caption.
#pragma once

#include "engine/core/Math.h"
#include "engine/ui/Text.h"

#include <functional>
#include <string>

namespace zs {

class Button;
class Image;
class Object;
class RectTransform;
class Scene;
class Transform;

namespace accountui {

inline constexpr Color kPanel{0.07f, 0.08f, 0.09f, 0.92f};
inline constexpr Color kAccent{0.80f, 0.22f, 0.12f, 1.f};
inline constexpr Color kLight{0.95f, 0.93f, 0.88f, 1.f};
inline constexpr Color kMuted{0.62f, 0.64f, 0.66f, 1.f};

/// A screen canvas object filling the screen, laid out for 1280x720 and scaled by width and
/// height alike, so a desktop window and a phone held either way read the same layout.
Object& screenCanvas(Scene& scene, const std::string& name, int sortingOrder = 0);
/// Places `o` by anchors, pivot, anchored position and size (adds the RectTransform when missing).
RectTransform& place(Object& o, Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot, Vec2 pos, Vec2 size);
/// A solid panel filling nothing yet (place it); it catches pointer input unless told otherwise.
Object& panel(Scene& scene, Transform* parent, const std::string& name, const Color& color, bool catchInput = true);
/// A text filling its parent.
Text& label(Scene& scene, Transform& parent, const std::string& name, const std::string& text, int size,
            TextAnchor align = TextAnchor::MiddleCenter, FontStyle style = FontStyle::Normal, Color color = kLight);
/// A button with a caption filling it; `onClick` runs on a click (or the "Press" operation).
Button& button(Scene& scene, Transform& parent, const std::string& name, const std::string& caption, const Color& color,
               std::function<void()> onClick);

}  // namespace accountui
}  // namespace zs
