// The simulated advertising: headless answers from its settings, the timed overlay on screen.
#include "engine/services/SimulatedAdvertising.h"

#include <gtest/gtest.h>

namespace zs {
namespace {

TEST(SimulatedAdvertising, HeadlessAnswersComeFromTheSettingsAtTheNextUpdate) {
    struct Case {
        const char* option;
        bool watched;
    };
    for (const Case& c : {Case{"watched", true}, Case{"skipped", false}, Case{"unavailable", false}}) {
        SCOPED_TRACE(c.option);
        SimulatedAdvertising ads(*SimulatedAdvertising::settingsFromOption(c.option));
        // Starts without a value, so "not answered yet" differs from the answer false.
        std::optional<bool> watched;
        bool closed = false;
        ads.showRewardedVideo([&](bool w) { watched = w; });
        ads.showInterstitial([&] { closed = true; });
        EXPECT_FALSE(watched) << "never inside the show call";
        ads.update(0.016f);
        // An empty optional equals neither true nor false, so this also proves that an answer
        // came.
        EXPECT_EQ(watched, c.watched);
        EXPECT_TRUE(closed);
        EXPECT_FALSE(ads.overlay());
    }
    // An unknown option gives no settings, which is why the options above can be dereferenced only
    // because they are known.
    EXPECT_FALSE(SimulatedAdvertising::settingsFromOption("maybe"));
}

TEST(SimulatedAdvertising, OnScreenRewardNeedsTheWholeVideoAndSkipForfeitsIt) {
    SimulatedAdvertising ads(*SimulatedAdvertising::settingsFromOption("screen"));
    std::vector<bool> answers;
    ads.showRewardedVideo([&](bool w) { answers.push_back(w); });
    ASSERT_TRUE(ads.overlay());
    EXPECT_FALSE(ads.rewardedVideoReady()) << "one advert at a time";
    for (int i = 0; i < 10; ++i) ads.update(1.f);
    // Ten of the video's fifteen seconds have passed.
    EXPECT_NEAR(ads.overlay()->remainingSeconds(), 5.f, 1e-4f);
    ads.skip();
    // Even an update of no length delivers the answer; skip() by itself only ends the advert.
    ads.update(0.f);
    EXPECT_EQ(answers, std::vector<bool>{false});

    ads.showRewardedVideo([&](bool w) { answers.push_back(w); });
    // Sixteen seconds run past the full fifteen, and the answer still comes only once.
    for (int i = 0; i < 16; ++i) ads.update(1.f);
    EXPECT_EQ(answers, (std::vector<bool>{false, true}));
    EXPECT_FALSE(ads.overlay());
}

TEST(SimulatedAdvertising, InterstitialSkipWorksOnlyAfterItsDelay) {
    SimulatedAdvertising ads(*SimulatedAdvertising::settingsFromOption("screen"));
    int closed = 0;
    ads.showInterstitial([&] { ++closed; });
    ads.update(1.f);
    EXPECT_FALSE(ads.overlay()->canSkip);
    ads.skip();
    // If the early skip had counted, this update would have delivered the close.
    ads.update(0.f);
    EXPECT_EQ(closed, 0) << "skip ignored before the delay";
    ads.update(1.5f);
    // 2.5 s have now passed in total, which is beyond the delay; 1 s was not.
    EXPECT_TRUE(ads.overlay()->canSkip);
    ads.skip();
    ads.update(0.f);
    EXPECT_EQ(closed, 1);
}

}  // namespace
}  // namespace zs
