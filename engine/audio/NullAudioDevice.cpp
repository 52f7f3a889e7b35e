#include "engine/audio/NullAudioDevice.h"

#include <cmath>

namespace zs {

NullAudioDevice::NullAudioDevice(int sampleRate) : AudioDevice(sampleRate) {}

void NullAudioDevice::update(double realSeconds) {
    if (!std::isfinite(realSeconds) || realSeconds <= 0.0) return;
    pendingFrames_ += realSeconds * mixer().sampleRate();
    auto frames = int64_t(pendingFrames_);
    pendingFrames_ -= double(frames);
    // In blocks, as a device would pull them; keeps the int frame count small.
    constexpr int64_t kBlock = 4096;
    while (frames > 0) {
        int n = int(frames < kBlock ? frames : kBlock);
        mixer().mix(nullptr, n);
        frames -= n;
    }
}

std::string NullAudioDevice::description() const {
    return "silent audio device at " + std::to_string(mixer().sampleRate()) + " Hz";
}

}  // namespace zs
