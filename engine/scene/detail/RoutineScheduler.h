// Runs the engine's routines: starts them, resumes each in the frame phase it waits for, and
// destroys the coroutine frames of routines whose component was destroyed or deactivated.
#pragma once

#include "engine/core/Routine.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace zs {
class Component;
class Time;
}  // namespace zs

namespace zs::detail {

class RoutineScheduler {
public:
    explicit RoutineScheduler(Time& time) : time_(time) {}
    ~RoutineScheduler();
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;

    /// Runs `routine` to its first wait; a null id when it finished at once.
    RoutineId start(Component& owner, Routine routine);
    void stop(RoutineId id);
    void stopAll(Component& owner);
    /// Started and neither finished nor stopped.
    bool alive(RoutineId id) const;
    size_t aliveCount() const { return alive_; }

    void beginFrame() { endPhaseDone_ = false; }
    void runFixedStep();
    void runUpdatePhase();
    void runEndOfFrame();
    /// Drops finished entries from the run order (end of frame).
    void compact();

private:
    struct Entry {
        Routine::Coroutine coro;
        Component* owner = nullptr;
        uint32_t generation = 1;
        WaitKind kind = WaitKind::None;
        double due = 0.0;
        int64_t minFrame = 0;
        int64_t minFixedStep = 0;
        RoutineId waitFor;
        bool running = false;
        bool stopRequested = false;
    };

    void resume(uint32_t index);
    void schedule(uint32_t index);
    void finish(uint32_t index);
    bool ready(const Entry& e, WaitKind phase) const;
    template <typename Pred> void runPhase(Pred isReady);

    Time& time_;
    std::vector<Entry> slots_{Entry{}};  // slot 0 unused: index 0 is the null id
    std::vector<uint32_t> free_;
    std::vector<std::pair<uint32_t, uint32_t>> order_;  // (index, generation) in start order
    size_t alive_ = 0;
    bool endPhaseDone_ = false;
};

}  // namespace zs::detail
