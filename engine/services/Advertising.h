// What the game asks of an advertising provider: interstitials between screens and rewarded
// videos that tell whether they were watched to the end. Answers come back on the game's thread,
// from update(), never inside the show call.
#pragma once

#include <functional>
#include <optional>

namespace zs {

enum class AdKind { Interstitial, RewardedVideo };

/// What an on-screen provider shows now, for the UI to draw (a full-screen overlay with a timer
/// and a skip control).
struct AdOverlay {
    AdKind kind = AdKind::Interstitial;
    float elapsedSeconds = 0.f;
    float durationSeconds = 0.f;
    /// The skip control is usable.
    bool canSkip = false;
    float remainingSeconds() const { return durationSeconds > elapsedSeconds ? durationSeconds - elapsedSeconds : 0.f; }
};

class Advertising {
public:
    using ClosedCallback = std::function<void()>;
    using RewardCallback = std::function<void(bool watchedToEnd)>;

    virtual ~Advertising() = default;

    virtual bool interstitialReady() const = 0;
    virtual bool rewardedVideoReady() const = 0;
    /// Shows an interstitial; `onClosed` runs once it is gone (also when none could be shown).
    virtual void showInterstitial(ClosedCallback onClosed) = 0;
    /// Shows a rewarded video; `onFinished(true)` only when it played to the end.
    virtual void showRewardedVideo(RewardCallback onFinished) = 0;
    /// Advances the provider by real (unscaled) time and delivers finished answers.
    virtual void update(float unscaledDeltaSeconds) = 0;
    /// The overlay on screen, if any.
    virtual std::optional<AdOverlay> overlay() const = 0;
    /// The overlay's skip control; ignored while it is not usable.
    virtual void skip() = 0;
};

}  // namespace zs
