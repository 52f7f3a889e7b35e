// Delayed calls by name: a component handle, the interned name, a due time in scaled seconds
// and an optional repeat rate. A call whose component is gone or not active and enabled when
// due is skipped; deactivating or destroying cancels the component's pending calls.
#pragma once

#include "engine/core/Handle.h"
#include "engine/core/Name.h"

#include <vector>

namespace zs {
class Component;
class Time;
}  // namespace zs

namespace zs::detail {

class InvokeQueue {
public:
    explicit InvokeQueue(Time& time) : time_(time) {}

    void add(Component& target, NameId name, float delay, float rate);
    /// name 0: every pending call of `target`.
    void cancel(Component& target, NameId name);
    bool pending(const Component& target, NameId name) const;
    /// Runs the calls that are due, earliest first.
    void run();
    void compact();

private:
    struct Entry {
        Handle<Component> target;
        Component* raw = nullptr;  // identity for cancel; only dereferenced via target
        NameId name = 0;
        double due = 0.0;
        float rate = 0.f;
        uint64_t sequence = 0;
        bool dead = false;
    };
    Time& time_;
    std::vector<Entry> entries_;
    uint64_t sequence_ = 0;
    bool holes_ = false;
};

}  // namespace zs::detail
