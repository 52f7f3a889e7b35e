/*
 * Keeps voices in a fixed array of slots and sums them block by block. The control methods set
 * states and targets under the mutex, and renderVoice steps toward them one output frame at a
 * time. A voice that is cut short is copied to a second array, where it fades out while its slot
 * is already free. mix() holds the mutex for the whole block, renders both arrays, then applies
 * master volume and the limiter.
 */
#include "engine/audio/Mixer.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace zs {

namespace {
// play() writes this straight into gainL and gainR, where a NaN would stay, since stepToward's
// comparisons are false for it.
float sanitizeGain(float g) { return std::isfinite(g) ? std::clamp(g, 0.f, 4.f) : 0.f; }
float clampPitch(float p) {
    return std::isfinite(p) ? std::clamp(p, Mixer::kMinPitch, Mixer::kMaxPitch) : 1.f;
}
// Lands exactly on the target, so a fade reaches a true 0, which renderVoice tests for.
float stepToward(float value, float target, float step) {
    if (value < target) return std::min(target, value + step);
    if (value > target) return std::max(target, value - step);
    return value;
}
}  // namespace

// At least one slot exists, so pickVictim finds one. tails_ takes its size from voices_, which
// must stay declared before it.
Mixer::Mixer(int sampleRate, int voices)
    : sampleRate_(sampleRate > 0 ? sampleRate : 48000),
      voices_(size_t(std::max(voices, 1))),
      // As many fading slots as playing ones, so even stopAll fades every voice.
      tails_(voices_.size()) {
    // Change per output frame: at 48000 Hz a full fade takes 192 frames and a gain change of 1
    // takes 960.
    fadeStep_ = float(1.0 / (kFadeSeconds * sampleRate_));
    gainStep_ = float(1.0 / (kGainRampSeconds * sampleRate_));
    // About 150 ms for the limiter to give back 20 dB.
    limiterRelease_ = float(std::exp(std::log(0.1) / (0.15 * sampleRate_)));
}

Mixer::Voice* Mixer::find(VoiceId id) {
    // release() leaves the generation in the slot, so the state test rejects a stopped voice and
    // the generation test one whose slot was reused.
    if (!id || id.index >= voices_.size()) return nullptr;
    Voice& v = voices_[id.index];
    return v.state != State::Free && v.generation == id.generation ? &v : nullptr;
}

const Mixer::Voice* Mixer::find(VoiceId id) const { return const_cast<Mixer*>(this)->find(id); }

int Mixer::pickVictim() const {
    int best = -1;
    // The lowest key goes first: one-shots before loops, then quieter, then older, so a one-shot
    // at 0.9 is taken before a loop at 0.1. Targets are compared, so a voice still fading in isn't
    // mistaken for a quiet one; one paused by setPaused counts as silent.
    auto key = [](const Voice& v) {
        float loud = std::max(v.targetL, v.targetR) * v.fadeTarget;
        return std::tuple(v.loop ? 1 : 0, loud, v.startSerial);
    };
    for (size_t i = 0; i < voices_.size(); ++i) {
        if (best < 0 || key(voices_[i]) < key(voices_[size_t(best)])) best = int(i);
    }
    return best;
}

void Mixer::release(Voice& v) {
    // A voice that has made no sound yet, or has finished fading into its pause, just goes.
    bool audible = v.state == State::Playing || (v.state == State::Paused && v.pausing);
    if (audible && v.fade > 0.f) {
        Voice* tail = nullptr;
        // Takes the first free tail; when none is free, the one with the lowest fade is
        // overwritten.
        for (Voice& t : tails_) {
            if (t.state == State::Free) { tail = &t; break; }
            if (!tail || t.fade < tail->fade) tail = &t;
        }
        *tail = v;
        // The copy keeps position, gains and current fade, so the sound carries on from where it
        // was. Playing is set because a voice caught fading into a pause is in State::Paused.
        tail->state = State::Playing;
        tail->releasing = true;
        tail->pausing = false;
        tail->fadeTarget = 0.f;
    }
    v.state = State::Free;
    v.clip.reset();
}

