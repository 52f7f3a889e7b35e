/*
 * Turns each request into a queued answer, either at once or after a timed overlay. While an
 * advert shows, current_ holds its callbacks; finish moves them to answers_, and update delivers
 * them, so no callback runs inside a show or skip call. One overlay can be up at a time, and a
 * request made meanwhile is answered as failed without disturbing it.
 */
#include "engine/services/SimulatedAdvertising.h"

#include "engine/core/Log.h"

namespace zs {

// Each word changes at most one default, and "watched" is the defaults themselves.
std::optional<SimulatedAdvertising::Settings> SimulatedAdvertising::settingsFromOption(std::string_view value) {
    Settings settings;
    if (value == "watched") return settings;
    if (value == "skipped") {
        settings.rewardedWatched = false;
        return settings;
    }
    if (value == "unavailable") {
        settings.available = false;
        return settings;
    }
    if (value == "screen") {
        settings.headless = false;
        return settings;
    }
    return std::nullopt;
}

void SimulatedAdvertising::showInterstitial(ClosedCallback onClosed) {
    // Refused and headless requests look alike to the caller, since onClosed carries no result.
    if (!interstitialReady() || settings_.headless) {
        answers_.push_back({std::move(onClosed), nullptr, false});
        return;
    }
    // With a skip delay of zero or less, the control works from the first moment, before any
    // update.
    current_ = Showing{{AdKind::Interstitial, 0.f, settings_.interstitialSeconds, settings_.interstitialSkipAfterSeconds <= 0.f},
                       std::move(onClosed), nullptr};
    logInfo("Advert: interstitial shown");
}

void SimulatedAdvertising::showRewardedVideo(RewardCallback onFinished) {
    if (!rewardedVideoReady()) {
        answers_.push_back({nullptr, std::move(onFinished), false});
        return;
    }
    if (settings_.headless) {
        answers_.push_back({nullptr, std::move(onFinished), settings_.rewardedWatched});
        return;
    }
    // A rewarded video may be left at any moment; leaving it forfeits the reward.
    current_ = Showing{{AdKind::RewardedVideo, 0.f, settings_.rewardedSeconds, true}, nullptr, std::move(onFinished)};
    logInfo("Advert: rewarded video shown");
}

void SimulatedAdvertising::update(float unscaledDeltaSeconds) {
    if (current_) {
        AdOverlay& overlay = current_->overlay;
        // A negative delta counts as zero, so the timer never runs backwards.
        overlay.elapsedSeconds += unscaledDeltaSeconds > 0.f ? unscaledDeltaSeconds : 0.f;
        // With the default delay of 2 seconds, an overlay at 1.5 that advances by 0.6 reaches 2.1
        // and becomes skippable.
        if (overlay.kind == AdKind::Interstitial && overlay.elapsedSeconds >= settings_.interstitialSkipAfterSeconds)
            overlay.canSkip = true;
        // Done before the swap below, so an advert that ends here is answered in this same update.
        // The overlay reference is invalid afterwards.
        if (overlay.elapsedSeconds >= overlay.durationSeconds) finish(true);
    }
    // Callbacks may show the next advert; only the answers present now are delivered.
    std::deque<Answer> ready;
    // A request made from a callback lands in the emptied answers_ and waits for the next update.
    ready.swap(answers_);
    for (Answer& answer : ready) {
        if (answer.onClosed) answer.onClosed();
        if (answer.onFinished) answer.onFinished(answer.watched);
    }
}

std::optional<AdOverlay> SimulatedAdvertising::overlay() const {
    if (!current_) return std::nullopt;
    return current_->overlay;
}

void SimulatedAdvertising::skip() {
    if (!current_ || !current_->overlay.canSkip) return;
    finish(false);
}

// Needs current_ to be set, which both callers check. The callbacks are moved out before the reset
// destroys them.
void SimulatedAdvertising::finish(bool watched) {
    logInfo(current_->overlay.kind == AdKind::Interstitial ? "Advert: interstitial closed"
                                                            : (watched ? "Advert: rewarded video watched"
                                                                       : "Advert: rewarded video skipped"));
    answers_.push_back({std::move(current_->onClosed), std::move(current_->onFinished), watched});
    current_.reset();
}

}  // namespace zs
