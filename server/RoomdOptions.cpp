#include "server/RoomdOptions.h"

#include <charconv>
#include <cstring>

namespace zs {

const char* RoomdOptions::usage() {
    return "usage: zs-roomd [options]\n"
           "The realtime room service: lobby, room list, rooms, message relay and buffering,\n"
           "object streams. Runs until SIGINT or SIGTERM.\n"
           "  --port P          UDP port to listen on (default 5055; 0 picks a free one)\n"
           "  --bind ADDR       address to listen on (default 127.0.0.1; 0.0.0.0 for all)\n"
           "  --log FILE        append log lines to FILE instead of stdout\n"
           "  --max-peers N     connections at once (default 2048, at most 4000)\n"
           "  --max-rooms N     rooms at once (default 1000)\n"
           "  --msg-rate N      messages per second per peer before requests are refused\n"
           "                    (default 500; bursts up to one second's worth)\n"
           "  --tick-ms N       at most one receive/send pass every N ms (default 1); a longer\n"
           "                    tick packs more messages per datagram: less CPU, more latency\n"
           "  --quiet           log only warnings, errors and the start line\n"
           "  --help            this text\n"
           "Prints \"zs-roomd listening on ADDR:PORT\" once ready.";
}

namespace {
template <typename T>
bool number(const char* text, T& out) {
    auto end = text + std::strlen(text);
    auto [p, ec] = std::from_chars(text, end, out);
    return ec == std::errc() && p == end;
}
}  // namespace

std::optional<RoomdOptions> RoomdOptions::parse(int argc, char** argv, std::string& error,
                                                bool& help) {
    RoomdOptions o;
    help = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&]() -> const char* {
            if (i + 1 >= argc) {
                error = arg + " needs a value";
                return nullptr;
            }
            return argv[++i];
        };
        if (arg == "--help" || arg == "-h") {
            help = true;
            return std::nullopt;
        } else if (arg == "--quiet") {
            o.quiet = true;
        } else if (arg == "--port") {
            auto v = value();
            if (!v) return std::nullopt;
            if (!number(v, o.port)) { error = "--port needs a number from 0 to 65535"; return std::nullopt; }
        } else if (arg == "--bind") {
            auto v = value();
            if (!v) return std::nullopt;
            o.bind = v;
        } else if (arg == "--log") {
            auto v = value();
            if (!v) return std::nullopt;
            o.logFile = v;
        } else if (arg == "--max-peers") {
            auto v = value();
            if (!v) return std::nullopt;
            if (!number(v, o.maxPeers) || o.maxPeers < 1 || o.maxPeers > 4000) {
                error = "--max-peers needs a number from 1 to 4000";
                return std::nullopt;
            }
        } else if (arg == "--max-rooms") {
            auto v = value();
            if (!v) return std::nullopt;
            if (!number(v, o.maxRooms) || o.maxRooms < 1) {
                error = "--max-rooms needs a positive number";
                return std::nullopt;
            }
        } else if (arg == "--msg-rate") {
            auto v = value();
            if (!v) return std::nullopt;
            int rate = 0;
            if (!number(v, rate) || rate < 1) {
                error = "--msg-rate needs a positive number";
                return std::nullopt;
            }
            o.messageRate = rate;
        } else if (arg == "--tick-ms") {
            auto v = value();
            if (!v) return std::nullopt;
            if (!number(v, o.tickMs) || o.tickMs < 1 || o.tickMs > 50) {
                error = "--tick-ms needs a number from 1 to 50";
                return std::nullopt;
            }
        } else {
            error = "unknown option " + arg;
            return std::nullopt;
        }
    }
    return o;
}

}  // namespace zs
