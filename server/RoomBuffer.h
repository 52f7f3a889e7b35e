// The messages a room keeps for peers that join later: networked creations and buffered
// messages, in the order they were sent. A buffered message sent again on the same object with
// the same name by the same sender replaces the earlier one (the late joiner ends in the same
// state), so per-frame relays keep the buffer at one entry per object, name and sender.
#pragma once

#include <cstdint>
#include <cstddef>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace zs {

class RoomBuffer {
public:
    using Bytes = std::shared_ptr<const std::vector<uint8_t>>;

    /// Caps what the buffer holds (a late joiner receives all of it at once).
    void setLimits(size_t maxEntries, size_t maxBytes) {
        maxEntries_ = maxEntries;
        maxBytes_ = maxBytes;
    }
    /// Adds an encoded message; replaces the entry with the same object, name and sender.
    /// False, and nothing changes, when the buffer would pass its limits.
    bool add(int32_t objectId, const std::string& name, int32_t sender, Bytes bytes);
    /// Drops every entry of the object (it was destroyed).
    void removeObject(int32_t objectId);
    /// Calls fn with each entry's bytes, oldest first.
    void forEach(const std::function<void(const std::vector<uint8_t>&)>& fn) const;

    size_t size() const { return entries_.size(); }
    /// Bytes held, for figures.
    size_t bytes() const { return bytes_; }

private:
    struct Key {
        int32_t objectId;
        int32_t sender;
        std::string name;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key& k) const {
            return std::hash<std::string>()(k.name) ^ (static_cast<size_t>(k.objectId) * 0x9E3779B97F4A7C15ull) ^
                   (static_cast<size_t>(k.sender) << 40);
        }
    };
    struct Entry {
        Key key;
        Bytes bytes;
    };

    std::list<Entry> entries_;
    std::unordered_map<Key, std::list<Entry>::iterator, KeyHash> index_;
    Key lookup_{0, 0, {}};  ///< reused for lookups (keeps its string's capacity)
    size_t bytes_ = 0;
    size_t maxEntries_ = SIZE_MAX;
    size_t maxBytes_ = SIZE_MAX;
};

}  // namespace zs
