#include "server/RoomBuffer.h"

namespace zs {

bool RoomBuffer::add(int32_t objectId, const std::string& name, int32_t sender, Bytes bytes) {
    // The lookup key keeps its string's capacity from call to call, and a hit (the per-frame
    // case) moves the entry to the end in place, so a replacement allocates nothing.
    lookup_.objectId = objectId;
    lookup_.sender = sender;
    lookup_.name.assign(name);
    if (auto it = index_.find(lookup_); it != index_.end()) {
        auto entry = it->second;
        if (bytes_ - entry->bytes->size() + bytes->size() > maxBytes_) return false;
        bytes_ = bytes_ - entry->bytes->size() + bytes->size();
        entry->bytes = std::move(bytes);
        entries_.splice(entries_.end(), entries_, entry);
        return true;
    }
    if (entries_.size() >= maxEntries_ || bytes_ + bytes->size() > maxBytes_) return false;
    bytes_ += bytes->size();
    entries_.push_back({lookup_, std::move(bytes)});
    index_.emplace(lookup_, std::prev(entries_.end()));
    return true;
}

void RoomBuffer::removeObject(int32_t objectId) {
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (it->key.objectId == objectId) {
            bytes_ -= it->bytes->size();
            index_.erase(it->key);
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
}

void RoomBuffer::forEach(const std::function<void(const std::vector<uint8_t>&)>& fn) const {
    for (const auto& e : entries_) fn(*e.bytes);
}

}  // namespace zs
