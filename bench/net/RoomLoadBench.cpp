// Load figures for zs-roomd: rooms of peers on loopback, each peer sending one buffered message
// per frame and streaming its object. Prints server CPU, relay latency and memory per room.
// usage: zs_bench_room_load [--rooms 250] [--peers 4] [--seconds 120] [--fps 60] [--stream-rate 20]
//                           [--tick-ms 1] [--max-peers 4000] [--aligned]
#include "net/RoomConnection.h"

#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

int64_t nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

struct Server {
    pid_t pid = -1;
    uint16_t port = 0;

    bool start(const std::string& tickMs, const std::string& maxPeers) {
        int out[2];
        if (pipe(out) != 0) return false;
        std::vector<std::string> args = {ZS_BINARY_DIR "/app/zs-roomd", "--port", "0", "--quiet",
                                         "--max-peers", maxPeers, "--msg-rate", "1000", "--tick-ms", tickMs};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        if (rc != 0) return false;
        FILE* in = fdopen(out[0], "r");
        char line[512];
        while (fgets(line, sizeof line, in)) {
            if (const char* at = std::strstr(line, "listening on 127.0.0.1:")) {
                port = static_cast<uint16_t>(std::atoi(at + std::strlen("listening on 127.0.0.1:")));
                break;
            }
        }
        // Keep draining its output so the server never blocks on a full pipe.
        std::thread([in] {
            char buf[512];
            while (fgets(buf, sizeof buf, in)) std::fputs(buf, stderr);
            fclose(in);
        }).detach();
        return port != 0;
    }
    void stop() {
        if (pid <= 0) return;
        kill(pid, SIGTERM);
        int status;
        waitpid(pid, &status, 0);
    }
    /// CPU seconds (user + system) used so far.
    double cpuSeconds() const {
        std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
        std::string text((std::istreambuf_iterator<char>(in)), {});
        auto close = text.rfind(')');
        std::istringstream rest(text.substr(close + 2));
        std::string field;
        unsigned long utime = 0, stime = 0;
        for (int i = 3; i <= 15 && rest >> field; ++i) {
            if (i == 14) utime = std::stoul(field);
            if (i == 15) stime = std::stoul(field);
        }
        return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
    }
    /// Resident memory in KiB.
    long rssKiB() const {
        std::ifstream in("/proc/" + std::to_string(pid) + "/status");
        std::string line;
        while (std::getline(in, line))
            if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
        return 0;
    }
};

struct Peer {
    zs::RoomConnection conn;
    int32_t object = 0;
};

struct Latencies {
    std::mutex mutex;
    std::vector<int64_t> rpcNs, streamNs;
    uint64_t rpcs = 0, streams = 0, notices = 0, disconnects = 0;
};

double percentile(std::vector<int64_t>& v, double p) {
    if (v.empty()) return 0;
    size_t i = std::min(v.size() - 1, size_t(p * double(v.size())));
    std::nth_element(v.begin(), v.begin() + long(i), v.end());
    return double(v[i]) / 1e6;
}

