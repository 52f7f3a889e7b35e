// A sound held in memory: float PCM frames at a sample rate, mono or interleaved stereo.
// Clips are immutable once made and shared between the sources and voices that play them.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace zs {

class AudioClip {
public:
    /// `samples` holds frames × channels values in -1..1; channels is 1 or 2 (other counts
    /// are treated as mono with an error line).
    AudioClip(std::string name, std::vector<float> samples, int sampleRate, int channels = 1);

    const std::string& name() const { return name_; }
    /// Frames per second of the stored data.
    int sampleRate() const { return sampleRate_; }
    int channels() const { return channels_; }
    /// Number of frames (one value per channel each).
    int frames() const { return frames_; }
    /// Duration in seconds at pitch 1.
    float length() const { return sampleRate_ > 0 ? float(frames_) / float(sampleRate_) : 0.f; }
    const std::vector<float>& samples() const { return samples_; }
    /// Bytes of sample data, for memory figures.
    size_t bytes() const { return samples_.size() * sizeof(float); }

private:
    std::string name_;
    std::vector<float> samples_;
    int sampleRate_ = 0;
    int channels_ = 1;
    int frames_ = 0;
};

using AudioClipPtr = std::shared_ptr<const AudioClip>;

}  // namespace zs
