// Entry point of zs-backend: reads the options, starts the backend service and serves until
// SIGINT or SIGTERM.
#include "backend/BackendServer.h"
#include "engine/core/ContentDir.h"
#include "engine/core/Log.h"
#include "engine/core/ParseNumber.h"
#include "engine/core/UserDataDir.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

namespace {

// These defaults are plain text, not tied to the values in force: 8610 is set in main, the others
// in BackendServerConfig or the service, so a changed default has to be changed here as well.
constexpr const char* kUsage =
    "usage: zs-backend [options]\n"
    "  --port P          TCP port (default 8610; 0 picks a free one)\n"
    "  --host H          address to listen on (default 127.0.0.1)\n"
    "  --db PATH|URL     SQLite file, or a PostgreSQL URL postgresql://user@host:port/db\n"
    "                    (default: backend.db in the user's data folder)\n"
    "  --title FILE      title configuration (default: title/title.json in the content folder)\n"
    "  --content DIR     content folder (default: share/zsurvive next to the program, or\n"
    "                    $ZSURVIVE_CONTENT)\n"
    "  --threads N       worker threads (default: four per core, at least 16)\n"
    "  --hashes N        passwords hashed at once (default: one per core)\n"
    "  --max-connections N  open connections beyond which new ones get 503 (default 4096)\n"
    "  --max-connections-per-address N  the same for one client address (default 256; 0: none)\n"
    "  --read-timeout S  seconds a request may take to arrive whole (default 10)\n"
    "  --idle-timeout S  seconds a kept-alive connection may stay idle (default 5)\n"
    "  --ticket-hours H  lifetime of session tickets (default 24)\n"
    "  --max-sessions N  live sessions per player; a login ends the oldest beyond (default 5)\n"
    "  --login-limit N   e-mail logins per client address per minute (default 30)\n"
    "  --login-failures N  wrong passwords per account per 15 minutes (default 10)\n"
    "  --recovery-limit N  recovery requests and resets per address per hour (default 10)\n"
    "  --account-limit N new accounts per client address per hour (default 60)\n"
    "                    (limits: 0 turns the limit off; beyond one the answer is 429)\n"
    "  --log FILE        write the log to FILE instead of stdout\n"
    "  --help            this text\n";

std::string defaultDatabase() { return zs::defaultUserDataDir() + "/backend.db"; }

// Accepts a number only inside the inclusive range, and leaves `out` untouched on failure. The
// ranges passed in main keep every value small enough for its later cast to int.
bool parseInt(const char* text, int64_t minimum, int64_t maximum, int64_t& out) {
    int64_t value = 0;
    if (!zs::parseInt64(text, value) || value < minimum || value > maximum) return false;
    out = value;
    return true;
}

}  // namespace

// Exit codes: 0 after --help or an orderly stop, 1 when the service cannot start, 2 for a bad
// command line or a log file that cannot be written.
int main(int argc, char** argv) {
    zs::backend::BackendServerConfig config;
    // The config's own default of 0 would pick a free port; the standalone program needs a port
    // its clients can know beforehand.
    config.port = 8610;
    config.database = defaultDatabase();
    for (int i = 1; i < argc; ++i) {
        std::string option = argv[i];
        // Tested before the value check because it is the one option without a value, so it also
        // works as the last argument.
        if (option == "--help") {
            std::cout << kUsage;
            return 0;
        }
        if (i + 1 >= argc) {
            std::cerr << "zs-backend: " << option << " needs a value\n" << kUsage;
            return 2;
        }
        // Takes the next argument whatever it looks like and steps past it: "--host --help" sets
        // the host to "--help". A repeated option overwrites the earlier value.
        const char* value = argv[++i];
        int64_t number = 0;
        // A number that is malformed or out of range makes its condition false, so the chain runs
        // on to the final else. "--port 70000" is thus reported as a bad option together with its
        // value.
        if (option == "--port" && parseInt(value, 0, 65535, number)) config.port = static_cast<int>(number);
        else if (option == "--host") config.host = value;
        else if (option == "--db") config.database = value;
        else if (option == "--title") config.titleFile = value;
        else if (option == "--content") zs::setContentDir(value);
        else if (option == "--threads" && parseInt(value, 1, 1024, number)) config.threads = static_cast<int>(number);
        else if (option == "--hashes" && parseInt(value, 1, 1024, number)) config.hashesAtOnce = static_cast<int>(number);
        else if (option == "--max-connections" && parseInt(value, 1, 1000000, number)) config.maxConnections = static_cast<int>(number);
        else if (option == "--max-connections-per-address" && parseInt(value, 0, 1000000, number)) config.maxConnectionsPerAddress = static_cast<int>(number);
        else if (option == "--read-timeout" && parseInt(value, 1, 3600, number)) config.readTimeoutSeconds = static_cast<double>(number);
        else if (option == "--idle-timeout" && parseInt(value, 1, 3600, number)) config.idleTimeoutSeconds = static_cast<double>(number);
        else if (option == "--ticket-hours" && parseInt(value, 1, 24 * 365, number)) config.ticketLifetimeSeconds = number * 3600;
        else if (option == "--max-sessions" && parseInt(value, 0, 100000, number)) config.limits.sessionsPerPlayer = static_cast<int>(number);
        else if (option == "--login-limit" && parseInt(value, 0, 10000000, number)) config.limits.emailLoginsPerAddress.count = static_cast<int>(number);
        else if (option == "--login-failures" && parseInt(value, 0, 10000000, number)) config.limits.loginFailuresPerAccount.count = static_cast<int>(number);
        else if (option == "--recovery-limit" && parseInt(value, 0, 10000000, number)) config.limits.recoveryPerAddress.count = static_cast<int>(number);
        else if (option == "--account-limit" && parseInt(value, 0, 10000000, number)) config.limits.accountsPerAddress.count = static_cast<int>(number);
        else if (option == "--log") {
            // Takes effect during parsing, yet mistakes in later options still go to stderr, where
            // whoever typed the command sees them.
            if (!zs::Log::setFile(value)) {
                std::cerr << "zs-backend: cannot write the log file " << value << "\n";
                return 2;
            }
        } else {
            std::cerr << "zs-backend: bad option " << option << " " << value << "\n" << kUsage;
            return 2;
        }
    }

    // Signals are taken by this thread alone (sigwait below), never inside a worker.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // Must come before the server starts: new threads inherit this mask, and a worker without it
    // could take SIGTERM with its default action and end the process at once. A signal that
    // arrives during startup stays pending until sigwait collects it.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    // Writing to a connection the client has closed would otherwise kill the process; ignored, the
    // signal leaves the write to fail with EPIPE.
    std::signal(SIGPIPE, SIG_IGN);

    std::string error;
    auto server = zs::backend::BackendServer::start(config, &error);
    if (!server) {
        // Goes through the log, so with --log the reason is in that file, unlike the option errors
        // above.
        zs::logError("zs-backend cannot start: ", error);
        return 1;
    }
    int received = 0;
    // Parks the main thread while the workers serve. It returns the signal's number, 2 for SIGINT
    // or 15 for SIGTERM on Linux, and shutdown then runs as ordinary code, free of the limits of a
    // signal handler.
    sigwait(&signals, &received);
    zs::logInfo("zs-backend stopping on signal ", received);
    server->stop();
    return 0;
}
