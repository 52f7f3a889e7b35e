/*
 * Turns measured pass times into a yes or no for newcomers. notePass and noteIdle drive roll,
 * which closes admission through overloaded or reopens it once the hold has run out; refusal rolls
 * too, then reads the result. Times must come from one clock that never runs backwards.
 */
#include "server/Admission.h"

#include "engine/core/Log.h"

#include <algorithm>

namespace zs {

void Admission::roll(double now) {
    if (windowStart_ < 0) windowStart_ = now;
    if (now - windowStart_ >= kWindow) {
        // Divided by the real elapsed time: 0.12 s of work in 0.25 s gives 0.48, above kMaxBusy.
        busyShare_ = windowBusy_ / (now - windowStart_);
        windowStart_ = now;
        windowBusy_ = 0;
        if (busyShare_ > kMaxBusy)
            overloaded(now, "passes filled " + std::to_string(int(busyShare_ * 100)) + "% of the last " +
                                std::to_string(int(kWindow * 1000)) + " ms");
    }
    if (closed_ && now >= closedUntil_) {
        closed_ = false;
        logInfo("server takes new rooms and joins again (", refusalsWhileClosed_, " refused while busy)");
        refusalsWhileClosed_ = 0;
    }
}

void Admission::overloaded(double now, const std::string& why) {
    // Extended before the early return, so each new sign of overload restarts the hold even when
    // already closed.
    closedUntil_ = now + kHold;
    if (closed_) return;
    closed_ = true;
    logWarning("server busy: ", why, "; refusing new rooms and joins so running rooms keep their latency");
}

void Admission::notePass(double now, double seconds) {
    roll(now);
    windowBusy_ += seconds;
    if (seconds > budget_)
        overloaded(now, "a pass took " + std::to_string(seconds * 1000) + " ms (budget " +
                            std::to_string(budget_ * 1000) + " ms)");
}

void Admission::noteAdmitted(double now) { admitted_.push_back(now); }

std::string Admission::refusal(double now, size_t peers) {
    roll(now);
    while (!admitted_.empty() && now - admitted_.front() > 1.0) admitted_.pop_front();
    bool refuse = closed_;
    // Paced: at most an eighth more players per second (and always a few).
    if (!refuse && busyShare_ > kPacedBusy) refuse = admitted_.size() >= std::max<size_t>(8, peers / 8);
    if (!refuse) return {};
    ++refusals_;
    ++refusalsWhileClosed_;
    return "server busy: not taking new rooms or players right now, try again in a moment";
}

}  // namespace zs
