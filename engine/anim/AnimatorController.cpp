#include "engine/anim/AnimatorController.h"

#include "engine/anim/StateBehaviour.h"


namespace zs {

int32_t animatorHash(std::string_view name) {
    uint32_t h = 2166136261u;
    for (char c : name) {
        h ^= static_cast<uint8_t>(c);
        h *= 16777619u;
    }
    return static_cast<int32_t>(h);
}

bool AnimatorStateInfo::isName(std::string_view name) const { return animatorHash(name) == nameHash; }

}  // namespace zs
