/*
 * Plays clips as voices on the audio device's mixer. A source holds at most one main voice,
 * started by play(), plus a list of one-shot voices that overlap freely. It keeps just voice ids,
 * so before relying on one it asks the mixer whether the voice is still active, and it forgets
 * finished ones in prune() and updateGains(). Volume, panning and distance are folded into a left
 * and right gain, computed when a voice starts and again in updateGains().
 */
#include "engine/audio/AudioSource.h"

#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/ClipLibrary.h"
#include "engine/core/Log.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Object.h"
#include "engine/scene/Scene.h"

#include <algorithm>
#include <cmath>

namespace zs {

Mixer* AudioSource::mixer() const { return &AudioSystem::of(engine()).device().mixer(); }

void AudioSource::awake() {
    AudioSystem& system = AudioSystem::of(engine());
    system.addSource(*this);
    // A clip assigned from code takes precedence; the name is looked up only when there is none.
    if (!clip && !clipName.empty()) clip = system.clips().get(clipName);
}

void AudioSource::onEnable() {
    // Runs on enabling, so a source that is disabled and enabled again starts its clip anew.
    if (playOnAwake && clip) play();
}

void AudioSource::onDisable() { stop(); }

void AudioSource::onDestroy() { stop(); }

void AudioSource::setVolume(float v) {
    // A NaN or infinite volume becomes silence; the new value is applied at once to voices already
    // playing.
    volume_ = std::isfinite(v) ? std::clamp(v, 0.f, 1.f) : 0.f;
    updateGains(AudioSystem::of(engine()).listenerPose());
}

void AudioSource::setPitch(float p) {
    pitch_ = std::isfinite(p) ? std::clamp(p, Mixer::kMinPitch, Mixer::kMaxPitch) : 1.f;
    Mixer* m = mixer();
    // Pitch belongs to the source, so running one-shots change along with the main voice.
    m->setPitch(main_, pitch_);
    for (const OneShot& o : oneShots_) m->setPitch(o.voice, pitch_);
}

StereoGains AudioSource::gains(float scale, const ListenerPose& listener) const {
    // Muting just zeroes the gains; the voices keep advancing, so unmuting resumes further on in
    // the sound.
    if (mute) return {0.f, 0.f};
    SpatialSettings s{1.f, panStereo, spatialBlend, minDistance, maxDistance, rolloffMode};
    StereoGains g = spatialGains(s, transform().position(), listener);
    // The scale has no upper limit, so a one-shot can make up for a low source volume: volume 0.5
    // with scale 2 gives a factor of 1.
    float k = std::clamp(volume_, 0.f, 1.f) * std::max(scale, 0.f);  // scene files write volume_ directly
    return {g.left * k, g.right * k};
}

void AudioSource::startPlaying(double delay) {
    if (!clip) return;
    if (!isActiveAndEnabled()) {
        logWarning("Audio source on \"", object().name(), "\" is disabled; it cannot play");
        return;
    }
    Mixer* m = mixer();
    // Restarting replaces the main voice but leaves one-shots sounding.
    m->stop(main_);
    StereoGains g = gains(1.f, AudioSystem::of(engine()).listenerPose());
    main_ = m->play({.clip = clip, .gainLeft = g.left, .gainRight = g.right, .pitch = pitch_, .loop = loop,
                     .delay = delay, .startTime = startTime_});
    // A start time set through setTime() serves one play; the next begins at 0 unless it is set
    // again.
    startTime_ = 0.f;
    paused_ = false;
}

void AudioSource::play() { startPlaying(0.0); }

void AudioSource::playDelayed(float seconds) { startPlaying(std::isfinite(seconds) ? std::max(0.f, seconds) : 0.0); }

void AudioSource::stop() {
    // Called from both onDisable and onDestroy; with nothing held it returns before touching the
    // AudioSystem.
    if (!main_ && oneShots_.empty()) return;
    Mixer* m = mixer();
    m->stop(main_);
    main_ = {};
    for (const OneShot& o : oneShots_) m->stop(o.voice);
    oneShots_.clear();
    paused_ = false;
}

void AudioSource::pause() {
    Mixer* m = mixer();
    m->setPaused(main_, true);
    for (const OneShot& o : oneShots_) m->setPaused(o.voice, true);
    paused_ = true;
}

void AudioSource::unPause() {
    if (!paused_) return;
    Mixer* m = mixer();
    m->setPaused(main_, false);
    for (const OneShot& o : oneShots_) m->setPaused(o.voice, false);
    paused_ = false;
}

void AudioSource::playOneShot(const AudioClipPtr& oneShot, float volumeScale) {
    if (!oneShot) return;
    if (!isActiveAndEnabled()) {
        logWarning("Audio source on \"", object().name(), "\" is disabled; it cannot play");
        return;
    }
    // Clears finished voices before adding another, so repeated one-shots do not pile up in the
    // list.
    prune();
    float scale = std::isfinite(volumeScale) ? std::max(volumeScale, 0.f) : 1.f;
    StereoGains g = gains(scale, AudioSystem::of(engine()).listenerPose());
    VoiceId id = mixer()->play({.clip = oneShot, .gainLeft = g.left, .gainRight = g.right, .pitch = pitch_});
    // The scale is stored with the voice because updateGains() needs it to recompute this
    // one-shot's gains later. An empty id means no voice was started, so there is nothing to
    // track.
    if (id) oneShots_.push_back({id, scale});
}

// A paused source reports false although its voices still exist in the mixer.
bool AudioSource::isPlaying() const {
    if (!main_ && oneShots_.empty()) return false;
    Mixer* m = mixer();
    if (!paused_ && m->isActive(main_)) return true;
    if (paused_) return false;
    return std::any_of(oneShots_.begin(), oneShots_.end(), [m](const OneShot& o) { return m->isActive(o.voice); });
}

// Without an active main voice this returns the start time waiting for the next play, so time()
// reads back what setTime() stored.
float AudioSource::time() const {
    Mixer* m = mixer();
    return m->isActive(main_) ? float(m->position(main_)) : startTime_;
}

void AudioSource::setTime(float seconds) {
    if (!std::isfinite(seconds)) return;
    Mixer* m = mixer();
    if (m->isActive(main_)) m->seek(main_, seconds);
    else startTime_ = std::max(seconds, 0.f);
}

void AudioSource::prune() {
    Mixer* m = mixer();
    oneShots_.erase(std::remove_if(oneShots_.begin(), oneShots_.end(), [m](const OneShot& o) { return !m->isActive(o.voice); }),
                    oneShots_.end());
}

void AudioSource::updateGains(const ListenerPose& listener) {
    if (!main_ && oneShots_.empty()) return;
    Mixer* m = mixer();
    prune();
    if (m->isActive(main_)) {
        StereoGains g = gains(1.f, listener);
        m->setGains(main_, g.left, g.right);
        // loop is a plain field with no setter, so a change made during playback reaches the mixer
        // here.
        m->setLoop(main_, loop);
    } else {
        // Forgetting the finished voice lets the early return above take effect once no one-shots
        // remain either.
        main_ = {};
    }
    for (const OneShot& o : oneShots_) {
        StereoGains g = gains(o.scale, listener);
        m->setGains(o.voice, g.left, g.right);
    }
}

Handle<Object> AudioSource::playClipAtPoint(Scene& scene, const AudioClipPtr& clip, const Vec3& position, float volume) {
    if (!clip) return {};
    Object& obj = scene.createObject("One shot audio");
    // Position, clip and spatial blend must be set before play(), which computes the first gains
    // from them.
    obj.transform().setPosition(position);
    AudioSource& source = obj.addComponent<AudioSource>();
    source.clip = clip;
    source.spatialBlend = 1.f;
    source.destroyWhenDone_ = true;
    source.setVolume(volume);
    source.play();
    return obj.handle();
}

// volume and pitch are bound to the members directly, so loading does not go through setVolume()
// or setPitch(). The clip itself is not a field; awake() finds it from clipName.
void AudioSource::describe(TypeBuilder<AudioSource>& t) {
    t.field("clipName", &AudioSource::clipName);
    t.field("playOnAwake", &AudioSource::playOnAwake);
    t.field("loop", &AudioSource::loop);
    t.field("mute", &AudioSource::mute);
    t.field("volume", &AudioSource::volume_);
    t.field("pitch", &AudioSource::pitch_);
    t.field("panStereo", &AudioSource::panStereo);
    t.field("spatialBlend", &AudioSource::spatialBlend);
    t.field("minDistance", &AudioSource::minDistance);
    t.field("maxDistance", &AudioSource::maxDistance);
    t.field("rolloffMode", &AudioSource::rolloffMode);
}

}  // namespace zs
