// Makes the UI components creatable by name from scene files and templates.
#pragma once

namespace zs {

/// Registers Canvas, RectTransform, Image, Text, Button, Toggle, ToggleGroup, Slider and
/// ScrollRect under their class names. Safe to call more than once.
void registerUiTypes();

}  // namespace zs
