#include "engine/audio/Mixer.h"
#include "engine/audio/NullAudioDevice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace zs {
namespace {

constexpr int kRate = 48000;

AudioClipPtr constantClip(float value, float seconds, int rate = kRate) {
    return std::make_shared<AudioClip>("dc", std::vector<float>(size_t(seconds * rate), value), rate);
}

AudioClipPtr sineClip(float freq, float amplitude, float seconds, int rate = kRate) {
    std::vector<float> s(size_t(seconds * rate));
    for (size_t i = 0; i < s.size(); ++i) s[i] = amplitude * std::sin(6.2831853f * freq * float(i) / float(rate));
    return std::make_shared<AudioClip>("sine", std::move(s), rate);
}

// Mixes `frames` and returns the interleaved output.
std::vector<float> render(Mixer& m, int frames) {
    std::vector<float> out(size_t(frames) * 2);
    m.mix(out.data(), frames);
    return out;
}

float maxStep(const std::vector<float>& out, float previousLeft) {
    float step = std::fabs(out[0] - previousLeft);
    for (size_t i = 2; i < out.size(); i += 2) step = std::max(step, std::fabs(out[i] - out[i - 2]));
    return step;
}

TEST(Mixer, VoiceEndsAfterItsClipAndNotBefore) {
    Mixer m(kRate);
    VoiceId id = m.play({.clip = constantClip(0.5f, 0.1f)});
    ASSERT_TRUE(id);
    render(m, 4700);
    EXPECT_TRUE(m.isActive(id));
    render(m, 200);
    EXPECT_FALSE(m.isActive(id));
    EXPECT_EQ(m.activeVoices(), 0);
}

TEST(Mixer, PitchAndClipRateSetTheDuration) {
    struct Case { const char* name; int clipRate; float pitch; int framesUntilDone; };
    // A 0.1 s clip: at 24 kHz it still lasts 0.1 s of output; pitch 2 halves that.
    const Case cases[] = {{"same rate", kRate, 1.f, 4800}, {"half rate clip", 24000, 1.f, 4800},
                          {"pitch 2", kRate, 2.f, 2400}, {"pitch 0.5", kRate, 0.5f, 9600}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mixer m(kRate);
        VoiceId id = m.play({.clip = constantClip(0.2f, 0.1f, c.clipRate), .pitch = c.pitch});
        m.mix(nullptr, c.framesUntilDone - 10);
        EXPECT_TRUE(m.isActive(id));
        m.mix(nullptr, 20);
        EXPECT_FALSE(m.isActive(id));
    }
}

TEST(Mixer, DelayLoopPauseAndStop) {
    Mixer m(kRate);
    auto clip = constantClip(0.5f, 0.1f);
    VoiceId delayed = m.play({.clip = clip, .delay = 0.05});
    VoiceId looped = m.play({.clip = clip, .loop = true});
    VoiceId paused = m.play({.clip = clip});
    m.setPaused(paused, true);
    m.mix(nullptr, 2400);
    EXPECT_TRUE(m.isActive(delayed));
    EXPECT_DOUBLE_EQ(m.position(delayed), 0.0);  // still waiting
    m.mix(nullptr, 4800 + 100);
    EXPECT_FALSE(m.isActive(delayed));  // 0.05 s wait + 0.1 s clip
    EXPECT_TRUE(m.isActive(looped));
    EXPECT_TRUE(m.isPaused(paused));
    double held = m.position(paused);
    EXPECT_LT(held, 0.01);  // only the short pause fade advanced it
    m.setPaused(paused, false);
    m.mix(nullptr, 2400);
    EXPECT_NEAR(m.position(paused), held + 0.05, 1e-3);
    m.stop(looped);
    EXPECT_FALSE(m.isActive(looped));
    m.setGains(looped, 1.f, 1.f);  // a stale id changes nothing
    EXPECT_EQ(m.activeVoices(), 1);
}

TEST(Mixer, SilentAdvanceMatchesAudibleMix) {
    // The silent device runs the mixer without output; timing must not depend on that.
    Mixer loud(kRate), quiet(kRate);
    std::vector<VoiceId> a, b;
    for (int k = 0; k < 8; ++k) {
        VoiceStart s{.clip = constantClip(0.1f, 0.02f * float(k + 1)), .pitch = 0.7f + 0.1f * float(k),
                     .delay = 0.003 * k};
        a.push_back(loud.play(s));
        b.push_back(quiet.play(s));
    }
    for (int block = 0; block < 40; ++block) {
        render(loud, 480);
        quiet.mix(nullptr, 480);
        for (size_t k = 0; k < a.size(); ++k) {
            ASSERT_EQ(loud.isActive(a[k]), quiet.isActive(b[k])) << "voice " << k << " block " << block;
            ASSERT_DOUBLE_EQ(loud.position(a[k]), quiet.position(b[k]));
        }
    }
}

TEST(Mixer, StartAndStopDoNotClick) {
    // A constant clip is the worst case: without fades it would jump by its full level.
    Mixer m(kRate);
    auto clip = constantClip(0.8f, 1.f);
    float last = 0.f;
    float worst = 0.f;
    VoiceId id = m.play({.clip = clip});
    for (int block = 0; block < 10; ++block) {
        auto out = render(m, 256);
        worst = std::max(worst, maxStep(out, last));
        last = out[out.size() - 2];
        if (block == 4) m.stop(id);
    }
    EXPECT_NEAR(last, 0.f, 1e-6f);  // faded to silence
    EXPECT_LT(worst, 0.01f);
    // And a clip that ends at full level is faded at its end.
    m.play({.clip = constantClip(0.8f, 0.01f)});
    auto out = render(m, 1024);
    EXPECT_LT(maxStep(out, 0.f), 0.01f);
}

TEST(Mixer, ManyVoicesStayInRangeWithoutSteps) {
    Mixer m(kRate);
    ASSERT_GE(m.voiceCapacity(), 64);
    // Constant clips have no steps of their own: every step in the output comes from starts,
    // stops or the limiter. Their sum (64 x 0.3) is far above full scale.
    auto dc = constantClip(0.3f, 3.f);
    std::vector<VoiceId> ids;
    float last = 0.f, worst = 0.f, peak = 0.f;
    for (int block = 0; block < 70; ++block) {
        if (block < 32) {
            ids.push_back(m.play({.clip = dc}));
            ids.push_back(m.play({.clip = dc, .delay = 0.001}));
        }
        if (block == 45) {
            for (size_t k = 0; k < ids.size(); k += 2) m.stop(ids[k]);  // half at once
        }
        auto out = render(m, 512);
        for (float s : out) peak = std::max(peak, std::fabs(s));
        worst = std::max(worst, maxStep(out, last));
        last = out[out.size() - 2];
    }
    EXPECT_EQ(m.activeVoices(), 32);
    EXPECT_EQ(m.stolenVoices(), 0u);
    EXPECT_LE(peak, 1.f);
    EXPECT_GT(peak, 0.9f);
    // A start or stop without a fade would jump by 0.3 (alone) or by half the level (the 32 stops).
    EXPECT_LT(worst, 0.02f);

    // In-phase sines add up to 38 times full scale; the output still stays within -1..1.
    Mixer sines(kRate);
    for (int k = 0; k < 64; ++k) sines.play({.clip = sineClip(440.f, 0.6f, 0.5f)});
    peak = 0.f;
    for (int block = 0; block < 20; ++block) {
        for (float s : render(sines, 512)) peak = std::max(peak, std::fabs(s));
    }
    EXPECT_LE(peak, 1.f);
}

TEST(Mixer, FullMixerStealsQuietestOneShotFirstWithoutAClick) {
    Mixer m(kRate, 4);
    auto clip = constantClip(0.1f, 1.f);
    VoiceId music = m.play({.clip = clip, .gainLeft = 0.01f, .gainRight = 0.01f, .loop = true});
    VoiceId quiet = m.play({.clip = clip, .gainLeft = 0.2f, .gainRight = 0.2f});
    VoiceId loud1 = m.play({.clip = clip});
    VoiceId loud2 = m.play({.clip = clip});
    auto before = render(m, 512);
    VoiceId extra = m.play({.clip = clip});
    EXPECT_TRUE(m.isActive(extra));
    EXPECT_FALSE(m.isActive(quiet));
    EXPECT_TRUE(m.isActive(music) && m.isActive(loud1) && m.isActive(loud2));
    EXPECT_EQ(m.stolenVoices(), 1u);
    // The stolen voice fades out while the new one fades in.
    EXPECT_LT(maxStep(render(m, 512), before[before.size() - 2]), 0.005f);
    EXPECT_FALSE(m.play({.clip = nullptr}));
}

TEST(NullAudioDevice, OneSecondClipEndsAfterOneSecondOfFrames) {
    NullAudioDevice device;
    auto clip = constantClip(0.5f, 1.f, 44100);
    VoiceId id = device.mixer().play({.clip = clip});
    for (int frame = 0; frame < 59; ++frame) device.update(1.0 / 60.0);
    EXPECT_TRUE(device.mixer().isActive(id));
    EXPECT_NEAR(device.mixer().position(id), 59.0 / 60.0, 1e-3);
    device.update(1.0 / 60.0);
    device.update(1.0 / 60.0);
    EXPECT_FALSE(device.mixer().isActive(id));
}

}  // namespace
}  // namespace zs
