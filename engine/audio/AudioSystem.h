// The engine's audio each frame: finds the listener, refreshes every source's 3D gains,
// advances the silent device by the frame's real time and removes finished playClipAtPoint
// objects. Owns no device itself: the AudioDevice and ClipLibrary are engine services; the
// silent device and an empty library are made when none was set.
#pragma once

#include "engine/audio/Spatialization.h"
#include "engine/core/Handle.h"
#include "engine/scene/EngineSystem.h"

#include <vector>

namespace zs {

class AudioDevice;
class AudioListener;
class AudioSource;
class ClipLibrary;
class Engine;

class AudioSystem : public EngineSystem {
public:
    explicit AudioSystem(Engine& engine);

    /// Installs the device (silent, or the SDL output with a silent fallback), synthesises the
    /// standard ClipLibrary and adds the AudioSystem. Call once at start-up.
    static AudioSystem& install(Engine& engine, bool silent);
    /// The engine's AudioSystem, added (with a silent device) when missing.
    static AudioSystem& of(Engine& engine);

    /// After the scenes rendered: cameras and sources have moved for this frame.
    void render() override;
    int order() const override { return 50; }

    AudioDevice& device() const;
    ClipLibrary& clips() const;
    /// The pose 3D gains are computed for (from the last frame's listener).
    const ListenerPose& listenerPose() const { return pose_; }
    /// Master volume, 0..1 (the device's mixer).
    void setVolume(float volume);
    float volume() const;

    void addSource(AudioSource& source);
    void addListener(AudioListener& listener);

private:
    void findListener();
    std::vector<Handle<AudioSource>> sources_;
    std::vector<Handle<AudioListener>> listeners_;
    ListenerPose pose_;
};

}  // namespace zs
