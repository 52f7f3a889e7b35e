// The input state the game reads each frame: keys by name, mouse buttons, position, motion and
// wheel, touches, named axes and buttons through bindings, screen size and DPI, cursor flags.
// Fed through the setters by the platform (SDL events in the windowed game) or by scripted
// input headless; "down" and "up" edges last for the frame in which they were fed and are
// cleared by endFrame().
#pragma once

#include "engine/core/Math.h"
#include "engine/input/InputBindings.h"
#include "engine/input/Touch.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zs {

class Input {
public:
    Input();

    // ---- keys and mouse ---------------------------------------------------------------------
    /// Held now. Names are lower case ("a", "space", "left shift", "escape", "up").
    bool getKey(std::string_view key) const;
    /// Went down / up this frame.
    bool getKeyDown(std::string_view key) const;
    bool getKeyUp(std::string_view key) const;
    /// 0 left, 1 right, 2 middle.
    bool getMouseButton(int button) const;
    bool getMouseButtonDown(int button) const;
    bool getMouseButtonUp(int button) const;
    /// Pixels from the bottom-left corner.
    Vec2 mousePosition() const { return mousePosition_; }
    /// Motion this frame in pixels (relative motion while the cursor is locked).
    Vec2 mouseDelta() const { return mouseDelta_; }
    /// Wheel this frame (y > 0: away from the user).
    Vec2 mouseScrollDelta() const { return scroll_; }
    /// Any key or mouse button went down this frame.
    bool anyKeyDown() const { return anyDown_; }

    // ---- touches ----------------------------------------------------------------------------
    int touchCount() const { return static_cast<int>(touches_.size()); }
    /// Touch `index` (0 <= index < touchCount()), in the order the fingers went down.
    const Touch& touch(int index) const { return touches_.at(static_cast<size_t>(index)); }
    const std::vector<Touch>& touches() const { return touches_; }
    /// Whether the game runs with touch controls (--touch or a touch screen).
    bool touchSupported() const { return touchSupported_; }
    void setTouchSupported(bool supported) { touchSupported_ = supported; }

    // ---- named axes and buttons ---------------------------------------------------------------
    /// Axis value: keys give -1..1, mouse axes their scaled motion; a scripted value set by
    /// setAxis wins while set. 0 for unknown names.
    float getAxis(std::string_view name) const;
    /// The same without smoothing (this engine does not smooth, so equal to getAxis).
    float getAxisRaw(std::string_view name) const { return getAxis(name); }
    /// A named button held / pressed this frame / released this frame.
    bool getButton(std::string_view name) const;
    bool getButtonDown(std::string_view name) const;
    bool getButtonUp(std::string_view name) const;
    InputBindings& bindings() { return bindings_; }
    const InputBindings& bindings() const { return bindings_; }

    // ---- screen and cursor --------------------------------------------------------------------
    int screenWidth() const { return screenWidth_; }
    int screenHeight() const { return screenHeight_; }
    float dpi() const { return dpi_; }
    bool cursorLocked() const { return cursorLocked_; }
    /// A text field has the keyboard: key shortcuts (music, notices) stand aside while it does.
    bool typing() const { return typing_; }
    void setTyping(bool typing) { typing_ = typing; }
    void setCursorLocked(bool locked) { cursorLocked_ = locked; }
    bool cursorVisible() const { return cursorVisible_; }
    void setCursorVisible(bool visible) { cursorVisible_ = visible; }

    // ---- feeding (platform and scripted input) -----------------------------------------------
    void setKey(std::string_view key, bool down);
    void setMouseButton(int button, bool down);
    void setMousePosition(const Vec2& position);
    /// Adds relative motion (several events may arrive in one frame).
    void addMouseDelta(const Vec2& delta);
    void addScroll(const Vec2& delta);
    /// A finger event: Began adds the touch, Moved/Stationary update it, Ended/Canceled mark
    /// it (it is removed at the end of the frame). Position in pixels from the bottom-left.
    void setTouch(int fingerId, TouchPhase phase, const Vec2& position);
    /// Overrides axis `name` with `value` until clearAxis (scripted input, on-screen sticks).
    void setAxis(std::string_view name, float value);
    void clearAxis(std::string_view name);
    /// Presses or releases button `name` directly, whatever its binding.
    void setButton(std::string_view name, bool down);
    /// Screen size in pixels and DPI (headless: 1280 x 720 at 96).
    void setScreen(int width, int height, float dpi);
    /// Ends the frame: clears edges, motion and wheel, drops ended touches and turns the
    /// remaining ones Stationary.
    void endFrame();

private:
    struct Edge {
        bool held = false;
        bool down = false;
        bool up = false;
    };
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    template <typename V> using Map = std::unordered_map<std::string, V, Hash, std::equal_to<>>;

    float sourceValue(const InputSource& s) const;
    bool sourceHeld(const InputSource& s) const;
    bool sourceDown(const InputSource& s) const;
    bool sourceUp(const InputSource& s) const;
    static Edge* edge(Map<Edge>& map, std::string_view name);

    Map<Edge> keys_;
    Edge mouse_[3];
    Map<Edge> buttons_;  // pressed directly with setButton
    Map<float> axes_;    // overrides from setAxis
    Vec2 mousePosition_;
    Vec2 mouseDelta_;
    Vec2 scroll_;
    std::vector<Touch> touches_;
    InputBindings bindings_;
    int screenWidth_ = 1280;
    int screenHeight_ = 720;
    float dpi_ = 96.f;
    bool cursorLocked_ = false;
    bool typing_ = false;
    bool cursorVisible_ = true;
    bool touchSupported_ = false;
    bool anyDown_ = false;
};

}  // namespace zs
