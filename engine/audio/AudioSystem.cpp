/*
 * Runs sound once a frame: render picks the listener pose, hands it to the live sources, steps the
 * device and then destroys finished temporary sources. Registered sources and listeners are held
 * as handles, and those whose get() gives null are dropped during the next render. The constructor
 * puts in a device and a library when the engine has none, so the accessors can dereference both
 * services without a check.
 */
#include "engine/audio/AudioSystem.h"

#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/ClipLibrary.h"
#include "engine/audio/NullAudioDevice.h"
#include "engine/core/Log.h"
#include "engine/scene/Engine.h"

#include <algorithm>
#include <chrono>

namespace zs {

AudioSystem::AudioSystem(Engine& engine) : EngineSystem(engine) {
    if (!engine.service<AudioDevice>()) engine.setService<AudioDevice>(std::make_unique<NullAudioDevice>());
    if (!engine.service<ClipLibrary>()) engine.setService<ClipLibrary>(std::make_unique<ClipLibrary>());
}

// Call this before anything reaches of(): the constructor run from there puts in a silent device
// and an empty library, and install leaves services that are already set as they are. Here both
// are set first, so the constructor's fallbacks have nothing to do.
AudioSystem& AudioSystem::install(Engine& engine, bool silent) {
    if (!engine.service<AudioDevice>()) engine.setService<AudioDevice>(openAudioDevice(silent));
    if (!engine.service<ClipLibrary>()) {
        auto start = std::chrono::steady_clock::now();
        auto library = std::make_unique<ClipLibrary>();
        library->synthesizeStandard();
        auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        logInfo("Audio: ", library->names().size(), " clips synthesised in ", int(ms), " ms (",
                library->bytes() / 1024, " KiB)");
        engine.setService<ClipLibrary>(std::move(library));
    }
    return of(engine);
}

AudioSystem& AudioSystem::of(Engine& engine) {
    if (AudioSystem* s = engine.findSystem<AudioSystem>()) return *s;
    return engine.addSystem<AudioSystem>();
}

AudioDevice& AudioSystem::device() const { return *engine().service<AudioDevice>(); }

ClipLibrary& AudioSystem::clips() const { return *engine().service<ClipLibrary>(); }

void AudioSystem::setVolume(float volume) { device().mixer().setMasterVolume(volume); }

float AudioSystem::volume() const { return device().mixer().masterVolume(); }

void AudioSystem::addSource(AudioSource& source) {
    Handle<AudioSource> h(&source);
    if (std::find(sources_.begin(), sources_.end(), h) == sources_.end()) sources_.push_back(h);
}

void AudioSystem::addListener(AudioListener& listener) {
    Handle<AudioListener> h(&listener);
    if (std::find(listeners_.begin(), listeners_.end(), h) == listeners_.end()) listeners_.push_back(h);
}

// An active listener tagged MainCamera wins at once; otherwise the first active one in order of
// registration is taken. With none, the pose is a default ListenerPose.
void AudioSystem::findListener() {
    listeners_.erase(std::remove_if(listeners_.begin(), listeners_.end(), [](const auto& h) { return !h.get(); }),
                     listeners_.end());
    AudioListener* chosen = nullptr;
    for (const auto& h : listeners_) {
        AudioListener* l = h.get();
        if (!l->isActiveAndEnabled()) continue;
        if (l->compareTag("MainCamera")) {
            chosen = l;
            break;
        }
        if (!chosen) chosen = l;
    }
    pose_ = chosen ? ListenerPose{chosen->transform().position(), chosen->transform().rotation()} : ListenerPose{};
}

void AudioSystem::render() {
    findListener();
    sources_.erase(std::remove_if(sources_.begin(), sources_.end(), [](const auto& h) { return !h.get(); }), sources_.end());
    // Gains are set before the device is stepped, so that it advances with this frame's positions.
    for (const auto& h : sources_) h.get()->updateGains(pose_);
    device().update(engine().time().unscaledDeltaTime());
    for (const auto& h : sources_) {
        AudioSource* s = h.get();
        // Tested after the update, so that a voice ended by it frees its object in the same frame.
        if (s->destroyWhenDone() && !s->isPlaying() && !s->object().isDestroyed()) s->scene().destroy(s->object());
    }
}

}  // namespace zs
