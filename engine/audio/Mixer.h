// Mixes playing voices into interleaved stereo float frames. Voices start, stop, pause and
// get stolen with short gain fades so nothing clicks; the summed bus goes through a peak
// limiter so the output never leaves -1..1. Thread-safe: the game thread starts and changes
// voices while the device's thread pulls frames.
#pragma once

#include "engine/audio/AudioClip.h"

#include <cstdint>
#include <mutex>
#include <vector>

namespace zs {

/// A playing voice, by slot and generation; a stale id (finished, stopped, stolen) answers
/// as inactive and changes through it are ignored.
struct VoiceId {
    uint32_t index = 0;
    uint32_t generation = 0;
    explicit operator bool() const { return generation != 0; }
    bool operator==(const VoiceId&) const = default;
};

/// How a voice starts.
struct VoiceStart {
    AudioClipPtr clip;
    /// Per-channel gains (volume, pan and distance already applied).
    float gainLeft = 1.f;
    float gainRight = 1.f;
    /// Playback rate factor; clamped to kMinPitch..kMaxPitch.
    float pitch = 1.f;
    bool loop = false;
    /// Silence before the clip starts, in seconds of output.
    double delay = 0.0;
    /// Where in the clip to start, in seconds.
    double startTime = 0.0;
    /// Starts paused (the voice holds its slot and timing until resumed).
    bool paused = false;
};

class Mixer {
public:
    static constexpr int kDefaultVoices = 96;
    static constexpr float kMinPitch = 0.05f;
    static constexpr float kMaxPitch = 4.f;
    /// Length of the start, stop, pause and steal fades.
    static constexpr double kFadeSeconds = 0.004;
    /// Time a gain change takes to settle (per-frame distance updates stay smooth).
    static constexpr double kGainRampSeconds = 0.02;
    /// Highest output level; louder sums are turned down by the limiter.
    static constexpr float kLimit = 0.98f;

    explicit Mixer(int sampleRate = 48000, int voices = kDefaultVoices);
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    /// Starts a voice; when every slot plays, the quietest non-looping voice (else the
    /// quietest) is faded out and its slot reused. Returns an empty id for a missing or empty clip.
    VoiceId play(const VoiceStart& start);
    /// Fades the voice out; it is inactive at once.
    void stop(VoiceId id);
    void stopAll();
    void setPaused(VoiceId id, bool paused);
    /// New target gains; reached over kGainRampSeconds.
    void setGains(VoiceId id, float left, float right);
    void setPitch(VoiceId id, float pitch);
    void setLoop(VoiceId id, bool loop);
    /// Moves the play position (seconds into the clip; clamped to the clip).
    void seek(VoiceId id, double seconds);

    /// True from play until the clip ends (non-looping), stop or steal; true while delayed or paused.
    bool isActive(VoiceId id) const;
    bool isPaused(VoiceId id) const;
    /// Seconds into the clip (0 while delayed); 0 for an inactive voice.
    double position(VoiceId id) const;
    /// Playing slots in use (delayed and paused voices count).
    int activeVoices() const;
    int voiceCapacity() const { return int(voices_.size()); }
    /// Voices taken over because every slot was busy, since creation.
    uint64_t stolenVoices() const;

    /// Scales the whole output (before the limiter), 0..1.
    void setMasterVolume(float volume);
    float masterVolume() const;
    int sampleRate() const { return sampleRate_; }

    /// Adds `frames` stereo frames into `out` (2 × frames floats, overwritten), advancing every
    /// voice. With `out` == nullptr the voices advance with exactly the same timing and
    /// nothing is summed: the silent device runs on this.
    void mix(float* out, int frames);

private:
    enum class State : uint8_t { Free, Delayed, Playing, Paused };
    struct Voice {
        AudioClipPtr clip;
        uint32_t generation = 0;
        State state = State::Free;
        bool loop = false;
        bool releasing = false;    // tail slot: fading to silence, then freed
        bool pausing = false;      // fading toward the paused hold
        double position = 0.0;     // in clip frames
        double rate = 1.0;         // clip frames per output frame
        float pitch = 1.f;
        int64_t delayFrames = 0;
        float gainL = 0.f, gainR = 0.f, targetL = 0.f, targetR = 0.f;
        float fade = 0.f;
        float fadeTarget = 1.f;
        uint64_t startSerial = 0;
    };

    Voice* find(VoiceId id);
    const Voice* find(VoiceId id) const;
    void release(Voice& v);
    int pickVictim() const;
    void renderVoice(Voice& v, float* out, int frames);

    mutable std::mutex mutex_;
    int sampleRate_;
    std::vector<Voice> voices_;
    std::vector<Voice> tails_;
    float fadeStep_;
    float gainStep_;
    float master_ = 1.f;
    float limiterEnv_ = 0.f;
    float limiterRelease_;
    uint64_t serial_ = 0;
    uint64_t stolen_ = 0;
    uint32_t nextGeneration_ = 1;
    std::vector<float> scratch_;
};

}  // namespace zs
