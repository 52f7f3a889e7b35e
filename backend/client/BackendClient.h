// The game's client of the backend: every request is sent on a worker thread and its success or
// failure callback runs later on the game's thread, inside pump(), in the order the answers
// arrived. Holds the session ticket of the last login. Engine-agnostic: the game's main loop
// (or an engine system wrapping this class) calls pump() once per frame.
#pragma once

#include "backend/Endpoints.h"
#include "backend/Json.h"
#include "backend/client/BackendError.h"
#include "backend/client/CombinedInfoRequest.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace zs::backend {

class EmbeddedBackend;

using BackendSuccess = std::function<void(const Json& result)>;
using BackendFailure = std::function<void(const BackendError& error)>;

struct BackendClientSettings {
    /// "http://host:port" of a zs-backend, or "embedded" to run one in-process.
    std::string address = "embedded";
    /// The user's data folder: the embedded store lives here.
    std::string dataDir = ".";
    /// Embedded title configuration; empty means the game's default.
    std::string titleFile;
    /// A request with no answer within this time fails with a "timed out" error.
    double timeoutSeconds = 10.0;
    /// Requests in flight at once.
    int workers = 2;
};

class BackendClient {
public:
    /// A client of the backend at `baseUrl` ("http://127.0.0.1:8610").
    explicit BackendClient(std::string baseUrl, double timeoutSeconds = 10.0, int workers = 2);
    /// Connects as the settings say; starts the embedded backend for "embedded".
    /// nullptr and `error` when it cannot.
    static std::unique_ptr<BackendClient> create(const BackendClientSettings& settings, std::string* error);
    /// Waits for the requests in flight (at most the timeout); their callbacks never run.
    ~BackendClient();
    BackendClient(const BackendClient&) = delete;
    BackendClient& operator=(const BackendClient&) = delete;

    /// Runs the callbacks of every answer that has arrived, in arrival order. Call it from the
    /// thread that makes the requests (the game's main thread); callbacks may send requests but
    /// must not destroy the client.
    void pump();
    /// Requests sent whose callbacks have not run yet.
    int pending() const { return pending_; }
    /// Answers that have arrived and wait for the next pump() (safe from any thread).
    int arrived() const;

    const std::string& baseUrl() const { return baseUrl_; }
    /// The title id of the embedded backend, empty for a remote one (the game's settings name it).
    const std::string& embeddedTitleId() const { return embeddedTitleId_; }
    /// The player of the last successful login (set before its success callback runs).
    const std::string& playerId() const { return playerId_; }
    bool loggedIn() const { return !ticket_.empty(); }

    /// Any endpoint with a ready request object; the typed calls below use it.
    void call(EndpointId endpoint, Json request, BackendSuccess onSuccess, BackendFailure onFailure);

    void loginWithCustomId(const std::string& titleId, const std::string& customId, bool createAccount,
                           const std::string& countryCode, BackendSuccess onSuccess, BackendFailure onFailure);
    void loginWithEmail(const std::string& titleId, const std::string& email, const std::string& password,
                        const std::string& countryCode, BackendSuccess onSuccess, BackendFailure onFailure);
    void sendAccountRecoveryEmail(const std::string& titleId, const std::string& email, BackendSuccess onSuccess,
                                  BackendFailure onFailure);
    void resetPassword(const std::string& code, const std::string& password, BackendSuccess onSuccess,
                       BackendFailure onFailure);
    void linkCustomId(const std::string& customId, bool force, BackendSuccess onSuccess, BackendFailure onFailure);
    void addUsernamePassword(const std::string& username, const std::string& email, const std::string& password,
                             BackendSuccess onSuccess, BackendFailure onFailure);
    void updateDisplayName(const std::string& displayName, BackendSuccess onSuccess, BackendFailure onFailure);
    /// `playerId` empty means the logged-in player (the only one a ticket may read).
    void getPlayerProfile(const std::string& playerId, BackendSuccess onSuccess, BackendFailure onFailure);
    void getAccountInfo(const std::string& playerId, const CombinedInfoRequest& parts, BackendSuccess onSuccess,
                        BackendFailure onFailure);
    void getUserData(const std::vector<std::string>& keys, BackendSuccess onSuccess, BackendFailure onFailure);
    void updateUserData(const std::map<std::string, std::string>& data, BackendSuccess onSuccess,
                        BackendFailure onFailure);
    void getTitleData(const std::vector<std::string>& keys, BackendSuccess onSuccess, BackendFailure onFailure);
    void getInventory(BackendSuccess onSuccess, BackendFailure onFailure);
    void addCurrency(const std::string& currency, int64_t amount, BackendSuccess onSuccess, BackendFailure onFailure);
    void subtractCurrency(const std::string& currency, int64_t amount, BackendSuccess onSuccess,
                          BackendFailure onFailure);
    void updateStatistics(const std::vector<std::pair<std::string, int32_t>>& values, BackendSuccess onSuccess,
                          BackendFailure onFailure);
    void getStatistics(const std::vector<std::string>& names, BackendSuccess onSuccess, BackendFailure onFailure);
    void getLeaderboard(const std::string& statistic, int startPosition, int maxResults, BackendSuccess onSuccess,
                        BackendFailure onFailure);
    void getLeaderboardAroundPlayer(const std::string& statistic, int maxResults, BackendSuccess onSuccess,
                                    BackendFailure onFailure);

    struct Worker;  ///< one request thread with its own connection
    struct Queues;  ///< requests waiting and answers arrived, shared with the workers

private:
    void loginCall(EndpointId endpoint, Json request, BackendSuccess onSuccess, BackendFailure onFailure);

    std::string baseUrl_;
    double timeoutSeconds_;
    std::shared_ptr<Queues> queues_;
    std::vector<std::unique_ptr<Worker>> workers_;
    std::unique_ptr<EmbeddedBackend> embedded_;
    std::string embeddedTitleId_;
    std::string ticket_;
    std::string playerId_;
    int pending_ = 0;
};

}  // namespace zs::backend
