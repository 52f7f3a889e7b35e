// The engine's per-frame hook lists: enabled components of active objects that override
// update, lateUpdate or fixedUpdate, and those still waiting for start. Engine-wide rather than
// per scene so objects keep their place when they move between scenes (kept objects).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zs {
class Component;
}

namespace zs::detail {

class FrameLists {
public:
    enum Kind { Update, Late, Fixed, Start, kKinds };

    /// Appends; a component added during a pass joins the next one.
    void add(Kind kind, Component& c, int32_t& slot) {
        if (slot >= 0) return;
        slot = static_cast<int32_t>(lists_[kind].size());
        lists_[kind].push_back(&c);
    }
    /// Leaves a hole (skipped by passes, compacted after).
    void remove(Kind kind, int32_t& slot) {
        if (slot < 0) return;
        lists_[kind][static_cast<size_t>(slot)] = nullptr;
        slot = -1;
        holes_[kind] = true;
    }
    std::vector<Component*>& list(Kind kind) { return lists_[kind]; }
    /// Closes holes of `kind`, renumbering slots.
    void compact(Kind kind);

private:
    std::vector<Component*> lists_[kKinds];
    bool holes_[kKinds] = {};
};

}  // namespace zs::detail
