// The server transport's batched socket I/O, in one process: packets queued for a peer in one
// tick share datagrams (acknowledgements included) without losing reliable order, and a server
// that stalls for a moment does not get every packet in flight resent many times over.
#include "net/TransportClient.h"
#include "net/TransportServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace zs {
namespace {

using Clock = std::chrono::steady_clock;

/// A packet that names its stream and its number, padded to `size` bytes.
std::vector<uint8_t> numbered(uint32_t stream, uint32_t n, size_t size) {
    std::vector<uint8_t> bytes(std::max<size_t>(size, 8), uint8_t(n));
    std::memcpy(bytes.data(), &stream, 4);
    std::memcpy(bytes.data() + 4, &n, 4);
    return bytes;
}
std::pair<uint32_t, uint32_t> numberOf(const std::vector<uint8_t>& bytes) {
    uint32_t stream = 0, n = 0;
    if (bytes.size() >= 8) {
        std::memcpy(&stream, bytes.data(), 4);
        std::memcpy(&n, bytes.data() + 4, 4);
    }
    return {stream, n};
}

/// Where reliable packets must arrive once each, in order; sequenced ones never go back.
struct Inbox {
    std::map<uint32_t, uint32_t> nextReliable;  // stream -> next number expected
    std::map<uint32_t, uint32_t> lastSequenced;
    int faults = 0;
    void take(const std::vector<uint8_t>& bytes) {
        auto [stream, n] = numberOf(bytes);
        if (stream >= 1000) {
            auto it = lastSequenced.find(stream);
            if (it != lastSequenced.end() && n <= it->second) ++faults;
            lastSequenced[stream] = n;
            return;
        }
        if (n != nextReliable[stream]) ++faults;
        nextReliable[stream] = n + 1;
    }
};

class TransportBatch : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.listen("127.0.0.1", 0, 8));
        for (int i = 0; i < 3; ++i) {
            clients.push_back(std::make_unique<TransportClient>());
            ASSERT_TRUE(clients.back()->connect("127.0.0.1", server.port()));
        }
        inboxes.resize(clients.size());
        auto until = Clock::now() + std::chrono::seconds(20);
        while (ids.size() < clients.size() && Clock::now() < until) {
            serverTick();
            pumpClients();
        }
        ASSERT_EQ(ids.size(), clients.size());
        until = Clock::now() + std::chrono::seconds(20);
        while (!allConnected() && Clock::now() < until) {
            serverTick();
            pumpClients();
        }
        ASSERT_TRUE(allConnected());
    }

    bool allConnected() const {
        for (auto& c : clients)
            if (!c->connected()) return false;
        return true;
    }

    /// One server tick the way zs-roomd runs it: take every event, then flush once.
    void serverTick() {
        TransportEvent ev;
        bool first = true;
        while (server.poll(ev, first ? 1 : 0)) {
            first = false;
            if (ev.kind == TransportEvent::Kind::Connected) ids.push_back(ev.peer);
            if (ev.kind == TransportEvent::Kind::Disconnected) ++serverDisconnects;
            if (ev.kind == TransportEvent::Kind::Received) serverInbox.take(ev.data);
        }
        server.flush();
    }

    void pumpClients() {
        for (size_t i = 0; i < clients.size(); ++i) {
            TransportEvent ev;
            while (clients[i]->poll(ev, 0)) {
                if (ev.kind == TransportEvent::Kind::Disconnected) ++clientDisconnects;
                if (ev.kind == TransportEvent::Kind::Received) inboxes[i].take(ev.data);
            }
        }
    }

    TransportServer server;
    std::vector<std::unique_ptr<TransportClient>> clients;
    std::vector<uint32_t> ids;
    std::vector<Inbox> inboxes;
    Inbox serverInbox;
    int serverDisconnects = 0, clientDisconnects = 0;
};

