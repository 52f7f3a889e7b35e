#include "engine/audio/AudioDevice.h"
#include "engine/core/Log.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace zs {
namespace {

AudioClipPtr shortClip() {
    return std::make_shared<AudioClip>("tick", std::vector<float>(2400, 0.2f), 48000);
}

TEST(AudioDevice, SilentRequestGivesTheSilentTwin) {
    auto device = openAudioDevice(true);
    ASSERT_TRUE(device);
    EXPECT_TRUE(device->isSilent());
}

TEST(AudioDevice, SdlOutputPullsVoicesOnItsOwnThread) {
    // SDL's dummy driver plays into nothing at the real rate: the callback path without a sound card.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    LogCapture log;
    auto device = openAudioDevice(false);
    unsetenv("SDL_AUDIODRIVER");
    ASSERT_TRUE(device);
    if (device->isSilent()) GTEST_SKIP() << "no SDL audio driver here: " << log.lines().back();
    EXPECT_TRUE(log.contains("Audio: SDL audio device at 48000 Hz"));
    VoiceId id = device->mixer().play({.clip = shortClip()});
    ASSERT_TRUE(device->mixer().isActive(id));
    // A 50 ms clip; allow a loaded machine plenty of time.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (device->mixer().isActive(id) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_FALSE(device->mixer().isActive(id));
}

}  // namespace
}  // namespace zs
