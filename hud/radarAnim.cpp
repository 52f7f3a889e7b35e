/*
 * Spins the widget in update(), by a fixed angle per frame, while a routine started once changes
 * the sprite on its own timer.
 */
#include "hud/radarAnim.h"

#include "engine/scene/Transform.h"
#include "engine/ui/Image.h"

namespace zs {

void radarAnim::describe(TypeBuilder<radarAnim>& t) {
    t.field("maxFrameNumber", &radarAnim::maxFrameNumber);
    t.field("minframeNumber", &radarAnim::minframeNumber);
}

void radarAnim::start() {
    img = Handle<Image>(getComponent<Image>());
    startRoutine(frames());
}

void radarAnim::update() { transform().rotate(kVec3Forward, 2.f); }

Routine radarAnim::frames() {
    for (;;) {
        Image* image = img.get();
        if (image && frameNum >= 0 && frameNum < int(sprites.size())) image->sprite = sprites[size_t(frameNum)];
        // Advances even when no sprite was shown. With the defaults the order is 0, 1, 2, 3, 0.
        frameNum = frameNum >= maxFrameNumber ? minframeNumber : frameNum + 1;
        co_await waitSeconds(0.05f);
    }
}

}  // namespace zs
