/*
 * Plays sources in a real scene and checks how long they count as playing and how loud they arrive
 * at the listener. The timing tests use the engine's default silent device and advance it by
 * frames. The level test installs a device that mixes every update into a buffer, then reads the
 * last samples. Since the clips are constant, those samples are the clip level times the gain,
 * with no waveform in the way.
 */
#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/scene/Engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace zs {
namespace {

// One sample per 1/48000 s in a single channel, so 1 s gives 48000 samples.
AudioClipPtr constantClip(float seconds, float level = 0.5f) {
    return std::make_shared<AudioClip>("dc", std::vector<float>(size_t(seconds * 48000.f), level), 48000);
}

// A device that mixes each frame's samples into a buffer, so tests can hear the levels.
class CaptureDevice final : public AudioDevice {
public:
    CaptureDevice() : AudioDevice(48000) {}
    bool isSilent() const override { return true; }
    std::string description() const override { return "capture"; }
    void update(double seconds) override {
        // Rounds to whole sample frames: 1/60 s gives 800. The buffer holds two floats for each,
        // left before right.
        int frames = int(std::lround(seconds * 48000.0));
        last.assign(size_t(frames) * 2, 0.f);
        mixer().mix(last.data(), frames);
    }
    // Reads the end of the buffer, where any gain ramp within the update has gone furthest. An
    // empty buffer gives 0.
    float leftLevel() const { return last.size() >= 2 ? last[last.size() - 2] : 0.f; }
    float rightLevel() const { return last.empty() ? 0.f : last.back(); }
    std::vector<float> last;
};

class AudioTest : public ::testing::Test {
protected:
    // scene refers into engine, so engine must stay declared first.
    AudioTest() : scene(engine.scenes().createScene("audio")) {}
    AudioSource& source(Vec3 position = {}) {
        Object& o = scene.createObject("source");
        o.transform().setPosition(position);
        auto& s = o.addComponent<AudioSource>();
        // Keeps the source quiet until the test starts it, after the clip and other settings are
        // in place.
        s.playOnAwake = false;
        return s;
    }
    Engine engine;
    Scene& scene;
};

TEST_F(AudioTest, IsPlayingFollowsTheClipOnTheSilentDevice) {
    // stillPlaying and stopped are frame counts from the start, one on either side of the expected
    // end. At pitch 2 the clip lasts 30 frames, hence 29 and 31. A stopped value of -1 marks a
    // clip that does not end by itself.
    struct Case { const char* name; float pitch; bool loop; float delay; int stillPlaying; int stopped; };
    // Frames of 1/60 s for a 1 s clip.
    const Case cases[] = {{"plain", 1.f, false, 0.f, 59, 61},
                          {"pitch 2", 2.f, false, 0.f, 29, 31},
                          {"delayed 0.5 s", 1.f, false, 0.5f, 89, 91},
                          {"looping", 1.f, true, 0.f, 300, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AudioSource& s = source();
        s.clip = constantClip(1.f);
        s.loop = c.loop;
        s.setPitch(c.pitch);
        if (c.delay > 0.f) s.playDelayed(c.delay);
        else s.play();
        // Holds for the delayed case too: a source waiting out its delay already counts as
        // playing.
        EXPECT_TRUE(s.isPlaying());
        engine.runFrames(c.stillPlaying);
        EXPECT_TRUE(s.isPlaying());
        if (c.stopped > 0) {
            // Only the difference is run, because stillPlaying frames have passed already.
            engine.runFrames(c.stopped - c.stillPlaying);
            EXPECT_FALSE(s.isPlaying());
        }
        s.stop();
        EXPECT_FALSE(s.isPlaying());
    }
}

TEST_F(AudioTest, PauseHoldsTimeAndDisablingStops) {
    AudioSource& s = source();
    s.clip = constantClip(1.f);
    // Set before play(), so playback starts at 0.25 s and 30 frames later stands at 0.75 s.
    s.setTime(0.25f);
    s.play();
    engine.runFrames(30);
    EXPECT_NEAR(s.time(), 0.75f, 0.01f);
    s.pause();
    EXPECT_FALSE(s.isPlaying());
    engine.runFrames(60);
    EXPECT_NEAR(s.time(), 0.75f, 0.01f);
    s.unPause();
    EXPECT_TRUE(s.isPlaying());
    s.object().setActive(false);
    EXPECT_FALSE(s.isPlaying());
}

TEST_F(AudioTest, OneShotsLayerOverTheClipAndStopWithIt) {
    AudioSource& s = source();
    auto shot = constantClip(0.2f);
    s.playOneShot(shot);
    s.playOneShot(shot, 0.5f);
    EXPECT_TRUE(s.isPlaying());
    // 0.2 s is 12 frames; one more makes sure that both one-shots have ended.
    engine.runFrames(13);
    EXPECT_FALSE(s.isPlaying());  // 0.2 s later both are done

    s.clip = constantClip(1.f);
    s.loop = true;
    s.play();
    s.playOneShot(shot);
    engine.runFrames(20);
    EXPECT_TRUE(s.isPlaying());  // the one-shot did not cut the clip
    // After 20 frames the one-shot is over, which leaves the looping clip as the only voice.
    EXPECT_EQ(AudioSystem::of(engine).device().mixer().activeVoices(), 1);
    s.playOneShot(shot);
    s.stop();
    EXPECT_FALSE(s.isPlaying());
    EXPECT_EQ(AudioSystem::of(engine).device().mixer().activeVoices(), 0);
}

TEST_F(AudioTest, ClipAtPointRemovesItsObjectWhenDone) {
    Handle<Object> temp = AudioSource::playClipAtPoint(scene, constantClip(0.5f), {3.f, 0.f, 0.f}, 0.7f);
    ASSERT_TRUE(temp);
    EXPECT_EQ(temp.get()->transform().position(), Vec3(3.f, 0.f, 0.f));
    EXPECT_FLOAT_EQ(temp.get()->getComponent<AudioSource>()->spatialBlend, 1.f);
    // The 0.5 s clip ends at frame 30, so the object must exist after 25 frames and be gone after
    // 35.
    engine.runFrames(25);
    EXPECT_TRUE(temp);
    engine.runFrames(10);
    EXPECT_FALSE(temp);
    // Without a clip there is nothing to wait for, and the returned handle is empty.
    EXPECT_FALSE(AudioSource::playClipAtPoint(scene, nullptr, {}, 1.f));
}

TEST_F(AudioTest, DistanceAndDirectionToTheListenerSetTheLevels) {
    // Installed before any source plays, so every voice in this test goes through the capturing
    // mixer.
    auto& device = engine.setService<AudioDevice>(std::make_unique<CaptureDevice>());
    auto& capture = static_cast<CaptureDevice&>(device);
    Object& cam = scene.createObject("camera");
    cam.setTag("MainCamera");
    cam.addComponent<AudioListener>();
    // Logarithmic falloff at 10 is 1/10 of 0.5, or 0.05. Linear falloff runs from 1 at the minimum
    // distance to 0 at the maximum, so at 10 it is (50 - 10) / (50 - 1). For the source on the
    // right, the left ear gets a quarter of 0.5, or 0.125.
    struct Case { const char* name; Vec3 position; float blend; AudioRolloffMode mode; float left, right; };
    // A 0.5 constant clip; min distance 1, max 50; 3D pan keeps a quarter in the far ear.
    const Case cases[] = {
        {"near, ahead", {0.f, 0.f, 1.f}, 1.f, AudioRolloffMode::Logarithmic, 0.5f, 0.5f},
        {"10 ahead, log", {0.f, 0.f, 10.f}, 1.f, AudioRolloffMode::Logarithmic, 0.05f, 0.05f},
        {"10 ahead, linear", {0.f, 0.f, 10.f}, 1.f, AudioRolloffMode::Linear, 0.5f * 40.f / 49.f, 0.5f * 40.f / 49.f},
        {"past max, linear", {0.f, 0.f, 80.f}, 1.f, AudioRolloffMode::Linear, 0.f, 0.f},
        {"2D ignores distance", {0.f, 0.f, 80.f}, 0.f, AudioRolloffMode::Linear, 0.5f, 0.5f},
        {"right side", {1.f, 0.f, 0.f}, 1.f, AudioRolloffMode::Logarithmic, 0.125f, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AudioSource& s = source(c.position);
        s.clip = constantClip(2.f);
        s.spatialBlend = c.blend;
        s.rolloffMode = c.mode;
        s.maxDistance = 50.f;
        s.play();
        engine.runFrames(3);  // past the start fade and the gain ramp
        EXPECT_NEAR(capture.leftLevel(), c.left, 2e-3f);
        EXPECT_NEAR(capture.rightLevel(), c.right, 2e-3f);
        // Walking the source away lowers it over the next frames.
        if (c.blend > 0.f && c.left > 0.f) {
            // Takes the first row from distance 1 to 8. The 2D row and the one already at 0 are
            // left out, as their level cannot drop.
            s.transform().setPosition(c.position * 4.f + Vec3(0.f, 0.f, 4.f));
            engine.runFrames(3);
            EXPECT_LT(capture.leftLevel(), c.left);
        }
        // The device captures the whole mix, so this source must be silent before the next row is
        // measured.
        s.stop();
        engine.runFrames(1);
    }
}

}  // namespace
}  // namespace zs
