// A list of listeners a widget calls when something happens (a click, a new value).
// Listeners are removed by the id add returned; removing or adding during a call is safe:
// removed ones are skipped at once, added ones are called from the next invoke on.
#pragma once

#include <algorithm>
#include <functional>
#include <vector>

namespace zs {

template <typename... Args>
class UiEvent {
public:
    using Listener = std::function<void(Args...)>;
    using ListenerId = int;

    /// Adds a listener; keep the id to remove it.
    ListenerId addListener(Listener fn) {
        listeners_.push_back({nextId_, std::move(fn)});
        return nextId_++;
    }
    /// Removes one listener; unknown ids are ignored.
    void removeListener(ListenerId id) {
        for (auto& l : listeners_) {
            if (l.id == id) l.fn = nullptr;
        }
        if (depth_ == 0) compact();
    }
    void removeAllListeners() {
        for (auto& l : listeners_) l.fn = nullptr;
        if (depth_ == 0) compact();
    }
    /// Listeners still attached.
    int listenerCount() const {
        return int(std::count_if(listeners_.begin(), listeners_.end(), [](const Entry& e) { return bool(e.fn); }));
    }
    /// Calls every listener in the order added.
    void invoke(Args... args) {
        ++depth_;
        const size_t n = listeners_.size();
        for (size_t i = 0; i < n; ++i) {
            // Copy: the listener may remove itself (and clear the stored function) while running.
            if (Listener fn = listeners_[i].fn) fn(args...);
        }
        if (--depth_ == 0) compact();
    }

private:
    struct Entry {
        ListenerId id;
        Listener fn;
    };
    void compact() {
        listeners_.erase(std::remove_if(listeners_.begin(), listeners_.end(), [](const Entry& e) { return !e.fn; }),
                         listeners_.end());
    }
    std::vector<Entry> listeners_;
    ListenerId nextId_ = 1;
    int depth_ = 0;
};

}  // namespace zs
