/*
 * Holds delayed and repeating calls by name and makes those that are due, in time order. Entries
 * that end are only marked dead, since run() works with indices into the vector, and compact()
 * erases them later. A component's invokeCount_ tracks its live entries, so cancel() and pending()
 * can return early.
 */
#include "engine/scene/detail/InvokeQueue.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/scene/Component.h"

#include <algorithm>

namespace zs::detail {

void InvokeQueue::add(Component& target, NameId name, float delay, float rate) {
    Entry e;
    e.target = target.handle();
    // Quick first comparison; the handle confirms it, as another component could later occupy the
    // same address.
    e.raw = &target;
    e.name = name;
    e.due = static_cast<double>(time_.time()) + std::max(delay, 0.f);
    e.rate = rate;
    e.sequence = sequence_++;
    entries_.push_back(e);
    ++target.invokeCount_;
}

void InvokeQueue::cancel(Component& target, NameId name) {
    if (target.invokeCount_ == 0) return;
    for (Entry& e : entries_) {
        if (!e.dead && e.raw == &target && e.target.get() == &target && (name == 0 || e.name == name)) {
            e.dead = true;
            holes_ = true;
            --target.invokeCount_;
        }
    }
}

bool InvokeQueue::pending(const Component& target, NameId name) const {
    if (target.invokeCount_ == 0) return false;
    for (const Entry& e : entries_)
        if (!e.dead && e.raw == &target && e.target.get() == &target && (name == 0 || e.name == name))
            return true;
    return false;
}

void InvokeQueue::run() {
    // Float clocks accumulate rounding; a call is due when within this of its time.
    const double now = static_cast<double>(time_.time()) + 1e-5;
    // Chosen before any call is made, so calls added meanwhile wait for a later run() and a repeat
    // fires at most once per run().
    std::vector<size_t> due;
    for (size_t i = 0; i < entries_.size(); ++i)
        if (!entries_[i].dead && entries_[i].due <= now) due.push_back(i);
    if (due.empty()) return;
    std::sort(due.begin(), due.end(), [this](size_t a, size_t b) {
        const Entry& x = entries_[a];
        const Entry& y = entries_[b];
        return x.due != y.due ? x.due < y.due : x.sequence < y.sequence;
    });
    for (size_t i : due) {
        Entry e = entries_[i];  // copy: calls may add entries (the vector may grow)
        if (e.dead) continue;   // cancelled by an earlier call of this pass
        Component* c = e.target.get();
        if (e.rate > 0.f && c) {
            // Counts from the due time, not from now, so lateness does not add up: due 2.0 at rate
            // 0.5, run at 2.3, next due 2.5.
            entries_[i].due = e.due + e.rate;
        } else {
            entries_[i].dead = true;
            holes_ = true;
            if (c) --c->invokeCount_;
        }
        if (!c) {
            entries_[i].dead = true;
            holes_ = true;
            continue;
        }
        // The entry is already used up or advanced, so a call falling due while inactive is
        // skipped, not postponed.
        if (!c->isActiveAndEnabled()) continue;
        if (const CallableInfo* call = c->typeInfo().invokable(e.name)) {
            if (!call->call(*c, Value()))
                logError("Invoke \"", Name::textOf(e.name), "\" on ", c->typeName(),
                         ": expects an argument of type ", call->argType);
        }
    }
}

void InvokeQueue::compact() {
    if (!holes_) return;
    holes_ = false;
    std::erase_if(entries_, [](const Entry& e) { return e.dead; });
}

}  // namespace zs::detail
