// The backend run inside the game: the real service on a free loopback port with its SQLite
// store in the user's data folder, so a player needs nothing else running.
#pragma once

#include "backend/BackendServer.h"

#include <memory>
#include <string>

namespace zs::backend {

class EmbeddedBackend {
public:
    /// Starts on 127.0.0.1 with `dataDir`/backend.db; nullptr and `error` on failure.
    /// An empty `titleFile` means the game's default title configuration.
    static std::unique_ptr<EmbeddedBackend> start(const std::string& dataDir, const std::string& titleFile,
                                                  std::string* error);
    std::string url() const { return server_->url(); }
    /// The title id of the configuration served (what the game's logins send).
    const std::string& titleId() const { return titleId_; }

    static std::string storePath(const std::string& dataDir);

private:
    std::unique_ptr<BackendServer> server_;
    std::string titleId_;
};

}  // namespace zs::backend
