/*
 * Plays interface sounds by index through one audio source; awake settles which controller is the
 * live one and finds its source.
 */
#include "hud/AUController.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/scene/Object.h"
#include "engine/scene/SceneManager.h"

namespace zs {

void AUController::describe(TypeBuilder<AUController>& t) { t.invokable("audioChanged", &AUController::audioChanged); }

void AUController::awake() {
    auto& s = shared(engine());
    // A handle whose controller is gone or already destroyed does not count, so a newcomer can
    // then take over.
    if (AUController* first = s.instance.get(); first && first != this && !first->isDestroyed()) {
        destroy(object());
        return;
    }
    engine().scenes().dontDestroyOnLoad(object());
    s.instance = handle<AUController>();
    if (!audioEff.get()) audioEff = Handle<AudioSource>(getComponent<AudioSource>());
}

void AUController::audioChanged(int change) {
    // Checked as a signed number, since a negative index would turn into a huge size_t below.
    if (change < 0 || change >= int(audioClipResource.size())) {
        logWarning("AUController: no interface sound ", change);
        return;
    }
    if (AudioSource* src = audioEff.get()) src->playOneShot(audioClipResource[size_t(change)]);
}

}  // namespace zs
