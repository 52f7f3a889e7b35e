/*
 * Turns a stream of input events into state that can be queried at any point in a frame. The
 * setters record held state and one-frame edges, add up motion and keep the list of touches; the
 * getters only read. Named axes and buttons look first at values set directly, then at the sources
 * of their binding. The order within a frame is feed, read, endFrame(): ending the frame before
 * the reads would wipe the edges and motion they look for.
 */
#include "engine/input/Input.h"

#include <algorithm>

namespace zs {

Input::Input() : bindings_(InputBindings::defaults()) {}

// A new entry starts as not held, so releasing a name that was never pressed sets no edge. The
// std::string is built only on first use, and the pointer survives later insertions because
// unordered_map does not move its elements.
Input::Edge* Input::edge(Map<Edge>& map, std::string_view name) {
    auto it = map.find(name);
    if (it == map.end()) it = map.emplace(std::string(name), Edge{}).first;
    return &it->second;
}

bool Input::getKey(std::string_view key) const {
    auto it = keys_.find(key);
    return it != keys_.end() && it->second.held;
}

bool Input::getKeyDown(std::string_view key) const {
    auto it = keys_.find(key);
    return it != keys_.end() && it->second.down;
}

bool Input::getKeyUp(std::string_view key) const {
    auto it = keys_.find(key);
    return it != keys_.end() && it->second.up;
}

bool Input::getMouseButton(int b) const { return b >= 0 && b < 3 && mouse_[b].held; }
bool Input::getMouseButtonDown(int b) const { return b >= 0 && b < 3 && mouse_[b].down; }
bool Input::getMouseButtonUp(int b) const { return b >= 0 && b < 3 && mouse_[b].up; }

float Input::sourceValue(const InputSource& s) const {
    switch (s.kind) {
        case InputSource::Kind::Key: return getKey(s.key) ? s.scale : 0.f;
        case InputSource::Kind::MouseButton: return getMouseButton(s.button) ? s.scale : 0.f;
        case InputSource::Kind::MouseX: return mouseDelta_.x * s.scale;
        case InputSource::Kind::MouseY: return mouseDelta_.y * s.scale;
        case InputSource::Kind::Wheel: return scroll_.y * s.scale;
    }
    return 0.f;
}

// A motion or wheel source counts as held in a frame where its value is not zero; a key with scale
// 0 never does.
bool Input::sourceHeld(const InputSource& s) const { return sourceValue(s) != 0.f; }

bool Input::sourceDown(const InputSource& s) const {
    if (s.kind == InputSource::Kind::Key) return getKeyDown(s.key);
    if (s.kind == InputSource::Kind::MouseButton) return getMouseButtonDown(s.button);
    return false;
}

bool Input::sourceUp(const InputSource& s) const {
    if (s.kind == InputSource::Kind::Key) return getKeyUp(s.key);
    if (s.kind == InputSource::Kind::MouseButton) return getMouseButtonUp(s.button);
    return false;
}

float Input::getAxis(std::string_view name) const {
    if (auto it = axes_.find(name); it != axes_.end()) return it->second;
    const InputBinding* b = bindings_.find(name);
    if (!b) return 0.f;
    float v = 0.f;
    bool keyLike = false;
    // With d and a both held the sum is 1 - 1 = 0. One key or mouse button source in either list
    // is enough to clamp the whole sum, motion included.
    for (const InputSource& s : b->positive) {
        v += sourceValue(s);
        keyLike |= s.kind == InputSource::Kind::Key || s.kind == InputSource::Kind::MouseButton;
    }
    for (const InputSource& s : b->negative) {
        v -= sourceValue(s);
        keyLike |= s.kind == InputSource::Kind::Key || s.kind == InputSource::Kind::MouseButton;
    }
    // Two keys for one direction (d and right) still give 1; mouse motion is not clamped.
    return keyLike ? std::clamp(v, -1.f, 1.f) : v;
}

bool Input::getButton(std::string_view name) const {
    // Direct presses and bound sources are ORed: setButton(name, false) does not hide a bound key
    // that is still held, unlike an axis override, which replaces the binding.
    if (auto it = buttons_.find(name); it != buttons_.end() && it->second.held) return true;
    const InputBinding* b = bindings_.find(name);
    if (!b) return false;
    for (const InputSource& s : b->positive)
        if (sourceHeld(s)) return true;
    return false;
}

bool Input::getButtonDown(std::string_view name) const {
    if (auto it = buttons_.find(name); it != buttons_.end() && it->second.down) return true;
    const InputBinding* b = bindings_.find(name);
    if (!b) return false;
    // Edges are taken per source: with mouse 0 held for Fire1, pressing left ctrl gives a new
    // down.
    for (const InputSource& s : b->positive)
        if (sourceDown(s)) return true;
    return false;
}

bool Input::getButtonUp(std::string_view name) const {
    if (auto it = buttons_.find(name); it != buttons_.end() && it->second.up) return true;
    const InputBinding* b = bindings_.find(name);
    if (!b) return false;
    for (const InputSource& s : b->positive)
        if (sourceUp(s)) return true;
    return false;
}

// A press and a release within one frame leave held false but down and up both true, so a short
// tap is still seen.
void Input::setKey(std::string_view key, bool down) {
    Edge* e = edge(keys_, key);
    if (e->held == down) return;  // OS auto-repeat is not a new press
    e->held = down;
    (down ? e->down : e->up) = true;
    anyDown_ |= down;
}

void Input::setMouseButton(int button, bool down) {
    if (button < 0 || button >= 3) return;
    Edge& e = mouse_[button];
    if (e.held == down) return;
    e.held = down;
    (down ? e.down : e.up) = true;
    anyDown_ |= down;
}

void Input::setMousePosition(const Vec2& position) { mousePosition_ = position; }
void Input::addMouseDelta(const Vec2& delta) { mouseDelta_ += delta; }
void Input::addScroll(const Vec2& delta) { scroll_ += delta; }

void Input::setTouch(int fingerId, TouchPhase phase, const Vec2& position) {
    // Ended touches stay listed until endFrame(), so they are passed over here: an id reused in
    // the same frame gets a second entry of its own.
    auto it = std::find_if(touches_.begin(), touches_.end(), [fingerId](const Touch& t) {
        return t.fingerId == fingerId && t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled;
    });
    if (phase == TouchPhase::Began || it == touches_.end()) {
        if (it != touches_.end()) touches_.erase(it);  // a lost end: start over
        if (phase != TouchPhase::Began && phase != TouchPhase::Moved && phase != TouchPhase::Stationary)
            return;  // an end for a finger we never saw
        touches_.push_back({fingerId, position, Vec2(0.f), TouchPhase::Began});
        return;
    }
    // Must run before position is overwritten. Moves add up over the frame: x going from 100 to
    // 110 and then to 115 gives 10 + 5 = 15.
    it->deltaPosition += position - it->position;
    it->position = position;
    // A finger that began this frame reports Began until the frame ends, unless it already ended.
    if (phase == TouchPhase::Moved || phase == TouchPhase::Stationary) {
        if (it->phase != TouchPhase::Began) it->phase = phase;
    } else {
        it->phase = phase;
    }
}

void Input::setAxis(std::string_view name, float value) { axes_.insert_or_assign(std::string(name), value); }

// Erasing hands the axis back to its binding; storing 0 instead would pin it at 0.
void Input::clearAxis(std::string_view name) {
    if (auto it = axes_.find(name); it != axes_.end()) axes_.erase(it);
}

// Leaves anyDown_ alone, so anyKeyDown() does not report these presses.
void Input::setButton(std::string_view name, bool down) {
    Edge* e = edge(buttons_, name);
    if (e->held == down) return;
    e->held = down;
    (down ? e->down : e->up) = true;
}

void Input::setScreen(int width, int height, float dpi) {
    if (width > 0) screenWidth_ = width;
    if (height > 0) screenHeight_ = height;
    if (dpi > 0.f) dpi_ = dpi;  // 0 would break size conversions in the UI
}

void Input::endFrame() {
    for (auto& [name, e] : keys_) e.down = e.up = false;
    for (auto& [name, e] : buttons_) e.down = e.up = false;
    for (Edge& e : mouse_) e.down = e.up = false;
    mouseDelta_ = Vec2(0.f);
    scroll_ = Vec2(0.f);
    anyDown_ = false;
    // Has to come before the loop below, which would turn ended touches Stationary and keep them
    // listed.
    std::erase_if(touches_, [](const Touch& t) {
        return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
    });
    for (Touch& t : touches_) {
        t.phase = TouchPhase::Stationary;
        t.deltaPosition = Vec2(0.f);
    }
}

}  // namespace zs
