#include "engine/core/Time.h"

#include <algorithm>

namespace zs {

int Time::beginFrame(float realSeconds) {
    if (!(realSeconds > 0.f)) realSeconds = 0.f;  // also catches NaN
    ++frameCount_;
    unscaledDeltaTime_ = realSeconds;
    unscaledTime_ += realSeconds;
    deltaTime_ = std::min(realSeconds * timeScale_, kMaximumDeltaTime);
    time_ += deltaTime_;
    fixedAccumulator_ += deltaTime_;
    // The cap on deltaTime bounds the steps of one frame; the extra one absorbs rounding.
    const int maxSteps = static_cast<int>(kMaximumDeltaTime / fixedDeltaTime_) + 2;
    int steps = 0;
    while (fixedAccumulator_ + 1e-9 >= fixedDeltaTime_ && steps < maxSteps) {
        fixedAccumulator_ -= fixedDeltaTime_;
        ++steps;
    }
    if (steps == maxSteps) fixedAccumulator_ = std::min<double>(fixedAccumulator_, fixedDeltaTime_);
    if (fixedAccumulator_ < 0.0) fixedAccumulator_ = 0.0;
    return steps;
}

void Time::beginFixedStep() {
    fixedTime_ += fixedDeltaTime_;
    ++fixedStepCount_;
    inFixedStep_ = true;
}

void Time::endFixedStep() { inFixedStep_ = false; }

}  // namespace zs
