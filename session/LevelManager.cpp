/*
 * Sets up a level in one pass of awake(): it reads the sector and the shadow setting from the
 * preferences, switches the zones, hands the night flag to the shared LighterEnable and sets the
 * sun's shadows. Without a PrefStore it falls back to no zone and the default shadow setting.
 */
#include "session/LevelManager.h"

#include "data/PrefKeys.h"
#include "engine/core/Log.h"
#include "engine/prefs/PrefStore.h"
#include "engine/render/Light.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Object.h"
#include "weapons/LighterEnable.h"

namespace zs {

void LevelManager::describe(TypeBuilder<LevelManager>& t) {
    t.field("isNight", &LevelManager::isNight);
    t.field("theSun", &LevelManager::theSun);
}

void LevelManager::awake() {
    const PrefStore* prefs = engine().service<PrefStore>();
    for (const auto& zone : zones)
        if (Object* z = zone.get()) z->setActive(false);
    // A missing sector (a level started without one) leaves every zone off.
    const int32_t sector = prefs ? keys::locationNum.read(*prefs, keys::kLocationNumNoZone) : keys::kLocationNumNoZone;
    if (sector >= 0) {
        // Sectors count from 0: with three zones, sector 2 turns on the last one, while sector 3
        // only logs the warning and leaves them all off.
        if (sector < static_cast<int32_t>(zones.size()) && zones[sector].get())
            zones[sector].get()->setActive(true);
        else
            logWarning("LevelManager: the level has no zone for sector ", sector);
    }

    LighterEnable::shared(engine()).isEnabled = isNight;

    const int32_t shadows = prefs ? keys::RTShadows.read(*prefs) : keys::RTShadows.def;
    Light* sun = theSun.get() ? theSun.get()->getComponent<Light>() : nullptr;
    if (sun)
        sun->setShadows(shadows > 0 ? LightShadows::Hard : LightShadows::None);
    else
        logWarning("LevelManager: no sun light set; shadows left as they are");
}

}  // namespace zs
