// The survivor's camera types; the controller switches only between tps and side at run time,
// the other two can come from the player template.
#pragma once

#include <cstdint>
#include <string_view>

namespace zs {

enum class CamType : int32_t { fps = 0, tps = 1, side = 2, melee = 3 };

/// "fps", "tps", "side" or "melee" (the names the camera switch logs).
constexpr std::string_view camTypeName(CamType type) {
    switch (type) {
        case CamType::fps: return "fps";
        case CamType::tps: return "tps";
        case CamType::side: return "side";
        case CamType::melee: return "melee";
    }
    return "unknown";
}

}  // namespace zs
