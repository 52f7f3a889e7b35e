/*
 * Enters the HUD's component types in the engine's type registry, once per process however often
 * the function is called.
 */
#include "hud/HudModule.h"

#include "engine/scene/TypeRegistry.h"
#include "hud/AUController.h"
#include "hud/BlinkText.h"
#include "hud/FPSCounter.h"
#include "hud/HUDProcessing.h"
#include "hud/HudLayout.h"
#include "hud/MapBorderMove.h"
#include "hud/MusicPlayer.h"
#include "hud/NoticeSounds.h"
#include "hud/RadarScope.h"
#include "hud/TouchHoldButton.h"
#include "hud/radarAnim.h"
#include "hud/radarProcessing.h"

#include <mutex>

namespace zs {

void registerHudTypes() {
    static std::once_flag once;
    // Threads that call during the first run wait here until it ends, so they return with the
    // whole list registered. If a registration throws, the flag stays unset and the next call
    // starts again from the top.
    std::call_once(once, [] {
        TypeRegistry::registerType<radarProcessing>();
        TypeRegistry::registerType<radarAnim>();
        TypeRegistry::registerType<RadarScope>();
        TypeRegistry::registerType<MapBorderMove>();
        TypeRegistry::registerType<MusicPlayer>();
        TypeRegistry::registerType<AUController>();
        TypeRegistry::registerType<NoticeSounds>();
        TypeRegistry::registerType<BlinkText>();
        TypeRegistry::registerType<FPSCounter>();
        TypeRegistry::registerType<HUDProcessing>();
        TypeRegistry::registerType<HudLayout>();
        TypeRegistry::registerType<TouchHoldButton>();
    });
}

}  // namespace zs
