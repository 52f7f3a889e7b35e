// Batched socket I/O under one ENet host. ENet reads and writes its socket one datagram per
// system call and sends acknowledgements in their own datagram right after reading; on a busy
// server the datagrams, not the bytes, are the cost. A batch takes over the host's socket calls:
// reads come from one recvmmsg per batch, sends are queued until send() and then leave in one
// sendmmsg, and datagrams queued for the same peer within that time are joined into one (ENet
// datagrams are a header and self-delimiting commands, so the acknowledgements of a tick ride
// with its relays). Private to net/enet; one thread uses a batch.
#pragma once

#include <enet/enet.h>

#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace zs::enet {

class DatagramBatch {
public:
    /// Takes over the socket's ENet I/O until destroyed: sends always, reads too when
    /// `readAhead` (a server's socket; a client reads a few datagrams per poll and keeps ENet's
    /// own reads). The host must not use a checksum or a compressor (joined datagrams would not
    /// match them).
    DatagramBatch(ENetSocket socket, bool readAhead);
    ~DatagramBatch();
    DatagramBatch(const DatagramBatch&) = delete;
    DatagramBatch& operator=(const DatagramBatch&) = delete;

    /// Sends every queued datagram now.
    void send();
    /// Sends what is queued unless it is acknowledgements only, queued less than holdMs ago:
    /// those wait for the next send (a client's next frame), whose datagram they join.
    void sendUnlessOnlyAcks(uint32_t holdMs);
    /// Drops what is queued (the connection is abandoned).
    void discard();
    /// Datagrams queued since the last send().
    size_t queued() const { return count_; }
    /// Datagrams read from the socket that ENet has not taken yet (the socket may look empty).
    bool hasReadAhead() const { return rxNext_ < rxCount_; }

    /// Figures: datagrams ENet asked to send, datagrams that left, datagrams read.
    uint64_t datagramsQueued() const { return queuedTotal_; }
    uint64_t datagramsSent() const { return sentTotal_; }
    uint64_t datagramsRead() const { return readTotal_; }

    /// Called for every datagram read ahead before ENet sees it; false drops the datagram.
    using Filter = bool (*)(void* context, const sockaddr_in& from, const uint8_t* data, size_t length);
    void setFilter(Filter filter, void* context) {
        filter_ = filter;
        filterContext_ = context;
    }

    /// The batch that owns the socket, or null (the socket is used directly).
    static DatagramBatch* find(ENetSocket socket);

    /// ENet's socket calls for an owned socket; same results as ENet's own.
    int queue(const ENetAddress* address, const ENetBuffer* buffers, size_t bufferCount);
    int receive(ENetAddress* address, ENetBuffer* buffers, size_t bufferCount);

private:
    /// Joined datagrams stay within ENet's default MTU, so none is fragmented on a real link.
    static constexpr size_t kJoinLimit = ENET_HOST_DEFAULT_MTU;
    static constexpr size_t kMaxDatagram = ENET_PROTOCOL_MAXIMUM_MTU;
    static constexpr unsigned kReadBatch = 64;

    struct Datagram {
        sockaddr_in address{};
        uint32_t length = 0;
        bool acksOnly = false;
        uint8_t data[kMaxDatagram];
    };
    /// True when the datagram carries acknowledgements and nothing else.
    static bool onlyAcknowledgements(const uint8_t* data, size_t length);

    /// Appends the datagram's commands to `into` when both go to the same peer session, fit
    /// the limit and are plain (uncompressed); false leaves `into` as it was.
    static bool join(Datagram& into, const uint8_t* data, size_t length);

    ENetSocket socket_;
    bool registered_ = false;
    uint32_t firstQueuedMs_ = 0;
    std::vector<std::unique_ptr<Datagram>> out_;  ///< kept between sends (no allocation per tick)
    size_t count_ = 0;
    std::unordered_map<uint64_t, uint32_t> lastFor_;  ///< address -> index of its newest datagram
    std::vector<uint8_t> scratch_;

    std::unique_ptr<Datagram[]> rx_;
    unsigned rxCount_ = 0, rxNext_ = 0;

    uint64_t queuedTotal_ = 0, sentTotal_ = 0, readTotal_ = 0;
    Filter filter_ = nullptr;
    void* filterContext_ = nullptr;
};

}  // namespace zs::enet
