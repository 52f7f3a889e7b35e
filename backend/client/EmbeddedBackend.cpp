/*
 * Loads the title configuration, then starts the server on the loopback address with a SQLite file
 * in the data folder, and keeps the two together as one object. If either step fails the result is
 * null, and `error` is whatever that step reported.
 */
#include "backend/client/EmbeddedBackend.h"

namespace zs::backend {

std::string EmbeddedBackend::storePath(const std::string& dataDir) {
    return (dataDir.empty() ? std::string(".") : dataDir) + "/backend.db";
}

std::unique_ptr<EmbeddedBackend> EmbeddedBackend::start(const std::string& dataDir, const std::string& titleFile,
                                                        std::string* error) {
    std::string file = titleFile.empty() ? BackendServer::defaultTitleFile() : titleFile;
    auto title = TitleConfig::load(file, error);
    if (!title) return nullptr;
    BackendServerConfig config;
    config.host = "127.0.0.1";
    // Port 0 lets the system pick a free port, so the real one is known only from url() after the
    // start.
    config.port = 0;
    config.threads = 4;  // one player's requests
    config.hashesAtOnce = 2;
    config.database = storePath(dataDir);
    config.title = *title;
    auto server = BackendServer::start(std::move(config), error);
    if (!server) return nullptr;
    auto embedded = std::unique_ptr<EmbeddedBackend>(new EmbeddedBackend());
    embedded->server_ = std::move(server);
    embedded->titleId_ = title->titleId;
    return embedded;
}

}  // namespace zs::backend
