/*
 * Squeezes the null entries out of a hook list in place, keeping the order of the rest.
 */
#include "engine/scene/detail/FrameLists.h"

#include "engine/scene/Component.h"

namespace zs::detail {

void FrameLists::compact(Kind kind) {
    if (!holes_[kind]) return;
    holes_[kind] = false;
    auto& list = lists_[kind];
    size_t out = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        Component* c = list[i];
        if (!c) continue;
        list[out] = c;
        auto slot = static_cast<int32_t>(out);
        // remove() indexes by this slot, so it must follow the move: in [A, null, B], B goes from
        // 2 to 1.
        switch (kind) {
            case Update: c->updateSlot_ = slot; break;
            case Late: c->lateSlot_ = slot; break;
            case Fixed: c->fixedSlot_ = slot; break;
            default: c->startSlot_ = slot; break;
        }
        ++out;
    }
    list.resize(out);
}

}  // namespace zs::detail
