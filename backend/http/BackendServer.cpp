/*
 * Puts the backend together and serves it over HTTP: title configuration, database with its
 * schema, service, and last the HTTP server, which takes requests as soon as it starts. POSTs go
 * to BackendService, while GETs offer the API description and a health answer. Requests that hash
 * a password get threads of their own. Impl owns the parts, and the request handler keeps plain
 * pointers into it, so the server has to stop before Impl goes away.
 */
#include "backend/BackendServer.h"

#include "backend/ApiError.h"
#include "backend/BackendService.h"
#include "backend/Database.h"
#include "backend/Endpoints.h"
#include "backend/OpenApi.h"
#include "backend/PasswordHasher.h"
#include "backend/Schema.h"
#include "engine/core/ContentDir.h"
#include "engine/core/Log.h"

#include "backend/http/HttpServer.h"

#include <algorithm>
#include <mutex>
#include <thread>

namespace zs::backend {

// Members are destroyed from the last up: `http` goes before the service it calls, and `service`
// before the database it was given by reference. `openApi` goes even before `http`, which is why
// ~BackendServer stops the server first.
struct BackendServer::Impl {
    BackendServerConfig config;
    std::unique_ptr<Database> database;
    std::unique_ptr<BackendService> service;
    std::unique_ptr<HttpServer> http;
    std::string openApi;
    int port = 0;
    bool stopped = false;
    std::mutex stopMutex;
};

namespace {

constexpr const char* kJson = "application/json";
constexpr std::size_t kGeneralLane = 0;
constexpr std::size_t kHashingLane = 1;

// Requests that hash a password run on their own lane, as many at once as there are cores:
// a burst of them waits there and leaves the other threads to the cheap requests. A reset
// hashes only after its one-time code checked out (rare, and limited per address), so bogus
// resets stay cheap requests and do not queue behind logins.
bool hashesPassword(const std::string& path) {
    // An unknown path gives null and counts as not hashing, so it stays on the general lane.
    const EndpointDef* def = findEndpoint(path);
    return def && (def->id == EndpointId::LoginWithEmail || def->id == EndpointId::AddUsernamePassword);
}

HttpResponse jsonAnswer(int status, std::string body) {
    HttpResponse response;
    response.status = status;
    response.body = std::move(body);
    response.contentType = kJson;
    return response;
}

}  // namespace

std::string BackendServer::defaultTitleFile() { return contentPath("title/title.json").string(); }

// Returns null with the reason in `error` when a step fails; the parts built up to then are
// released with `impl`. A title passed in the config takes precedence over `titleFile`.
std::unique_ptr<BackendServer> BackendServer::start(BackendServerConfig config, std::string* error) {
    auto fail = [&](const std::string& why) -> std::unique_ptr<BackendServer> {
        if (error) *error = why;
        return nullptr;
    };
    auto impl = std::make_unique<Impl>();
    BackendServiceConfig serviceConfig;
    if (config.title) {
        serviceConfig.title = *config.title;
    } else {
        std::string why;
        auto title = TitleConfig::load(config.titleFile.empty() ? defaultTitleFile() : config.titleFile, &why);
        if (!title) return fail(why);
        serviceConfig.title = std::move(*title);
    }
    int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    int threads = config.threads > 0 ? config.threads : std::max(16, 4 * cores);
    // Twice as many threads on the hashing lane as hashes at once: while one thread waits for
    // the store, another hashes.
    int hashes = config.hashesAtOnce > 0 ? config.hashesAtOnce : cores;
    // With 8 cores and nothing configured there are 32 general threads, 8 hashes at once and 16
    // hashing threads: 48 in all, sharing 32 database connections.
    int hashThreads = 2 * hashes;
    try {
        // Workers beyond this wait for a connection; PostgreSQL's default limit is 100
        // connections for all its clients together.
        impl->database = Database::open(config.database, std::min(threads + hashThreads, 32));
        // Must come before the service is made, so that it finds the tables in their current form.
        Schema::migrate(*impl->database);
    } catch (const StorageError& e) {
        return fail(e.what());
    }
    serviceConfig.ticketLifetimeSeconds = config.ticketLifetimeSeconds;
    serviceConfig.limits = config.limits;
    serviceConfig.clock = config.clock;
    impl->service = std::make_unique<BackendService>(*impl->database, serviceConfig);
    // This limit belongs to the whole process, so the server started last sets it for all of them.
    PasswordHasher::setConcurrency(hashes);
    impl->openApi = OpenApi::document(serviceConfig.title.titleId).dump(2);

    HttpServerConfig httpConfig;
    httpConfig.host = config.host;
    httpConfig.port = config.port;
    httpConfig.maxConnections = static_cast<std::size_t>(config.maxConnections);
    httpConfig.maxConnectionsPerAddress = static_cast<std::size_t>(config.maxConnectionsPerAddress);
    httpConfig.readTimeoutSeconds = config.readTimeoutSeconds;
    httpConfig.idleTimeoutSeconds = config.idleTimeoutSeconds;
    // Writing has no setting of its own here and shares the read timeout.
    httpConfig.writeTimeoutSeconds = config.readTimeoutSeconds;
    httpConfig.maxBodyBytes = kMaxBodyBytes;
    // The order must match kGeneralLane and kHashingLane, because laneOf returns a position in
    // this list.
    httpConfig.lanes = {HttpLane{threads, static_cast<std::size_t>(config.maxConnections)},
                        HttpLane{hashThreads, static_cast<std::size_t>(config.hashQueue)}};
    // These pointers stay valid when `impl` is handed over below: only the unique_ptr moves, not
    // the Impl it points to.
    BackendService* service = impl->service.get();
    const std::string* openApi = &impl->openApi;
    std::string titleId = serviceConfig.title.titleId;
    auto handler = [service, openApi, titleId](const HttpRequest& request) {
        if (request.method == "POST") {
            ServiceAnswer answer =
                service->handle(request.path, request.header("x-session-ticket"), request.body, request.peer);
            HttpResponse response = jsonAnswer(answer.status, std::move(answer.body));
            // The header is added only for a positive wait, so ordinary answers go without it.
            if (answer.retryAfterSeconds > 0)
                response.headers.emplace_back("Retry-After", std::to_string(answer.retryAfterSeconds));
            return response;
        }
        if (request.method == "GET" && request.path == "/openapi.json") return jsonAnswer(200, *openApi);
        if (request.method == "GET" && request.path == "/v1/health")
            return jsonAnswer(200, Json{{"status", "ok"}, {"titleId", titleId}}.dump());
        // Reached by methods other than POST and GET as well, even on a path that exists. An
        // unknown path sent by POST is left to the service.
        return jsonAnswer(404, ApiError{404, "not_found", "No endpoint at this path; see /openapi.json"}.body());
    };
    auto laneOf = [](const HttpRequest& request) {
        return request.method == "POST" && hashesPassword(request.path) ? kHashingLane : kGeneralLane;
    };
    auto errorBody = [](int status, const std::string& code, const std::string& message) {
        return ApiError{status, code, message}.body();
    };
    std::string why;
    impl->http = HttpServer::start(httpConfig, handler, laneOf, errorBody, &why);
    if (!impl->http) return fail(why);
    // Asked of the running server, because a configured port of 0 means that the system chose one.
    impl->port = impl->http->port();
    // Moved only now, as the steps above still read `config`; the log line below uses the moved
    // copy.
    impl->config = std::move(config);
    logInfo("Backend serving title ", serviceConfig.title.titleId, " from ", impl->database->describe(), " at http://",
            impl->config.host, ":", impl->port, " with ", threads, " threads and ", hashThreads,
            " for requests that hash passwords (", hashes, " hashes at once), at most ", impl->config.maxConnections, " connections");
    return std::unique_ptr<BackendServer>(new BackendServer(std::move(impl)));
}

BackendServer::BackendServer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

BackendServer::~BackendServer() { stop(); }

int BackendServer::port() const { return impl_->port; }
const std::string& BackendServer::host() const { return impl_->config.host; }
// Joins the configured host with the port actually in use, so it is right for a port of 0 too.
std::string BackendServer::url() const { return "http://" + impl_->config.host + ":" + std::to_string(impl_->port); }

// Can be called repeatedly, and the destructor calls it again. The mutex is held while the HTTP
// server stops, so a second caller returns only when that is finished. The service and database
// stay until destruction.
void BackendServer::stop() {
    std::lock_guard lock(impl_->stopMutex);
    if (impl_->stopped) return;
    impl_->stopped = true;
    impl_->http->stop();
}

}  // namespace zs::backend