VoiceId Mixer::play(const VoiceStart& start) {
    if (!start.clip || start.clip->frames() == 0) return {};
    std::lock_guard lock(mutex_);
    int slot = -1;
    for (size_t i = 0; i < voices_.size(); ++i) {
        if (voices_[i].state == State::Free) { slot = int(i); break; }
    }
    if (slot < 0) {
        slot = pickVictim();
        release(voices_[size_t(slot)]);
        ++stolen_;
    }
    Voice& v = voices_[size_t(slot)];
    v = Voice{};
    v.clip = start.clip;
    v.generation = nextGeneration_++;
    // Generation 0 marks an empty id, so the wrap-around skips it.
    if (nextGeneration_ == 0) nextGeneration_ = 1;
    v.loop = start.loop;
    v.pitch = clampPitch(start.pitch);
    // Clip frames per output frame: a 24000 Hz clip at pitch 1.5 in a 48000 Hz mixer moves 0.75.
    v.rate = double(v.clip->sampleRate()) / double(sampleRate_) * v.pitch;
    double startFrame = std::isfinite(start.startTime) ? start.startTime * v.clip->sampleRate() : 0.0;
    v.position = std::clamp(startFrame, 0.0, double(v.clip->frames() - 1));
    double delay = std::isfinite(start.delay) ? std::max(0.0, start.delay) : 0.0;
    v.delayFrames = int64_t(std::llround(delay * sampleRate_));
    v.gainL = v.targetL = sanitizeGain(start.gainLeft);
    v.gainR = v.targetR = sanitizeGain(start.gainRight);
    v.fade = 0.f;
    v.fadeTarget = 1.f;
    v.startSerial = ++serial_;
    // A paused start keeps delayFrames, so the full delay still runs after setPaused resumes it.
    v.state = start.paused ? State::Paused : (v.delayFrames > 0 ? State::Delayed : State::Playing);
    return {uint32_t(slot), v.generation};
}

void Mixer::stop(VoiceId id) {
    std::lock_guard lock(mutex_);
    if (Voice* v = find(id)) release(*v);
}

void Mixer::stopAll() {
    std::lock_guard lock(mutex_);
    for (Voice& v : voices_) {
        if (v.state != State::Free) release(v);
    }
}

void Mixer::setPaused(VoiceId id, bool paused) {
    std::lock_guard lock(mutex_);
    Voice* v = find(id);
    if (!v) return;
    if (paused && v->state != State::Paused) {
        bool sounding = v->state == State::Playing;
        v->state = State::Paused;
        // A sounding voice keeps rendering until its fade reaches 0; a delayed one is held at once
        // with its remaining delay.
        v->pausing = sounding;
        v->fadeTarget = 0.f;
        if (!sounding) v->fade = 0.f;
    } else if (!paused && v->state == State::Paused) {
        v->state = v->delayFrames > 0 ? State::Delayed : State::Playing;
        v->pausing = false;
        v->fadeTarget = 1.f;
    }
}

void Mixer::setGains(VoiceId id, float left, float right) {
    std::lock_guard lock(mutex_);
    if (Voice* v = find(id)) {
        v->targetL = sanitizeGain(left);
        v->targetR = sanitizeGain(right);
    }
}

void Mixer::setPitch(VoiceId id, float pitch) {
    std::lock_guard lock(mutex_);
    if (Voice* v = find(id)) {
        v->pitch = clampPitch(pitch);
        v->rate = double(v->clip->sampleRate()) / double(sampleRate_) * v->pitch;
    }
}

void Mixer::setLoop(VoiceId id, bool loop) {
    std::lock_guard lock(mutex_);
    if (Voice* v = find(id)) v->loop = loop;
}

void Mixer::seek(VoiceId id, double seconds) {
    std::lock_guard lock(mutex_);
    if (Voice* v = find(id); v && std::isfinite(seconds)) {
        v->position = std::clamp(seconds * v->clip->sampleRate(), 0.0, double(v->clip->frames() - 1));
    }
}

bool Mixer::isActive(VoiceId id) const {
    std::lock_guard lock(mutex_);
    return find(id) != nullptr;
}

bool Mixer::isPaused(VoiceId id) const {
    std::lock_guard lock(mutex_);
    const Voice* v = find(id);
    return v && v->state == State::Paused;
}

double Mixer::position(VoiceId id) const {
    std::lock_guard lock(mutex_);
    const Voice* v = find(id);
    return v ? v->position / v->clip->sampleRate() : 0.0;
}

int Mixer::activeVoices() const {
    std::lock_guard lock(mutex_);
    return int(std::count_if(voices_.begin(), voices_.end(),
                             [](const Voice& v) { return v.state != State::Free; }));
}

uint64_t Mixer::stolenVoices() const {
    std::lock_guard lock(mutex_);
    return stolen_;
}

