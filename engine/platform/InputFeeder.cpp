/*
 * Turns window events into calls on Input while recording which keys, buttons and fingers are
 * down. The apply method updates that record with each press and lift, and releaseAll reads it on
 * focus loss to undo whatever is still held. Touch events first pass through fingerFor, which
 * swaps the OS finger id for a small one.
 */
#include "engine/platform/InputFeeder.h"

namespace zs {

int InputFeeder::fingerFor(int64_t osFinger, bool began) {
    auto it = fingers_.find(osFinger);
    if (it != fingers_.end()) return it->second;
    // Only a touch-down may create a mapping; -1 makes apply drop the event.
    if (!began) return -1;
    // The lowest id no finger in contact uses: what touch code expects (0 for the first).
    auto used = [&](int candidate) {
        for (auto& [os, taken] : fingers_)
            if (taken == candidate) return true;
        return false;
    };
    // With ids 0 and 1 in contact, lifting 0 frees it, so the next new finger gets 0 while the
    // other keeps 1.
    int id = 0;
    while (used(id)) ++id;
    fingers_[osFinger] = id;
    return id;
}

void InputFeeder::releaseAll(Input& input) {
    for (const std::string& key : heldKeys_) input.setKey(key, false);
    heldKeys_.clear();
    for (int b = 0; b < 3; ++b)
        if (heldButtons_[b]) {
            input.setMouseButton(b, false);
            heldButtons_[b] = false;
        }
    // Must run before the maps are cleared. Later motion or lift of these fingers is then ignored
    // until a new touch-down.
    for (auto& [os, id] : fingers_) input.setTouch(id, TouchPhase::Canceled, fingerAt_[os]);
    fingers_.clear();
    fingerAt_.clear();
}

void InputFeeder::setScreen(Input& input, int width, int height, float dpi) {
    // Kept because Resized events carry no DPI.
    dpi_ = dpi > 0.f ? dpi : 96.f;
    input.setScreen(width, height, dpi_);
}

bool InputFeeder::apply(const InputEvent& e, Input& input) {
    using T = InputEvent::Type;
    switch (e.type) {
        case T::Quit: return false;
        case T::KeyDown:
            if (e.repeat) break;  // the OS's auto-repeat is not a new press
            heldKeys_.insert(e.key);
            input.setKey(e.key, true);
            break;
        case T::KeyUp:
            heldKeys_.erase(e.key);
            input.setKey(e.key, false);
            break;
        case T::MouseDown:
        case T::MouseUp:
            input.setMousePosition(e.position);
            // Guards the three-element array; other buttons still update the pointer position.
            if (e.button >= 0 && e.button < 3) {
                heldButtons_[e.button] = e.type == T::MouseDown;
                input.setMouseButton(e.button, e.type == T::MouseDown);
            }
            break;
        case T::MouseMotion:
            input.setMousePosition(e.position);
            input.addMouseDelta(e.delta);
            break;
        case T::MouseWheel: input.addScroll(e.delta); break;
        case T::FingerDown:
        case T::FingerMotion:
        case T::FingerUp: {
            int id = fingerFor(e.fingerId, e.type == T::FingerDown);
            if (id < 0) break;  // motion or lift of a finger that never went down here
            TouchPhase phase = e.type == T::FingerDown ? TouchPhase::Began
                               : e.type == T::FingerUp ? TouchPhase::Ended : TouchPhase::Moved;
            input.setTouch(id, phase, e.position);
            fingerAt_[e.fingerId] = e.position;
            // The id is freed only after Ended has been sent with it.
            if (e.type == T::FingerUp) {
                fingers_.erase(e.fingerId);
                fingerAt_.erase(e.fingerId);
            }
            break;
        }
        case T::Resized: input.setScreen(e.width, e.height, dpi_); break;
        case T::FocusLost: releaseAll(input); break;
        case T::FocusGained: break;
    }
    return true;
}

}  // namespace zs
