// The room service: accepts connections, keeps the lobby and the rooms, relays messages and
// streams between the peers of a room and buffers what later joiners must see. The server, not
// the sender, names who sent each message; a peer that sends what it may not is refused, and
// one that sends broken or out-of-order packets is dropped with a logged reason.
#pragma once

#include "net/TransportServer.h"
#include "net/protocol/Packet.h"
#include "server/Admission.h"
#include "server/RateLimiter.h"
#include "server/Room.h"
#include "server/RoomdOptions.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace zs {

class RoomServer {
public:
    explicit RoomServer(RoomdOptions options);
    ~RoomServer();

    /// Binds the port; false (logged) when it cannot.
    bool start();
    /// The bound port (useful with port 0).
    uint16_t port() const { return transport_.port(); }
    /// Handles what arrived within timeoutMs, then sends lobby updates and flushes.
    void pollOnce(uint32_t timeoutMs);
    /// Polls until `stop` turns true, then says goodbye to every peer.
    void run(const std::atomic<bool>& stop);

    size_t roomCount() const { return rooms_.size(); }
    size_t peerCount() const { return peers_.size(); }

private:
    struct Peer {
        uint32_t id = 0;
        bool welcomed = false;
        std::string gameVersion;
        std::string name;
        bool inLobby = false;
        Room* room = nullptr;
        int32_t actor = 0;
        RateLimiter limiter;
        RateLimiter relayBytes;  ///< bytes of messages and creations that the room gets from it
        RateLimiter relayExcess; ///< bytes refused past relayBytes that it may send before it is dropped
        uint64_t refused = 0;
        double lastRefusalNotice = -10;
    };

    void onConnected(uint32_t id);
    void onDisconnected(uint32_t id, bool timedOut, uint32_t reason);
    void onReceived(uint32_t id, const std::vector<uint8_t>& bytes);
    void handle(Peer& peer, Packet& packet);

    void createRoom(Peer& peer, Packet& p);
    void joinRoom(Peer& peer, Room& room, bool created);
    void joinRandom(Peer& peer);
    void leaveRoom(Peer& peer);
    void relayRpc(Peer& peer, Packet& p);
    void instantiate(Peer& peer, Packet& p);
    void destroyObject(Peer& peer, int32_t objectId);
    void relayStream(Peer& peer, Packet& p);

    /// Drops the peer with a logged reason (after telling it why).
    void kick(Peer& peer, DisconnectReason reason, const std::string& detail);
    /// A refusal that keeps the connection (rate, ownership, limits).
    void refuse(Peer& peer, const std::string& text);
    void send(uint32_t peer, const Packet& packet, Delivery delivery = Delivery::Reliable);
    /// Sends to every member of the room except `except` (0: nobody excepted).
    void broadcast(Room& room, const std::vector<uint8_t>& bytes, uint32_t except = 0,
                   Delivery delivery = Delivery::Reliable);
    Room* findRoom(const std::string& gameVersion, const std::string& name);
    void removeRoom(Room* room);
    void markLobbyDirty(const std::string& gameVersion) { dirtyLobbies_.insert(gameVersion); }
    /// Tells the room's members its new flags and properties, and the lobby its new listing.
    void announceRoomUpdate(Room& room);
    void sendRoomList(const Peer& peer);
    /// The game version's room list, split into packets that the transport can carry.
    std::vector<std::vector<uint8_t>> roomListPackets(const std::string& gameVersion) const;
    /// Why these properties cannot be listed in the lobby, or "".
    static std::string lobbyPropsTooLarge(const NetProperties& props, const std::vector<std::string>& keys);
    std::string bufferFull(const Room& room, const std::string& what) const;
    void sendLobbyUpdates();
    double now() const;
    static double threadCpuSeconds();

    RoomdOptions options_;
    TransportServer transport_;
    std::unordered_map<uint32_t, Peer> peers_;
    std::vector<std::unique_ptr<Room>> rooms_;  ///< in creation order (the room list's order)
    std::set<std::string> dirtyLobbies_;
    std::mt19937 random_{std::random_device{}()};
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    double now_ = 0;
    uint64_t eventsInPass_ = 0;
    Admission admission_{options_.passBudgetMs / 1000};
};

}  // namespace zs
