/*
 * Converts player records between JSON text and DataUser values. Decoding parses the text, then
 * walks each array element through typed readers that throw BadRecord at the first value of a
 * wrong kind, and decodeDataUsers turns that exception into an empty result with a message.
 * Encoding writes the same keys back, so a new field has to be added to both readUser and
 * encodeDataUsers or it is lost on the next write.
 */
#include "account/DataUser.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

namespace zs {
namespace {

using Json = nlohmann::ordered_json;

// Carries the reason for a refusal from any reader up to decodeDataUsers, which catches it; it
// does not leave this code.
struct BadRecord {
    std::string what;
};

// Treats an explicit null like a missing key, so the readers built on it give 0, an empty text or
// an empty list for both. The pointer is valid only while the object lives.
const Json* member(const Json& object, const char* key) {
    auto it = object.find(key);
    return it == object.end() || it->is_null() ? nullptr : &*it;
}

int32_t readInt(const Json& object, const char* key) {
    const Json* v = member(object, key);
    if (!v) return 0;
    if (v->is_number_integer()) {
        const int64_t n = v->get<int64_t>();
        // The check comes before the cast, which would otherwise silently change the value:
        // 3000000000 is refused instead of turning negative.
        if (n < std::numeric_limits<int32_t>::min() || n > std::numeric_limits<int32_t>::max())
            throw BadRecord{std::string("\"") + key + "\" is out of range"};
        return static_cast<int32_t>(n);
    }
    // A whole number written with a fraction part ("3.0") is still that number.
    if (v->is_number_float()) {
        const double d = v->get<double>();
        // The magnitude limit keeps the cast within int32_t. So 3.0 gives 3, while 3.5 and
        // 2147483648.0 fall through to the error below.
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) <= 2147483647.0) return static_cast<int32_t>(d);
    }
    throw BadRecord{std::string("\"") + key + "\" is not an integer"};
}

double readNumber(const Json& object, const char* key) {
    const Json* v = member(object, key);
    if (!v) return 0;
    if (!v->is_number()) throw BadRecord{std::string("\"") + key + "\" is not a number"};
    return v->get<double>();
}

std::string readText(const Json& object, const char* key) {
    const Json* v = member(object, key);
    if (!v) return {};
    if (!v->is_string()) throw BadRecord{std::string("\"") + key + "\" is not a text"};
    return v->get<std::string>();
}

// Calls `read` for each element in order. One element that is not an object, or that `read`
// rejects, fails the whole record, so a list is never returned shortened.
template <typename T, typename Read>
std::vector<T> readList(const Json& object, const char* key, Read read) {
    std::vector<T> out;
    const Json* v = member(object, key);
    if (!v) return out;
    if (!v->is_array()) throw BadRecord{std::string("\"") + key + "\" is not a list"};
    for (const Json& item : *v) {
        if (!item.is_object()) throw BadRecord{std::string("an element of \"") + key + "\" is not an object"};
        out.push_back(read(item));
    }
    return out;
}

DataUser readUser(const Json& o) {
    DataUser u;
    u.Version = readText(o, "Version");
    u.Exp = readInt(o, "Exp");
    u.ExpTotal = readInt(o, "ExpTotal");
    u.AdventureKill = readInt(o, "AdventureKill");
    u.MultiplayerKill = readInt(o, "MultiplayerKill");
    u.CurrentLocation = readInt(o, "CurrentLocation");
    u.CurrentWeapon = readInt(o, "CurrentWeapon");
    u.TotalWeapon = readInt(o, "TotalWeapon");
    u.CurrentSkins = readInt(o, "CurrentSkins");
    u.CurrentColors = readInt(o, "CurrentColors");
    u.TutorialGuide = readInt(o, "TutorialGuide");
    // The braces fill DataSkins by position, so the reads must follow the order of its fields; the
    // same holds for DataEvent below.
    u.Dataskins = readList<DataSkins>(o, "Dataskins", [](const Json& s) {
        return DataSkins{readInt(s, "Skins"), readText(s, "NameSkins"), readInt(s, "PriceSkins")};
    });
    u.Dataevent = readList<DataEvent>(o, "Dataevent", [](const Json& e) {
        return DataEvent{readInt(e, "Events"), readText(e, "NameEvent"), readInt(e, "RewardEvent")};
    });
    u.SensX = readNumber(o, "SensX");
    u.SensY = readNumber(o, "SensY");
    u.InvertY = readNumber(o, "InvertY");
    u.AutoFire = readNumber(o, "AutoFire");
    u.RateMe = readInt(o, "RateMe");
    return u;
}

// Carried numbers go back as they came: whole ones without a fraction part.
Json number(double v) {
    // Below 9.0e15 a double holds whole numbers exactly, so the cast loses nothing: 2.0 is written
    // as 2 and 0.5 stays 0.5. NaN and infinity fail the first test, are dumped as null and read
    // back as 0.
    if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 9.0e15) return Json(static_cast<int64_t>(v));
    return Json(v);
}

}  // namespace

std::optional<std::vector<DataUser>> decodeDataUsers(std::string_view text, std::string* error) {
    // The false argument turns parse exceptions off; bad text gives a discarded value, tested
    // next.
    Json root = Json::parse(text, nullptr, false);
    if (root.is_discarded()) {
        if (error) *error = "not JSON";
        return std::nullopt;
    }
    if (!root.is_array()) {
        if (error) *error = "not a list of records";
        return std::nullopt;
    }
    try {
        // An empty array is a success with no records, so callers that need a first record must
        // test for that themselves.
        std::vector<DataUser> out;
        for (const Json& item : root) {
            if (!item.is_object()) throw BadRecord{"an element is not an object"};
            out.push_back(readUser(item));
        }
        return out;
    } catch (const BadRecord& bad) {
        if (error) *error = bad.what;
        return std::nullopt;
    }
}

std::string encodeDataUsers(const std::vector<DataUser>& records) {
    Json root = Json::array();
    for (const DataUser& u : records) {
        Json o = Json::object();
        o["Version"] = u.Version;
        o["Exp"] = u.Exp;
        o["ExpTotal"] = u.ExpTotal;
        o["AdventureKill"] = u.AdventureKill;
        o["MultiplayerKill"] = u.MultiplayerKill;
        o["CurrentLocation"] = u.CurrentLocation;
        o["CurrentWeapon"] = u.CurrentWeapon;
        o["TotalWeapon"] = u.TotalWeapon;
        o["CurrentSkins"] = u.CurrentSkins;
        o["CurrentColors"] = u.CurrentColors;
        o["TutorialGuide"] = u.TutorialGuide;
        Json skins = Json::array();
        for (const DataSkins& s : u.Dataskins)
            skins.push_back(Json{{"Skins", s.Skins}, {"NameSkins", s.NameSkins}, {"PriceSkins", s.PriceSkins}});
        o["Dataskins"] = std::move(skins);
        Json events = Json::array();
        for (const DataEvent& e : u.Dataevent)
            events.push_back(Json{{"Events", e.Events}, {"NameEvent", e.NameEvent}, {"RewardEvent", e.RewardEvent}});
        o["Dataevent"] = std::move(events);
        o["SensX"] = number(u.SensX);
        o["SensY"] = number(u.SensY);
        o["InvertY"] = number(u.InvertY);
        o["AutoFire"] = number(u.AutoFire);
        o["RateMe"] = u.RateMe;
        root.push_back(std::move(o));
    }
    // Writes compact text. With the replace handler, invalid UTF-8 in a name becomes a replacement
    // character instead of making dump throw.
    return root.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace zs
