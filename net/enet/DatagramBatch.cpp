#include "net/enet/DatagramBatch.h"

#include <dlfcn.h>
#include <errno.h>
#include <sys/uio.h>

#include <atomic>
#include <cstring>

namespace zs::enet {

namespace {

// Sockets taken over by a batch, by descriptor. Lookups come from every thread that uses ENet
// (test processes run a server and many clients side by side), so the table is lock-free; a
// descriptor is only reused after its batch is gone.
constexpr int kMaxSocket = 1 << 16;
std::atomic<DatagramBatch*> gBatches[kMaxSocket];

uint64_t addressKey(const sockaddr_in& a) {
    return (uint64_t(a.sin_addr.s_addr) << 16) | a.sin_port;
}

uint16_t readBe16(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }

size_t headerLength(uint16_t peerField) {
    return (peerField & ENET_PROTOCOL_HEADER_FLAG_SENT_TIME) ? 4 : 2;
}

}  // namespace

DatagramBatch::DatagramBatch(ENetSocket socket, bool readAhead) : socket_(socket) {
    if (readAhead) {
        rx_.reset(new Datagram[kReadBatch]);
        lastFor_.reserve(4096);
    }
    scratch_.resize(kMaxDatagram);
    if (socket >= 0 && socket < kMaxSocket) {
        gBatches[socket].store(this, std::memory_order_release);
        registered_ = true;
    }
    // Otherwise the socket keeps ENet's own one-datagram calls, which work the same.
}

DatagramBatch::~DatagramBatch() {
    send();
    if (registered_) gBatches[socket_].store(nullptr);
}

DatagramBatch* DatagramBatch::find(ENetSocket socket) {
    if (socket < 0 || socket >= kMaxSocket) return nullptr;
    return gBatches[socket].load(std::memory_order_acquire);
}

bool DatagramBatch::onlyAcknowledgements(const uint8_t* data, size_t length) {
    if (length < 2) return false;
    uint16_t field = readBe16(data);
    if (field & ENET_PROTOCOL_HEADER_FLAG_COMPRESSED) return false;
    size_t at = headerLength(field);
    if (at >= length) return false;
    for (; at < length; at += sizeof(ENetProtocolAcknowledge))
        if ((data[at] & ENET_PROTOCOL_COMMAND_MASK) != ENET_PROTOCOL_COMMAND_ACKNOWLEDGE ||
            length - at < sizeof(ENetProtocolAcknowledge))
            return false;
    return true;
}

bool DatagramBatch::join(Datagram& into, const uint8_t* data, size_t length) {
    if (into.length < 2 || length < 2) return false;
    uint16_t oldField = readBe16(into.data), newField = readBe16(data);
    if ((oldField | newField) & ENET_PROTOCOL_HEADER_FLAG_COMPRESSED) return false;
    // Same peer id and session; the flags may differ.
    if ((oldField & ~ENET_PROTOCOL_HEADER_FLAG_MASK) != (newField & ~ENET_PROTOCOL_HEADER_FLAG_MASK)) return false;
    size_t oldHeader = headerLength(oldField), newHeader = headerLength(newField);
    if (into.length < oldHeader || length < newHeader) return false;
    size_t oldBody = into.length - oldHeader, newBody = length - newHeader;
    // The joined datagram carries a sent time when either did (reliable commands are
    // acknowledged against it); the newer one's is the closer to when it leaves.
    bool newHeaderWins = (newField & ENET_PROTOCOL_HEADER_FLAG_SENT_TIME) || !(oldField & ENET_PROTOCOL_HEADER_FLAG_SENT_TIME);
    size_t headerLen = newHeaderWins ? newHeader : oldHeader;
    if (headerLen + oldBody + newBody > kJoinLimit) return false;
    // In place: the old commands move only when the header grows by the sent time.
    if (headerLen != oldHeader) std::memmove(into.data + headerLen, into.data + oldHeader, oldBody);
    if (newHeaderWins) std::memcpy(into.data, data, headerLen);
    std::memcpy(into.data + headerLen + oldBody, data + newHeader, newBody);
    into.length = uint32_t(headerLen + oldBody + newBody);
    return true;
}

int DatagramBatch::queue(const ENetAddress* address, const ENetBuffer* buffers, size_t bufferCount) {
    size_t length = 0;
    for (size_t i = 0; i < bufferCount; ++i) {
        if (length + buffers[i].dataLength > kMaxDatagram) return -1;
        if (buffers[i].dataLength == 0) continue;  // ENet hands empty packets a null buffer
        std::memcpy(scratch_.data() + length, buffers[i].data, buffers[i].dataLength);
        length += buffers[i].dataLength;
    }
    ++queuedTotal_;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(address->port);
    to.sin_addr.s_addr = address->host;
    bool acksOnly = onlyAcknowledgements(scratch_.data(), length);
    uint64_t key = addressKey(to);
    auto found = lastFor_.find(key);
    if (found != lastFor_.end()) {
        Datagram& last = *out_[found->second];
        if (join(last, scratch_.data(), length)) {
            last.acksOnly = last.acksOnly && acksOnly;
            return int(length);
        }
    }
    if (count_ == 0) firstQueuedMs_ = enet_time_get();
    if (count_ == out_.size()) out_.push_back(std::make_unique<Datagram>());
    Datagram& d = *out_[count_];
    d.address = to;
    d.length = uint32_t(length);
    d.acksOnly = acksOnly;
    std::memcpy(d.data, scratch_.data(), length);
    lastFor_[key] = uint32_t(count_);
    ++count_;
    return int(length);
}

void DatagramBatch::sendUnlessOnlyAcks(uint32_t holdMs) {
    if (count_ == 0) return;
    bool acksOnly = true;
    for (size_t i = 0; i < count_ && acksOnly; ++i) acksOnly = out_[i]->acksOnly;
    if (acksOnly && uint32_t(enet_time_get() - firstQueuedMs_) < holdMs) return;
    send();
}

void DatagramBatch::discard() {
    count_ = 0;
    lastFor_.clear();
}

void DatagramBatch::send() {
    constexpr size_t kPerCall = 256;
    mmsghdr msgs[kPerCall];
    iovec iovs[kPerCall];
    size_t done = 0;
    while (done < count_) {
        size_t n = std::min(kPerCall, count_ - done);
        for (size_t i = 0; i < n; ++i) {
            Datagram& d = *out_[done + i];
            iovs[i] = {d.data, d.length};
            msgs[i] = {};
            msgs[i].msg_hdr.msg_name = &d.address;
            msgs[i].msg_hdr.msg_namelen = sizeof d.address;
            msgs[i].msg_hdr.msg_iov = &iovs[i];
            msgs[i].msg_hdr.msg_iovlen = 1;
        }
        int sent = sendmmsg(socket_, msgs, unsigned(n), MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR) continue;
            // A full buffer or an unreachable peer costs this datagram; ENet resends what was
            // reliable, as it does when its own send fails.
            sent = 1;
        } else {
            sentTotal_ += unsigned(sent);
            if (sent == 0) sent = 1;
        }
        done += size_t(sent);
    }
    count_ = 0;
    lastFor_.clear();
}

