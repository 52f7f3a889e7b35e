/*
 * Turns backend calls into HTTP POSTs sent by worker threads and hands the answers back on the
 * thread that calls pump(). call() packs a request with the current ticket and queues it; one
 * worker takes it, perform() sends it, and the outcome waits in a finished list until pump() runs
 * its callback. Queued and finished work have separate mutexes. A login stores its ticket and
 * player id during pump(), so requests made before that carry the earlier ticket. Destruction
 * stops the workers before it releases the embedded server they may be talking to.
 */
#include "backend/client/BackendClient.h"

#include "backend/ApiError.h"
#include "backend/client/EmbeddedBackend.h"
#include "engine/core/Log.h"

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <sstream>
#include <thread>

namespace zs::backend {
namespace {

// Everything a worker needs to send one request. The ticket is a copy, so workers do not read the
// client's ticket_; the callbacks only travel along and are not called on the worker.
struct Job {
    std::string path;
    std::string operation;
    std::string body;
    std::string ticket;
    BackendSuccess onSuccess;
    BackendFailure onFailure;
};

// A finished job, kept whole so that pump() has its callbacks at hand. `result` is meant for use
// only when `success` is true; `error.operation` is filled in either way.
struct Done {
    Job job;
    bool success = false;
    Json result;
    BackendError error;
};

// Streamed because std::to_string would print 10 as "10.000000", while this gives "10".
std::string seconds(double value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

}  // namespace

// Shared by the client and its workers, each of which holds a reference of its own. `mutex` guards
// `jobs` and `stopping`, `doneMutex` guards `done`.
struct BackendClient::Queues {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Job> jobs;
    bool stopping = false;
    std::mutex doneMutex;
    std::vector<Done> done;
};

// One thread and the connection it is using right now. `clientMutex` keeps that connection alive
// while the destructor calls stop() on it, because perform() needs the same mutex to withdraw the
// pointer.
struct BackendClient::Worker {
    std::thread thread;
    std::mutex clientMutex;
    httplib::Client* client = nullptr;  // the connection in use, for stop() from the destructor
};

namespace {

// Sends one job and blocks until there is an outcome. No answer, a status other than 200 and a
// body that is not a JSON object each become an error; only a 200 with an object is a success.
Done perform(Job job, const std::string& baseUrl, double timeoutSeconds, BackendClient::Worker& worker) {
    Done done;
    done.error.operation = job.operation;
    httplib::Client client(baseUrl);
    auto timeout = std::chrono::duration<double>(timeoutSeconds);
    client.set_connection_timeout(timeout);
    client.set_read_timeout(timeout);
    client.set_write_timeout(timeout);
    // The connection serves this one job and ends with the function, so there is nothing to keep
    // open.
    client.set_keep_alive(false);
    {
        std::lock_guard lock(worker.clientMutex);
        worker.client = &client;
    }
    httplib::Headers headers;
    if (!job.ticket.empty()) headers.emplace(std::string(kTicketHeader), job.ticket);
    // A steady clock, since a change of the system time during the request would falsify the
    // elapsed time used below.
    auto started = std::chrono::steady_clock::now();
    httplib::Result answer = client.Post(job.path.c_str(), headers, job.body, "application/json");
    double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    {
        // Must happen before `client` goes out of scope, or the destructor could call stop() on an
        // object that is gone.
        std::lock_guard lock(worker.clientMutex);
        worker.client = nullptr;
    }
    if (!answer) {
        httplib::Error error = answer.error();
        // A read or write that ran out of time has the same error code as a broken connection, so
        // the elapsed time decides: with a limit of 10 s, a read error after 9 s or more counts as
        // a timeout, one after 2 s as unreachable.
        bool timedOut = error == httplib::Error::ConnectionTimeout ||
                        ((error == httplib::Error::Read || error == httplib::Error::Write) &&
                         elapsed >= timeoutSeconds * 0.9);
        if (timedOut) {
            done.error.code = "timeout";
            done.error.message = "The backend did not answer " + job.operation + " within " +
                                 seconds(timeoutSeconds) + " s";
        } else {
            done.error.code = "unreachable";
            done.error.message = "Cannot reach the backend at " + baseUrl + " (" + httplib::to_string(error) + ")";
        }
    } else if (answer->status == 200) {
        // With exceptions turned off, malformed text gives a discarded value, which is tested
        // next.
        done.result = Json::parse(answer->body, nullptr, false);
        if (done.result.is_discarded() || !done.result.is_object()) {
            // The status stays 200 here, so an error with that status means an unusable body.
            done.error = {answer->status, "bad_answer", "The backend's answer is not a JSON object", job.operation};
        } else {
            done.success = true;
        }
    } else {
        ApiError error = ApiError::fromBody(answer->status, answer->body);
        done.error = {error.status, error.code, error.message, job.operation};
    }
    // Moved last, because the error branches above still read job.operation.
    done.job = std::move(job);
    return done;
}

}  // namespace

// Starts the workers at once. A count of zero or less still gives one, as queued jobs would
// otherwise never be taken.
BackendClient::BackendClient(std::string baseUrl, double timeoutSeconds, int workers)
    : baseUrl_(std::move(baseUrl)), timeoutSeconds_(timeoutSeconds), queues_(std::make_shared<Queues>()) {
    int count = workers > 0 ? workers : 1;
    for (int i = 0; i < count; ++i) {
        auto worker = std::make_unique<Worker>();
        // The Worker lives on the heap, so its address stays the same when the unique_ptr moves
        // into workers_ below.
        Worker* raw = worker.get();
        worker->thread = std::thread([queues = queues_, raw, url = baseUrl_, timeout = timeoutSeconds_] {
            for (;;) {
                Job job;
                {
                    std::unique_lock lock(queues->mutex);
                    queues->wake.wait(lock, [&] { return queues->stopping || !queues->jobs.empty(); });
                    // Stopping goes before waiting jobs: those still queued are dropped and their
                    // callbacks do not run.
                    if (queues->stopping) return;
                    job = std::move(queues->jobs.front());
                    queues->jobs.pop_front();
                }
                // Runs without a lock, so a slow request does not keep other workers from taking
                // jobs or delivering answers.
                Done done = perform(std::move(job), url, timeout, *raw);
                std::lock_guard lock(queues->doneMutex);
                queues->done.push_back(std::move(done));
            }
        });
        workers_.push_back(std::move(worker));
    }
}

std::unique_ptr<BackendClient> BackendClient::create(const BackendClientSettings& settings, std::string* error) {
    if (settings.address != "embedded") {
        if (settings.address.rfind("http://", 0) != 0) {
            if (error) *error = "the backend address must be http://host:port or embedded";
            return nullptr;
        }
        return std::make_unique<BackendClient>(settings.address, settings.timeoutSeconds, settings.workers);
    }
    auto embedded = EmbeddedBackend::start(settings.dataDir, settings.titleFile, error);
    if (!embedded) return nullptr;
    auto client = std::make_unique<BackendClient>(embedded->url(), settings.timeoutSeconds, settings.workers);
    // Read before the next line moves the pointer away.
    client->embeddedTitleId_ = embedded->titleId();
    client->embedded_ = std::move(embedded);
    return client;
}

// Sets `stopping` under the queue mutex, so that a worker about to sleep cannot miss the wake-up.
// Answers that no pump() has collected are discarded without their callbacks.
BackendClient::~BackendClient() {
    {
        std::lock_guard lock(queues_->mutex);
        queues_->stopping = true;
    }
    queues_->wake.notify_all();
    for (auto& worker : workers_) {
        {
            std::lock_guard lock(worker->clientMutex);
            // Interrupts the request in flight, so the join need not wait for its timeout.
            if (worker->client) worker->client->stop();
        }
        if (worker->thread.joinable()) worker->thread.join();
    }
    // Comes after the joins, when no worker can be using the embedded server any more.
    embedded_.reset();
}

// Counts the answers ready for pump(), not the requests still queued or being sent.
int BackendClient::arrived() const {
    std::lock_guard lock(queues_->doneMutex);
    return static_cast<int>(queues_->done.size());
}

// Delivers what has arrived without waiting for more; the callbacks run on the calling thread, in
// the order in which the answers came in, which may differ from the order of the calls.
void BackendClient::pump() {
    std::vector<Done> arrived;
    {
        std::lock_guard lock(queues_->doneMutex);
        // Takes the whole batch in one step, so callbacks run without the lock and may make new
        // calls. Answers that come in meanwhile wait for the next pump().
        arrived.swap(queues_->done);
    }
    for (Done& done : arrived) {
        // Lowered before the callback, which therefore no longer finds its own request in the
        // count.
        --pending_;
        if (done.success) {
            // Either callback may be left empty; calling an empty std::function would throw.
            if (done.job.onSuccess) done.job.onSuccess(done.result);
        } else if (done.job.onFailure) {
            done.job.onFailure(done.error);
        }
    }
}

// Queues the request and returns at once; the outcome shows only through the callbacks.
void BackendClient::call(EndpointId endpointId, Json request, BackendSuccess onSuccess, BackendFailure onFailure) {
    const EndpointDef& def = endpoint(endpointId);
    // The ticket is fixed at this moment, so a later login does not change a job already queued.
    // Text that is not valid UTF-8 gets replacement characters, where dump() would throw by
    // default.
    Job job{std::string(def.path), std::string(def.operation),
            request.dump(-1, ' ', false, Json::error_handler_t::replace), ticket_, std::move(onSuccess),
            std::move(onFailure)};
    // Covers a request from here until pump() delivers it, whether it is queued, being sent or
    // answered.
    ++pending_;
    {
        std::lock_guard lock(queues_->mutex);
        queues_->jobs.push_back(std::move(job));
    }
    queues_->wake.notify_one();
}

// Wraps the caller's success callback so that the ticket and player id are stored first; the
// callback can then make requests in the new session straight away.
void BackendClient::loginCall(EndpointId endpointId, Json request, BackendSuccess onSuccess, BackendFailure onFailure) {
    // Runs in pump(), on the game's thread: the ticket is read there when later requests are made.
    auto keepTicket = [this, onSuccess = std::move(onSuccess)](const Json& result) {
        // A missing field or one of another type leaves the earlier value in place.
        if (result.contains("sessionTicket") && result["sessionTicket"].is_string())
            ticket_ = result["sessionTicket"].get<std::string>();
        if (result.contains("playerId") && result["playerId"].is_string())
            playerId_ = result["playerId"].get<std::string>();
        if (onSuccess) onSuccess(result);
    };
    call(endpointId, std::move(request), std::move(keepTicket), std::move(onFailure));
}

namespace {
// An empty code is left out of the request rather than sent as an empty string.
void putCountry(Json& request, const std::string& countryCode) {
    if (!countryCode.empty()) request["countryCode"] = countryCode;
}
// With an empty id the request has no "playerId" field at all, and only the ticket tells who is
// asking.
void putPlayer(Json& request, const std::string& playerId) {
    if (!playerId.empty()) request["playerId"] = playerId;
}
}  // namespace

void BackendClient::loginWithCustomId(const std::string& titleId, const std::string& customId, bool createAccount,
                                      const std::string& countryCode, BackendSuccess onSuccess,
                                      BackendFailure onFailure) {
    Json request{{"titleId", titleId}, {"customId", customId}, {"createAccount", createAccount}};
    putCountry(request, countryCode);
    loginCall(EndpointId::LoginWithCustomId, std::move(request), std::move(onSuccess), std::move(onFailure));
}

void BackendClient::loginWithEmail(const std::string& titleId, const std::string& email, const std::string& password,
                                   const std::string& countryCode, BackendSuccess onSuccess, BackendFailure onFailure) {
    Json request{{"titleId", titleId}, {"email", email}, {"password", password}};
    putCountry(request, countryCode);
    loginCall(EndpointId::LoginWithEmail, std::move(request), std::move(onSuccess), std::move(onFailure));
}

// Goes through call(), not loginCall(), so the answer does not change the stored session.
void BackendClient::sendAccountRecoveryEmail(const std::string& titleId, const std::string& email,
                                             BackendSuccess onSuccess, BackendFailure onFailure) {
    call(EndpointId::SendRecoveryEmail, {{"titleId", titleId}, {"email", email}}, std::move(onSuccess),
         std::move(onFailure));
}

// The code goes out under the field name "token".
void BackendClient::resetPassword(const std::string& code, const std::string& password, BackendSuccess onSuccess,
                                  BackendFailure onFailure) {
    call(EndpointId::ResetPassword, {{"token", code}, {"password", password}}, std::move(onSuccess),
         std::move(onFailure));
}

void BackendClient::linkCustomId(const std::string& customId, bool force, BackendSuccess onSuccess,
                                 BackendFailure onFailure) {
    call(EndpointId::LinkCustomId, {{"customId", customId}, {"force", force}}, std::move(onSuccess),
         std::move(onFailure));
}

void BackendClient::addUsernamePassword(const std::string& username, const std::string& email,
                                        const std::string& password, BackendSuccess onSuccess,
                                        BackendFailure onFailure) {
    call(EndpointId::AddUsernamePassword, {{"username", username}, {"email", email}, {"password", password}},
         std::move(onSuccess), std::move(onFailure));
}

void BackendClient::updateDisplayName(const std::string& displayName, BackendSuccess onSuccess,
                                      BackendFailure onFailure) {
    call(EndpointId::UpdateDisplayName, {{"displayName", displayName}}, std::move(onSuccess), std::move(onFailure));
}

void BackendClient::getPlayerProfile(const std::string& playerId, BackendSuccess onSuccess, BackendFailure onFailure) {
    // Starts as an object, because a default Json is null and would be sent as "null" when no
    // field is added.
    Json request = Json::object();
    putPlayer(request, playerId);
    call(EndpointId::GetPlayerProfile, std::move(request), std::move(onSuccess), std::move(onFailure));
}

void BackendClient::getAccountInfo(const std::string& playerId, const CombinedInfoRequest& parts,
                                   BackendSuccess onSuccess, BackendFailure onFailure) {
    Json request{{"getAccountInfo", parts.accountInfo}, {"getProfile", parts.profile},
                 {"getStatistics", parts.statistics},   {"getTitleData", parts.titleData},
                 {"getUserData", parts.userData},       {"getReadOnlyData", parts.readOnlyData},
                 {"getInventory", parts.inventory},     {"showDisplayName", parts.showDisplayName},
                 {"showContactEmail", parts.showContactEmail}, {"showLocations", parts.showLocations}};
    // The key lists are sent only when they name something, since an empty list stands for all
    // keys.
    if (!parts.userDataKeys.empty()) request["userDataKeys"] = parts.userDataKeys;
    if (!parts.titleDataKeys.empty()) request["titleDataKeys"] = parts.titleDataKeys;
    putPlayer(request, playerId);
    call(EndpointId::GetAccountInfo, std::move(request), std::move(onSuccess), std::move(onFailure));
}

void BackendClient::getUserData(const std::vector<std::string>& keys, BackendSuccess onSuccess,
                                BackendFailure onFailure) {
    Json request = Json::object();
    if (!keys.empty()) request["keys"] = keys;
    call(EndpointId::GetUserData, std::move(request), std::move(onSuccess), std::move(onFailure));
}

void BackendClient::updateUserData(const std::map<std::string, std::string>& data, BackendSuccess onSuccess,
                                   BackendFailure onFailure) {
    // The map becomes a nested object: {"colour": "red"} is sent as {"data": {"colour": "red"}}.
    call(EndpointId::UpdateUserData, {{"data", data}}, std::move(onSuccess), std::move(onFailure));
}

void BackendClient::getTitleData(const std::vector<std::string>& keys, BackendSuccess onSuccess,
                                 BackendFailure onFailure) {
    Json request = Json::object();
    if (!keys.empty()) request["keys"] = keys;
    call(EndpointId::GetTitleData, std::move(request), std::move(onSuccess), std::move(onFailure));
}

void BackendClient::getInventory(BackendSuccess onSuccess, BackendFailure onFailure) {
    // An explicit empty object, so the body is "{}".
    call(EndpointId::GetInventory, Json::object(), std::move(onSuccess), std::move(onFailure));
}

void BackendClient::addCurrency(const std::string& currency, int64_t amount, BackendSuccess onSuccess,
                                BackendFailure onFailure) {
    call(EndpointId::AddCurrency, {{"currency", currency}, {"amount", amount}}, std::move(onSuccess),
         std::move(onFailure));
}

// The endpoint gives the direction, so the amount is sent unchanged: taking away 50 sends 50, not
// -50.
void BackendClient::subtractCurrency(const std::string& currency, int64_t amount, BackendSuccess onSuccess,
                                     BackendFailure onFailure) {
    call(EndpointId::SubtractCurrency, {{"currency", currency}, {"amount", amount}}, std::move(onSuccess),
         std::move(onFailure));
}

void BackendClient::updateStatistics(const std::vector<std::pair<std::string, int32_t>>& values,
                                     BackendSuccess onSuccess, BackendFailure onFailure) {
    // Created as an array so that an empty `values` is sent as [] and not as null.
    Json list = Json::array();
    // Each pair becomes an object of its own, such as {"name": "wins", "value": 3}, which keeps
    // the order and any repeated names.
    for (const auto& [name, value] : values) list.push_back({{"name", name}, {"value", value}});
    call(EndpointId::UpdateStatistics, {{"statistics", list}}, std::move(onSuccess), std::move(onFailure));
}

void BackendClient::getStatistics(const std::vector<std::string>& names, BackendSuccess onSuccess,
                                  BackendFailure onFailure) {
    Json request = Json::object();
    if (!names.empty()) request["names"] = names;
    call(EndpointId::GetStatistics, std::move(request), std::move(onSuccess), std::move(onFailure));
}

void BackendClient::getLeaderboard(const std::string& statistic, int startPosition, int maxResults,
                                   BackendSuccess onSuccess, BackendFailure onFailure) {
    call(EndpointId::GetLeaderboard,
         {{"statistic", statistic}, {"startPosition", startPosition}, {"maxResults", maxResults}},
         std::move(onSuccess), std::move(onFailure));
}

// The request holds no player id; the ticket sent with it is the only sign of whose surroundings
// are wanted.
void BackendClient::getLeaderboardAroundPlayer(const std::string& statistic, int maxResults, BackendSuccess onSuccess,
                                               BackendFailure onFailure) {
    call(EndpointId::GetLeaderboardAroundPlayer, {{"statistic", statistic}, {"maxResults", maxResults}},
         std::move(onSuccess), std::move(onFailure));
}

}  // namespace zs::backend
