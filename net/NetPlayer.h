// A peer in the current room as the room client sees it.
#pragma once

#include <cstdint>
#include <string>

namespace zs {

struct NetPlayer {
    int32_t actor = 0;     ///< number in the room, from 1, never reused in that room
    std::string name;
    bool isLocal = false;  ///< this device
    bool isMaster = false;
};

}  // namespace zs
