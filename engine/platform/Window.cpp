/*
 * Keeps the raw-event listeners under increasing ids and offers each event to them.
 */
#include "engine/platform/Window.h"

#include <algorithm>

namespace zs {

int Window::addEventListener(EventListener listener) {
    listeners_.emplace_back(nextListenerId_, std::move(listener));
    return nextListenerId_++;
}

void Window::removeEventListener(int id) {
    std::erase_if(listeners_, [id](const auto& entry) { return entry.first == id; });
}

bool Window::dispatchToListeners(const void* nativeEvent) {
    bool taken = false;
    auto listeners = listeners_;  // a listener may remove itself
    // The call stands left of ||, so later listeners still run after one has taken the event.
    for (auto& [id, listener] : listeners) taken = listener(nativeEvent) || taken;
    return taken;
}

}  // namespace zs
