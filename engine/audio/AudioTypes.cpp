/*
 * Hands the audio component classes to the TypeRegistry, with one registration for each class.
 */
#include "engine/audio/AudioTypes.h"

#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/scene/TypeRegistry.h"

namespace zs {

void registerAudioTypes() {
    TypeRegistry::registerType<AudioSource>();
    TypeRegistry::registerType<AudioListener>();
}

}  // namespace zs
