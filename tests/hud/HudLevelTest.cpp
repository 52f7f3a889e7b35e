// The HUD parts as the game ships them: on the local survivor of "map_template", sector 0.
#include "engine/audio/AudioSource.h"
#include "engine/render/Camera.h"
#include "engine/ui/RectTransform.h"
#include "hud/MusicPlayer.h"
#include "hud/NoticeSounds.h"
#include "hud/radarProcessing.h"
#include "tests/zombies/MapLevel.h"

#include <chrono>
#include <thread>

namespace zs {
namespace {

// Runs the HUD parts inside a loaded level: a test takes the local survivor from the map fixture,
// finds the part it wants among the survivor's children, runs frames and reads the result back
// from the part. The lookups give null while there is no survivor, so tests assert the survivor
// and the part before use. Triggers such as the music's end are set on state shared through the
// engine, and the part picks them up in a later frame.
class HudLevel : public test::MapLevel {
protected:
    radarProcessing* radar() {
        PlayerMovement* pm = survivor();
        return pm ? pm->getComponentInChildren<radarProcessing>() : nullptr;
    }
    template <typename T> T* part() {
        PlayerMovement* pm = survivor();
        return pm ? pm->getComponentInChildren<T>() : nullptr;
    }
    // The radar's sums are made on a worker thread, which needs real time; the 2 ms sleep gives it
    // that, as simulated frames alone would not.
    void sweepFrames(int n, const std::function<void()>& each) {
        for (int i = 0; i < n; ++i) {
            engine.runFrames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            each();
        }
    }
};

TEST_F(HudLevel, TheSurvivorsRadarSweepsOverAZombieAheadOfTheCamera) {
    ASSERT_TRUE(survivor());
    // Zombies' weights add up in the beam, so another zombie could move the peak this test looks
    // for.
    stopWaves();
    radarProcessing* r = radar();
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(r->workerAlive());
    Camera* cam = Camera::main(scene());
    ASSERT_NE(cam, nullptr);
    EXPECT_EQ(r->player.get(), &cam->object());

    // A zombie 4 units straight ahead of the camera, where the beam starts each turn.
    Vec3 ahead = cam->transform().forward();
    // Dropping the height before normalizing keeps the zombie a full 4 units away even when the
    // camera looks up or down.
    ahead.y = 0.f;
    const Vec3 at = cam->transform().position() + Normalized(ahead) * 4.f;
    radarProcessing::addZombie(engine, 99, at);
    float highest = 0.f, highestAt = 0.f;
    sweepFrames(100, [&] {
        float h = r->marker.get()->anchoredPosition.y;
        if (h > highest) highest = h, highestAt = r->peleng;
    });
    EXPECT_GE(highest, 85.f + 34.f * 0.9f - 1e-3f) << "about 10 / 4, clamped to 1.7";
    // DeltaAngle wraps, so a peak at 356 degrees counts as 4 off. At 4 degrees a step, the limit
    // is six steps of lag.
    EXPECT_LT(std::fabs(DeltaAngle(highestAt, 0.f)), 24.f) << highestAt;
    radarProcessing::removeZombie(engine, 99);
}

TEST_F(HudLevel, TheRadarsWorkerEndsWithTheSurvivor) {
    ASSERT_TRUE(survivor());
    ASSERT_TRUE(radar() && radar()->workerAlive());
    // The count is not tied to one radar, so the test compares it with its value before the
    // survivor goes.
    const int running = radarProcessing::liveWorkers();
    ASSERT_GE(running, 1);
    scene().destroy(survivor()->object());
    engine.runFrames(2);
    EXPECT_EQ(radarProcessing::liveWorkers(), running - 1);
}

TEST_F(HudLevel, TheLevelMusicPlaysAndFadesAtTheEndAndHeadShotsAreNoticed) {
    ASSERT_TRUE(survivor());
    MusicPlayer* music = part<MusicPlayer>();
    ASSERT_NE(music, nullptr);
    ASSERT_GE(music->musics.size(), 2u);
    AudioSource* src = music->musicSource.get();
    ASSERT_NE(src, nullptr);
    EXPECT_TRUE(src->isPlaying());
    EXPECT_NE(music->lastRnd, 0) << "the level never opens on its first track, the combat loop";
    EXPECT_EQ(music->musics[0]->name(), "music_combat_0");

    MusicPlayer::shared(engine).stopTrigger = true;  // the HUD ends the level
    seconds(0.5f);
    // Nine steps of 0.02 take the volume from 0.2 to its floor of 0.02; the extra 0.0001 allows
    // for rounding.
    EXPECT_LE(src->volume(), 0.0201f);

    NoticeSounds* notices = part<NoticeSounds>();
    ASSERT_NE(notices, nullptr);
    Object* flash = notices->headShotNotice.get();
    ASSERT_NE(flash, nullptr);
    EXPECT_FALSE(flash->activeSelf());
    NoticeSounds::shared(engine).headshotTrigger = true;
    engine.runFrames(1);
    EXPECT_FALSE(NoticeSounds::shared(engine).headshotTrigger);
    EXPECT_TRUE(notices->audioNoticer.get()->isPlaying());
    EXPECT_TRUE(flash->activeSelf()) << "the notice shows as it sounds";
    seconds(1.f);
    EXPECT_FALSE(flash->activeSelf());
}

}  // namespace
}  // namespace zs
