/*
 * Copies its fields into the scene's render environment once, in awake(), so later edits to the
 * fields do not reach the picture by themselves. Fog is switched on whatever the fields hold.
 */
#include "content/LevelAtmosphere.h"

#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/scene/Scene.h"

namespace zs {

void LevelAtmosphere::describe(TypeBuilder<LevelAtmosphere>& t) {
    t.field("fogColor", &LevelAtmosphere::fogColor);
    t.field("fogStart", &LevelAtmosphere::fogStart);
    t.field("fogEnd", &LevelAtmosphere::fogEnd);
    t.field("ambientSky", &LevelAtmosphere::ambientSky);
    t.field("ambientGround", &LevelAtmosphere::ambientGround);
}

void LevelAtmosphere::awake() {
    RenderEnvironment& env = scene().system<RenderSystem>().environment();
    env.ambientSky = ambientSky;
    env.ambientGround = ambientGround;
    env.fog = true;
    env.fogColor = fogColor;
    env.fogStart = fogStart;
    env.fogEnd = fogEnd;
    // The camera must exist by now to get the colour; without one, fog and ambient still apply.
    if (Camera* cam = Camera::main(scene()))
        cam->setBackgroundColor(fogColor);
    else
        logWarning("LevelAtmosphere: the level has no main camera to take the sky's colour");
}

}  // namespace zs
