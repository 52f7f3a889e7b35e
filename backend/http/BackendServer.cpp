#include "backend/BackendServer.h"

#include "backend/ApiError.h"
#include "backend/BackendService.h"
#include "backend/Database.h"
#include "backend/Endpoints.h"
#include "backend/OpenApi.h"
#include "backend/Schema.h"
#include "engine/core/ContentDir.h"
#include "engine/core/Log.h"

#include <httplib.h>

#include <sys/socket.h>

#include <algorithm>
#include <thread>

namespace zs::backend {

struct BackendServer::Impl {
    BackendServerConfig config;
    std::unique_ptr<Database> database;
    std::unique_ptr<BackendService> service;
    httplib::Server http;
    std::thread listener;
    std::string openApi;
    int port = 0;
    int listenSocket = -1;
    bool stopped = false;
    std::mutex stopMutex;
};

namespace {

constexpr const char* kJson = "application/json";

std::string errorFor(int status) {
    switch (status) {
    case 404: return ApiError{404, "not_found", "No endpoint at this path; see /openapi.json"}.body();
    case 405: return ApiError{405, "method_not_allowed", "Requests are POSTs of a JSON object"}.body();
    case 413:
        return ApiError{413, "body_too_large",
                        "The request body is larger than " + std::to_string(kMaxBodyBytes) + " bytes"}
            .body();
    default: return ApiError{status, "http_error", "The request could not be read"}.body();
    }
}

}  // namespace

std::string BackendServer::defaultTitleFile() { return contentPath("title/title.json").string(); }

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
    try {
        // Workers beyond this wait for a connection; PostgreSQL's default limit is 100
        // connections for all its clients together.
        impl->database = Database::open(config.database, std::min(threads, 32));
        Schema::migrate(*impl->database);
    } catch (const StorageError& e) {
        return fail(e.what());
    }
    serviceConfig.ticketLifetimeSeconds = config.ticketLifetimeSeconds;
    serviceConfig.clock = config.clock;
    impl->service = std::make_unique<BackendService>(*impl->database, serviceConfig);
    impl->openApi = OpenApi::document(serviceConfig.title.titleId).dump(2);

    httplib::Server& http = impl->http;
    http.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<std::size_t>(threads)); };
    http.set_payload_max_length(kMaxBodyBytes);
    http.set_tcp_nodelay(true);
    BackendService* service = impl->service.get();
    http.Post(R"(/.*)", [service](const httplib::Request& request, httplib::Response& response) {
        ServiceAnswer answer =
            service->handle(request.path, request.get_header_value(std::string(kTicketHeader).c_str()), request.body);
        response.status = answer.status;
        response.set_content(answer.body, kJson);
    });
    const std::string* openApi = &impl->openApi;
    http.Get("/openapi.json", [openApi](const httplib::Request&, httplib::Response& response) {
        response.set_content(*openApi, kJson);
    });
    std::string titleId = serviceConfig.title.titleId;
    http.Get("/v1/health", [titleId](const httplib::Request&, httplib::Response& response) {
        response.set_content(Json{{"status", "ok"}, {"titleId", titleId}}.dump(), kJson);
    });
    http.set_error_handler([](const httplib::Request&, httplib::Response& response) {
        if (response.body.empty()) response.set_content(errorFor(response.status), kJson);
    });
    http.set_exception_handler([](const httplib::Request&, httplib::Response& response, std::exception_ptr) {
        response.status = 500;
        response.set_content(ApiError{500, "internal", "The request failed inside the backend"}.body(), kJson);
    });

    int* listenSocket = &impl->listenSocket;
    http.set_socket_options([listenSocket](socket_t sock) {
        httplib::default_socket_options(sock);
        *listenSocket = sock;
    });
    if (config.port == 0) {
        impl->port = http.bind_to_any_port(config.host);
        if (impl->port <= 0) return fail("cannot listen on " + config.host);
    } else {
        if (!http.bind_to_port(config.host, config.port))
            return fail("cannot listen on " + config.host + ":" + std::to_string(config.port));
        impl->port = config.port;
    }
    // The library listens with a backlog of 5: a burst of game clients, each connecting per
    // request, would overflow it and wait a second for the SYN retry. Listening again raises it.
    if (impl->listenSocket >= 0) ::listen(impl->listenSocket, SOMAXCONN);
    impl->config = std::move(config);
    impl->listener = std::thread([raw = impl.get()] { raw->http.listen_after_bind(); });
    // stop() only reaches a server that is already running.
    for (int i = 0; i < 5000 && !http.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    logInfo("Backend serving title ", serviceConfig.title.titleId, " from ", impl->database->describe(), " at http://",
            impl->config.host, ":", impl->port, " with ", threads, " threads");
    return std::unique_ptr<BackendServer>(new BackendServer(std::move(impl)));
}

BackendServer::BackendServer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

BackendServer::~BackendServer() { stop(); }

int BackendServer::port() const { return impl_->port; }
const std::string& BackendServer::host() const { return impl_->config.host; }
std::string BackendServer::url() const { return "http://" + impl_->config.host + ":" + std::to_string(impl_->port); }

void BackendServer::stop() {
    std::lock_guard lock(impl_->stopMutex);
    if (impl_->stopped) return;
    impl_->stopped = true;
    impl_->http.stop();
    if (impl_->listener.joinable()) impl_->listener.join();
}

}  // namespace zs::backend
