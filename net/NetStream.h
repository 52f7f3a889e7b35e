// One object's state in a stream packet: the owner's observed components write values in a
// fixed order, each replica's components read them back in the same order.
#pragma once

#include "net/protocol/NetValue.h"

#include <cstddef>
#include <optional>

namespace zs {

class NetStream {
public:
    /// A stream to write (the owner's side).
    NetStream() = default;
    /// A stream to read (a replica's side).
    explicit NetStream(NetArray values) : values_(std::move(values)), writing_(false) {}

    bool isWriting() const { return writing_; }
    bool isReading() const { return !writing_; }

    /// Appends a value (writing side).
    void send(NetValue value) { values_.push_back(std::move(value)); }
    /// The next value as T; nullopt (and the rest skipped) when the owner wrote something else
    /// or the stream ran out, so a replica of another build never reads garbage.
    template <typename T> std::optional<T> receive() {
        if (pos_ >= values_.size()) return std::nullopt;
        if (const T* v = values_[pos_].get<T>()) {
            ++pos_;
            return *v;
        }
        pos_ = values_.size();
        return std::nullopt;
    }
    /// Reads into `out` when the next value is a T; false leaves `out` as it was.
    template <typename T> bool receive(T& out) {
        auto v = receive<T>();
        if (v) out = *v;
        return v.has_value();
    }

    const NetArray& values() const { return values_; }
    NetArray take() { return std::move(values_); }

private:
    NetArray values_;
    size_t pos_ = 0;
    bool writing_ = true;
};

}  // namespace zs
