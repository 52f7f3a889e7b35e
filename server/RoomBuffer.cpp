#include "server/RoomBuffer.h"

namespace zs {

void RoomBuffer::add(int32_t objectId, const std::string& name, int32_t sender, Bytes bytes) {
    Key key{objectId, sender, name};
    if (auto it = index_.find(key); it != index_.end()) {
        bytes_ -= it->second->bytes->size();
        entries_.erase(it->second);
        index_.erase(it);
    }
    bytes_ += bytes->size();
    entries_.push_back({key, std::move(bytes)});
    index_.emplace(std::move(key), std::prev(entries_.end()));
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
