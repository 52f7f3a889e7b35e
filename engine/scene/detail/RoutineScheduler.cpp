/*
 * Keeps coroutines in reusable slots and resumes them in start order. start runs a routine to its
 * first wait, schedule records what it waits for, and each phase resumes the entries that ready
 * accepts. finish changes the slot's generation, so old ids and order_ entries stop matching.
 * beginFrame must come before a frame's waits, since it resets the flag that end-of-frame waits
 * depend on.
 */
#include "engine/scene/detail/RoutineScheduler.h"

#include "engine/core/Time.h"
#include "engine/scene/Component.h"

namespace zs::detail {
namespace {
// Float clocks accumulate rounding; a wait is over when within this of its due time.
constexpr double kDueSlack = 1e-5;
}  // namespace

// Only the frames are destroyed; owners are not touched, so their routineCount_ stays as it was.
RoutineScheduler::~RoutineScheduler() {
    for (Entry& e : slots_)
        if (e.coro) e.coro.destroy();
}

RoutineId RoutineScheduler::start(Component& owner, Routine routine) {
    if (!routine.valid()) return {};
    uint32_t index;
    if (!free_.empty()) {
        index = free_.back();
        free_.pop_back();
    } else {
        index = static_cast<uint32_t>(slots_.size());
        slots_.emplace_back();
    }
    Entry& e = slots_[index];
    e.coro = routine.release();
    e.owner = &owner;
    e.kind = WaitKind::None;
    e.stopRequested = false;
    e.running = false;
    ++owner.routineCount_;
    ++alive_;
    RoutineId id{index, e.generation};
    order_.emplace_back(index, e.generation);
    resume(index);
    // A routine that ended in its first run has already given up its generation, so the caller
    // gets the null id.
    return alive(id) ? id : RoutineId{};
}

bool RoutineScheduler::alive(RoutineId id) const {
    return id.index > 0 && id.index < slots_.size() && slots_[id.index].generation == id.generation &&
           slots_[id.index].coro;
}

// A coroutine frame must not be destroyed while it is executing, as happens when a routine stops
// itself.
void RoutineScheduler::stop(RoutineId id) {
    if (!alive(id)) return;
    Entry& e = slots_[id.index];
    if (e.running) e.stopRequested = true;  // finished once its resume returns
    else finish(id.index);
}

void RoutineScheduler::stopAll(Component& owner) {
    if (owner.routineCount_ == 0) return;
    // The scan ends early once the owner's count reaches zero. The entry is not used after finish,
    // because destructors run there may grow slots_.
    for (uint32_t i = 1; i < slots_.size() && owner.routineCount_ > 0; ++i) {
        Entry& e = slots_[i];
        if (e.coro && e.owner == &owner) {
            if (e.running) e.stopRequested = true;
            else finish(i);
        }
    }
}

void RoutineScheduler::resume(uint32_t index) {
    for (;;) {
        slots_[index].running = true;
        Routine::Coroutine coro = slots_[index].coro;
        coro.resume();  // may start routines (slots_ may grow) or stop this one
        // Looked up again after resume, because a reference taken before it would dangle if slots_
        // had grown.
        Entry& e = slots_[index];
        e.running = false;
        if (e.stopRequested || coro.done()) {
            finish(index);
            return;
        }
        schedule(index);
        // Waiting for a routine that already ended goes on at once.
        if (e.kind == WaitKind::Routine && !alive(e.waitFor)) continue;
        return;
    }
}

void RoutineScheduler::schedule(uint32_t index) {
    Entry& e = slots_[index];
    const RoutineWait& w = e.coro.promise().wait;
    e.kind = w.kind;
    e.waitFor = w.routine;
    // A routine that suspends in frame 10 is not ready before frame 11, even when it waits for
    // zero seconds.
    e.minFrame = time_.frameCount() + 1;
    e.minFixedStep = time_.fixedStepCount() + 1;
    switch (w.kind) {
        // At time 2.0 a wait of 0.5 is due at 2.5; with the slack, a clock reading 2.499995
        // already counts as due.
        case WaitKind::Seconds: e.due = static_cast<double>(time_.time()) + w.seconds; break;
        case WaitKind::RealSeconds: e.due = time_.realtimeSinceStartup() + w.seconds; break;
        case WaitKind::EndOfFrame:
            // Before the end pass the wait can still end in this frame; once the pass has begun,
            // it moves to the next.
            if (!endPhaseDone_) e.minFrame = time_.frameCount();
            break;
        case WaitKind::None: e.kind = WaitKind::NextFrame; break;  // a bare co_await of nothing
        default: break;
    }
}

void RoutineScheduler::finish(uint32_t index) {
    Entry& e = slots_[index];
    if (!e.coro) return;
    Routine::Coroutine coro = e.coro;
    Component* owner = e.owner;
    e.coro = {};
    e.owner = nullptr;
    e.kind = WaitKind::None;
    // Zero is skipped on wrap-around, so a live slot's generation is never 0.
    if (++e.generation == 0) e.generation = 1;
    free_.push_back(index);
    --alive_;
    if (owner) --owner->routineCount_;
    coro.destroy();  // after the bookkeeping: locals' destructors may start or stop routines
}

bool RoutineScheduler::ready(const Entry& e, WaitKind phase) const {
    if (e.running) return false;
    switch (e.kind) {
        case WaitKind::FixedStep: return phase == WaitKind::FixedStep && time_.fixedStepCount() >= e.minFixedStep;
        case WaitKind::EndOfFrame: return phase == WaitKind::EndOfFrame && time_.frameCount() >= e.minFrame;
        case WaitKind::NextFrame: return phase == WaitKind::NextFrame && time_.frameCount() >= e.minFrame;
        case WaitKind::Seconds:
            return phase == WaitKind::NextFrame && time_.frameCount() >= e.minFrame &&
                   static_cast<double>(time_.time()) + kDueSlack >= e.due;
        case WaitKind::RealSeconds:
            return phase == WaitKind::NextFrame && time_.frameCount() >= e.minFrame &&
                   time_.realtimeSinceStartup() + kDueSlack >= e.due;
        // There is no frame check here: if the awaited routine ends earlier in the same update
        // pass, this one can resume in that pass too.
        case WaitKind::Routine: return phase == WaitKind::NextFrame && !alive(e.waitFor);
        default: return false;
    }
}

template <typename Pred> void RoutineScheduler::runPhase(Pred isReady) {
    const size_t n = order_.size();  // routines started during the pass wait for the next one
    for (size_t i = 0; i < n; ++i) {
        // Copied out, because resume may start routines and make order_ reallocate.
        auto [index, generation] = order_[i];
        const Entry& e = slots_[index];
        // Without the generation check, a stale entry could resume the new routine that reused its
        // slot.
        if (e.generation != generation || !e.coro) continue;
        if (isReady(e)) resume(index);
    }
}

void RoutineScheduler::runFixedStep() {
    runPhase([this](const Entry& e) { return ready(e, WaitKind::FixedStep); });
}

// Also covers waits for seconds, real seconds and other routines, which ready accepts in this
// phase.
void RoutineScheduler::runUpdatePhase() {
    runPhase([this](const Entry& e) { return ready(e, WaitKind::NextFrame); });
}

void RoutineScheduler::runEndOfFrame() {
    endPhaseDone_ = true;
    runPhase([this](const Entry& e) { return ready(e, WaitKind::EndOfFrame); });
}

// Filters in place and keeps start order. It must not run during a pass, which indexes order_ up
// to a size taken at its start.
void RoutineScheduler::compact() {
    size_t out = 0;
    for (auto& entry : order_) {
        const Entry& e = slots_[entry.first];
        if (e.generation == entry.second && e.coro) order_[out++] = entry;
    }
    order_.resize(out);
}

}  // namespace zs::detail