void Mixer::setMasterVolume(float volume) {
    std::lock_guard lock(mutex_);
    master_ = std::isfinite(volume) ? std::clamp(volume, 0.f, 1.f) : 0.f;
}

float Mixer::masterVolume() const {
    std::lock_guard lock(mutex_);
    return master_;
}

// Advances one voice and, when `out` is given, adds it there. Fade, delay and position move
// outside the `out` test, which keeps silent mixing on the same timing.
void Mixer::renderVoice(Voice& v, float* out, int frames) {
    const AudioClip& clip = *v.clip;
    const float* s = clip.samples().data();
    const int n = clip.frames();
    const bool stereo = clip.channels() == 2;
    const double fadeFrames = kFadeSeconds * sampleRate_;
    for (int i = 0; i < frames; ++i) {
        if (v.state == State::Delayed) {
            if (v.delayFrames > 0) {
                --v.delayFrames;
                continue;
            }
            v.state = State::Playing;
        }
        if (v.state == State::Paused && !v.pausing) return;
        v.fade = stepToward(v.fade, v.fadeTarget, fadeStep_);
        // Returning before the position moves leaves a paused voice at the frame where it will
        // resume; a tail is freed here instead.
        if (v.fade <= 0.f && v.fadeTarget <= 0.f) {
            if (v.releasing) {
                v.state = State::Free;
                v.clip.reset();
            } else {
                v.pausing = false;  // held in State::Paused
            }
            return;
        }
        v.gainL = stepToward(v.gainL, v.targetL, gainStep_);
        v.gainR = stepToward(v.gainR, v.targetR, gainStep_);
        if (out) {
            int i0 = int(v.position);
            float t = float(v.position - i0);
            // The last frame has no successor: a loop blends into frame 0, a one-shot repeats the
            // frame itself.
            int i1 = i0 + 1 < n ? i0 + 1 : (v.loop ? 0 : i0);
            float g = v.fade;
            if (!v.loop) {
                // A clip cut off mid-wave would click at its end.
                double remaining = (n - v.position) / v.rate;
                // With 96 of 192 output frames left, the gain is halved.
                if (remaining < fadeFrames) g *= float(remaining / fadeFrames);
            }
            float l, r;
            if (stereo) {
                l = s[2 * i0] + (s[2 * i1] - s[2 * i0]) * t;
                r = s[2 * i0 + 1] + (s[2 * i1 + 1] - s[2 * i0 + 1]) * t;
            } else {
                l = r = s[i0] + (s[i1] - s[i0]) * t;
            }
            out[2 * i] += l * v.gainL * g;
            out[2 * i + 1] += r * v.gainR * g;
        }
        v.position += v.rate;
        if (v.position >= n) {
            if (v.loop) {
                // Keeps the overshoot so the loop doesn't drift: in a 1000-frame clip, 1000.5
                // becomes 0.5. A clip shorter than one step still wraps into range.
                v.position = std::fmod(v.position, double(n));
            } else {
                v.state = State::Free;
                v.clip.reset();
                return;
            }
        }
    }
}

void Mixer::mix(float* out, int frames) {
    if (frames <= 0) return;
    std::lock_guard lock(mutex_);
    if (out) std::fill(out, out + size_t(frames) * 2, 0.f);
    for (Voice& v : voices_) {
        if (v.state != State::Free) renderVoice(v, out, frames);
    }
    for (Voice& v : tails_) {
        if (v.state != State::Free) renderVoice(v, out, frames);
    }
    if (!out) return;
    for (int i = 0; i < frames; ++i) {
        float l = out[2 * i] * master_;
        float r = out[2 * i + 1] * master_;
        // An infinite peak would never decay out of limiterEnv_ and would mute everything after
        // it.
        if (!std::isfinite(l) || !std::isfinite(r)) l = r = 0.f;
        // Instant attack: the envelope is never below the current peak, so |out| <= kLimit,
        // and it follows the signal continuously, so the gain adds no steps of its own.
        float peak = std::max(std::fabs(l), std::fabs(r));
        limiterEnv_ = std::max(peak, limiterEnv_ * limiterRelease_);
        // A peak of 1.96 gives a gain of 0.5 and an output of 0.98.
        float g = limiterEnv_ > kLimit ? kLimit / limiterEnv_ : 1.f;
        out[2 * i] = l * g;
        out[2 * i + 1] = r * g;
    }
}

}  // namespace zs
