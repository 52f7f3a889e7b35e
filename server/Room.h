// One room on the server: its players in join order, settings, properties, live networked
// objects and the buffer replayed to later joiners. Plain state; RoomServer applies the rules.
#pragma once

#include "net/protocol/NetValue.h"
#include "server/RoomBuffer.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace zs {

class Room {
public:
    struct Member {
        uint32_t peer = 0;
        int32_t actor = 0;
        std::string name;
    };
    struct Object {
        int32_t owner = 0;  ///< actor that created it
    };

    std::string name;
    std::string gameVersion;
    uint8_t maxPlayers = 4;
    bool open = true;
    bool visible = true;
    NetProperties props;
    std::vector<std::string> lobbyKeys;

    std::vector<Member> members;  ///< earliest-joined first
    int32_t master = 0;           ///< actor of the master peer
    int32_t nextActor = 1;
    std::unordered_map<int32_t, Object> objects;
    std::unordered_set<int32_t> destroyedSceneObjects;
    RoomBuffer buffer;

    bool full() const { return members.size() >= maxPlayers; }
    const Member* member(int32_t actor) const {
        for (const auto& m : members)
            if (m.actor == actor) return &m;
        return nullptr;
    }
    /// The properties shown in the lobby, in lobbyKeys order.
    NetProperties lobbyProps() const {
        NetProperties out;
        for (const auto& key : lobbyKeys)
            if (const NetValue* v = findProperty(props, key)) out.emplace_back(key, *v);
        return out;
    }
};

}  // namespace zs
