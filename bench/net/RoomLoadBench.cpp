// Load figures for zs-roomd: rooms of peers on loopback, offered at a steady rate as players
// arrive. Each admitted peer sends, every frame, one buffered control message of five booleans
// to the others and, 20 times a second, a stream of its object's 15 floats (60 bytes). Prints
// server CPU, relay latency, deliveries against what was sent (any shortfall), memory per room,
// what admission control refused, and what a late joiner of a running room got and how fast.
// usage: zs_bench_room_load [--rooms 250] [--peers 4] [--seconds 120] [--fps 60] [--stream-rate 20]
//                           [--tick-ms 1] [--max-peers N] [--offer-rate 100] [--aligned]
#include "bench/net/BenchSupport.h"
#include "net/RoomConnection.h"

#include <atomic>
#include <memory>
#include <mutex>

using namespace zs::bench;

namespace {

// One simulated player. A single worker drives it through a small state machine: wait for
// `retryAt`, ask, then either become active or be refused and try again. The extra last Peer is
// the late joiner, which the main thread polls itself; it uses just the connection and leaves the
// flags at their defaults.
struct Peer {
    zs::RoomConnection conn;
    int room = 0;
    bool host = false;
    bool asked = false;     ///< create or join sent
    bool refused = false;   ///< admission (or another rule) said no, for good
    // Zero at the start, so the first request isn't delayed; each refusal moves it one second past
    // the moment the refusal was read.
    int64_t retryAt = 0;    ///< refused for now: asks again then, as a player would
    bool active = false;    ///< in its room with its object made: sends frames
    int32_t object = 0;
    Clock::time_point next;  ///< its next frame
    int64_t frame = 0;
};

// The sums of all workers. Each worker counts in its own locals and adds them here once, under the
// mutex, as it ends; main reads them without the lock after joining the workers. "Expected" is the
// number of deliveries the sends should cause: one message in a room with four active peers adds
// 3.
struct Totals {
    std::mutex mutex;
    std::vector<int64_t> rpcNs, streamNs;
    uint64_t sentRpc = 0, sentStream = 0, expectedRpc = 0, expectedStream = 0;
    uint64_t gotRpc = 0, gotStream = 0, notices = 0, disconnects = 0;
};

// Both ends rely on this length: the sender puts the time stamp in the first two floats and a
// frame count in the third, and the receiver skips a stream of any other length.
constexpr int kStreamFloats = 15;

}  // namespace

