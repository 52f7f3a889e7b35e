/*
 * Ties nine UI component classes to the scene's type registry. A line here names just the class,
 * with no name string or factory, so a further component needs both its header included above and
 * its own registerType call.
 */
#include "engine/ui/UiTypes.h"

#include "engine/scene/TypeRegistry.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/ToggleGroup.h"

namespace zs {

void registerUiTypes() {
    TypeRegistry::registerType<Canvas>();
    TypeRegistry::registerType<RectTransform>();
    TypeRegistry::registerType<Image>();
    TypeRegistry::registerType<Text>();
    TypeRegistry::registerType<Button>();
    TypeRegistry::registerType<Toggle>();
    TypeRegistry::registerType<ToggleGroup>();
    TypeRegistry::registerType<Slider>();
    TypeRegistry::registerType<ScrollRect>();
}

}  // namespace zs
