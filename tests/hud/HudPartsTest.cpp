// The HUD's parts on their own, in a small scene with the engine's silent audio: the radar's
// beam sum and its worker thread, the music's keys and fade, the notice sounds, the blinking
// text, the animated radar image, the creeping border, the interface-sound controller and the
// frame-rate readout.
#include "data/PrefKeys.h"
#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/ClipLibrary.h"
#include "engine/core/Log.h"
#include "engine/prefs/PrefStore.h"
#include "engine/render/Camera.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Object.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "hud/AUController.h"
#include "hud/BlinkText.h"
#include "hud/FPSCounter.h"
#include "hud/MapBorderMove.h"
#include "hud/MusicPlayer.h"
#include "hud/NoticeSounds.h"
#include "hud/radarAnim.h"
#include "hud/radarProcessing.h"
#include "tests/session/support/SessionPeer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

namespace zs {
namespace {

// ---- the beam's sum ----------------------------------------------------------------------------

TEST(RadarBeam, WeightsZombiesByHowCloseTheyLieToTheBeam) {
    // Gives a ground-level point at a bearing and distance from the player's spot: at(0, 2) is (3,
    // 0, 1). Cases that need an exact distance add the camera's 1.6 of height, because distance is
    // measured in three dimensions.
    auto at = [](float degreesOff, float distance) {
        return AngleAxis(degreesOff, kVec3Up) * Vec3(0.f, 0.f, distance) + Vec3(3.f, 0.f, -1.f);
    };
    const Vec3 player{3.f, 1.6f, -1.f};  // the camera's height does not change the bearing
    struct Case { const char* name; std::vector<Vec3> poses; float weight; };
    // Worked through: cos 10° is 0.98481, less 0.98 and times 50 gives 0.2404, whose fourth power
    // is 0.00334. The distance is 4.31, the root of 4² + 1.6², so the weight is about 0.0078.
    // Straight on the beam the bracket is 1 and the weight is simply 10 / distance.
    const float tenOff = std::pow((std::cos(10.f * kDeg2Rad) - 0.98f) * 50.f, 4.f) * 10.f / Distance(player, at(10.f, 4.f));
    // The 20-degree cases hold the cut-off at a cosine of 0.98. There the bracket is about -2.02,
    // and an even power would turn that into a large positive weight of about 16.5, so it has to
    // count as 0 before the power is taken. The last case sums 10 / 2 and 10 / 10.
    const Case cases[] = {
        {"none", {}, 0.f},
        {"on the beam 2 units away (ground level)", {at(0.f, 2.f) + Vec3(0.f, 1.6f, 0.f)}, 5.f},
        {"20 degrees off", {at(20.f, 2.f)}, 0.f},
        {"20 degrees off on the other side", {at(-20.f, 2.f)}, 0.f},
        {"behind the player", {at(180.f, 2.f)}, 0.f},
        {"10 degrees off, 4 units away", {at(10.f, 4.f)}, tenOff},
        {"standing on the player", {player}, 0.f},
        {"two on the beam add up", {at(0.f, 2.f) + Vec3(0.f, 1.6f, 0.f), at(0.f, 10.f) + Vec3(0.f, 1.6f, 0.f)}, 6.f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        float w = radarProcessing::beamWeight(kVec3Forward, player, c.poses);
        // A zombie standing on the player has distance 0 and no direction, so both the division
        // and the bearing need a guard against infinity and NaN.
        EXPECT_TRUE(std::isfinite(w));
        EXPECT_NEAR(w, c.weight, 1e-3f);
    }
    // The two bounds keep the 10-degree case meaningful: its weight is small, yet above the 0.001
    // tolerance, so a result of 0 would fail it.
    EXPECT_GT(tenOff, 0.f);
    EXPECT_LT(tenOff, 0.01f);
}

// ---- a small scene with a main camera ------------------------------------------------------------

class HudParts : public ::testing::Test {
protected:
    HudParts() {
        // The store lives in the test's temporary folder, so the keys start unset and writes stay
        // with this test.
        engine.setService(std::make_unique<PrefStore>(data.path() / PrefStore::kFileName));
        AudioSystem::install(engine, true);
        Scene& s = engine.scenes().createScene("hud_parts");
        scene_ = &s;
        // The radar takes its position and heading from this camera, so a test places the player
        // by moving it.
        Object& cam = s.createObject("Main Camera");
        cam.setTag("MainCamera");
        cam.addComponent<Camera>();
        camera = &cam;
    }

    // A radar widget as the HUD has it: the beam with the marker at its tip.
    radarProcessing& radarWidget(Object*& root) {
        Object& r = scene().createObject("Radar");
        r.addComponent<RectTransform>();
        Object& beam = scene().createObject("Beam", &r.transform());
        auto& beamRect = beam.addComponent<RectTransform>();
        Object& marker = scene().createObject("Marker", &beam.transform());
        auto& markerRect = marker.addComponent<RectTransform>();
        auto& radar = r.addComponent<radarProcessing>();
        // Both parts are assigned before a frame runs, so the radar has them from its first
        // update.
        radar.radar = beamRect.handle<RectTransform>();
        radar.marker = markerRect.handle<RectTransform>();
        root = &r;
        return radar;
    }
    float markerHeight(radarProcessing& r) { return r.marker.get()->anchoredPosition.y; }

    // Frames that leave the worker a few passes each, as a real frame does.
    void sweepFrames(int n, const std::function<void()>& each = {}) {
        for (int i = 0; i < n; ++i) {
            engine.runFrames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
            // Calling an empty std::function throws, and the default argument is empty.
            if (each) each();
        }
    }
    // The key is down for one frame and up for the next. Without the second frame, repeated
    // presses of one key would look like a single long hold.
    void press(const char* key) {
        engine.input().setKey(key, true);
        engine.runFrames(1);
        engine.input().setKey(key, false);
        engine.runFrames(1);
    }
    Scene& scene() { return *scene_; }
    ClipLibrary& clips() { return *engine.service<ClipLibrary>(); }

    // Members are destroyed in reverse order, so the engine and its store go before the folder
    // they use.
    test::TempDir data;
    Engine engine;
    Scene* scene_ = nullptr;
    Object* camera = nullptr;
};

TEST_F(HudParts, TheMarkerRestsWithoutZombiesAndRisesWhereTheBeamPassesOne) {
    Object* root = nullptr;
    radarProcessing& radar = radarWidget(root);
    sweepFrames(100);
    EXPECT_TRUE(radar.workerAlive());
    // A worker that never ran would also leave the marker at rest, so its passes are checked
    // before the height means anything.
    EXPECT_GT(radar.passes(), 0u);
    EXPECT_FLOAT_EQ(markerHeight(radar), 85.f) << "no zombies: the marker rests at 85";

    // One zombie 2 units from the camera: weight 5, clamped to 1.7, lifts the marker by 34 × [0.9, 1.1].
    camera->transform().setPosition({1.f, 1.5f, 2.f});
    camera->transform().setRotation(Euler(0.f, 30.f, 0.f));
    // The zombie's world bearing is 70 degrees and the camera heads 30, so the beam, which counts
    // from the camera's heading, should meet it at 40. It lies at the camera's height, which makes
    // the distance exactly 2 and the weight 10 / 2 = 5.
    const Vec3 ahead = camera->transform().position() + Euler(0.f, 70.f, 0.f) * Vec3(0.f, 0.f, 2.f);
    radarProcessing::addZombie(engine, 7, ahead);
    // The starting values lie outside the marker's range, so the first frame replaces both.
    float highest = 0.f, lowest = 1e9f;
    float highestAt = 0.f;
    sweepFrames(180, [&] {
        float h = markerHeight(radar);
        // The strict comparison keeps the angle at which the peak was first reached, not that of a
        // later equal height.
        if (h > highest) highest = h, highestAt = radar.peleng;
        lowest = std::min(lowest, h);
    });
    // The peak must lie between 85 + 30.6 = 115.6 and 85 + 37.4 = 122.4.
    EXPECT_GE(highest, 85.f + 34.f * 0.9f - 1e-3f);
    EXPECT_LE(highest, 85.f + 34.f * 1.1f + 1e-3f);
    EXPECT_FLOAT_EQ(lowest, 85.f) << "off the zombie's bearing the marker falls back";
    // The beam was over the zombie, 40 degrees right of the camera's heading, give or take the
    // steps a pass lags behind.
    EXPECT_LT(std::fabs(DeltaAngle(highestAt, 40.f)), 24.f) << highestAt;
    // The beam image turns the other way about z, 4 degrees a step.
    const float imageAngle = EulerAngles(radar.radar.get()->transform().localRotation()).z;
    // The beam's angle has already moved on one step when the frame ends, so the image is compared
    // with the angle before it. With peleng at 44 the image stands at -40, which may be read back
    // as 320; DeltaAngle treats the two as equal.
    EXPECT_LT(std::fabs(DeltaAngle(imageAngle, -(radar.peleng - 4.f))), 0.01f);
}

TEST_F(HudParts, TheWorkerStopsWithItsOwner) {
    // The count covers every radar in the process, so each check below is relative to this value.
    const int before = radarProcessing::liveWorkers();
    Object* root = nullptr;
    radarProcessing& radar = radarWidget(root);
    radarProcessing::addZombie(engine, 1, {0.f, 0.f, 3.f});
    sweepFrames(5);
    ASSERT_TRUE(radar.workerAlive());
    EXPECT_EQ(radarProcessing::liveWorkers(), before + 1);

    // Deactivated (a replica's HUD): the worker is joined and the sweep ends; back on, both run again.
    root->setActive(false);
    // No frame has run since the object was switched off, so the worker has to be joined inside
    // that call.
    EXPECT_FALSE(radar.workerAlive());
    EXPECT_FALSE(radar.isRunning.load());
    EXPECT_EQ(radarProcessing::liveWorkers(), before);
    // Read after the join, when no thread can change the count any more; a pass made by a stray
    // worker would show as a difference.
    const uint64_t passes = radar.passes();
    const float peleng = radar.peleng;
    sweepFrames(5);
    EXPECT_EQ(radar.passes(), passes);
    EXPECT_EQ(radar.peleng, peleng);
    root->setActive(true);
    sweepFrames(5);
    EXPECT_TRUE(radar.workerAlive());
    EXPECT_GT(radar.passes(), passes);

    // Destroyed while the zombies keep moving: the worker ends before the radar is freed.
    Handle<radarProcessing> h = radar.handle<radarProcessing>();
    scene().destroy(*root);
    for (int i = 0; i < 5; ++i) {
        // The positions go on changing after the destruction, which is when a worker that outlived
        // its radar would still be reading them.
        radarProcessing::UpdateZombiePos(engine, 1, {float(i), 0.f, 3.f});
        engine.runFrames(1);
    }
    EXPECT_EQ(h.get(), nullptr);
    EXPECT_EQ(radarProcessing::liveWorkers(), before);

    // A radar still running when its scene goes away stops too.
    radarWidget(root);
    sweepFrames(3);
    EXPECT_EQ(radarProcessing::liveWorkers(), before + 1);
    // The fixture's scene and camera pointers are stale from here on, so the test must not use
    // them again.
    engine.scenes().unload(scene());
    engine.runFrames(1);
    EXPECT_EQ(radarProcessing::liveWorkers(), before);
}

TEST_F(HudParts, MusicKeysStepTheVolumeAndTracksAndTheTriggerFadesItOut) {
    Object& o = scene().createObject("Music");
    auto& music = o.addComponent<MusicPlayer>();
    music.musics = clips().variants("music_calm");
    for (auto& c : clips().variants("music_combat")) music.musics.push_back(c);
    // With a single track the first draw could not avoid track 0, and next and previous would lead
    // to the same track.
    ASSERT_GE(music.musics.size(), 2u);
    const int last = int(music.musics.size()) - 1;
    MusicPlayer::shared(engine).stopTrigger = true;  // left over from the last level
    engine.runFrames(1);
    // A trigger set before the player starts is cleared without starting a fade, which the full
    // starting volume of 0.2 below confirms.
    EXPECT_FALSE(MusicPlayer::shared(engine).stopTrigger);
    AudioSource* src = music.musicSource.get();
    ASSERT_NE(src, nullptr);
    EXPECT_TRUE(src->loop);
    EXPECT_EQ(src->spatialBlend, 0.f);
    EXPECT_FLOAT_EQ(src->volume(), 0.2f);
    EXPECT_NE(music.lastRnd, 0) << "the first track drawn is never track 0";
    EXPECT_TRUE(src->isPlaying());
    EXPECT_EQ(src->clip, music.musics[size_t(music.lastRnd)]);

    // One press changes the volume by 0.1, so the third has nothing left to take. The exact
    // comparison needs a clamp, since repeated subtraction of 0.1 alone might leave a tiny
    // remainder. Going up, ten presses reach 1 and two more are absorbed.
    for (int i = 0; i < 3; ++i) press("-");
    EXPECT_EQ(src->volume(), 0.f) << "three steps down from 0.2 stop at 0";
    for (int i = 0; i < 12; ++i) press("=");
    EXPECT_EQ(src->volume(), 1.f);

    // Starts from the end of the list, so that M has to wrap forwards and N then has to wrap back.
    music.PlayTrack(last);
    press("m");
    EXPECT_EQ(music.lastRnd, 0) << "M on the last track goes to track 0";
    EXPECT_EQ(src->clip, music.musics[0]);
    press("n");
    EXPECT_EQ(music.lastRnd, last) << "N on track 0 goes to the last";
    EXPECT_TRUE(src->isPlaying());

    // The level's end: 0.02 less at every physics step while above 0.02.
    for (int i = 0; i < 8; ++i) press("-");
    // Eight steps down from 1 bring the fade to a known starting volume.
    ASSERT_NEAR(src->volume(), 0.2f, 1e-4f);
    MusicPlayer::shared(engine).stopTrigger = true;
    // Splitting the trigger from the first physics step lets the test see that the fade has begun
    // before the volume changes.
    engine.runFrame(0.f);  // the update sees the trigger; no physics step in a frame of no time
    EXPECT_FALSE(MusicPlayer::shared(engine).stopTrigger);
    EXPECT_TRUE(music.fading());
    std::vector<float> volumes;
    for (int i = 0; i < 12; ++i) {
        // A frame as long as one physics step makes one step per frame, so neighbouring entries
        // are consecutive steps: 0.18, 0.16, 0.14 and so on.
        engine.runFrame(engine.time().fixedDeltaTime());
        volumes.push_back(src->volume());
    }
    // Only pairs that start above the floor must differ by 0.02. Nine steps lead from 0.2 to 0.02,
    // so twelve frames leave some in which nothing may change.
    for (size_t i = 0; i + 1 < volumes.size() && volumes[i] > 0.0201f; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(volumes[i] - volumes[i + 1], 0.02f, 1e-4f);
    }
    EXPECT_LE(volumes.back(), 0.0201f);
    // Rounding may leave the volume a hair above 0.02 and cause one more step, which must still
    // not take it below 0.
    EXPECT_GE(volumes.back(), 0.f);
    EXPECT_FALSE(music.fading());
    EXPECT_NEAR(volumes[volumes.size() - 2], volumes.back(), 1e-6f) << "the fade ends at the floor";
}

TEST_F(HudParts, OneTrackListPlaysItsTrackAndAnEmptyListWarns) {
    Object& one = scene().createObject("One");
    auto& a = one.addComponent<MusicPlayer>();
    a.musics = clips().variants("music_calm");
    // With one track, the rule that the first draw is never track 0 has to give way, or nothing
    // could play.
    a.musics.resize(1);
    // The capture is in place before the first frame, because the warning comes when the player
    // starts.
    LogCapture log;
    Object& none = scene().createObject("None");
    none.addComponent<MusicPlayer>();
    engine.runFrames(1);
    EXPECT_EQ(a.lastRnd, 0);
    EXPECT_TRUE(a.musicSource.get()->isPlaying());
    EXPECT_TRUE(log.contains("Warning: MusicPlayer on \"None\" has no tracks"));
}

TEST_F(HudParts, TheHeadShotNoticePlaysOncePerTrigger) {
    Object& o = scene().createObject("Notices");
    auto& src = o.addComponent<AudioSource>();
    // The source must be silent by itself, so that isPlaying() tells of the notice alone.
    src.playOnAwake = false;
    auto& notices = o.addComponent<NoticeSounds>();
    notices.headShotClip = clips().get("headshot");
    Object& fx = scene().createObject("Effects");
    notices.effects = fx.handle();
    Mixer& mixer = engine.service<AudioDevice>()->mixer();

    NoticeSounds::shared(engine).headshotTrigger = true;  // a head from before the level
    engine.runFrames(1);
    EXPECT_FALSE(src.isPlaying()) << "starting clears the trigger";
    // Voices already in use are the baseline, so one notice shows as exactly one more.
    const int idle = mixer.activeVoices();

    NoticeSounds::shared(engine).headshotTrigger = true;
    engine.runFrames(1);
    EXPECT_FALSE(NoticeSounds::shared(engine).headshotTrigger);
    EXPECT_TRUE(src.isPlaying());
    EXPECT_EQ(mixer.activeVoices(), idle + 1);
    engine.runFrames(2);
    EXPECT_EQ(mixer.activeVoices(), idle + 1) << "one notice for one trigger";
    // A second of frames outlasts the clip, which frees its voice before the next trigger.
    engine.runFrames(60);
    EXPECT_FALSE(src.isPlaying());
    NoticeSounds::shared(engine).headshotTrigger = true;
    engine.runFrames(1);
    EXPECT_EQ(mixer.activeVoices(), idle + 1) << "the next head plays it again";

    // The key toggles the effects object once per press: the first press hides it and the second
    // brings it back.
    press("f8");
    EXPECT_FALSE(fx.activeSelf());
    press("f8");
    EXPECT_TRUE(fx.activeSelf());
}

TEST_F(HudParts, BlinkingTextAlternatesEveryHalfSecondOfGameTime) {
    Object& o = scene().createObject("EmptyAmmo");
    o.addComponent<RectTransform>();
    auto& text = o.addComponent<Text>();
    text.color = {1.f, 0.2f, 0.1f, 1.f};
    o.addComponent<BlinkText>();
    std::vector<float> alphas;
    // Thirty frames at 60 a second are half a second, so each reading falls in the next phase, dim
    // first.
    for (int i = 0; i < 4; ++i) {
        engine.runFrames(30);
        alphas.push_back(text.color.a);
    }
    EXPECT_EQ(alphas, (std::vector<float>{0.3f, 0.92f, 0.3f, 0.92f}));
    EXPECT_EQ(text.color.r, 1.f);
    // At this scale 120 frames, two real seconds, amount to only 0.00002 seconds of game time, far
    // short of the next change.
    engine.time().setTimeScale(0.00001f);
    engine.runFrames(120);
    EXPECT_EQ(text.color.a, 0.92f) << "paused by the time scale";
    // The normal scale comes back first, so that only the disabled component can explain the
    // steady text.
    engine.time().setTimeScale(1.f);
    o.getComponent<BlinkText>()->setEnabled(false);
    engine.runFrames(60);
    EXPECT_EQ(text.color.a, 0.92f) << "disabled, it stops";
}

TEST_F(HudParts, RadarImageCyclesItsFramesAndTheBorderCreepsTwentyUnits) {
    Object& img = scene().createObject("RadarImage");
    img.addComponent<RectTransform>();
    auto& image = img.addComponent<Image>();
    auto& anim = img.addComponent<radarAnim>();
    // Each sprite is an object of its own, so comparing pointers shows which frame is on screen.
    for (int i = 0; i < 4; ++i) anim.sprites.push_back(Sprite::circle(8 + i));
    std::vector<SpritePtr> shown;
    engine.runFrames(1);
    shown.push_back(image.sprite);
    // The image moves on every three frames, and five moves from the first sprite pass the end of
    // the four and wrap to the second.
    for (int i = 0; i < 5; ++i) {
        engine.runFrames(3);
        shown.push_back(image.sprite);
    }
    const std::vector<SpritePtr> expected{anim.sprites[0], anim.sprites[1], anim.sprites[2],
                                          anim.sprites[3], anim.sprites[0], anim.sprites[1]};
    EXPECT_EQ(shown, expected);
    // One frame and then five times three make 16 frames, at 2 degrees each: 32 degrees. The
    // absolute value leaves the direction open.
    EXPECT_NEAR(std::fabs(DeltaAngle(EulerAngles(img.transform().localRotation()).z, 0.f)), 16.f * 2.f, 0.01f);

    Object& border = scene().createObject("Border");
    border.transform().setLocalPosition({5.f, 0.f, 0.f});
    // A quarter turn about y points the border's own forward along x, so the test shows that it
    // creeps along its own heading.
    border.transform().setLocalRotation(Euler(0.f, 90.f, 0.f));
    border.addComponent<MapBorderMove>();
    // 6000 frames are 100 seconds. The border covers 10 units in them, from 5 to 15, so it moves
    // 0.1 units a second.
    engine.runFrames(60 * 100);
    EXPECT_NEAR(border.transform().localPosition().x, 15.f, 0.01f) << "halfway after 100 s";
    // The extra second absorbs rounding in the summed steps, so the border has surely reached its
    // 20 units.
    engine.runFrames(60 * 101);
    const Vec3 stopped = border.transform().localPosition();
    EXPECT_NEAR(stopped.x, 25.f, 0.01f);
    engine.runFrames(600);
    // An exact comparison is right here: once stopped, it may not drift at all.
    EXPECT_EQ(border.transform().localPosition(), stopped);
}

TEST_F(HudParts, ASecondInterfaceSoundControllerLeavesTheFirst) {
    Object& first = scene().createObject("AUController");
    first.addComponent<AudioSource>().playOnAwake = false;
    auto& a = first.addComponent<AUController>();
    a.audioClipResource = {clips().get("ui_click"), clips().get("ui_box_open")};
    Object& second = scene().createObject("AUController (level)");
    second.addComponent<AUController>();
    // The first controller was made first and becomes the shared instance; the second one's whole
    // object goes when it finds the place taken.
    engine.runFrames(1);
    EXPECT_EQ(AUController::instance(engine), &a);
    EXPECT_EQ(engine.find("AUController (level)"), nullptr);
    // In the persistent scene the controller outlives the level that created it.
    EXPECT_EQ(&first.scene(), &engine.scenes().persistentScene());
    a.audioChanged(1);
    EXPECT_TRUE(a.audioEff.get()->isPlaying());
    LogCapture log;
    // The list holds clips 0 and 1, so 2 is the first index past its end, and the call must warn
    // instead of reading there.
    a.audioChanged(2);
    EXPECT_TRUE(log.contains("Warning: AUController: no interface sound 2"));
}

TEST_F(HudParts, TheFrameRateShowsOnlyWhenTheSettingSaysSo) {
    Object& o = scene().createObject("FPS");
    o.addComponent<RectTransform>();
    auto& text = o.addComponent<Text>();
    o.addComponent<FPSCounter>();
    engine.runFrames(60);
    EXPECT_EQ(text.text, "");
    // The setting is changed while the counter runs, so it has to be read again during play and
    // not only at the start.
    keys::showFPS.write(*engine.service<PrefStore>(), 1);
    // Thirty-one frames last just over half a second, long enough for the readout to be renewed.
    engine.runFrames(31);
    EXPECT_EQ(text.text, "60 FPS");
    // Two seconds at the slower rate leave the earlier, faster frames out of the figure.
    engine.runFrames(60, 1.f / 30.f);
    EXPECT_EQ(text.text, "30 FPS");
    keys::showFPS.write(*engine.service<PrefStore>(), 0);
    engine.runFrames(31);
    EXPECT_EQ(text.text, "");
}

}  // namespace
}  // namespace zs