int DatagramBatch::receive(ENetAddress* address, ENetBuffer* buffers, size_t bufferCount) {
    while (true) {
        if (!rx_) {
            using Fn = int (*)(ENetSocket, ENetAddress*, ENetBuffer*, size_t);
            static Fn next = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "enet_socket_receive"));
            return next(socket_, address, buffers, bufferCount);
        }
        if (rxNext_ == rxCount_) {
            mmsghdr msgs[kReadBatch];
            iovec iovs[kReadBatch];
            for (unsigned i = 0; i < kReadBatch; ++i) {
                iovs[i] = {rx_[i].data, kMaxDatagram};
                msgs[i] = {};
                msgs[i].msg_hdr.msg_name = &rx_[i].address;
                msgs[i].msg_hdr.msg_namelen = sizeof rx_[i].address;
                msgs[i].msg_hdr.msg_iov = &iovs[i];
                msgs[i].msg_hdr.msg_iovlen = 1;
            }
            rxNext_ = rxCount_ = 0;
            int got = recvmmsg(socket_, msgs, kReadBatch, MSG_DONTWAIT, nullptr);
            if (got < 0) {
                if (errno == EWOULDBLOCK || errno == EAGAIN || errno == EINTR) return 0;
                return -1;
            }
            if (got == 0) return 0;
            for (int i = 0; i < got; ++i)
                // A truncated datagram was too long for any peer; it is dropped unread.
                rx_[i].length = (msgs[i].msg_hdr.msg_flags & MSG_TRUNC) ? 0 : msgs[i].msg_len;
            rxCount_ = unsigned(got);
            readTotal_ += unsigned(got);
        }
        Datagram& d = rx_[rxNext_++];
        if (d.length == 0 || bufferCount == 0 || d.length > buffers[0].dataLength) continue;
        if (filter_ && !filter_(filterContext_, d.address, d.data, d.length)) continue;
        std::memcpy(buffers[0].data, d.data, d.length);
        if (address) {
            address->host = d.address.sin_addr.s_addr;
            address->port = ntohs(d.address.sin_port);
        }
        return int(d.length);
    }
}

}  // namespace zs::enet

// ENet's socket calls, taken over for sockets that have a batch and handed to the library's own
// implementation for every other socket. The shared library calls them through its exported
// symbols, so these definitions in the program come first (a build where they did not would
// send one datagram per call and count none in the figures).
extern "C" {

int enet_socket_send(ENetSocket socket, const ENetAddress* address, const ENetBuffer* buffers, size_t bufferCount) {
    if (address)
        if (auto* batch = zs::enet::DatagramBatch::find(socket)) return batch->queue(address, buffers, bufferCount);
    using Fn = int (*)(ENetSocket, const ENetAddress*, const ENetBuffer*, size_t);
    static Fn next = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "enet_socket_send"));
    return next(socket, address, buffers, bufferCount);
}

int enet_socket_receive(ENetSocket socket, ENetAddress* address, ENetBuffer* buffers, size_t bufferCount) {
    if (auto* batch = zs::enet::DatagramBatch::find(socket)) return batch->receive(address, buffers, bufferCount);
    using Fn = int (*)(ENetSocket, ENetAddress*, ENetBuffer*, size_t);
    static Fn next = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "enet_socket_receive"));
    return next(socket, address, buffers, bufferCount);
}

}  // extern "C"
