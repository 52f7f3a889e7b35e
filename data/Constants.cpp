/*
 * Holds the fixed per-location tables and turns records into stored text and back. Saving
 * serializes a record to bytes, encodes them as Base64 and puts the text in the preference store.
 * Reading text runs the same steps backwards, with a length limit first and a version comparison
 * last, and reports one of three outcomes that the caller turns into a record or a default.
 */
#include "data/Constants.h"

#include "data/Base64.h"
#include "data/RecordSerializer.h"
#include "engine/core/Log.h"

namespace zs {
namespace {

// Rows are keyed by map name and sector number in the form that locationKey builds, so a key
// changed here must still match that form.
constexpr FixedRow<std::string_view> kObjectives[] = {
    {"map_tutor_0", "Learn how to control and shoot. TAP THIS WINDOW TO BEGIN!"},
    {"map_tutor_1", "Learn how to control and shoot. TAP THIS WINDOW TO BEGIN!"},
    {"map_template_0", "Level template 1."},
    {"map_template_1", "Level template 2."},
    {"map_template_2", "Level template 3."},
    {"map1_0", "You need to clean up the sector and make your way to the base of survivors. Kill all undead."},
    {"map1_1",
     "Protect the base!\nYou must restrain zombie attacks and defend the base. Do not waste ammunition in vain."},
    {"map1_2", "Zombies captured the settlement. You need to get them out of there. Kill everyone."},
    {"map2_0", "Zombie came to the village and ate everyone. You need to get revenge."},
    {"map2_1", "This village desperately resisted, but was also destroyed. Clean up the village and kill everyone."},
    {"map2_2",
     "The remnants of the survivors were hiding here, but the critters got to them. Clean up the base, reach the "
     "copter and fly away."},
    {"map3_0", "We are approaching the place where the infection started. Start a sweep of the area."},
    {"map3_1", "It is the old road to the secret lab. Cleanse it from zombies."},
    {"map3_2", "Kill everyone."},
};

constexpr FixedRow<bool> kFpsCam[] = {
    {"map_tutor_0", false},    {"map_tutor_1", true}, {"map_template_0", false}, {"map_template_1", false},
    {"map_template_2", false}, {"map1_0", false},     {"map1_1", true},          {"map1_2", false},
    {"map2_0", false},         {"map2_1", false},     {"map2_2", false},         {"map3_0", false},
    {"map3_1", true},          {"map3_2", false},
};

// Unlike the two tables above, this one has no rows for the map_template locations.
constexpr FixedRow<float> kFastZombies[] = {
    {"map_tutor_0", 0.f}, {"map_tutor_1", 0.f}, {"map1_0", 0.f},   {"map1_1", 0.4f},
    {"map1_2", 0.2f},     {"map2_0", 0.2f},     {"map2_1", 0.6f},  {"map2_2", 0.4f},
    {"map3_0", 0.3f},     {"map3_1", 1.f},      {"map3_2", 0.5f},
};

constexpr FixedRow<std::string_view> kPerksAvail[] = {
    {"all_perks", "1;1;1;1;1;1"},
};

}  // namespace

// constinit makes the compiler reject these tables unless they are initialized at compile time, so
// code running during static initialization can already read them.
constinit const FixedTable<std::string_view> Constants::objectives{kObjectives};
constinit const FixedTable<bool> Constants::fpsCam{kFpsCam};
constinit const FixedTable<float> Constants::fastZombies{kFastZombies};
constinit const FixedTable<std::string_view> Constants::perksAvail{kPerksAvail};

// The map "map1" with sector 2 gives "map1_2".
std::string Constants::locationKey(std::string_view mapName, int32_t sectorNum) {
    std::string key(mapName);
    key += '_';
    key += std::to_string(sectorNum);
    return key;
}

WeaponsClass Constants::LoadWeaponsClass(PrefStore& prefs, const WeaponsClass& defInstance) {
    return LoadClass(prefs, keys::weaponsClass.name, defInstance, 0);
}

// Decodes into a copy, so a refused or differently versioned text can't leave a half-filled record
// in the result: both cases return the untouched default. The default also supplies the version
// that the text must carry.
WeaponsClass Constants::LoadWeaponsClassFromString(std::string_view raw, const WeaponsClass& defInstance) {
    WeaponsClass decoded = defInstance;
    switch (decodeText(raw, decoded, defInstance.ver())) {
        case Decoded::Ok:
            return decoded;
        case Decoded::OtherVersion:
            logOtherVersion(keys::weaponsClass.name);
            break;
        case Decoded::Failed:
            logLoadError(keys::weaponsClass.name);
            break;
    }
    return defInstance;
}

void Constants::SaveWeaponsClass(PrefStore& prefs, const WeaponsClass& weapons) {
    SaveClass(prefs, keys::weaponsClass.name, weapons);
}

std::string Constants::getWeaponsB64(const WeaponsClass& weapons) { return SaveClassToString(weapons); }

// Returns the stored text as it is, still encoded, with an empty string as the fallback.
std::string Constants::GetClassString(const PrefStore& prefs, std::string_view name) {
    return prefs.getString(name, "");
}

void Constants::SaveClass(PrefStore& prefs, std::string_view name, const ParentClass& obj) {
    prefs.setString(name, SaveClassToString(obj));
}

std::string Constants::SaveClassToString(const ParentClass& obj) {
    return Base64::encode(RecordSerializer::toBytes(obj));
}

// Failed means the text was too long, wasn't Base64 or didn't deserialize, and the reason is
// logged here. OtherVersion means it was read but its version differs; that is left to the caller
// to log. `into` may already be changed when the result isn't Ok, so callers should pass a scratch
// record.
Constants::Decoded Constants::decodeText(std::string_view text, ParentClass& into, int32_t expectedVersion) {
    std::string why;
    std::string bytes;
    // The length is checked first so that an oversized text is never decoded.
    if (text.size() > kMaxTextLength) {
        why = "text of " + std::to_string(text.size()) + " characters, at most " + std::to_string(kMaxTextLength);
    } else if (!Base64::decode(text, bytes)) {
        why = "not Base64";
    } else if (RecordSerializer::fromBytes(bytes, into, why)) {
        // The version is compared only after deserializing, because it is read from the filled
        // record.
        return into.ver() == expectedVersion ? Decoded::Ok : Decoded::OtherVersion;
    }
    logInfo("Record text refused: ", why);
    return Decoded::Failed;
}

// Replaces whatever is stored under `name` with the encoded default. `flush` and `rawLength` only
// go into the log line and don't affect what is written.
void Constants::storeDefault(PrefStore& prefs, std::string_view name, const ParentClass& def, int32_t flush,
                             size_t rawLength) {
    SaveClass(prefs, name, def);
    logInfo("Class FLUSHED, name: ", name, " flushCMD: ", flush, " strlen: ", rawLength);
}

// A version difference is logged as information, whereas a text that can't be read is logged as a
// warning by logLoadError.
void Constants::logOtherVersion(std::string_view name) {
    logInfo("Class different version, name: ", name, " reloading...");
}

void Constants::logLoadError(std::string_view name) { logWarning("Class load ERROR, name: ", name); }

// Logged as an error because the fallback itself is at fault here, not the stored text.
void Constants::logDefaultDidNotDecode(std::string_view name) {
    logError("Default record of ", name, " does not decode from its own text form");
}

}  // namespace zs
