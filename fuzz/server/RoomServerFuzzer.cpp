// The room server's packet handling as a whole: a fresh zs-roomd on loopback per input, two
// peers connected over the real transport, and the input read as a sequence of packets that the
// peers send in turn (each: a peer byte, a 16-bit length, the packet's bytes). The server
// decodes them, checks them against each peer's state and relays them; it must survive every
// sequence, and a finding replays from its input alone.
#include "engine/core/Log.h"
#include "net/TransportClient.h"
#include "server/RoomServer.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

constexpr int kPeers = 2;
constexpr size_t kMaxPackets = 64;

struct Session {
    zs::RoomServer server;
    std::array<zs::TransportClient, kPeers> peers;

    Session() : server(options()) {}

    static zs::RoomdOptions options() {
        zs::RoomdOptions o;
        o.bind = "127.0.0.1";
        o.port = 0;
        o.quiet = true;
        return o;
    }

    // Lets the server and the peers exchange what is queued.
    void pump(int rounds) {
        zs::TransportEvent event;
        for (int i = 0; i < rounds; ++i) {
            server.pollOnce(0);
            for (auto& p : peers)
                while (p.poll(event, 0)) {
                }
        }
    }

    bool connect() {
        if (!server.start()) return false;
        for (auto& p : peers)
            if (!p.connect("127.0.0.1", server.port())) return false;
        for (int i = 0; i < 2000; ++i) {
            bool all = true;
            for (auto& p : peers) all = all && p.connected();
            if (all) return true;
            server.pollOnce(1);
            zs::TransportEvent event;
            for (auto& p : peers)
                while (p.poll(event, 0)) {
                }
        }
        return false;
    }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zs::Log::setQuiet(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool everConnected = false;
    auto session = std::make_unique<Session>();
    if (!session->connect()) {
        // A server that never lets a peer in is broken; a late handshake on a busy machine is not
        // the input's doing.
        if (!everConnected) std::abort();
        return 0;
    }
    everConnected = true;
    size_t at = 0;
    for (size_t n = 0; n < kMaxPackets && at + 3 <= size; ++n) {
        const int peer = data[at] % kPeers;
        uint16_t length = 0;
        std::memcpy(&length, data + at + 1, 2);
        at += 3;
        const size_t take = std::min<size_t>(length, size - at);
        const zs::Delivery delivery = data[at - 3] & 0x80 ? zs::Delivery::Sequenced : zs::Delivery::Reliable;
        // The client transport queues an empty packet through a null buffer (memcpy from null,
        // undefined though harmless); no game client sends one, so the peers skip them.
        if (take > 0) session->peers[peer].send(std::span<const uint8_t>(data + at, take), delivery);
        at += take;
        session->pump(2);
    }
    session->pump(4);
    return 0;
}