// Runs in phases: start the server, connect every peer, offer the rooms along a ramp, wait until
// refusals have settled, then measure for `seconds` while the workers send and receive. The main
// thread samples the server and plays the late joiner meanwhile, then closes the window, waits for
// stragglers, joins the workers and prints the totals.
int main(int argc, char** argv) {
    int rooms = 250, perRoom = 4, fps = 60, streamRate = 20;
    double seconds = 120, offerRate = 100;
    std::string tickMs = "1", maxPeers;  // default: every peer and the late joiner
    bool aligned = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--aligned") {
            aligned = true;
            continue;
        }
        // Every option but --aligned takes a value, so a last option without one ends the parsing
        // and its default stands. An unknown option is skipped together with the argument after
        // it.
        if (i + 1 >= argc) break;
        std::string v = argv[++i];
        if (a == "--rooms") rooms = std::atoi(v.c_str());
        else if (a == "--peers") perRoom = std::atoi(v.c_str());
        else if (a == "--seconds") seconds = std::atof(v.c_str());
        else if (a == "--fps") fps = std::atoi(v.c_str());
        else if (a == "--stream-rate") streamRate = std::atoi(v.c_str());
        else if (a == "--tick-ms") tickMs = v;
        else if (a == "--max-peers") maxPeers = v;
        else if (a == "--offer-rate") offerRate = std::atof(v.c_str());
    }
    // Done before the server starts, because a child process inherits the limit in force when it
    // is spawned.
    raiseFileLimit();
    Server server;
    // Room for a late joiner in every room; every peer comes from loopback.
    if (maxPeers.empty()) maxPeers = std::to_string(std::min(4000, rooms * perRoom + 16));
    // With the defaults this allows 250 * 4 + 16 = 1016 peers, 251 rooms and 5 players a room. A
    // peer sends about 60 messages and 20 streams a second, well under the message rate of 1000
    // set here.
    if (!server.start({"--quiet", "--max-peers", maxPeers, "--max-per-address", maxPeers, "--max-rooms",
                       std::to_string(rooms + 1), "--max-players", std::to_string(std::min(16, perRoom + 1)),
                       "--msg-rate", "1000", "--tick-ms", tickMs})) {
        std::fprintf(stderr, "zs-roomd did not start\n");
        return 1;
    }
    std::printf("zs-roomd on port %u (tick %s ms); %d rooms x %d peers offered at %.0f rooms/s, %d fps (%s frames), "
                "%d streams/s, %.0f s; nproc %u\n",
                server.port, tickMs.c_str(), rooms, perRoom, offerRate, fps, aligned ? "aligned" : "spread",
                streamRate, seconds, std::thread::hardware_concurrency());
    // Taken before any peer connects: the baseline that is subtracted for the memory per admitted
    // room.
    long rssEmpty = server.rssKiB();

    const int total = rooms * perRoom;
    std::vector<std::unique_ptr<Peer>> peers;
    // One more than `total`: the extra peer is the late joiner. With four per room, peer 4 hosts
    // room 1 and peers 5 to 7 join it. Peers are held by pointer, so the addresses that workers
    // and `late` keep stay valid.
    for (int i = 0; i < total + 1; ++i) {
        peers.push_back(std::make_unique<Peer>());
        peers.back()->room = i < total ? i / perRoom : 0;
        peers.back()->host = i < total && i % perRoom == 0;
    }
    Peer& late = *peers.back();
    // Atomic because the peers of one room usually belong to different workers: the host's worker
    // publishes the outcome here and the joiners' workers wait for it.
    std::unique_ptr<std::atomic<int>[]> roomState(new std::atomic<int>[size_t(rooms)]);    // 0 offered, 1 made, -1 refused
    std::unique_ptr<std::atomic<int>[]> roomMembers(new std::atomic<int>[size_t(rooms)]);  // active peers
    // Set explicitly before any worker starts, since joiners act on the first value they read.
    for (int r = 0; r < rooms; ++r) roomState[r] = 0, roomMembers[r] = 0;

    // Between 2 and 12 workers, leaving some cores to the server and the main thread: 8 hardware
    // threads give 5 workers, 16 give 12.
    unsigned threads = std::max(2u, std::min(12u, std::thread::hardware_concurrency() - 3));
    // Counts workers that have finished their round of connecting, not peers.
    std::atomic<int> connected{0};
    std::atomic<bool> stop{false}, sending{true};
    // Zero means "not yet" in all three: workers hold back their room requests until the offer
    // starts, nothing is counted until the window starts, and a window without an end is still
    // open.
    std::atomic<int64_t> offerStartNs{0}, windowStartNs{0}, windowEndNs{0};
    // Shared by senders and receivers of streams. It is taken at the start of the run so that the
    // milliseconds since then stay small enough for a float to hold exactly.
    const int64_t epochNs = nowNs();
    Totals totals;
    zs::RoomConnection::RoomOptions options;
    // One seat more than the room's own peers, so that the late joiner fits in; 16 is the ceiling,
    // as in the server's arguments.
    options.maxPlayers = static_cast<uint8_t>(std::min(16, perRoom + 1));
    options.props = {{"mapName", "map1"}, {"sectorID", 0}, {"playerName", "Player's room"}};
    options.lobbyKeys = {"mapName", "sectorID", "playerName"};
    // 60 fps gives 16,666,666 ns. `fps` is a divisor here, so it has to be at least 1.
    const auto frame = std::chrono::nanoseconds(1'000'000'000 / fps);
    // Streams go out on every n-th frame, so the rate is rounded to a divisor of the frame rate:
    // 60 fps and 20 streams give every 3rd frame, while 25 streams give every 2nd, which is really
    // 30 a second. A rate above the frame rate means every frame.
    const int streamEvery = std::max(1, fps / std::max(1, streamRate));

    // Each worker owns every threads-th peer (the late joiner is the main thread's).
    auto worker = [&](unsigned t) {
        // With 5 workers, worker 1 owns peers 1, 6, 11 and so on. Each connection is thus driven
        // by one thread, and a room's load is spread over several.
        std::vector<Peer*> mine;
        for (size_t i = t; i < size_t(total); i += threads) mine.push_back(peers[i].get());
        std::vector<int64_t> rpcNs, streamNs;
        uint64_t sentRpc = 0, sentStream = 0, expectedRpc = 0, expectedStream = 0, gotRpc = 0, gotStream = 0,
                 notices = 0, disconnects = 0;
        zs::RoomConnection::Settings settings;
        settings.port = server.port;
        settings.gameVersion = "bench";
        // One handshake at a time per worker: the server holds few unfinished ones per address.
        // Every peer of the worker is pumped meanwhile, so none times out while others connect.
        zs::RoomConnection::Event ev;
        // Drains and discards events. That loses nothing the later loop needs, as no peer has
        // asked for a room yet, but a disconnect seen here isn't counted either.
        auto pumpMine = [&] {
            for (Peer* q : mine)
                while (q->conn.poll(ev, 0)) {
                }
        };
        for (Peer* p : mine) {
            settings.playerName = "p" + std::to_string(p - peers.front().get());
            p->conn.connect(settings);
            auto until = Clock::now() + std::chrono::seconds(20);
            // A peer that can't connect within 20 seconds is left behind and the worker goes on to
            // the next; main reports how many are missing.
            while (!p->conn.connected() && Clock::now() < until) {
                pumpMine();
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        }
        ++connected;
        while (offerStartNs.load() == 0) {
            pumpMine();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        while (!stop.load()) {
            int64_t now = nowNs();
            // Read once per pass, so that all sends and receipts of this pass are judged by the
            // same window.
            int64_t w0 = windowStartNs.load(), w1 = windowEndNs.load();
            bool inWindow = w0 != 0 && now >= w0 && (w1 == 0 || now < w1);
            auto nowTime = Clock::now();
            // Players refused as "busy" ask again a second later, until 10 s after the ramp.
            const int64_t giveUpAt = offerStartNs.load() + int64_t(1e9 * (offerRate > 0 ? rooms / offerRate : 0)) +
                                     10'000'000'000;
            for (Peer* p : mine) {
                // `asked` keeps a request from being repeated on every pass while its answer is on
                // the way; a refusal clears it and sets `retryAt`.
                if (!p->asked && !p->refused && now >= p->retryAt) {
                    if (p->host) {
                        // Offered at its place in the ramp.
                        int64_t at = offerStartNs.load() + int64_t(offerRate > 0 ? 1e9 * p->room / offerRate : 0);
                        // At 100 rooms a second, room 50 is created half a second after the start.
                        // An offer rate of zero or less offers all rooms at once.
                        if (now >= at) {
                            p->conn.createRoom("room" + std::to_string(p->room), options);
                            p->asked = true;
                        }
                    } else if (roomState[p->room].load() == 1) {
                        // Joiners wait until the host is in, so they don't ask for a room that
                        // doesn't exist yet.
                        p->conn.joinRoom("room" + std::to_string(p->room));
                        p->asked = true;
                    } else if (roomState[p->room].load() == -1) {
                        // The host gave up, so this room won't come; leaving frees the
                        // connection's slot on the server.
                        p->refused = true;
                        p->conn.disconnect();
                    }
                }
                // A peer that is 10 ms late keeps its rhythm, with the next frame due 6.7 ms from
                // now. After a stall of 100 ms, `next` is pulled up to one frame ago, so about
                // three sends follow closely instead of seven.
                if (p->active && sending.load() && nowTime >= p->next) {
                    // A stalled worker skips the frames it missed instead of sending them in a burst.
                    p->next = std::max(p->next + frame, nowTime - frame);
                    // One stamp serves both the message and the stream of this frame. In the
                    // message it follows the five booleans as arguments 5 and 6, where the
                    // receiver looks for it.
                    int64_t stamp = nowNs();
                    zs::NetArray args = {p->frame % 2 == 0, false, p->frame % 3 == 0, false, true};
                    for (auto& v : stampArgs(stamp)) args.push_back(v);
                    p->conn.rpc(p->object, "RPC_Controls", zs::RpcTarget::OthersBuffered, args);
                    // Read at the moment of sending, because members come and go. The late joiner
                    // isn't in `roomMembers`, so what it receives is neither expected nor counted
                    // as delivered here.
                    int others = roomMembers[p->room].load() - 1;
                    if (inWindow) ++sentRpc, expectedRpc += uint64_t(std::max(0, others));
                    // The first frame carries a stream, then every `streamEvery`-th. The counter
                    // is already advanced when it is written to the third float, which therefore
                    // starts at 1.
                    if (p->frame++ % streamEvery == 0) {
                        std::vector<float> values(kStreamFloats, 0.5f);
                        stampFloats(stamp, epochNs, values[0], values[1]);
                        values[2] = float(p->frame);
                        p->conn.stream({{p->object, {zs::NetValue(values)}}});
                        if (inWindow) ++sentStream, expectedStream += uint64_t(std::max(0, others));
                    }
                    // After both calls, so one flush covers the frame's message and its stream.
                    p->conn.flush();
                }
            }
            // Receive between sends, so latency reads the relay, not our frame time.
            for (Peer* p : mine) {
                zs::RoomConnection::Event ev;
                while (p->conn.poll(ev, 0)) {
                    if (ev.kind == zs::RoomConnection::Event::Kind::Disconnected) {
                        ++disconnects;
                        // The check keeps a peer that wasn't in its room from lowering the count.
                        // `asked` stays set, so this peer doesn't try again and the tally at the
                        // end finds it as dropped.
                        if (p->active) --roomMembers[p->room];
                        p->active = false;
                        continue;
                    }
                    const zs::Packet& pk = ev.packet;
                    int64_t got = nowNs();
                    switch (pk.type) {
                        case zs::PacketType::RoomJoined:
                            // For a host, joining its own room means the room was made; this
                            // releases the joiners waiting in the other workers.
                            if (p->host) roomState[p->room] = 1;
                            p->object = p->conn.actor() * zs::kIdsPerActor + 1;
                            // Before `active` is set, so the object exists by the time the first
                            // control message names it. Its id is built from the actor number,
                            // which keeps the ids of a room's members apart.
                            p->conn.instantiate(p->object, "Mult_MainPlayerLocal_S", zs::Vec3(), zs::kQuatIdentity, 0);
                            p->active = true;
                            ++roomMembers[p->room];
                            // Players' frames are not in step: spread over one frame unless aligned.
                            p->next = aligned ? Clock::now() : Clock::now() + frame * (p - peers.front().get()) / total;
                            break;
                        case zs::PacketType::CreateFailed:
                        case zs::PacketType::JoinFailed:
                            p->asked = false;
                            p->retryAt = got + 1'000'000'000;
                            // With the defaults the ramp lasts 250 / 100 = 2.5 s, so a refusal
                            // read 12.5 s or more after the start is final.
                            if (got >= giveUpAt) {
                                // A player refused for good goes away.
                                p->refused = true;
                                // Tells the room's joiners to leave as well; a refused joiner
                                // leaves the room's state alone.
                                if (p->host) roomState[p->room] = -1;
                                p->conn.disconnect();
                            }
                            break;
                        case zs::PacketType::Notice: ++notices; break;
                        case zs::PacketType::RpcEvent: {
                            int64_t sent;
                            // Judged by when it was sent, not when it arrived: a message from the
                            // window still counts if it comes in after the end, and one sent
                            // before the window does not.
                            if (pk.args.size() == 7 && readStampArgs(pk.args[5], pk.args[6], sent) && sent >= w0 &&
                                w0 != 0 && (w1 == 0 || sent < w1)) {
                                ++gotRpc;
                                rpcNs.push_back(got - sent);
                            }
                            break;
                        }
                        case zs::PacketType::StreamEvent:
                            for (const auto& e : pk.streams) {
                                // A null pointer stands for data of another shape, which is
                                // skipped like a wrong length.
                                auto values = e.data.size() == 1 ? e.data[0].get<std::vector<float>>() : nullptr;
                                if (!values || values->size() != kStreamFloats) continue;
                                int64_t sent = readStampFloats((*values)[0], (*values)[1], epochNs);
                                if (w0 != 0 && sent >= w0 && (w1 == 0 || sent < w1)) {
                                    ++gotStream;
                                    streamNs.push_back(got - sent);
                                }
                            }
                            break;
                        default: break;
                    }
                }
            }
            // Keeps an idle worker from spinning. A message that arrives during this sleep is
            // stamped after it, so the measured latency includes up to about half a millisecond of
            // waiting here.
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        // Taken once per worker, after its loop, so the lock doesn't disturb the measurement.
        std::lock_guard lock(totals.mutex);
        totals.rpcNs.insert(totals.rpcNs.end(), rpcNs.begin(), rpcNs.end());
        totals.streamNs.insert(totals.streamNs.end(), streamNs.begin(), streamNs.end());
        totals.sentRpc += sentRpc, totals.sentStream += sentStream;
        totals.expectedRpc += expectedRpc, totals.expectedStream += expectedStream;
        totals.gotRpc += gotRpc, totals.gotStream += gotStream;
        totals.notices += notices, totals.disconnects += disconnects;
    };
    // The workers use main's local variables by reference, so they have to be joined before those
    // go out of scope.
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < threads; ++t) workers.emplace_back(worker, t);
    while (connected.load() < int(threads)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    size_t notConnected = size_t(std::count_if(peers.begin(), peers.end() - 1, [](auto& p) { return !p->conn.connected(); }));
    std::printf("connected %zu of %d peers\n", size_t(total) - notConnected, total);
    // Releases the waiting workers and is the zero point of the ramp.
    offerStartNs = nowNs();
    // Warm-up: the whole ramp and the time refused players keep asking, then three seconds.
    double ramp = offerRate > 0 ? rooms / offerRate : 0;
    // Serves as the main thread's sleep, and keeps the late joiner's connection polled meanwhile.
    auto pumpLate = [&](double forSeconds) {
        auto until = Clock::now() + std::chrono::duration<double>(forSeconds);
        zs::RoomConnection::Event ev;
        while (Clock::now() < until) late.conn.poll(ev, 1);
    };
    // Refused players stop asking 10 s after the ramp, which leaves three seconds to settle: 15.5
    // s in all with the defaults.
    pumpLate(ramp + 13);
    int admitted = 0, refusedRooms = 0;
    for (int r = 0; r < rooms; ++r) {
        admitted += roomState[r] == 1;
        refusedRooms += roomState[r] == -1;
    }
    int activePeers = 0, refusedJoins = 0;
    for (int i = 0; i < total; ++i) {
        activePeers += peers[size_t(i)]->active;
        // Joiners who gave up although their room exists; those whose room was refused are left
        // out.
        refusedJoins += !peers[size_t(i)]->host && peers[size_t(i)]->refused && roomState[peers[size_t(i)]->room] == 1;
    }
    std::printf("admitted %d of %d rooms (%d refused to the end, asking again each second until 10 s after the "
                "ramp), %d peers sending, %d joins to admitted rooms refused\n",
                admitted, rooms, refusedRooms, activePeers, refusedJoins);
    long rssRooms = server.rssKiB();
    std::printf("server RSS: %ld KiB empty, %ld KiB with the admitted rooms running\n", rssEmpty, rssRooms);

    // The window opens together with the CPU and clock readings, so that all later figures cover
    // the same span.
    windowStartNs = nowNs();
    double cpu0 = server.cpuSeconds();
    auto t0 = Clock::now();
    // 120 s gives a sample every 20 s; a run under 30 s is sampled every 5 s.
    double sampleEvery = std::max(5.0, seconds / 6);
    // Without room 0 there is nothing to join, so the late joiner's part is skipped.
    bool lateDone = roomState[0] != 1;
    for (double elapsed = 0; elapsed < seconds;) {
        if (!lateDone && elapsed >= seconds / 2) {
            // A late joiner enters room 0 while it runs: how long until it is in, and what the
            // room's buffer hands it (each member's creation and latest controls).
            lateDone = true;
            // It connects now: at full scale its slot is one that a refused player left.
            zs::RoomConnection::Settings lateSettings;
            lateSettings.port = server.port;
            lateSettings.gameVersion = "bench";
            lateSettings.playerName = "late";
            late.conn.connect(lateSettings);
            {
                zs::RoomConnection::Event ev;
                auto until = Clock::now() + std::chrono::seconds(5);
                while (!late.conn.connected() && Clock::now() < until) late.conn.poll(ev, 1);
            }
            // The clock starts at the join request, after connecting. It isn't reset on a refusal,
            // so the printed times include any retries.
            auto asked = Clock::now();
            late.conn.joinRoom("room0");
            int lateRefusals = 0;
            // The maximum means that no retry is pending.
            auto retryAt = Clock::time_point::max();
            size_t creations = 0, controls = 0;
            // -1 is printed for a step that didn't happen within the ten seconds.
            double joinedMs = -1, replayMs = -1, liveMs = -1;
            int expected = roomMembers[0].load();
            zs::RoomConnection::Event ev;
            auto until = asked + std::chrono::seconds(10);
            while (Clock::now() < until && liveMs < 0) {
                if (Clock::now() >= retryAt) {
                    retryAt = Clock::time_point::max();
                    late.conn.joinRoom("room0");
                }
                if (!late.conn.poll(ev, 1) || ev.kind != zs::RoomConnection::Event::Kind::Packet) continue;
                double ms = std::chrono::duration<double, std::milli>(Clock::now() - asked).count();
                if (ev.packet.type == zs::PacketType::RoomJoined) joinedMs = ms;
                if (ev.packet.type == zs::PacketType::JoinFailed) {
                    if (++lateRefusals == 1) std::printf("late joiner refused: %s\n", ev.packet.text.c_str());
                    retryAt = Clock::now() + std::chrono::milliseconds(200);  // asks again shortly
                    continue;
                }
                if (ev.packet.type == zs::PacketType::InstantiateEvent) ++creations;
                if (ev.packet.type == zs::PacketType::RpcEvent) {
                    // Replayed and live messages are told apart by their order: with 4 members,
                    // the first 4 messages count as the replay and the 5th as live. The replay
                    // time is set if all 4 creations have also arrived by the 4th message,
                    // otherwise it stays at -1.
                    if (controls < size_t(expected)) {
                        ++controls;
                        if (controls == size_t(expected) && creations == size_t(expected)) replayMs = ms;
                    } else {
                        liveMs = ms;
                    }
                }
            }
            if (lateRefusals > 0) std::printf("late joiner refused %d times before it was let in\n", lateRefusals);
            std::printf("late joiner of room0 (%d players sending): in the room after %.2f ms; replay of %zu creations "
                        "and %zu buffered control messages (expected %d each) complete after %.2f ms; first live "
                        "message after %.2f ms\n",
                        expected, joinedMs, creations, controls, expected, replayMs, liveMs);
            if (late.conn.inRoom()) late.conn.leaveRoom();
        }
        // Steps are halved until the late joiner has had its turn, so that it comes close to
        // mid-run: with 120 s, steps of 10 s up to 60 s, then of 20 s.
        pumpLate(std::min(sampleEvery, seconds - elapsed) / (lateDone ? 1 : 2));
        elapsed = std::chrono::duration<double>(Clock::now() - t0).count();
        double cpu = server.cpuSeconds() - cpu0;
        long rss = server.rssKiB();
        // CPU is the average since the window opened, not since the last sample. The divisor is at
        // least 1, in case no room was admitted.
        std::printf("t=%5.0fs  server CPU %5.1f%% of one core  RSS %ld KiB  per admitted room %.1f KiB (%.1f KiB above "
                    "the empty server)\n",
                    elapsed, 100.0 * cpu / elapsed, rss, double(rss) / std::max(1, admitted),
                    double(rss - rssEmpty) / std::max(1, admitted));
        std::fflush(stdout);
    }
    // Closed before sending stops, so frames sent in between fall outside the window.
    windowEndNs = nowNs();
    double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    double cpu = server.cpuSeconds() - cpu0;
    sending = false;
    pumpLate(1.0);  // stragglers of the window still count
    // Set after the extra second, because the workers have to keep receiving for late deliveries
    // to be counted.
    stop = true;
    for (auto& w : workers) w.join();
    // Returns 0 when nothing was expected, which avoids dividing by zero, and when more arrived
    // than expected, where the unsigned difference would wrap. 990 of 1000 gives 1%.
    auto shortfall = [](uint64_t expected, uint64_t got) {
        return expected > got ? 100.0 * double(expected - got) / double(expected) : 0.0;
    };
    std::printf("buffered messages: %llu sent, %llu deliveries expected, %llu delivered (%.0f/s), shortfall %llu "
                "(%.3f%%)\n",
                (unsigned long long)totals.sentRpc, (unsigned long long)totals.expectedRpc,
                (unsigned long long)totals.gotRpc, double(totals.gotRpc) / wall,
                (unsigned long long)(totals.expectedRpc > totals.gotRpc ? totals.expectedRpc - totals.gotRpc : 0),
                shortfall(totals.expectedRpc, totals.gotRpc));
    std::printf("streams (60 bytes each): %llu sent, %llu deliveries expected, %llu delivered (%.0f/s), shortfall "
                "%llu (%.3f%%)\n",
                (unsigned long long)totals.sentStream, (unsigned long long)totals.expectedStream,
                (unsigned long long)totals.gotStream, double(totals.gotStream) / wall,
                (unsigned long long)(totals.expectedStream > totals.gotStream ? totals.expectedStream - totals.gotStream
                                                                               : 0),
                shortfall(totals.expectedStream, totals.gotStream));
    std::printf("relay latency (send -> other peer received), buffered messages: p50 %.3f ms  p99 %.3f ms\n",
                percentile(totals.rpcNs, 0.5), percentile(totals.rpcNs, 0.99));
    std::printf("relay latency, streams: p50 %.3f ms  p99 %.3f ms\n", percentile(totals.streamNs, 0.5),
                percentile(totals.streamNs, 0.99));
    // The CPU share covers the window, while notices and disconnects are counted from the start of
    // the offer.
    std::printf("server CPU over the run: %.1f%% of one core; refusal notices %llu, disconnects %llu\n",
                100.0 * cpu / wall, (unsigned long long)totals.notices, (unsigned long long)totals.disconnects);
    // Peers that asked, weren't refused and are no longer in a room. It has to be counted before
    // the disconnects below, which would make every peer look dropped.
    size_t dropped = size_t(std::count_if(peers.begin(), peers.end() - 1,
                                          [](auto& p) { return p->asked && !p->refused && !p->conn.inRoom(); }));
    std::printf("admitted peers dropped: %zu of %d\n", dropped, activePeers);
    // Read while the server still runs, since the figure comes from its entry under /proc.
    std::printf("server RSS at the end: %ld KiB\n", server.rssKiB());
    for (auto& p : peers) p->conn.disconnect();
    server.stop();
    return 0;
}
