/*
 * Registers the listener with the engine's AudioSystem on awake; it has no fields to describe.
 */
#include "engine/audio/AudioListener.h"

#include "engine/audio/AudioSystem.h"
#include "engine/scene/Engine.h"

namespace zs {

void AudioListener::awake() { AudioSystem::of(engine()).addListener(*this); }

void AudioListener::describe(TypeBuilder<AudioListener>&) {}

}  // namespace zs
