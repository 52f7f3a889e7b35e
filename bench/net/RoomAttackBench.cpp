// zs-roomd under attack, at full scale: a well-behaved pair of players in one room exchanges a
// buffered control message every frame while each attack runs beside it, and the pair's relay
// latency is printed next to its figures without the attack. Attacks: a flood of half-open
// connection requests from one socket (a burst of 2,000, then 3,000 a second), the same against
// a server with --max-peers 100, and 100 or 200 peers that send within the message rate but read
// only every 250 ms. During the floods a new player tries to connect every half second.
// usage: zs_bench_room_attacks [--seconds 10] [--only 1..4] [--slow-bytes 1000]
#include "bench/net/BenchSupport.h"
#include "net/RoomConnection.h"

#include "net/enet/HandshakeFlood.h"

#include <atomic>
#include <functional>
#include <memory>

using namespace zs::bench;

namespace {

struct PairFigures {
    std::vector<int64_t> latencyNs;
    uint64_t sent = 0, delivered = 0;
    bool dropped = false;
};

zs::RoomConnection::Settings settingsFor(uint16_t port, const std::string& name) {
    zs::RoomConnection::Settings s;
    s.port = port;
    s.gameVersion = "bench";
    s.playerName = name;
    return s;
}

bool pumpUntil(std::vector<zs::RoomConnection*> conns, const std::function<bool()>& done, double seconds) {
    auto until = Clock::now() + std::chrono::duration<double>(seconds);
    zs::RoomConnection::Event ev;
    while (Clock::now() < until) {
        for (auto* c : conns)
            while (c->poll(ev, 0)) {
            }
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return false;
}

/// The well-behaved pair: joins a room and exchanges 60 messages a second each way until
/// `stop`; latency is measured at the receiver.
PairFigures runPair(uint16_t port, const std::atomic<bool>& stop, std::atomic<bool>& ready) {
    PairFigures out;
    zs::RoomConnection a, b;
    a.connect(settingsFor(port, "pairA"));
    b.connect(settingsFor(port, "pairB"));
    if (!pumpUntil({&a, &b}, [&] { return a.connected() && b.connected(); }, 20)) {
        out.dropped = true;
        ready = true;
        return out;
    }
    zs::RoomConnection::RoomOptions o;
    a.createRoom("pair", o);
    pumpUntil({&a, &b}, [&] { return a.inRoom(); }, 10);
    b.joinRoom("pair");
    pumpUntil({&a, &b}, [&] { return b.inRoom(); }, 10);
    int32_t objA = a.actor() * zs::kIdsPerActor + 1, objB = b.actor() * zs::kIdsPerActor + 1;
    a.instantiate(objA, "Mult_MainPlayerLocal_S", zs::Vec3(), zs::kQuatIdentity, 0);
    b.instantiate(objB, "Mult_MainPlayerLocal_S", zs::Vec3(), zs::kQuatIdentity, 0);
    pumpUntil({&a, &b}, [] { return false; }, 0.3);
    ready = true;
    auto frame = std::chrono::nanoseconds(1'000'000'000 / 60);
    auto next = Clock::now();
    while (!stop.load()) {
        if (Clock::now() >= next) {
            next += frame;
            for (auto [conn, obj] : {std::pair{&a, objA}, std::pair{&b, objB}}) {
                if (!conn->inRoom()) continue;
                zs::NetArray args = {true, false, false, true, false};
                for (auto& v : stampArgs(nowNs())) args.push_back(v);
                conn->rpc(obj, "RPC_Controls", zs::RpcTarget::OthersBuffered, args);
                conn->flush();
                ++out.sent;
            }
        }
        zs::RoomConnection::Event ev;
        for (auto* c : {&a, &b})
            while (c->poll(ev, 0)) {
                if (ev.kind == zs::RoomConnection::Event::Kind::Disconnected) out.dropped = true;
                int64_t sent;
                if (ev.kind == zs::RoomConnection::Event::Kind::Packet && ev.packet.type == zs::PacketType::RpcEvent &&
                    ev.packet.args.size() == 7 && readStampArgs(ev.packet.args[5], ev.packet.args[6], sent)) {
                    out.latencyNs.push_back(nowNs() - sent);
                    ++out.delivered;
                }
            }
        std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    a.disconnect();
    b.disconnect();
    return out;
}

/// One socket sending a burst of 2,000 connection requests, then 3,000 a second; it never
/// finishes a handshake.
void flood(uint16_t port, const std::atomic<bool>& stop, uint64_t& sent) {
    zs::enet::HandshakeFlood host;
    if (!host.ok()) return;
    sent += host.burst(port, 2000);
    auto next = Clock::now();
    while (!stop.load()) {
        next += std::chrono::milliseconds(1);
        sent += host.burst(port, 3);
        std::this_thread::sleep_until(next);
    }
}

/// Peers in rooms of four that each send 400 messages a second of `bytes` (within the default
/// rate of 500) to the others and read what arrived only every 250 ms.
void slowReaders(uint16_t port, int count, size_t bytes, const std::atomic<bool>& stop, int& dropped, int& joined) {
    std::vector<std::unique_ptr<zs::RoomConnection>> conns;
    std::vector<zs::RoomConnection*> all;  // set-up pumps every reader, so none times out
    for (int i = 0; i < count; ++i) {
        conns.push_back(std::make_unique<zs::RoomConnection>());
        all.push_back(conns.back().get());
        conns.back()->connect(settingsFor(port, "slow" + std::to_string(i)));
        pumpUntil(all, [&] { return conns.back()->connected(); }, 10);
    }
    for (int i = 0; i < count; i += 4) {
        zs::RoomConnection::RoomOptions o;
        conns[size_t(i)]->createRoom("slow" + std::to_string(i), o);
        pumpUntil(all, [&] { return conns[size_t(i)]->inRoom(); }, 10);
        for (int k = i + 1; k < std::min(count, i + 4); ++k) {
            conns[size_t(k)]->joinRoom("slow" + std::to_string(i));
            pumpUntil(all, [&] { return conns[size_t(k)]->inRoom(); }, 10);
        }
    }
    for (auto& c : conns) joined += c->inRoom();
    std::string filler(bytes, 's');
    auto nextSend = Clock::now(), nextRead = Clock::now();
    while (!stop.load()) {
        auto now = Clock::now();
        if (now >= nextSend) {
            nextSend += std::chrono::microseconds(2500);
            for (auto& c : conns)
                if (c->inRoom()) {
                    c->rpc(1, "RPC_Chatter", zs::RpcTarget::Others, {filler});
                    c->flush();
                }
        }
        if (now >= nextRead) {
            nextRead += std::chrono::milliseconds(250);
            zs::RoomConnection::Event ev;
            for (auto& c : conns)
                while (c->poll(ev, 0)) {
                }
        }
        std::this_thread::sleep_until(std::min(nextSend, nextRead));
    }
    for (auto& c : conns) dropped += !c->inRoom();
}

struct Scenario {
    std::string name;
    std::vector<std::string> serverArgs;
    bool flooding = false;
    int slow = 0;
};

}  // namespace

int main(int argc, char** argv) {
    double seconds = 10;
    size_t slowBytes = 1000;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::string(argv[i]) == "--seconds") seconds = std::atof(argv[i + 1]);
        if (std::string(argv[i]) == "--slow-bytes") slowBytes = size_t(std::atoi(argv[i + 1]));
    }
    raiseFileLimit();
    std::vector<Scenario> scenarios = {
        {"no attack", {}, false, 0},
        {"flood of half-open connection requests", {}, true, 0},
        {"the same flood, --max-peers 100", {"--max-peers", "100"}, true, 0},
        // On loopback every reader shares one address.
        {"100 slow readers", {"--max-per-address", "4000"}, false, 100},
        {"200 slow readers", {"--max-per-address", "4000"}, false, 200},
    };
    // --only N runs one scenario (0 is always run first for the reference figures).
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "--only") {
            size_t only = size_t(std::atoi(argv[i + 1]));
            if (only > 0 && only < scenarios.size()) scenarios = {scenarios[0], scenarios[only]};
        }
    std::printf("well-behaved pair: 60 buffered messages a second each way, %.0f s per scenario; nproc %u\n", seconds,
                std::thread::hardware_concurrency());
    double baseP50 = 0, baseP99 = 0;
    for (const auto& sc : scenarios) {
        Server server;
        std::vector<std::string> args = {"--quiet"};
        args.insert(args.end(), sc.serverArgs.begin(), sc.serverArgs.end());
        if (!server.start(args)) {
            std::fprintf(stderr, "zs-roomd did not start\n");
            return 1;
        }
        std::atomic<bool> stopAttack{false}, stopPair{false}, pairReady{false};
        uint64_t floodSent = 0;
        int slowDropped = 0, slowJoined = 0;
        // The pair's room runs first; then the attack starts beside it.
        PairFigures pair;
        std::thread pairThread([&] { pair = runPair(server.port, stopPair, pairReady); });
        while (!pairReady.load()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::thread attack;
        if (sc.flooding) attack = std::thread([&] { flood(server.port, stopAttack, floodSent); });
        if (sc.slow > 0)
            attack = std::thread([&] { slowReaders(server.port, sc.slow, slowBytes, stopAttack, slowDropped, slowJoined); });
        // New players during the attack: one connection attempt every half second.
        int attempts = 0, connected = 0;
        std::vector<int64_t> connectNs;
        long peakRss = 0;
        auto end = Clock::now() + std::chrono::duration<double>(seconds);
        while (Clock::now() < end) {
            peakRss = std::max(peakRss, server.rssKiB());
            if (sc.flooding) {
                zs::RoomConnection c;
                int64_t t0 = nowNs();
                c.connect(settingsFor(server.port, "newcomer"));
                ++attempts;
                if (pumpUntil({&c}, [&] { return c.connected(); }, 3)) {
                    ++connected;
                    connectNs.push_back(nowNs() - t0);
                }
                c.disconnect();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
        stopPair = true;
        pairThread.join();
        stopAttack = true;
        if (attack.joinable()) attack.join();
        server.stop();
        double p50 = percentile(pair.latencyNs, 0.5), p99 = percentile(pair.latencyNs, 0.99);
        if (sc.name == "no attack") baseP50 = p50, baseP99 = p99;
        std::printf("%-40s pair p50 %7.3f ms  p99 %8.3f ms  (no attack: %.3f / %.3f)  delivered %llu of %llu%s; "
                    "server RSS peak %ld KiB\n",
                    sc.name.c_str(), p50, p99, baseP50, baseP99, (unsigned long long)pair.delivered,
                    (unsigned long long)pair.sent, pair.dropped ? "; PAIR DROPPED" : "", peakRss);
        if (sc.flooding)
            std::printf("    %llu connection requests sent; new players connected %d of %d, p50 %.2f ms, max %.2f ms\n",
                        (unsigned long long)floodSent, connected, attempts, percentile(connectNs, 0.5),
                        percentile(connectNs, 1.0));
        if (sc.slow > 0)
            std::printf("    slow readers (%zu-byte messages) in rooms %d of %d, dropped by the server %d\n", slowBytes,
                        slowJoined, sc.slow, slowDropped);
        std::fflush(stdout);
    }
    return 0;
}
