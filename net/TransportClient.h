// The connecting side of the room transport: one connection to a server.
#pragma once

#include "net/TransportEvent.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace zs {

class TransportClient {
public:
    TransportClient();
    ~TransportClient();
    TransportClient(const TransportClient&) = delete;
    TransportClient& operator=(const TransportClient&) = delete;

    /// Starts connecting; poll() reports Connected, or Disconnected if the server does not
    /// answer. False when the host name cannot be resolved.
    bool connect(const std::string& host, uint16_t port);
    /// Waits up to timeoutMs for the next event; false when none came.
    bool poll(TransportEvent& event, uint32_t timeoutMs);
    /// Queues a packet (sent on the next poll or flush); ignored when not connected.
    void send(std::span<const uint8_t> bytes, Delivery delivery);
    void flush();
    /// Closes the connection politely (queued packets go first); no event follows.
    void disconnect();
    /// Drops the connection without telling the server (it times the peer out).
    void abandon();
    bool connected() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace zs
