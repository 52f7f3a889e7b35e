#include "engine/audio/sdl/SdlAudioDevice.h"

#include "engine/audio/NullAudioDevice.h"
#include "engine/core/Log.h"

#include <SDL.h>

namespace zs {

namespace {
// The mixer's rate; SDL converts when the hardware runs at another one, so the mixer and
// its voices never depend on what the device reports.
constexpr int kOutputRate = 48000;
}  // namespace

std::unique_ptr<SdlAudioDevice> SdlAudioDevice::open(std::string& error) {
    std::unique_ptr<SdlAudioDevice> device(new SdlAudioDevice());
    if (!device->start(error)) return nullptr;
    return device;
}

SdlAudioDevice::SdlAudioDevice() : AudioDevice(kOutputRate) {}

bool SdlAudioDevice::start(std::string& error) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = SDL_GetError();
        return false;
    }
    SDL_AudioSpec want{};
    want.freq = kOutputRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    // About 10 ms: short enough that shots feel immediate.
    want.samples = 512;
    want.callback = &SdlAudioDevice::callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) {
        error = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    bufferFrames_ = have.samples;
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

SdlAudioDevice::~SdlAudioDevice() {
    if (device_ != 0) {
        // Closing waits for a running callback, so the mixer outlives every pull.
        SDL_CloseAudioDevice(device_);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

void SdlAudioDevice::callback(void* self, uint8_t* stream, int bytes) {
    auto* device = static_cast<SdlAudioDevice*>(self);
    device->mixer().mix(reinterpret_cast<float*>(stream), bytes / int(2 * sizeof(float)));
}

std::string SdlAudioDevice::description() const {
    return "SDL audio device at " + std::to_string(mixer().sampleRate()) + " Hz, " +
           std::to_string(bufferFrames_) + " frames per buffer";
}

std::unique_ptr<AudioDevice> openAudioDevice(bool silent) {
    if (!silent) {
        std::string error;
        if (auto device = SdlAudioDevice::open(error)) {
            logInfo("Audio: ", device->description());
            return device;
        }
        logInfo("Audio: no output device (", error, "), playing silently");
    }
    return std::make_unique<NullAudioDevice>();
}

}  // namespace zs
