// The SDL2 audio output: a stereo float device whose callback pulls frames from the mixer.
// Private to engine/audio/sdl; game code gets it through openAudioDevice.
#pragma once

#include "engine/audio/AudioDevice.h"

#include <cstdint>
#include <memory>

namespace zs {

class SdlAudioDevice final : public AudioDevice {
public:
    /// Opens the default output; nullptr (with the reason in `error`) when there is none.
    static std::unique_ptr<SdlAudioDevice> open(std::string& error);
    ~SdlAudioDevice() override;

    bool isSilent() const override { return false; }
    void update(double) override {}
    std::string description() const override;

private:
    SdlAudioDevice();
    bool start(std::string& error);
    static void callback(void* self, uint8_t* stream, int bytes);

    uint32_t device_ = 0;
    int bufferFrames_ = 0;
};

}  // namespace zs
