// Entry point of zs-roomd: parse the options, serve until SIGINT or SIGTERM.
#include "engine/core/Log.h"
#include "server/RoomServer.h"

#include <atomic>
#include <csignal>
#include <cstdio>

namespace {
std::atomic<bool> gStop{false};
void onSignal(int) { gStop.store(true); }
}  // namespace

int main(int argc, char** argv) {
    std::string error;
    bool help = false;
    auto options = zs::RoomdOptions::parse(argc, argv, error, help);
    if (!options) {
        if (help) {
            std::puts(zs::RoomdOptions::usage());
            return 0;
        }
        std::fprintf(stderr, "zs-roomd: %s\n%s\n", error.c_str(), zs::RoomdOptions::usage());
        return 2;
    }
    if (!options->logFile.empty() && !zs::Log::setFile(options->logFile)) {
        std::fprintf(stderr, "zs-roomd: cannot open log file %s\n", options->logFile.c_str());
        return 2;
    }
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    zs::RoomServer server(*options);
    if (!server.start()) return 1;
    // Tests and scripts wait for this line on stdout, whatever the log target.
    std::printf("zs-roomd listening on %s:%u\n", options->bind.c_str(), unsigned(server.port()));
    std::fflush(stdout);
    if (!options->logFile.empty())
        zs::logInfo("zs-roomd listening on ", options->bind, ":", server.port());
    server.run(gStop);
    return 0;
}
