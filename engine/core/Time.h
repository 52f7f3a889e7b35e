// The engine's clock: scaled and unscaled frame time, the fixed step, frame counting. Advanced
// by the frame loop only; components read it through engine().time().
#pragma once

#include <cstdint>

namespace zs {

class Time {
public:
    /// Longest scaled frame step; a hitch longer than this is simulated as this much.
    static constexpr float kMaximumDeltaTime = 1.f / 3.f;
    static constexpr float kDefaultFixedDeltaTime = 0.02f;

    /// Scaled seconds of this frame (capped at kMaximumDeltaTime); inside fixed updates and
    /// fixed steps it is fixedDeltaTime().
    float deltaTime() const { return inFixedStep_ ? fixedDeltaTime_ : deltaTime_; }
    /// Real seconds of this frame, not scaled.
    float unscaledDeltaTime() const { return unscaledDeltaTime_; }
    /// Scaled seconds since start; inside fixed steps, the time of the current step.
    float time() const { return inFixedStep_ ? static_cast<float>(fixedTime_) : static_cast<float>(time_); }
    /// Real seconds since start, advanced once per frame.
    float unscaledTime() const { return static_cast<float>(unscaledTime_); }
    /// Real seconds since start (the same clock, at double precision). With --fixed-dt this is
    /// simulated real time: 1/60 s per frame.
    double realtimeSinceStartup() const { return unscaledTime_; }
    float timeScale() const { return timeScale_; }
    /// Negative scales are taken as 0. Tiny scales (0.00001) are fine: nothing divides by it.
    void setTimeScale(float scale) { timeScale_ = scale > 0.f ? scale : 0.f; }
    /// Scaled seconds per fixed step (0.02 by default).
    float fixedDeltaTime() const { return fixedDeltaTime_; }
    /// Ignored unless positive.
    void setFixedDeltaTime(float dt) { if (dt > 0.f) fixedDeltaTime_ = dt; }
    /// Scaled time of the last fixed step.
    float fixedTime() const { return static_cast<float>(fixedTime_); }
    /// Frames begun so far (1 during the first frame).
    int64_t frameCount() const { return frameCount_; }
    /// Fixed steps run so far.
    int64_t fixedStepCount() const { return fixedStepCount_; }
    /// True while fixed updates and fixed-step systems run.
    bool inFixedStep() const { return inFixedStep_; }

    // ---- driven by the frame loop ------------------------------------------------------------
    /// Starts a frame that took `realSeconds`; returns how many fixed steps it must run.
    int beginFrame(float realSeconds);
    /// Enters or leaves a fixed step (advances fixedTime on entry).
    void beginFixedStep();
    void endFixedStep();

private:
    float deltaTime_ = 0.f;
    float unscaledDeltaTime_ = 0.f;
    double time_ = 0.0;
    double unscaledTime_ = 0.0;
    double fixedTime_ = 0.0;
    double fixedAccumulator_ = 0.0;
    float timeScale_ = 1.f;
    float fixedDeltaTime_ = kDefaultFixedDeltaTime;
    int64_t frameCount_ = 0;
    int64_t fixedStepCount_ = 0;
    bool inFixedStep_ = false;
};

}  // namespace zs
