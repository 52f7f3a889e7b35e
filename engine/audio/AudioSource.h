// Plays clips from an object: volume, pitch, loop, mute, 2D or positioned (spatialBlend)
// with distance rolloff to the listener; play, delayed play, stop, pause, one-shots layered
// over the main clip, and playClipAtPoint for fire-and-forget sounds. Voices live in the
// engine's AudioDevice mixer; headless the silent device keeps the same timing, so isPlaying
// answers the same with or without a speaker.
#pragma once

#include "engine/audio/AudioClip.h"
#include "engine/audio/Mixer.h"
#include "engine/audio/Spatialization.h"
#include "engine/core/Handle.h"
#include "engine/scene/Component.h"
#include "engine/scene/TypeBuilder.h"

#include <string>
#include <vector>

namespace zs {

class Object;
class Scene;

class AudioSource : public Component {
public:
    static void describe(TypeBuilder<AudioSource>& t);

    /// Registers with the AudioSystem; resolves `clipName` from the ClipLibrary when no clip is set.
    void awake() override;
    /// Plays the clip when playOnAwake is set.
    void onEnable() override;
    /// A disabled or destroyed source falls silent (fading out).
    void onDisable() override;
    void onDestroy() override;

    AudioClipPtr clip;
    /// Scene files name clips of the ClipLibrary; read at awake when `clip` is empty.
    std::string clipName;
    bool playOnAwake = true;
    bool loop = false;
    bool mute = false;
    /// -1 full left .. 1 full right (the 2D part).
    float panStereo = 0.f;
    /// 0: 2D; 1: fully positioned by distance and direction to the listener.
    float spatialBlend = 0.f;
    float minDistance = 1.f;
    float maxDistance = 500.f;
    AudioRolloffMode rolloffMode = AudioRolloffMode::Logarithmic;

    /// 0..1 (values outside are clamped).
    float volume() const { return volume_; }
    void setVolume(float v);
    /// Playback rate; 0.05..4.
    float pitch() const { return pitch_; }
    void setPitch(float p);

    /// Starts the clip from `time()` (0 unless set), replacing what the main voice played.
    void play();
    /// As play, after `seconds` of real time; isPlaying is true while waiting.
    void playDelayed(float seconds);
    /// Stops the main clip and every one-shot.
    void stop();
    void pause();
    void unPause();
    /// Plays `clip` once over whatever plays (volume × volumeScale); stop() ends it too.
    void playOneShot(const AudioClipPtr& oneShot, float volumeScale = 1.f);
    /// The main clip (not paused) or a one-shot is playing or waiting to start.
    bool isPlaying() const;
    /// Seconds into the main clip; setting it before play starts there.
    float time() const;
    void setTime(float seconds);

    /// A temporary positioned source at `position` that plays `clip` once and is destroyed when
    /// it has finished; returns its object.
    static Handle<Object> playClipAtPoint(Scene& scene, const AudioClipPtr& clip, const Vec3& position, float volume = 1.f);

    /// Recomputes the voices' gains for this listener (the AudioSystem calls this per frame).
    void updateGains(const ListenerPose& listener);
    /// Destroyed once silent (playClipAtPoint sources).
    bool destroyWhenDone() const { return destroyWhenDone_; }

private:
    struct OneShot {
        VoiceId voice;
        float scale;
    };
    Mixer* mixer() const;
    StereoGains gains(float scale, const ListenerPose& listener) const;
    void startPlaying(double delay);
    void prune();

    float volume_ = 1.f;
    float pitch_ = 1.f;
    VoiceId main_;
    std::vector<OneShot> oneShots_;
    bool paused_ = false;
    float startTime_ = 0.f;
    bool destroyWhenDone_ = false;
};

}  // namespace zs
