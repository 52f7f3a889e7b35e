// An advertising provider that plays no real adverts. Headless it answers at the next update as
// its settings say; on screen it runs a timed overlay (drawn by the UI from overlay()) that the
// player may skip: a skipped rewarded video earns nothing.
#pragma once

#include "engine/services/Advertising.h"

#include <deque>
#include <string_view>

namespace zs {

class SimulatedAdvertising : public Advertising {
public:
    struct Settings {
        /// Answer without an overlay (tests, --headless).
        bool headless = true;
        /// Adverts can be shown at all; when false every request fails at once.
        bool available = true;
        /// Headless answer of a rewarded video.
        bool rewardedWatched = true;
        float interstitialSeconds = 5.f;
        /// An interstitial's skip control works after this long.
        float interstitialSkipAfterSeconds = 2.f;
        float rewardedSeconds = 15.f;
    };

    /// Settings from an option value: "watched", "skipped", "unavailable" (headless answers) or
    /// "screen" (the timed overlay). Nothing for another word.
    static std::optional<Settings> settingsFromOption(std::string_view value);

    SimulatedAdvertising() = default;
    explicit SimulatedAdvertising(Settings settings) : settings_(settings) {}

    bool interstitialReady() const override { return settings_.available && !current_; }
    bool rewardedVideoReady() const override { return settings_.available && !current_; }
    void showInterstitial(ClosedCallback onClosed) override;
    void showRewardedVideo(RewardCallback onFinished) override;
    void update(float unscaledDeltaSeconds) override;
    std::optional<AdOverlay> overlay() const override;
    void skip() override;

    const Settings& settings() const { return settings_; }

private:
    struct Showing {
        AdOverlay overlay;
        ClosedCallback onClosed;
        RewardCallback onFinished;
    };
    struct Answer {
        ClosedCallback onClosed;
        RewardCallback onFinished;
        bool watched = false;
    };
    void finish(bool watched);

    Settings settings_;
    std::optional<Showing> current_;
    std::deque<Answer> answers_;
};

}  // namespace zs
