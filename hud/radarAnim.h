// An animated radar image: cycles its sprites every 0.05 s (minframeNumber up to maxFrameNumber,
// then back) and spins 2 degrees per frame about its own forward axis.
#pragma once

#include "engine/core/Handle.h"
#include "engine/scene/Component.h"
#include "engine/scene/TypeBuilder.h"
#include "engine/ui/Sprite.h"

#include <vector>

namespace zs {

class Image;

class radarAnim : public Component {
public:
    static void describe(TypeBuilder<radarAnim>& t);

    /// Takes the Image of this object and starts the frame routine.
    void start() override;
    void update() override;

    /// The image on this object (taken at start).
    Handle<Image> img;
    /// The frames; frames missing from the list are skipped.
    std::vector<SpritePtr> sprites;
    int maxFrameNumber = 3;
    int minframeNumber = 0;
    /// The next frame shown.
    int frameNum = 0;

private:
    Routine frames();
};

}  // namespace zs
