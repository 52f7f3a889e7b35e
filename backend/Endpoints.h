// The backend's request table: every endpoint with its path, whether it needs a session ticket
// and the fields of its JSON body. Validation and the OpenAPI document both read it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace zs::backend {

/// Whole request body, before any parsing.
constexpr std::size_t kMaxBodyBytes = 64 * 1024;
/// Nesting of arrays and objects in a body; no request needs more than three.
constexpr int kMaxJsonDepth = 8;
/// Longest user-data value (the player record is about 2 KB).
constexpr std::size_t kMaxUserDataValueBytes = 32 * 1024;
/// User-data keys one player may hold.
constexpr int kMaxUserDataKeys = 100;
/// Upper bound of a currency balance; the game keeps balances in 32-bit integers.
constexpr int64_t kMaxBalance = 2'000'000'000;
/// Header that carries the session ticket.
constexpr std::string_view kTicketHeader = "X-Session-Ticket";

enum class FieldType { String, Integer, Boolean, StringList, StringMap, StatisticList };

/// Extra checks on a string field beyond its length.
enum class FieldFormat { Text, Email, CountryCode };

struct FieldDef {
    std::string_view name;
    FieldType type = FieldType::String;
    bool required = false;
    std::string_view description;
    /// Strings: length in characters; integers: value; lists and maps: number of items.
    int64_t minimum = 0;
    int64_t maximum = 0;
    /// Lists and maps: longest item (map: key) in characters.
    int64_t maxItemLength = 0;
    FieldFormat format = FieldFormat::Text;
};

enum class EndpointId {
    LoginWithCustomId,
    LoginWithEmail,
    SendRecoveryEmail,
    ResetPassword,
    LinkCustomId,
    AddUsernamePassword,
    UpdateDisplayName,
    GetPlayerProfile,
    GetAccountInfo,
    GetUserData,
    UpdateUserData,
    GetTitleData,
    GetInventory,
    AddCurrency,
    SubtractCurrency,
    UpdateStatistics,
    GetStatistics,
    GetLeaderboard,
    GetLeaderboardAroundPlayer,
};

struct EndpointDef {
    EndpointId id;
    std::string_view operation;  ///< OpenAPI operationId and the client's name for it
    std::string_view path;       ///< POST path, versioned
    bool needsTicket = true;
    std::string_view summary;
    std::vector<FieldDef> fields;
    std::string_view answer;  ///< what a success answers, for the document
};

/// Every endpoint, in document order.
const std::vector<EndpointDef>& endpoints();
/// The endpoint at `path`, or nullptr.
const EndpointDef* findEndpoint(std::string_view path);
const EndpointDef& endpoint(EndpointId id);

}  // namespace zs::backend
