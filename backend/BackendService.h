// The backend's rules, apart from HTTP: decodes a request for one path, checks its session
// ticket, runs it against the store in one transaction and answers JSON. Thread-safe; the HTTP
// server calls it from its worker threads.
#pragma once

#include "backend/Database.h"
#include "backend/Endpoints.h"
#include "backend/Json.h"
#include "backend/RateLimits.h"
#include "backend/TitleConfig.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zs::backend {

struct ServiceAnswer {
    int status = 200;
    std::string body;  ///< JSON
    int64_t retryAfterSeconds = 0;  ///< for a refused request: when to send it again
};

struct BackendServiceConfig {
    TitleConfig title;
    /// How long a session ticket from a login stays valid.
    int64_t ticketLifetimeSeconds = 24 * 3600;
    /// How long the code of a recovery message stays valid.
    int64_t recoveryLifetimeSeconds = 3600;
    RateLimits limits;
    /// Milliseconds since the epoch; the system clock when empty (tests move their own).
    std::function<int64_t()> clock;
};

class BackendService {
public:
    BackendService(Database& database, BackendServiceConfig config);

    /// One POST request. `ticket` is the session-ticket header (empty when absent); `peer` is
    /// the client's address, which the rate limits count by.
    ServiceAnswer handle(std::string_view path, std::string_view ticket, std::string_view body,
                         const std::string& peer = {});
    ~BackendService();
    const TitleConfig& title() const { return config_.title; }

private:
    int64_t now() const;
    std::string playerForTicket(std::string_view ticket);
    struct Caller {
        std::string player;
        std::string ticketHash;
        const std::string& peer;
    };
    Json dispatch(const EndpointDef& def, const Json& request, const Caller& caller);
    /// Refuses (429) when `key` has used up `limit`; counts the request otherwise.
    void take(const std::string& key, const RateLimit& limit, const char* what);
    /// take() on the wrong-password limit of an account.
    void takeFailure(const std::string& key);
    /// Opens a session in `tx` and ends the player's oldest beyond the limit.
    Json openSession(SqlTransaction& tx, const std::string& player, int64_t time);
    /// Ends the player's sessions in `tx` except `keepHash`.
    void endSessions(SqlTransaction& tx, const std::string& player, const std::string& keepHash);
    void forgetSessions(const std::vector<std::string>& hashes);
    void noteFailure(const EndpointDef& def, const std::string& what);

    Json loginWithCustomId(const Json& request, const std::string& peer);
    Json loginWithEmail(const Json& request, const std::string& peer);
    Json sendRecoveryEmail(const Json& request, const std::string& peer);
    Json resetPassword(const Json& request, const std::string& peer);
    Json linkCustomId(const Json& request, const std::string& player);
    Json addUsernamePassword(const Json& request, const Caller& caller);
    Json updateDisplayName(const Json& request, const std::string& player);
    Json getPlayerProfile(const Json& request, const std::string& player);
    Json getAccountInfo(const Json& request, const std::string& player);
    Json getUserData(const Json& request, const std::string& player);
    Json updateUserData(const Json& request, const std::string& player);
    Json getTitleData(const Json& request) const;
    Json getInventory(const std::string& player);
    Json changeCurrency(const Json& request, const std::string& player, bool add);
    Json updateStatistics(const Json& request, const std::string& player);
    Json getStatistics(const Json& request, const std::string& player);
    Json getLeaderboard(const Json& request);
    Json getLeaderboardAroundPlayer(const Json& request, const std::string& player);

    struct Session {
        std::string player;
        int64_t expiresAt = 0;
        int64_t checkedAt = 0;  ///< when the store last had it (another process may end it)
    };

    Database& database_;
    BackendServiceConfig config_;
    // A ticket seen in the store is trusted for a few seconds without a second read; a session
    // this process ends leaves the cache at once. Keyed by the ticket's hash, like the store.
    std::mutex sessionsMutex_;
    std::unordered_map<std::string, Session> sessions_;
    RateLimiter limiter_;
    // Failed requests are logged one line at a time at most once a second; the rest counted.
    std::mutex failuresMutex_;
    int64_t failureLoggedAt_ = -1000000;
    int64_t failuresUnlogged_ = 0;
    std::string lastFailure_;
};

}  // namespace zs::backend
