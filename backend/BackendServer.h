// The backend as a running HTTP service: opens and migrates the store, loads the title
// configuration and serves the endpoints on a thread pool until stopped. zs-backend runs one;
// the game's embedded mode and the tests run one in-process.
#pragma once

#include "backend/RateLimits.h"
#include "backend/TitleConfig.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace zs::backend {

struct BackendServerConfig {
    std::string host = "127.0.0.1";
    /// 0 picks a free port; port() tells which.
    int port = 0;
    /// Worker threads; 0 picks four per core, at least 16.
    int threads = 0;
    /// Passwords hashed at once (logins by e-mail, resets, password changes); 0: one per core.
    int hashesAtOnce = 0;
    /// Password-hashing requests waiting for a thread beyond which new ones get 503 at once.
    int hashQueue = 1024;
    /// Open connections beyond which new ones are refused with 503, in all and from one address.
    int maxConnections = 4096;
    int maxConnectionsPerAddress = 256;
    /// A request must arrive whole within this time; a kept-alive connection closes when idle
    /// this long.
    double readTimeoutSeconds = 10;
    double idleTimeoutSeconds = 5;
    RateLimits limits;
    /// A SQLite file path or a PostgreSQL URL (postgresql://...).
    std::string database;
    /// Title configuration file; empty means the game's default one.
    std::string titleFile;
    /// Used instead of titleFile when set.
    std::optional<TitleConfig> title;
    int64_t ticketLifetimeSeconds = 24 * 3600;
    /// Milliseconds since the epoch; the system clock when empty.
    std::function<int64_t()> clock;
};

class BackendServer {
public:
    /// Starts serving; on failure returns nullptr with the reason in `error`.
    static std::unique_ptr<BackendServer> start(BackendServerConfig config, std::string* error);
    ~BackendServer();
    BackendServer(const BackendServer&) = delete;
    BackendServer& operator=(const BackendServer&) = delete;

    int port() const;
    const std::string& host() const;
    /// http://host:port
    std::string url() const;
    /// Stops accepting, finishes the requests in flight and joins the threads. Idempotent.
    void stop();

    /// The default title configuration of the game.
    static std::string defaultTitleFile();

private:
    struct Impl;
    explicit BackendServer(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace zs::backend
