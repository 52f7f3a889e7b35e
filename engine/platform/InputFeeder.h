// Applies the window's InputEvents to the engine's Input: keys, mouse buttons, position,
// motion and wheel, fingers (SDL's large finger ids become small ones, stable for a contact),
// and screen size. Keys held when the window loses focus are released, so none sticks.
#pragma once

#include "engine/input/Input.h"
#include "engine/platform/InputEvent.h"

#include <cstdint>
#include <set>
#include <string>
#include <unordered_map>

namespace zs {

class InputFeeder {
public:
    /// Applies one event; returns false for a Quit event (the caller ends the loop).
    bool apply(const InputEvent& e, Input& input);
    /// Sets the screen size and DPI (start-up and resizes).
    void setScreen(Input& input, int width, int height, float dpi);

private:
    int fingerFor(int64_t osFinger, bool began);
    void releaseAll(Input& input);

    std::set<std::string, std::less<>> heldKeys_;
    bool heldButtons_[3] = {false, false, false};
    std::unordered_map<int64_t, int> fingers_;
    std::unordered_map<int64_t, Vec2> fingerAt_;
    float dpi_ = 96.f;
};

}  // namespace zs
