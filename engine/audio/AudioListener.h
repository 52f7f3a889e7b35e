// The ears of the scene, usually on the main camera: 3D sources are attenuated and panned by
// their distance and direction from it. With several, the one on the object tagged
// "MainCamera" wins, else the first enabled one; with none, the listener sits at the origin.
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/TypeBuilder.h"

namespace zs {

class AudioListener : public Component {
public:
    static void describe(TypeBuilder<AudioListener>& t);
    /// Makes sure the engine's AudioSystem runs.
    void awake() override;
};

}  // namespace zs
