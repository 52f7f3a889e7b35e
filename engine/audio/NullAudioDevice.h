// The silent audio device: no output, but voices advance by the frame time so clips end, loop
// and report isPlaying exactly as they would on a speaker.
#pragma once

#include "engine/audio/AudioDevice.h"

namespace zs {

class NullAudioDevice final : public AudioDevice {
public:
    /// The mixer runs at `sampleRate`, like a hardware device would.
    explicit NullAudioDevice(int sampleRate = 48000);

    bool isSilent() const override { return true; }
    /// Advances the voices by `realSeconds` worth of frames (fractions carry over).
    void update(double realSeconds) override;
    std::string description() const override;

private:
    double pendingFrames_ = 0.0;
};

}  // namespace zs
