// Every preference key the game uses, with its type and the default its readers pass. Readers
// and writers go through these (keys::SensX.read(prefs)) instead of spelling key names, so a
// key has one name, one type and one default everywhere.
#pragma once

#include "engine/prefs/PrefStore.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace zs {

namespace detail {
template <typename T>
using PrefArg = std::conditional_t<std::is_same_v<T, std::string>, std::string_view, T>;

template <typename T>
T readPref(const PrefStore& prefs, std::string_view name, PrefArg<T> def) {
    if constexpr (std::is_same_v<T, int32_t>) return prefs.getInt(name, def);
    else if constexpr (std::is_same_v<T, float>) return prefs.getFloat(name, def);
    else return prefs.getString(name, def);
}

template <typename T>
void writePref(PrefStore& prefs, std::string_view name, PrefArg<T> value) {
    if constexpr (std::is_same_v<T, int32_t>) prefs.setInt(name, value);
    else if constexpr (std::is_same_v<T, float>) prefs.setFloat(name, value);
    else prefs.setString(name, value);
}
}  // namespace detail

/// A key of type T (int32_t, float or std::string) with the default its readers pass.
template <typename T>
struct PrefKey {
    static_assert(std::is_same_v<T, int32_t> || std::is_same_v<T, float> || std::is_same_v<T, std::string>);
    std::string_view name;
    detail::PrefArg<T> def;

    /// The stored value, or the catalogue default.
    T read(const PrefStore& prefs) const { return detail::readPref<T>(prefs, name, def); }
    /// The stored value, or `otherDefault` (for the readers the catalogue gives another default).
    T read(const PrefStore& prefs, detail::PrefArg<T> otherDefault) const {
        return detail::readPref<T>(prefs, name, otherDefault);
    }
    /// Replaces the value in memory; prefs.save() writes it.
    void write(PrefStore& prefs, detail::PrefArg<T> value) const { detail::writePref<T>(prefs, name, value); }
};

/// A key whose readers have no fixed default (the screen size) or that is never read back:
/// every read names its default.
template <typename T>
struct PrefKeyNoDefault {
    std::string_view name;

    T read(const PrefStore& prefs, detail::PrefArg<T> def) const { return detail::readPref<T>(prefs, name, def); }
    void write(PrefStore& prefs, detail::PrefArg<T> value) const { detail::writePref<T>(prefs, name, value); }
};

/// A key built at run time ("result_" + map name).
struct DynamicPrefKey {
    std::string name;

    std::string read(const PrefStore& prefs) const { return prefs.getString(name, ""); }
    void write(PrefStore& prefs, std::string_view value) const { prefs.setString(name, value); }
};

namespace keys {

/// Settings layout version; the menu clears the store when it is not kSettingsVersion.
inline constexpr PrefKey<int32_t> Version{"Version", 0};
inline constexpr int32_t kSettingsVersion = 1004;
/// Screen size in pixels taken when the store was cleared; readers pass the current size.
inline constexpr PrefKeyNoDefault<int32_t> nativeWidth{"nativeWidth"};
inline constexpr PrefKeyNoDefault<int32_t> nativeHeight{"nativeHeight"};
/// Render resolution factor applied to the native size (1, 0.75 or 0.5).
inline constexpr PrefKey<float> resolGain{"resolGain", 1.f};
inline constexpr float kResolGainAfterFlushIPhone = 1.f;
inline constexpr float kResolGainAfterFlush = 0.5f;
/// Real-time shadows; above 0 = on.
inline constexpr PrefKey<int32_t> RTShadows{"RTShadows", 0};
/// Frame-rate display; above 0 = on.
inline constexpr PrefKey<int32_t> showFPS{"showFPS", 0};
/// God mode; above 0 = on.
inline constexpr PrefKey<int32_t> godmode{"godmode", 0};
/// Above 0 = leaving the game quits at once. Never written by the game.
inline constexpr PrefKey<int32_t> adsPassed{"adsPassed", 0};
/// 1 once the account has been linked to an e-mail.
inline constexpr PrefKey<int32_t> linkin{"linkin", 0};
/// The e-mail the account was linked with; written, never read back.
inline constexpr PrefKeyNoDefault<std::string> email{"email"};
/// Look sensitivities.
inline constexpr PrefKey<float> SensX{"SensX", 2.f};
inline constexpr PrefKey<float> SensY{"SensY", 2.f};
/// Above 0 = inverted vertical look; written as exactly 1 or -1. The controller reads it with
/// kInvertYAfterOwnWrite once it has written it itself.
inline constexpr PrefKey<float> InvertY{"InvertY", -1.f};
inline constexpr float kInvertYAfterOwnWrite = 1.f;
/// Above 0 = the settings window shows automatic fire on.
inline constexpr PrefKey<float> AutoFire{"AutoFire", -1.f};
/// Set to 1 the first time a level starts.
inline constexpr PrefKey<int32_t> FirstTimeLaunch{"FirstTimeLaunch", 0};
/// Map name of the level being played.
inline constexpr PrefKey<std::string> locationName{"locationName", "null"};
/// Sector number of the level being played. The level's zone switch and the camera effects
/// read it with kLocationNumNoZone, so a missing value switches no zone on.
inline constexpr PrefKey<int32_t> locationNum{"locationNum", 0};
inline constexpr int32_t kLocationNumNoZone = -1;
/// Result of the last level: kills per player of a won level, -1 died, 0 none or left.
inline constexpr PrefKey<int32_t> currentLocationResult{"currentLocationResult", 0};
/// Sum of all positive level results.
inline constexpr PrefKey<int32_t> totalFrags{"totalFrags", 0};
inline constexpr PrefKey<int32_t> totalFunds{"totalFunds", 0};
/// Index of the map panel last shown, 0 to 10.
inline constexpr PrefKey<int32_t> lastMap{"lastMap", 0};
/// Skin number 0 to 9; written, never read back.
inline constexpr PrefKeyNoDefault<int32_t> playerSkin{"playerSkin"};
/// Kills taken off the level goal when a remote player leaves. Never written by the game.
inline constexpr PrefKey<int32_t> locationFragsMax{"locationFragsMax", 10};
/// The weapon table in its text form (see Constants).
inline constexpr PrefKey<std::string> weaponsClass{"weaponsClass", ""};

/// Per-sector results of one map: one decimal integer per sector joined by ";".
inline DynamicPrefKey result(std::string_view mapName) { return {"result_" + std::string(mapName)}; }

}  // namespace keys
}  // namespace zs
