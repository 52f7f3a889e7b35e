/*
 * Edits one line of text from key presses, which the field holding the focus polls in its update.
 * The focus is one handle shared through the engine, so at most one field edits at a time, and
 * setFocused mirrors it to the input's typing flag. Edits and focus moves end in refresh, which
 * builds the displayed string from the text, the focus and the secret flag.
 */
#include "menu/MenuTextField.h"

#include "engine/input/Input.h"
#include "engine/ui/Text.h"

#include <array>
#include <cctype>

namespace zs {

void MenuTextField::describe(TypeBuilder<MenuTextField>& t) {
    t.field("placeholder", &MenuTextField::placeholder).field("secret", &MenuTextField::secret);
    t.invokable("SetText", &MenuTextField::SetText).invokable("Focus", &MenuTextField::focus);
}

// Returns at most one character per call, trying letters, then digits, then marks: if "a" and "1"
// go down in the same frame, only the "a" is typed.
char MenuTextField::typed(const Input& input) {
    const bool shift = input.getKey("left shift") || input.getKey("right shift");
    static const std::string kLetters = "abcdefghijklmnopqrstuvwxyz";
    static const std::string kDigits = "0123456789";
    for (char c : kLetters)
        if (input.getKeyDown(std::string(1, c))) return shift ? static_cast<char>(std::toupper(c)) : c;
    // Shift matters for one digit only: shift with 2 gives "@", shift with 3 still gives "3".
    for (char c : kDigits)
        if (input.getKeyDown(std::string(1, c))) return shift && c == '2' ? '@' : c;
    // Key names as the platform reports them (lower case), and what they type.
    struct Mark {
        const char* key;
        char plain, shifted;
    };
    static constexpr std::array<Mark, 7> kMarks = {{{".", '.', '.'},
                                                    {"-", '-', '_'},
                                                    {"=", '=', '+'},
                                                    {"keypad .", '.', '.'},
                                                    {"keypad -", '-', '-'},
                                                    {"keypad +", '+', '+'},
                                                    {"@", '@', '@'}}};
    for (const Mark& m : kMarks)
        if (input.getKeyDown(m.key)) return shift ? m.shifted : m.plain;
    return 0;
}

void MenuTextField::start() { refresh(); }

bool MenuTextField::focused() const { return engine().shared<Shared>().focused.get() == this; }

void MenuTextField::setFocused(Handle<MenuTextField> field) {
    engine().shared<Shared>().focused = field;
    // While a field has the keyboard, the music player's keys and the like type letters only.
    engine().input().setTyping(bool(field.get()));
}

void MenuTextField::focus() {
    MenuTextField* before = engine().shared<Shared>().focused.get();
    setFocused(handle<MenuTextField>());
    // The former field is redrawn after the focus has moved, because refresh asks focused()
    // whether to draw the caret.
    if (before && before != this) before->refresh();
    refresh();
}

void MenuTextField::onPointerClick(const PointerEvent&) { focus(); }

void MenuTextField::onDisable() {
    // Only the holder lets go, so disabling some other field does not interrupt the one being
    // typed in.
    if (focused()) setFocused({});
}

void MenuTextField::SetText(const std::string& value) {
    text = value.substr(0, maxLength);
    refresh();
}

void MenuTextField::update() {
    if (!focused()) return;
    const Input& in = engine().input();
    if (in.getKeyDown("return") || in.getKeyDown("keypad enter") || in.getKeyDown("escape")) {
        setFocused({});
        refresh();
        return;
    }
    bool changed = false;
    // Backspace is handled before the typed key, so a full field of 40 characters hit by both in
    // one frame drops to 39 and then accepts the new one.
    if (in.getKeyDown("backspace") && !text.empty()) {
        text.pop_back();
        changed = true;
    }
    if (const char c = typed(in); c && text.size() < maxLength) {
        text += c;
        changed = true;
    }
    if (changed) refresh();
}

void MenuTextField::refresh() {
    Text* t = display.get();
    if (!t) return;
    const std::string shown = secret ? std::string(text.size(), '*') : text;
    // A focused secret field holding "abc" shows "***_", an empty focused one just "_". The
    // placeholder appears, dimmed, only when the field is both empty and unfocused.
    t->text = shown.empty() && !focused() ? placeholder : shown + (focused() ? "_" : "");
    t->color.a = shown.empty() && !focused() ? 0.55f : 1.f;
}

}  // namespace zs
