// A hostile sender of the room service's load tests and benchmarks: one socket that sends ENet
// connection requests and never finishes a handshake, as a flood of half-open connections does.
// Kept beside the transport, the only code that speaks ENet.
#pragma once

#include <cstdint>
#include <memory>

namespace zs::enet {

class HandshakeFlood {
public:
    /// A socket able to hold `slots` requests at once; check ok() before use.
    explicit HandshakeFlood(int slots = 2000);
    ~HandshakeFlood();
    HandshakeFlood(const HandshakeFlood&) = delete;
    HandshakeFlood& operator=(const HandshakeFlood&) = delete;

    bool ok() const;
    /// Sends `count` connection requests to 127.0.0.1:`port` and forgets them at once, so the
    /// server never hears more from them; returns how many went out.
    int burst(uint16_t port, int count);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace zs::enet
