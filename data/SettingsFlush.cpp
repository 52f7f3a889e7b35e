/*
 * Wipes the whole preference store, progress and weapon table included; flushIfOutdated then
 * writes the Version key back, while flushLocalStat leaves it absent.
 */
#include "data/SettingsFlush.h"

#include "data/PrefKeys.h"
#include "engine/core/Log.h"

namespace zs {

bool SettingsFlush::flushIfOutdated(PrefStore& prefs, int32_t screenWidth, int32_t screenHeight, bool onIPhone) {
    // A missing Version reads as 0, which is not 1004, so an empty store is flushed too.
    if (keys::Version.read(prefs) == keys::kSettingsVersion) return false;
    prefs.deleteAll();
    keys::Version.write(prefs, keys::kSettingsVersion);
    keys::nativeWidth.write(prefs, screenWidth);
    keys::nativeHeight.write(prefs, screenHeight);
    keys::resolGain.write(prefs, onIPhone ? keys::kResolGainAfterFlushIPhone : keys::kResolGainAfterFlush);
    prefs.save();
    logInfo("Settings flushed. Native res: ", screenWidth, "x", screenHeight);
    return true;
}

void SettingsFlush::flushLocalStat(PrefStore& prefs) {
    prefs.deleteAll();
    prefs.save();
    logInfo("Flush local stat");
}

}  // namespace zs
