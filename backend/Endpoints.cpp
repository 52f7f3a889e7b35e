/*
 * Holds the table of POST requests and finds rows in it by path or by id. makeEndpoints() writes
 * the rows on the first call of endpoints(), and both lookups scan that one table from the top.
 * Fields that several requests share are constants copied into the rows, so a changed limit
 * reaches every request that lists the constant. The table is const once built, so pointers into
 * it stay valid and threads read it without a lock.
 */
#include "backend/Endpoints.h"

namespace zs::backend {
namespace {

using enum FieldType;

// The values follow FieldDef's member order: name, type, required, description, minimum, maximum,
// then maxItemLength and format. Members left off keep their defaults, so this is plain text of 1
// to 64 characters.
constexpr FieldDef kTitleId{"titleId", String, true, "The title identifier of this backend", 1, 64};
// Equal bounds fix the length at 2. The 0 fills maxItemLength, which a single string has no use
// for, because positional values can't reach format without it.
constexpr FieldDef kCountry{"countryCode", String, false,
                             "Two-letter country code of the player, stored as the profile location",
                             2, 2, 0, FieldFormat::CountryCode};
constexpr FieldDef kEmail{"email", String, true, "E-mail address", 3, 254, 0, FieldFormat::Email};
// One definition serves the e-mail login, the reset and the added credentials, so raising the
// minimum would also bar logins with shorter passwords that accounts already have. oldPassword
// below has its own minimum of 1.
constexpr FieldDef kPassword{"password", String, true, "Password, at least 6 characters", 6, 100};
// The bounds cover just the length; FieldDef can't express that the id must equal the ticket's
// player, so that rule stands here as text.
constexpr FieldDef kOwnPlayer{"playerId", String, false,
                               "Must be the ticket's own player when given", 1, 64};
constexpr FieldDef kCurrency{"currency", String, true, "Currency code, \"GM\" or \"TK\"", 2, 2};
// The amount carries no sign, as the endpoint sets the direction. Even a balance at kMaxBalance
// plus the largest amount, 2,000,000,000 + 1,000,000 = 2,001,000,000, stays under the signed
// 32-bit limit of 2,147,483,647.
constexpr FieldDef kAmount{"amount", Integer, true, "Positive amount", 1, 1'000'000};
constexpr FieldDef kStatistic{"statistic", String, true, "Statistic name", 1, 64};
constexpr FieldDef kMaxResults{"maxResults", Integer, false, "Entries wanted (default 10)", 1, 100};
// The three show fields are shared by the profile and the combined request, so both shape a
// profile by the same names. Booleans leave the bounds at 0, as no range applies to them.
constexpr FieldDef kShowDisplayName{"showDisplayName", Boolean, false, "Profile shows the display name (default true)"};
constexpr FieldDef kShowContactEmail{"showContactEmail", Boolean, false, "Profile shows the contact e-mail (default false)"};
constexpr FieldDef kShowLocations{"showLocations", Boolean, false, "Profile shows the locations (default true)"};

// Rows follow EndpointDef's member order, so the bare true or false after the path is needsTicket.
// It is false for the two logins, the recovery message and the password reset, whose callers may
// have no session yet.
std::vector<EndpointDef> makeEndpoints() {
    using enum EndpointId;
    // The views in the rows point at string literals, which live as long as the program, so no row
    // owns text. The three numbers of a list or map are fewest items, most items and longest item
    // or key: 0, 10, 64 on removeKeys allows none to ten keys of up to 64 characters each.
    return {
        {LoginWithCustomId, "loginWithCustomId", "/v1/login/custom-id", false,
         "Log in with a custom id (a device identity); creates the account when asked and missing",
         {kTitleId,
          {"customId", String, true, "The custom id", 1, 100},
          {"createAccount", Boolean, false, "Create the account when no account has this id"},
          kCountry},
         "playerId, sessionTicket, ticketExpiresAt (ms since epoch), newlyCreated"},
        {LoginWithEmail, "loginWithEmail", "/v1/login/email", false,
         "Log in with the e-mail address and password added to an account",
         {kTitleId, kEmail, kPassword, kCountry},
         "playerId, sessionTicket, ticketExpiresAt, newlyCreated (false)"},
        {SendRecoveryEmail, "sendAccountRecoveryEmail", "/v1/account/recovery-email", false,
         "Queue a one-time, expiring recovery message in the outbox; the answer is the same whether "
         "or not an account has the address",
         {kTitleId, kEmail},
         "empty object"},
        {ResetPassword, "resetPassword", "/v1/account/reset-password", false,
         "Set a new password with the one-time code of a recovery message",
         {{"token", String, true, "The code from the recovery message", 1, 128}, kPassword},
         "empty object"},
        {LinkCustomId, "linkCustomId", "/v1/account/link-custom-id", true,
         "Link another custom id to the ticket's account; with force it is moved from any account "
         "that had it",
         {{"customId", String, true, "The custom id", 1, 100},
          {"force", Boolean, false, "Move the id from another account (default false)"}},
         "empty object"},
        {AddUsernamePassword, "addUsernamePassword", "/v1/account/username-password", true,
         "Add (or replace) the user name, e-mail and password of the ticket's account; user names "
         "and e-mails are unique. Replacing them asks for the old password and ends the account's "
         "other sessions",
         {{"username", String, true, "User name, 3 to 20 characters", 3, 20}, kEmail, kPassword,
          {"oldPassword", String, false, "The account's current password; needed when it has one", 1, 100}},
         "username"},
        {UpdateDisplayName, "updateUserTitleDisplayName", "/v1/account/display-name", true,
         "Set the display name of the ticket's player (need not be unique)",
         {{"displayName", String, true, "Display name, 3 to 25 characters", 3, 25}},
         "displayName"},
        {GetPlayerProfile, "getPlayerProfile", "/v1/account/profile", true,
         "The profile of the ticket's player",
         {kOwnPlayer, kShowDisplayName, kShowContactEmail, kShowLocations},
         "profile: playerId, displayName, contactEmail, locations [{countryCode}], created, lastLogin"},
        {GetAccountInfo, "getPlayerCombinedInfo", "/v1/account/combined-info", true,
         "The parts of the ticket's player that the request asks for, read together",
         {kOwnPlayer,
          {"getAccountInfo", Boolean, false, "Account: id, user name, e-mail, custom ids, created"},
          {"getProfile", Boolean, false, "Profile, shaped by the show* fields"},
          {"getStatistics", Boolean, false, "Every statistic of the player"},
          {"getTitleData", Boolean, false, "Title data (titleDataKeys, or all)"},
          {"getUserData", Boolean, false, "User data (userDataKeys, or all)"},
          {"getReadOnlyData", Boolean, false, "Read-only user data (this title has none)"},
          {"getInventory", Boolean, false, "Inventory and virtual currency balances"},
          {"userDataKeys", StringList, false, "User-data keys wanted", 0, 64, 64},
          {"titleDataKeys", StringList, false, "Title-data keys wanted", 0, 64, 64},
          kShowDisplayName, kShowContactEmail, kShowLocations},
         "playerId and the asked parts: accountInfo, profile, statistics, titleData, userData, "
         "readOnlyData, inventory"},
        {GetUserData, "getUserData", "/v1/user-data/get", true,
         "User data of the ticket's player",
         {kOwnPlayer, {"keys", StringList, false, "Keys wanted (default all)", 0, 64, 64}},
         "data: {key: {value, updatedAt}}"},
        {UpdateUserData, "updateUserData", "/v1/user-data/update", true,
         "Write (and remove) user data of the ticket's player; values are stored as sent",
         {{"data", StringMap, false, "Key to text value", 0, 10, 64},
          {"removeKeys", StringList, false, "Keys to remove", 0, 10, 64}},
         "empty object"},
        {GetTitleData, "getTitleData", "/v1/title-data/get", true,
         "Title data from the title configuration (read-only)",
         {{"keys", StringList, false, "Keys wanted (default all)", 0, 64, 64}},
         "data: {key: text}"},
        {GetInventory, "getUserInventory", "/v1/inventory/get", true,
         "Inventory of the ticket's player with its virtual currency balances",
         {},
         "items [], virtualCurrency {code: balance}"},
        {AddCurrency, "addUserVirtualCurrency", "/v1/currency/add", true,
         "Add to a balance of the ticket's player",
         {kCurrency, kAmount},
         "currency, balance, change"},
        {SubtractCurrency, "subtractUserVirtualCurrency", "/v1/currency/subtract", true,
         "Subtract from a balance; refused with insufficient_funds when it would go below 0",
         {kCurrency, kAmount},
         "currency, balance, change"},
        {UpdateStatistics, "updatePlayerStatistics", "/v1/statistics/update", true,
         "Submit statistic values of the ticket's player; the last value counts",
         {{"statistics", StatisticList, true, "[{name, value}] with 32-bit integer values", 1, 10, 64}},
         "empty object"},
        {GetStatistics, "getPlayerStatistics", "/v1/statistics/get", true,
         "Statistic values of the ticket's player",
         {{"names", StringList, false, "Names wanted (default all)", 0, 10, 64}},
         "statistics [{name, value}]"},
        {GetLeaderboard, "getLeaderboard", "/v1/leaderboard/top", true,
         "Entries of a statistic from a 0-based position, highest first, ties by who reached the "
         "value first",
         {kStatistic, {"startPosition", Integer, false, "0-based first position", 0, 1'000'000},
          kMaxResults},
         "entries [{position, playerId, displayName, countryCode, value}]"},
        {GetLeaderboardAroundPlayer, "getLeaderboardAroundPlayer", "/v1/leaderboard/around", true,
         "Entries of a statistic around the ticket's player (centred on it)",
         {kStatistic, kOwnPlayer, kMaxResults},
         "entries [{position, playerId, displayName, countryCode, value}]"},
    };
}

}  // namespace

const std::vector<EndpointDef>& endpoints() {
    // A local static is built by the first caller while other threads wait, and it can't be read
    // before it exists, even from another file's static initialiser.
    static const std::vector<EndpointDef> table = makeEndpoints();
    return table;
}

// Compares the whole path byte for byte, so other letter case, a trailing slash or a query string
// makes it miss: "/v1/login/email/" gives nullptr. Of two rows with one path the first would win.
const EndpointDef* findEndpoint(std::string_view path) {
    for (const EndpointDef& def : endpoints())
        if (def.path == path) return &def;
    return nullptr;
}

const EndpointDef& endpoint(EndpointId id) {
    for (const EndpointDef& def : endpoints())
        if (def.id == id) return def;
    // Not reached for the present enumerators, since each has a row. A new one needs its row in
    // the same change, or its lookup would land on the first entry, the custom-id login.
    return endpoints().front();
}

}  // namespace zs::backend
