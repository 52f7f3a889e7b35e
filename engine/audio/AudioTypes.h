// Makes the audio components creatable by name from scene files and templates.
#pragma once

namespace zs {

/// Registers AudioSource and AudioListener under their class names. Safe to call more than once.
void registerAudioTypes();

}  // namespace zs
