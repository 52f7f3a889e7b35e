// Command-line settings of zs-roomd, with the defaults an operator gets without any.
#pragma once

#include "net/protocol/ProtocolLimits.h"

#include <cstdint>
#include <optional>
#include <string>

namespace zs {

struct RoomdOptions {
    std::string bind = "127.0.0.1";   ///< listen address (loopback unless told otherwise)
    uint16_t port = kDefaultRoomPort; ///< 0 picks a free port (printed at start)
    std::string logFile;              ///< empty: stdout
    size_t maxPeers = 2048;           ///< connections at once
    size_t maxRooms = 1000;           ///< rooms at once
    double messageRate = 500;         ///< messages per second per peer (bursts up to one second's worth)
    size_t relayBytesPerSecond = 32 * 1024;  ///< bytes of messages and creations a peer may have relayed per second
    bool quiet = false;               ///< no per-peer info lines
    int tickMs = 1;                   ///< at most one send pass per tick (latency against CPU)
    size_t maxPeersPerAddress = 64;   ///< connections at once from one IP address
    int maxPlayers = 4;               ///< most players a room may ask for (at most 16)
    size_t bufferMessages = 1024;     ///< messages a room keeps for later joiners
    size_t bufferBytes = 128 * 1024;  ///< bytes a room keeps for later joiners
    size_t peerQueueBytes = 256 * 1024;  ///< outgoing data a peer may have waiting before it is dropped
    double passBudgetMs = 2.5;         ///< a longer pass stops the server taking new rooms and joins

    /// Parses argv; nullopt with `error` set on bad input, or with `help` set for --help.
    static std::optional<RoomdOptions> parse(int argc, char** argv, std::string& error, bool& help);
    /// The --help text.
    static const char* usage();
};

}  // namespace zs
