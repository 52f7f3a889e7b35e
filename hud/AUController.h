// The one player of interface sounds (button clicks, the box opening). It survives scene
// changes; a second controller that a scene brings is destroyed with its object at creation.
#pragma once

#include "engine/audio/AudioClip.h"
#include "engine/core/Handle.h"
#include "engine/scene/Component.h"
#include "engine/scene/Engine.h"
#include "engine/scene/TypeBuilder.h"

#include <vector>

namespace zs {

class AudioSource;

class AUController : public Component {
public:
    struct Shared {
        /// The live controller of this peer.
        Handle<AUController> instance;
    };
    static Shared& shared(Engine& e) { return e.shared<Shared>(); }
    /// The live controller, or nullptr.
    static AUController* instance(Engine& e) { return shared(e).instance.get(); }

    static void describe(TypeBuilder<AUController>& t);

    /// Keeps the first controller: a later one destroys its object; the first moves to the
    /// scene that survives loads. (The SDL window already keeps the screen from sleeping.)
    void awake() override;

    /// Plays clip `change` of audioClipResource on audioEff: 0 a button click, 1 a box opening.
    void audioChanged(int change);

    Handle<AudioSource> audioEff;
    std::vector<AudioClipPtr> audioClipResource;
};

}  // namespace zs
