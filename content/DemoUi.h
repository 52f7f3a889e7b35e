// The demo's screen UI, as template "demo_ui": a title, a line of help, a button that plays a
// sound ("Play a sound": the next of a few voices each press) and a slider that moves the sun
// across the sky ("Sun"). The slider turns the light tagged "MainLight".
#pragma once

namespace zs {

class Object;
class Scene;

class DemoUi {
public:
    /// Builds the canvas and its widgets; returns the canvas object ("DemoUI").
    static Object& build(Scene& scene);
    /// Sun pitch in degrees for a slider value 0..1 (low morning sun to noon).
    static float sunPitch(float value);
};

}  // namespace zs
