// The backend's rules, apart from HTTP: decodes a request for one path, checks its session
// ticket, runs it against the store in one transaction and answers JSON. Thread-safe; the HTTP
// server calls it from its worker threads.
#pragma once

#include "backend/Database.h"
#include "backend/Endpoints.h"
#include "backend/Json.h"
#include "backend/TitleConfig.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace zs::backend {

struct ServiceAnswer {
    int status = 200;
    std::string body;  ///< JSON
};

struct BackendServiceConfig {
    TitleConfig title;
    /// How long a session ticket from a login stays valid.
    int64_t ticketLifetimeSeconds = 24 * 3600;
    /// How long the code of a recovery message stays valid.
    int64_t recoveryLifetimeSeconds = 3600;
    /// Milliseconds since the epoch; the system clock when empty (tests move their own).
    std::function<int64_t()> clock;
};

class BackendService {
public:
    BackendService(Database& database, BackendServiceConfig config);

    /// One POST request. `ticket` is the session-ticket header (empty when absent).
    ServiceAnswer handle(std::string_view path, std::string_view ticket, std::string_view body);
    const TitleConfig& title() const { return config_.title; }

private:
    int64_t now() const;
    std::string playerForTicket(std::string_view ticket);
    Json dispatch(const EndpointDef& def, const Json& request, const std::string& player);

    Json loginWithCustomId(const Json& request);
    Json loginWithEmail(const Json& request);
    Json sendRecoveryEmail(const Json& request);
    Json resetPassword(const Json& request);
    Json linkCustomId(const Json& request, const std::string& player);
    Json addUsernamePassword(const Json& request, const std::string& player);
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
    };

    Database& database_;
    BackendServiceConfig config_;
    // Tickets never change once issued (only their time runs out), so a ticket seen once needs no
    // second read of the store. Keyed by the ticket's hash, like the store.
    std::mutex sessionsMutex_;
    std::unordered_map<std::string, Session> sessions_;
};

}  // namespace zs::backend
