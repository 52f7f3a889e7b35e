/*
 * Ends a throwing coroutine and manages the handle a Routine owns, which is destroyed with it
 * unless release() or a move emptied it first.
 */
#include "engine/core/Routine.h"

#include "engine/core/Log.h"

#include <exception>

namespace zs {

void Routine::promise_type::unhandled_exception() noexcept {
    failed = true;
    wait = {};
    try {
        // Rethrown only to learn its type; both handlers keep it inside this noexcept function.
        throw;
    } catch (const std::exception& e) {
        logError("Routine ended by an exception: ", e.what());
    } catch (...) {
        logError("Routine ended by an exception");
    }
}

Routine& Routine::operator=(Routine&& other) noexcept {
    if (this != &other) {
        if (coro_) coro_.destroy();
        coro_ = other.coro_;
        other.coro_ = {};
    }
    return *this;
}

Routine::~Routine() {
    if (coro_) coro_.destroy();
}

}  // namespace zs
