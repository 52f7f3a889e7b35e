// The player record kept on the backend under the user-data key "PlayerData": a JSON array of
// DataUser objects of which the game uses the first. Reading ignores keys it does not know and
// reads missing ones as 0 or empty; writing gives every key, in the record's own order.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zs {

/// One outfit of the record.
struct DataSkins {
    int32_t Skins = 0;  ///< 0 not owned, 1 owned
    std::string NameSkins;
    int32_t PriceSkins = 0;  ///< in gems
};

/// One event of the record.
struct DataEvent {
    int32_t Events = 0;  ///< 0 not yet reached, 1 reached and claimable, 2 claimed
    std::string NameEvent;
    int32_t RewardEvent = 0;  ///< in gems
};

struct DataUser {
    std::string Version;  ///< carried unchanged
    int32_t Exp = 0;
    int32_t ExpTotal = 0;
    int32_t AdventureKill = 0;
    int32_t MultiplayerKill = 0;
    int32_t CurrentLocation = 0;  ///< carried unchanged
    int32_t CurrentWeapon = 0;
    int32_t TotalWeapon = 0;
    int32_t CurrentSkins = 0;
    int32_t CurrentColors = 0;
    int32_t TutorialGuide = 0;
    std::vector<DataSkins> Dataskins;
    std::vector<DataEvent> Dataevent;
    double SensX = 0, SensY = 0, InvertY = 0, AutoFire = 0;  ///< carried unchanged
    int32_t RateMe = 0;
};

/// Decodes a "PlayerData" text; nothing (and `error`) when it is not JSON, not an array, or an
/// element is not an object or has a value of the wrong kind.
std::optional<std::vector<DataUser>> decodeDataUsers(std::string_view text, std::string* error = nullptr);
/// The JSON text of `records`, as decodeDataUsers reads it back.
std::string encodeDataUsers(const std::vector<DataUser>& records);

}  // namespace zs
