// The two rules that clear the whole preference store: the settings flush the main menu runs
// when it is created, and the debug chord that wipes local progress.
#pragma once

#include "engine/prefs/PrefStore.h"

#include <cstdint>

namespace zs {

class SettingsFlush {
public:
    /// When "Version" is not the current settings version: clears every key, writes the version,
    /// the native screen size and the starting render factor (1 on iPhone, else 0.5), saves and
    /// logs the flush. Returns true when it flushed; a current store is left untouched.
    static bool flushIfOutdated(PrefStore& prefs, int32_t screenWidth, int32_t screenHeight, bool onIPhone);
    /// Clears every key and logs it. The store is saved so the wipe holds even if the game
    /// quits before the next menu creation, which then rebuilds the settings.
    static void flushLocalStat(PrefStore& prefs);
};

}  // namespace zs
