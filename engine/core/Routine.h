// Timed routines: C++20 coroutines that a component starts and the frame loop resumes.
//
//   Routine Door::openSlowly(float seconds) {        // a member function, arguments by value
//       co_await waitSeconds(seconds);               // scaled time
//       co_await nextFrame();
//       RoutineId inner = startRoutine(blink(3));
//       co_await waitRoutine(inner);                 // until it finishes or is stopped
//   }
//   startRoutine(openSlowly(2.f));                   // runs up to the first co_await now
//
// A routine belongs to the component that started it: it is stopped (its frame destroyed
// before its next resume) when that component is destroyed or its object is deactivated.
// Do not write routines as capturing lambdas: the captures die with the lambda object.
// Exceptions do not pass through the loop: one escaping a routine is logged and ends it.
#pragma once

#include <coroutine>
#include <cstdint>

namespace zs {

/// Identifies a running routine; stale once it finished or was stopped.
struct RoutineId {
    uint32_t index = 0;
    uint32_t generation = 0;
    explicit operator bool() const { return index != 0; }
    friend bool operator==(const RoutineId&, const RoutineId&) = default;
};

/// What a suspended routine waits for.
enum class WaitKind : uint8_t {
    None,         ///< not waiting (running, or finished)
    Seconds,      ///< scaled seconds, resumed after the updates
    RealSeconds,  ///< unscaled seconds, resumed after the updates
    NextFrame,    ///< the next frame, after the updates
    EndOfFrame,   ///< this frame, after rendering
    FixedStep,    ///< the next fixed step, after the fixed-step systems
    Routine,      ///< another routine to finish, checked after the updates
};

struct RoutineWait {
    WaitKind kind = WaitKind::None;
    float seconds = 0.f;
    RoutineId routine;
};

/// The return type of a routine coroutine. Move-only; hand it to Component::startRoutine.
class Routine {
public:
    struct promise_type {
        RoutineWait wait;
        bool failed = false;
        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept { wait = {}; }
        void unhandled_exception() noexcept;
    };
    using Coroutine = std::coroutine_handle<promise_type>;

    Routine() = default;
    Routine(Routine&& other) noexcept : coro_(other.coro_) { other.coro_ = {}; }
    Routine& operator=(Routine&& other) noexcept;
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    /// Destroys the coroutine if it was never started.
    ~Routine();

    bool valid() const { return static_cast<bool>(coro_); }
    /// Hands the coroutine over (the scheduler owns it from then on).
    Coroutine release() {
        Coroutine c = coro_;
        coro_ = {};
        return c;
    }

private:
    explicit Routine(Coroutine c) : coro_(c) {}
    Coroutine coro_;
};

namespace detail {
struct WaitAwaiter {
    RoutineWait wait;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Coroutine h) const noexcept { h.promise().wait = wait; }
    void await_resume() const noexcept {}
};
}  // namespace detail

/// Waits `seconds` of scaled time (at least until the next frame).
inline detail::WaitAwaiter waitSeconds(float seconds) { return {{WaitKind::Seconds, seconds, {}}}; }
/// Waits `seconds` of real time, unaffected by the time scale (at least until the next frame).
inline detail::WaitAwaiter waitRealSeconds(float seconds) {
    return {{WaitKind::RealSeconds, seconds, {}}};
}
/// Resumes in the next frame, after the updates.
inline detail::WaitAwaiter nextFrame() { return {{WaitKind::NextFrame, 0.f, {}}}; }
/// Resumes in this frame after rendering (in the next one when awaited after that point).
inline detail::WaitAwaiter endOfFrame() { return {{WaitKind::EndOfFrame, 0.f, {}}}; }
/// Resumes at the next fixed step, after the fixed updates and physics.
inline detail::WaitAwaiter nextFixedStep() { return {{WaitKind::FixedStep, 0.f, {}}}; }
/// Resumes once `routine` has finished or been stopped (at once if it already has).
inline detail::WaitAwaiter waitRoutine(RoutineId routine) {
    return {{WaitKind::Routine, 0.f, routine}};
}

}  // namespace zs