void pump(Peer& peer, std::vector<int64_t>* rpcNs, std::vector<int64_t>* streamNs, uint64_t& notices,
          uint64_t& disconnects) {
    zs::RoomConnection::Event ev;
    while (peer.conn.poll(ev, 0)) {
        if (ev.kind == zs::RoomConnection::Event::Kind::Disconnected) {
            ++disconnects;
            continue;
        }
        const zs::Packet& p = ev.packet;
        int64_t now = nowNs();
        if (p.type == zs::PacketType::RpcEvent && rpcNs && p.args.size() == 2) {
            auto lo = p.args[0].get<int32_t>(), hi = p.args[1].get<int32_t>();
            if (lo && hi) rpcNs->push_back(now - ((int64_t(*hi) << 32) | uint32_t(*lo)));
        } else if (p.type == zs::PacketType::StreamEvent && streamNs) {
            for (const auto& e : p.streams)
                if (e.data.size() == 3)
                    if (auto lo = e.data[1].get<int32_t>(), hi = e.data[2].get<int32_t>(); lo && hi)
                        streamNs->push_back(now - ((int64_t(*hi) << 32) | uint32_t(*lo)));
        } else if (p.type == zs::PacketType::Notice) {
            ++notices;
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    int rooms = 250, perRoom = 4, fps = 60, streamRate = 20;
    std::string tickMs = "1", maxPeers = "4000";
    double seconds = 120;
    bool aligned = false;
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "--aligned") aligned = true;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string a = argv[i];
        if (a == "--aligned") {
            --i;
            continue;
        }
        if (a == "--rooms") rooms = std::atoi(argv[i + 1]);
        else if (a == "--peers") perRoom = std::atoi(argv[i + 1]);
        else if (a == "--seconds") seconds = std::atof(argv[i + 1]);
        else if (a == "--fps") fps = std::atoi(argv[i + 1]);
        else if (a == "--stream-rate") streamRate = std::atoi(argv[i + 1]);
        else if (a == "--tick-ms") tickMs = argv[i + 1];
        else if (a == "--max-peers") maxPeers = argv[i + 1];
    }
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);

    Server server;
    if (!server.start(tickMs, maxPeers)) {
        std::fprintf(stderr, "zs-roomd did not start\n");
        return 1;
    }
    std::printf("zs-roomd on port %u (tick %s ms); %d rooms x %d peers, %d fps (%s frames), %d streams/s, %.0f s; nproc %u\n",
                server.port, tickMs.c_str(), rooms, perRoom, fps, aligned ? "aligned" : "spread", streamRate, seconds,
                std::thread::hardware_concurrency());
    long rssEmpty = server.rssKiB();

    const int total = rooms * perRoom;
    std::vector<std::unique_ptr<Peer>> peers;
    zs::RoomConnection::Settings settings;
    settings.port = server.port;
    settings.gameVersion = "bench";
    uint64_t ignoredNotices = 0, ignoredDisc = 0;
    for (int i = 0; i < total; ++i) {
        peers.push_back(std::make_unique<Peer>());
        settings.playerName = "p" + std::to_string(i);
        peers.back()->conn.connect(settings);
    }
    auto pumpAll = [&] {
        for (auto& p : peers) pump(*p, nullptr, nullptr, ignoredNotices, ignoredDisc);
    };
    auto waitAll = [&](auto done, double limit) {
        auto until = Clock::now() + std::chrono::duration<double>(limit);
        while (Clock::now() < until) {
            pumpAll();
            if (std::all_of(peers.begin(), peers.end(), [&](auto& p) { return done(*p); })) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    };
    if (!waitAll([](Peer& p) { return p.conn.connected(); }, 60)) {
        std::fprintf(stderr, "not every peer connected\n");
        server.stop();
        return 1;
    }
    zs::RoomConnection::RoomOptions options;
    options.maxPlayers = static_cast<uint8_t>(perRoom);
    options.props = {{"mapName", "map1"}, {"sectorID", 0}, {"playerName", "Player's room"}};
    options.lobbyKeys = {"mapName", "sectorID", "playerName"};
    for (int r = 0; r < rooms; ++r) peers[size_t(r * perRoom)]->conn.createRoom("room" + std::to_string(r), options);
    for (int r = 0; r < rooms; ++r) {
        auto& host = *peers[size_t(r * perRoom)];
        auto until = Clock::now() + std::chrono::seconds(30);
        while (!host.conn.inRoom() && Clock::now() < until) {
            pumpAll();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        for (int k = 1; k < perRoom; ++k) peers[size_t(r * perRoom + k)]->conn.joinRoom("room" + std::to_string(r));
    }
    if (!waitAll([](Peer& p) { return p.conn.inRoom(); }, 60)) {
        std::fprintf(stderr, "not every peer joined its room\n");
        server.stop();
        return 1;
    }
    for (auto& p : peers) {
        p->object = p->conn.actor() * zs::kIdsPerActor + 1;
        p->conn.instantiate(p->object, "Mult_MainPlayerLocal_S", zs::Vec3(), zs::kQuatIdentity, 0);
    }
    pumpAll();
    long rssRooms = server.rssKiB();
    std::printf("server RSS: %ld KiB empty, %ld KiB with %d rooms set up\n", rssEmpty, rssRooms, rooms);

    // Load: one thread per group of peers, each running frames at `fps`.
    unsigned threads = std::max(2u, std::min(12u, std::thread::hardware_concurrency() - 3));
    std::atomic<bool> stop{false};
    std::atomic<bool> measuring{false};
    Latencies lat;
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            std::vector<int64_t> rpcNs, streamNs;
            uint64_t notices = 0, disconnects = 0;
            int streamEvery = std::max(1, fps / std::max(1, streamRate));
            auto frame = std::chrono::nanoseconds(1'000'000'000 / fps);
            // Each peer runs its own frames. Players' frames are not aligned, so by default their
            // starts are spread evenly over one frame; --aligned starts every peer's frame in the
            // same instant (a burst of every peer's message at once, 60 times a second).
            struct Clocked {
                Peer* peer;
                Clock::time_point next;
                int64_t frame = 0;
            };
            std::vector<Clocked> mine;
            auto start = Clock::now();
            for (size_t i = t; i < peers.size(); i += threads)
                mine.push_back({peers[i].get(), aligned ? start : start + frame * int64_t(i) / int64_t(peers.size())});
            while (!stop.load()) {
                bool keep = measuring.load();
                auto nowTime = Clock::now();
                for (Clocked& c : mine) {
                    Peer& p = *c.peer;
                    // A dropped peer stays dropped; it is counted at the end, not resent for.
                    if (nowTime < c.next || !p.conn.inRoom()) continue;
                    c.next += frame;
                    int64_t now = nowNs();
                    zs::NetArray stamp = {int32_t(uint32_t(now)), int32_t(now >> 32)};
                    p.conn.rpc(p.object, "RPC_Controls", zs::RpcTarget::OthersBuffered, stamp);
                    if (c.frame++ % streamEvery == 0)
                        p.conn.stream({{p.object, {zs::Vec3(float(c.frame), 0, 0), stamp[0], stamp[1]}}});
                    p.conn.flush();
                }
                // Receive between sends, so latency reads the relay, not our frame time.
                for (Clocked& c : mine)
                    pump(*c.peer, keep ? &rpcNs : nullptr, keep ? &streamNs : nullptr, notices, disconnects);
                std::this_thread::sleep_for(std::chrono::microseconds(500));
            }
            std::lock_guard lock(lat.mutex);
            lat.rpcs += rpcNs.size();
            lat.streams += streamNs.size();
            lat.rpcNs.insert(lat.rpcNs.end(), rpcNs.begin(), rpcNs.end());
            lat.streamNs.insert(lat.streamNs.end(), streamNs.begin(), streamNs.end());
            lat.notices += notices;
            lat.disconnects += disconnects;
        });
    }
    std::this_thread::sleep_for(std::chrono::seconds(3));  // warm-up
    measuring = true;
    double cpu0 = server.cpuSeconds();
    auto t0 = Clock::now();
    double sampleEvery = std::max(5.0, seconds / 6);
    for (double elapsed = 0; elapsed < seconds;) {
        std::this_thread::sleep_for(std::chrono::duration<double>(std::min(sampleEvery, seconds - elapsed)));
        elapsed = std::chrono::duration<double>(Clock::now() - t0).count();
        double cpu = server.cpuSeconds() - cpu0;
        long rss = server.rssKiB();
        std::printf("t=%5.0fs  server CPU %5.1f%% of one core  RSS %ld KiB  per room %.1f KiB (%.1f KiB above the empty server)\n",
                    elapsed, 100.0 * cpu / elapsed, rss, double(rss) / rooms, double(rss - rssEmpty) / rooms);
        std::fflush(stdout);
    }
    measuring = false;
    stop = true;
    for (auto& w : workers) w.join();
    double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    double cpu = server.cpuSeconds() - cpu0;
    std::printf("relayed buffered messages: %llu (%.0f/s), streams: %llu (%.0f/s), refusals %llu, disconnects %llu\n",
                (unsigned long long)lat.rpcs, double(lat.rpcs) / wall, (unsigned long long)lat.streams,
                double(lat.streams) / wall, (unsigned long long)lat.notices, (unsigned long long)lat.disconnects);
    std::printf("relay latency (send -> other peer received), buffered messages: p50 %.3f ms  p99 %.3f ms\n",
                percentile(lat.rpcNs, 0.5), percentile(lat.rpcNs, 0.99));
    std::printf("relay latency, streams: p50 %.3f ms  p99 %.3f ms\n", percentile(lat.streamNs, 0.5),
                percentile(lat.streamNs, 0.99));
    std::printf("server CPU over the run: %.1f%% of one core\n", 100.0 * cpu / wall);
    size_t dropped = size_t(std::count_if(peers.begin(), peers.end(), [](auto& p) { return !p->conn.inRoom(); }));
    std::printf("peers dropped: %zu of %d\n", dropped, total);
    for (auto& p : peers) p->conn.disconnect();
    server.stop();
    return 0;
}
