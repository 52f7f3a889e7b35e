// The backend's HTTP/1.1 server. One event thread owns every connection: it accepts, reads each
// request whole under a deadline and writes each answer without blocking, so a client that
// sends or reads slowly costs a buffer, never a worker. Only complete requests reach the worker
// lanes; each lane has its own threads and a bounded queue, so expensive requests (password
// hashing) cannot take the threads of cheap ones. Beyond the cap on open connections (in all,
// or of one client address) a new connection gets a 503 answer and is closed.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace zs::backend {

struct HttpRequest {
    std::string method;
    std::string path;  ///< without the query
    std::vector<std::pair<std::string, std::string>> headers;  ///< names in lowercase
    std::string body;
    std::string peer;  ///< the client's address, without the port

    /// The value of a header (`name` in lowercase), empty when absent.
    std::string header(const std::string& name) const;
};

struct HttpResponse {
    int status = 200;
    std::string body;
    std::string contentType = "application/json";
    std::vector<std::pair<std::string, std::string>> headers;
};

struct HttpLane {
    int threads = 1;
    /// Requests waiting for a thread of this lane beyond which new ones are answered 503 at once.
    std::size_t queueLimit = 1024;
};

struct HttpServerConfig {
    std::string host = "127.0.0.1";
    int port = 0;  ///< 0 picks a free one
    std::vector<HttpLane> lanes{HttpLane{}};
    /// Open connections beyond which new ones are refused (503, closed).
    std::size_t maxConnections = 4096;
    /// The same for the connections of one client address (0: no such cap), so that one client
    /// cannot take every connection.
    std::size_t maxConnectionsPerAddress = 256;
    /// A request must arrive whole within this time from its first byte (or from the connection).
    double readTimeoutSeconds = 10;
    /// A kept-alive connection with no request for this long is closed.
    double idleTimeoutSeconds = 5;
    /// An answer must be taken by the client within this time.
    double writeTimeoutSeconds = 10;
    std::size_t maxHeaderBytes = 8192;
    std::size_t maxBodyBytes = 64 * 1024;
    /// Seconds a refused client is told to wait (Retry-After).
    int retryAfterSeconds = 1;
};

/// Runs a complete request on a lane's thread.
using HttpHandler = std::function<HttpResponse(const HttpRequest&)>;
/// The lane (index into the config's lanes) of a request; runs on the event thread, keep it cheap.
using HttpLaneOf = std::function<std::size_t(const HttpRequest&)>;
/// The body of an answer the server makes itself (refusals, timeouts, unreadable requests).
using HttpErrorBody = std::function<std::string(int status, const std::string& code, const std::string& message)>;

class HttpServer {
public:
    static std::unique_ptr<HttpServer> start(HttpServerConfig config, HttpHandler handler, HttpLaneOf laneOf,
                                             HttpErrorBody errorBody, std::string* error);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    int port() const;
    /// Stops accepting, lets the lanes finish what they run and closes every connection. Idempotent.
    void stop();

private:
    struct Impl;
    explicit HttpServer(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace zs::backend