TEST_F(TransportBatch, ReliableOrderSurvivesSharedDatagramsBothWays) {
    std::mt19937 random(7);
    std::uniform_int_distribution<size_t> size(8, 700);  // some ticks overflow one datagram
    uint32_t sentToClient = 0, sentToServer[3] = {0, 0, 0}, sequenced = 0;
    for (int tick = 0; tick < 200; ++tick) {
        // Each tick: several reliable packets per client, to one and to many, with streams
        // between them, and every client answering with its own.
        for (int k = 0; k < 4; ++k) {
            auto bytes = numbered(1, sentToClient++, size(random));
            server.sendMany(ids, bytes, Delivery::Reliable);
            server.send(ids[size_t(k) % ids.size()], numbered(1000, sequenced++, 20), Delivery::Sequenced);
        }
        for (size_t i = 0; i < clients.size(); ++i) {
            clients[i]->send(numbered(10 + uint32_t(i), sentToServer[i]++, size(random)), Delivery::Reliable);
            if (tick % 3 == 0) clients[i]->flush();
        }
        serverTick();
        pumpClients();
    }
    auto until = Clock::now() + std::chrono::seconds(30);
    auto done = [&] {
        for (auto& inbox : inboxes)
            if (inbox.nextReliable[1] != sentToClient) return false;
        for (size_t i = 0; i < clients.size(); ++i)
            if (serverInbox.nextReliable[10 + uint32_t(i)] != sentToServer[i]) return false;
        return true;
    };
    while (!done() && Clock::now() < until) {
        for (auto& c : clients) c->flush();
        serverTick();
        pumpClients();
    }
    EXPECT_TRUE(done());
    for (auto& inbox : inboxes) EXPECT_EQ(inbox.faults, 0);
    EXPECT_EQ(serverInbox.faults, 0);
    EXPECT_EQ(serverDisconnects + clientDisconnects, 0);
    // Every peer got 800 reliable packets and 200+ acknowledgement-carrying ticks' worth; shared
    // datagrams keep the count well under one datagram per packet.
    EXPECT_GT(server.datagramsSent(), 0u);  // the batch carried the sends
    EXPECT_LT(server.datagramsSent(), uint64_t(sentToClient) * clients.size() / 2);
}

TEST_F(TransportBatch, ClientAcknowledgementsWaitForItsNextFrame) {
    // The server sends every tick; the clients read every tick but send (flush) every second
    // one, as a game reads often and sends once a frame. Their acknowledgements ride with
    // those sends instead of each taking a datagram of its own.
    constexpr int kTicks = 200;
    uint32_t sent = 0;
    uint64_t readBefore = server.datagramsReceived();
    for (int tick = 0; tick < kTicks; ++tick) {
        server.sendMany(ids, numbered(1, sent++, 100), Delivery::Reliable);
        serverTick();
        pumpClients();
        if (tick % 2 == 1)
            for (auto& c : clients) c->flush();
    }
    uint64_t read = server.datagramsReceived() - readBefore;
    auto until = Clock::now() + std::chrono::seconds(30);
    auto done = [&] {
        for (auto& inbox : inboxes)
            if (inbox.nextReliable[1] != sent) return false;
        return true;
    };
    while (!done() && Clock::now() < until) {
        serverTick();
        pumpClients();
    }
    EXPECT_TRUE(done());
    for (auto& inbox : inboxes) EXPECT_EQ(inbox.faults, 0);
    EXPECT_EQ(serverDisconnects + clientDisconnects, 0);
    EXPECT_LT(read, uint64_t(kTicks) * clients.size() * 3 / 4);
}

TEST_F(TransportBatch, StalledServerIsNotFloodedWithResends) {
    // Calm traffic first, so the clients measure a loopback round trip of a millisecond or so.
    uint32_t sent[3] = {0, 0, 0};
    auto frame = [&](bool serverRuns) {
        for (size_t i = 0; i < clients.size(); ++i) {
            clients[i]->send(numbered(10 + uint32_t(i), sent[i]++, 200), Delivery::Reliable);
            clients[i]->flush();
        }
        if (serverRuns) serverTick();
        pumpClients();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    };
    for (int f = 0; f < 100; ++f) frame(true);
    uint32_t before[3] = {sent[0], sent[1], sent[2]};
    uint64_t bytesBefore = server.bytesReceived();
    // One long tick (a busy moment, or the machine taking the core away) while the clients go on.
    auto stallEnd = Clock::now() + std::chrono::milliseconds(400);
    while (Clock::now() < stallEnd) frame(false);
    uint32_t duringStall = 0;
    for (size_t i = 0; i < clients.size(); ++i) duringStall += sent[i] - before[i];
    auto until = Clock::now() + std::chrono::seconds(30);
    auto caughtUp = [&] {
        for (size_t i = 0; i < clients.size(); ++i)
            if (serverInbox.nextReliable[10 + uint32_t(i)] != sent[i]) return false;
        return true;
    };
    while (!caughtUp() && Clock::now() < until) {
        serverTick();
        pumpClients();
    }
    ASSERT_TRUE(caughtUp());
    EXPECT_EQ(serverInbox.faults, 0);
    EXPECT_EQ(serverDisconnects + clientDisconnects, 0);
    // Each packet sent into the stall arrives once, plus the resends a timeout of 100 ms or more
    // allows in 400 ms: one per packet on average, so about twice the traffic. A timeout taken
    // from the calm round trip resends sooner and more often, and the backlog the server meets
    // on waking grows with every resend.
    double payload = double(duringStall) * 200;
    EXPECT_LT(double(server.bytesReceived() - bytesBefore), payload * 2.3)
        << duringStall << " packets sent during the stall";
}

}  // namespace
}  // namespace zs
