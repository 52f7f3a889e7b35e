// The frame-rate readout: while the "showFPS" preference is above 0 the text of its object shows
// the frames per second of real time, averaged over each half second ("60 FPS"); otherwise the
// text is empty. The preference is read again at every refresh, so the settings take effect
// in the running level.
#pragma once

#include "engine/core/Handle.h"
#include "engine/scene/Component.h"
#include "engine/scene/TypeBuilder.h"

namespace zs {

class Text;

class FPSCounter : public Component {
public:
    static void describe(TypeBuilder<FPSCounter>& t);

    void start() override;
    void update() override;

    /// The text of this object.
    Handle<Text> txt;
    /// Real seconds per refresh.
    float refreshSeconds = 0.5f;
    /// The last figure shown (0 before the first refresh or while hidden).
    float fps = 0.f;

private:
    void refresh();
    float elapsed_ = 0.f;
    int frames_ = 0;
};

}  // namespace zs
