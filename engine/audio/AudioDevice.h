// Where mixed sound goes: the SDL2 output device, or the silent twin that keeps the same
// timing for headless runs. Reached through engine.service<AudioDevice>(); owns the mixer
// every AudioSource plays on.
#pragma once

#include "engine/audio/Mixer.h"

#include <memory>
#include <string>

namespace zs {

class AudioDevice {
public:
    virtual ~AudioDevice() = default;

    /// The voices heard on this device.
    Mixer& mixer() { return *mixer_; }
    const Mixer& mixer() const { return *mixer_; }
    /// True for the silent device (nothing reaches a speaker).
    virtual bool isSilent() const = 0;
    /// Once per frame with the frame's real (unscaled) time. The silent device advances the
    /// voices by it; a hardware device plays at its own clock and ignores it.
    virtual void update(double realSeconds) = 0;
    /// For the start-up log line.
    virtual std::string description() const = 0;

protected:
    explicit AudioDevice(int sampleRate) : mixer_(std::make_unique<Mixer>(sampleRate)) {}

private:
    std::unique_ptr<Mixer> mixer_;
};

/// The silent device when `silent`, otherwise the SDL2 output; falls back to the silent device,
/// with one log line, when no output can be opened.
std::unique_ptr<AudioDevice> openAudioDevice(bool silent);

}  // namespace zs
