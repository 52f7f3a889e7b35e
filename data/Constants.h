// The game's fixed tables (location texts, camera flags, share of fast zombies, perk rows) and
// the codec of the records kept in text form on the device, above all the weapon table. Every
// member is static. Operations that read or write saved records take the engine's PrefStore as
// their first argument, since there is no process-wide store.
#pragma once

#include "data/FixedTable.h"
#include "data/ParentClass.h"
#include "data/PrefKeys.h"
#include "data/WeaponsClass.h"
#include "engine/prefs/PrefStore.h"

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>

namespace zs {

class Constants {
public:
    /// Stored texts shorter than this are treated as missing.
    static constexpr size_t kMinTextLength = 10;
    /// Longest text form decoded; longer texts (from a damaged store or a hostile peer) are
    /// refused before decoding.
    static constexpr size_t kMaxTextLength = 64 * 1024;

    /// Location key (map name, "_", sector number) to the mission text shown at level start.
    static const FixedTable<std::string_view> objectives;
    /// Location key to true when the level starts in the behind-the-shoulder camera.
    static const FixedTable<bool> fpsCam;
    /// Location key to the chance that a zombie spawned there is fast; template maps are absent.
    static const FixedTable<float> fastZombies;
    /// Row name to six 0/1 flags joined by ";", one per perk button; holds "all_perks".
    static const FixedTable<std::string_view> perksAvail;

    /// The key of a location in the tables above: "map1" and 0 give "map1_0".
    static std::string locationKey(std::string_view mapName, int32_t sectorNum);

    /// The weapon table stored under keys::weaponsClass ("weaponsClass"; there is no editor
    /// build with a key of its own), or `defInstance` (which is then stored) when it is missing,
    /// damaged or of another version.
    static WeaponsClass LoadWeaponsClass(PrefStore& prefs, const WeaponsClass& defInstance);
    /// Decodes a weapon table received from a peer. On failure or another version logs why and
    /// returns a copy of `defInstance`; never touches the store.
    static WeaponsClass LoadWeaponsClassFromString(std::string_view raw, const WeaponsClass& defInstance);
    /// Stores `weapons` under the weapon key (in memory; call prefs.save() to write the file).
    static void SaveWeaponsClass(PrefStore& prefs, const WeaponsClass& weapons);
    /// The text form of `weapons`, as sent to peers.
    static std::string getWeaponsB64(const WeaponsClass& weapons);

    /// The raw text stored under `name`, "" when missing.
    static std::string GetClassString(const PrefStore& prefs, std::string_view name);
    /// LoadClassFromString with the text stored under `name`.
    template <std::derived_from<ParentClass> T>
    static T LoadClass(PrefStore& prefs, std::string_view name, const T& defClassInstance, int32_t flush) {
        return LoadClassFromString(prefs, GetClassString(prefs, name), name, defClassInstance, flush);
    }
    /// Decodes a stored record. With `flush` above 0 or a text under kMinTextLength characters
    /// the default is stored first and decoded instead. A text that fails to decode, or decodes
    /// to another version, is replaced in the store by the default, and a copy of the default is
    /// returned. Each case logs its line.
    template <std::derived_from<ParentClass> T>
    static T LoadClassFromString(PrefStore& prefs, std::string_view raw, std::string_view name,
                                 const T& defClassInstance, int32_t flush) {
        std::string stored;
        std::string_view text = raw;
        const bool flushing = flush > 0 || raw.size() < kMinTextLength;
        if (flushing) {
            storeDefault(prefs, name, defClassInstance, flush, raw.size());
            stored = GetClassString(prefs, name);
            text = stored;
        }
        T decoded = defClassInstance;
        const Decoded result = decodeText(text, decoded, defClassInstance.ver());
        if (result == Decoded::Ok) return decoded;
        if (result == Decoded::OtherVersion) logOtherVersion(name);
        else logLoadError(name);
        // A freshly stored default that does not decode is a programming error; returning the
        // default ends the reload instead of looping.
        if (flushing) {
            logDefaultDidNotDecode(name);
            return defClassInstance;
        }
        if (result == Decoded::OtherVersion) return LoadClass(prefs, name, defClassInstance, 1);
        return LoadClassFromString(prefs, raw, name, defClassInstance, 1);
    }
    /// Stores the text form of `obj` under `name`, in memory only; the caller saves the store.
    static void SaveClass(PrefStore& prefs, std::string_view name, const ParentClass& obj);
    /// The text form of `obj`: its serialized bytes in standard Base64.
    static std::string SaveClassToString(const ParentClass& obj);

private:
    enum class Decoded { Ok, OtherVersion, Failed };

    static Decoded decodeText(std::string_view text, ParentClass& into, int32_t expectedVersion);
    static void storeDefault(PrefStore& prefs, std::string_view name, const ParentClass& def, int32_t flush,
                             size_t rawLength);
    static void logOtherVersion(std::string_view name);
    static void logLoadError(std::string_view name);
    static void logDefaultDidNotDecode(std::string_view name);
};

}  // namespace zs
