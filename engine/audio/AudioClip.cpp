/*
 * Normalises the data a clip is built from, so that the channel count is 1 or 2 and the samples
 * form whole frames.
 */
#include "engine/audio/AudioClip.h"

#include "engine/core/Log.h"

namespace zs {

AudioClip::AudioClip(std::string name, std::vector<float> samples, int sampleRate, int channels)
    : name_(std::move(name)), samples_(std::move(samples)), sampleRate_(sampleRate), channels_(channels) {
    if (channels_ != 1 && channels_ != 2) {
        logError("Audio clip \"", name_, "\" has ", channels_, " channels; only 1 or 2 are played, using 1");
        channels_ = 1;
    }
    if (sampleRate_ <= 0) {
        logError("Audio clip \"", name_, "\" has sample rate ", sampleRate_, "; it plays as silence");
        sampleRate_ = 0;
        samples_.clear();
    }
    // Drops a trailing partial frame: 7 stereo samples give 3 frames, and 6 samples are kept.
    frames_ = int(samples_.size() / size_t(channels_));
    samples_.resize(size_t(frames_) * size_t(channels_));
}

}  // namespace zs
