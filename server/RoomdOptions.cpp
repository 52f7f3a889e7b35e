/*
 * Turns the command line of zs-roomd into a RoomdOptions value and holds the help text. parse()
 * starts from the defaults in the struct and overwrites a field for each option it meets, so an
 * option given twice keeps its last value. It stops at the first bad argument or at --help and
 * returns nullopt; the help flag tells the two cases apart. Numbers go through one strict helper,
 * and range checks follow in the branches that need them.
 */
#include "server/RoomdOptions.h"

#include <charconv>
#include <cstring>

namespace zs {

// The defaults and limits in this text are typed by hand, not built from the struct or from
// parse(). A default changed in RoomdOptions or a range changed in parse() must be changed here
// too, for example the 4000 of --max-peers.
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
           "  --relay-kbps N    kilobytes per second of messages and object creations a peer\n"
           "                    may have relayed; beyond it they are refused with a notice\n"
           "                    (default 32; bursts up to one second's worth)\n"
           "  --tick-ms N       at most one receive/send pass every N ms (default 1); a longer\n"
           "                    tick packs more messages per datagram: less CPU, more latency\n"
           "  --max-per-address N  connections at once from one IP address (default 64)\n"
           "  --max-players N   most players a room may hold (default 4, at most 16)\n"
           "  --buffer-messages N  messages a room keeps for later joiners (default 1024)\n"
           "  --buffer-kb N     kilobytes a room keeps for later joiners (default 128)\n"
           "  --peer-queue-kb N outgoing kilobytes a peer may have waiting; a peer that reads\n"
           "                    slower is dropped (default 256; keep it above --buffer-kb,\n"
           "                    which a joiner receives at once)\n"
           "  --pass-budget-ms X  a pass longer than this, or passes filling most of the time,\n"
           "                    make the server refuse new rooms and joins for a while so the\n"
           "                    running rooms keep their latency (default 2.5)\n"
           "  --quiet           log only warnings, errors and the start line\n"
           "  --help            this text\n"
           "Prints \"zs-roomd listening on ADDR:PORT\" once ready.";
}

namespace {
// Accepts the text only when the whole of it is one number that fits T. std::from_chars skips no
// leading blanks and takes no plus sign, nor a minus sign for unsigned types. The p == end test
// refuses leftovers: "50x" reads as 50 but stops at the x.
template <typename T>
bool number(const char* text, T& out) {
    auto end = text + std::strlen(text);
    auto [p, ec] = std::from_chars(text, end, out);
    return ec == std::errc() && p == end;
}
}  // namespace

// Arguments are checked from left to right, so "--port x --help" reports the port and never
// reaches the help. When --help does end the parse, error stays as the caller passed it in.
std::optional<RoomdOptions> RoomdOptions::parse(int argc, char** argv, std::string& error,
                                                bool& help) {
    RoomdOptions o;
    help = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Steps i on to the option's value, and the loop's own ++i then moves past it. At the end
        // of argv it sets error itself, so a branch that gets null only has to return nullopt.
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
            // The range comes from the type: port is a uint16_t, so 65536 already fails inside
            // from_chars, while 0 passes.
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
            // Read as an int although messageRate is a double, so only whole rates pass: "2.5"
            // stops at the point and is refused.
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
        } else if (arg == "--max-per-address" || arg == "--max-players" || arg == "--buffer-messages" ||
                   arg == "--buffer-kb" || arg == "--peer-queue-kb" || arg == "--relay-kbps") {
            auto v = value();
            if (!v) return std::nullopt;
            size_t n = 0;
            // The largest value, 1048576, also keeps the kilobyte options within size_t once
            // multiplied: 1048576 * 1024 is 1 GiB.
            size_t most = arg == "--max-players" ? 16 : arg == "--max-per-address" ? 4000 : size_t(1) << 20;
            if (!number(v, n) || n < 1 || n > most) {
                error = arg + " needs a number from 1 to " + std::to_string(most);
                return std::nullopt;
            }
            // The kilobyte options are stored as bytes: --buffer-kb 128 becomes 131072. The last
            // else stands for --peer-queue-kb, so an option added to the condition above needs its
            // own line here, or it would set peerQueueBytes.
            if (arg == "--max-per-address") o.maxPeersPerAddress = n;
            else if (arg == "--max-players") o.maxPlayers = int(n);
            else if (arg == "--buffer-messages") o.bufferMessages = n;
            else if (arg == "--buffer-kb") o.bufferBytes = n * 1024;
            else if (arg == "--relay-kbps") o.relayBytesPerSecond = n * 1024;
            else o.peerQueueBytes = n * 1024;
        } else if (arg == "--pass-budget-ms") {
            auto v = value();
            if (!v) return std::nullopt;
            // Written as a negated in-range test because from_chars also reads "nan" into a
            // double, and NaN fails both comparisons. Testing for below 0.01 or above 1000 instead
            // would let it through.
            if (!number(v, o.passBudgetMs) || !(o.passBudgetMs >= 0.01 && o.passBudgetMs <= 1000)) {
                error = "--pass-budget-ms needs a number from 0.01 to 1000";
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
