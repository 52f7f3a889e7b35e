// A one-line text field of the menu's forms: a click focuses it, typed letters, digits and the
// few marks of names and addresses (". - _ @ +") go in, Backspace takes the last one out,
// Enter or Escape leaves it, a click on another field moves there. A secret field shows stars.
// Scripts set the text with the operation "SetText".
#pragma once

#include "engine/core/Handle.h"
#include "engine/scene/Component.h"
#include "engine/scene/Engine.h"
#include "engine/scene/TypeBuilder.h"
#include "engine/ui/PointerHandlers.h"

#include <cstddef>
#include <string>

namespace zs {

class Input;
class Text;

class MenuTextField : public Component, public PointerClickHandler {
public:
    struct Shared {
        Handle<MenuTextField> focused;
    };

    static void describe(TypeBuilder<MenuTextField>& t);

    std::string text;
    std::string placeholder;
    bool secret = false;
    size_t maxLength = 40;
    /// Where the text shows.
    Handle<Text> display;

    void start() override;
    void update() override;
    void onDisable() override;
    void onPointerClick(const PointerEvent& e) override;

    void SetText(const std::string& value);
    void focus();
    bool focused() const;
    /// The character typed this frame by a key of `input`, or 0.
    static char typed(const Input& input);

private:
    void refresh();
    /// Gives the keyboard to `field` (none: back to the game's keys).
    void setFocused(Handle<MenuTextField> field);
};

}  // namespace zs
