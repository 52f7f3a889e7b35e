// The survivor's own pick-up trigger (a child of the survivor). Walking into a pick-up takes it:
// a weapon goes to the inventory, ammunition to every slot (and one grenade), a medical kit or
// armour to the health. The same trigger notices the level's zones: restricted areas
// ("deadzone") and their warning belts ("proximity"), both tagged "limiterTrig" and ignored for
// the first 5 seconds of the survivor's life, and barriers ("barrier" in the name) that stop the
// survivor's movement to the right and show a warning until it has been out of every barrier for
// about half a second.
#pragma once

#include "engine/audio/AudioClip.h"
#include "engine/core/Handle.h"
#include "engine/core/Routine.h"
#include "engine/scene/Component.h"
#include "engine/scene/TypeBuilder.h"

#include <cstdint>

namespace zs {

class AudioSource;
class Collider;
class Object;
class PlayerMovement;

class LutPickup : public Component {
public:
    /// Seconds after the survivor's creation before zones count.
    static constexpr float kZoneLimiterDelay = 5.f;

    /// Invokable "enableZoneLimiter".
    static void describe(TypeBuilder<LutPickup>& t);
    void start() override;
    void onTriggerEnter(Collider& c) override;
    void onTriggerStay(Collider& c) override;
    void onTriggerExit(Collider& c) override;

    /// From now on zone volumes count.
    void enableZoneLimiter();

    // ---- template fields --------------------------------------------------------------------
    AudioClipPtr pickupClip;
    /// Shown while the survivor stands in a barrier.
    Handle<Object> mustClearWarning;

    // ---- state ----------------------------------------------------------------------------------
    /// The trigger object's audio source and the survivor's controller (found at start).
    Handle<AudioSource> aSource;
    Handle<PlayerMovement> pm;
    bool ignoreZoneLimiter = true;
    /// Tenths of a second since the survivor last stood in a barrier.
    int32_t inTriggerCounter = 0;

private:
    void takePickup(Collider& c);
    void releaseBarrier();
    Routine barrierWatcher();
};

}  // namespace zs
