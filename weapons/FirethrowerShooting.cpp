/*
 * Runs a flame weapon fed by tanks of fuel. update reads the fire button and switches particle
 * emission through setFire; fixedUpdate looks at that emission state to burn fuel, fade the sound
 * and record where the shooting happens. When the tank is empty, the Reloading routine takes a
 * cartridge and refills it after a wait, with isReloading holding the flame off meanwhile. At the
 * receiving end, a particle that touches a zombie makes it carry a trigger component, which sends
 * its fire message upwards a single time.
 */
#include "weapons/FirethrowerShooting.h"

#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/render/ParticleSystem.h"
#include "engine/scene/Object.h"
#include "engine/scene/Transform.h"
#include "hud/HUDProcessing.h"
#include "net/NetView.h"
#include "player/PlayerMovement.h"
#include "player/ZPlayerInput.h"
#include "weapons/GunShootingBase.h"
#include "zombies/ZombieManager.h"
#include "zombies/ZombieNavAction.h"

#include <algorithm>

namespace zs {

namespace {

constexpr float kMaxFuel = 999.f;
constexpr float kAimingFOV = 60.f;

}  // namespace

void FirethrowerShooting::describe(TypeBuilder<FirethrowerShooting>& t) {
    t.field("aimingOffset", &FirethrowerShooting::aimingOffset)
        .field("cartridges", &FirethrowerShooting::cartridges)
        .field("defaultCartdidges", &FirethrowerShooting::defaultCartdidges)
        .field("ammoInCartidge", &FirethrowerShooting::ammoInCartidge)
        .field("currentAmmo", &FirethrowerShooting::currentAmmo)
        .field("weaponSlot", &FirethrowerShooting::weaponSlot)
        .field("isReloading", &FirethrowerShooting::isReloading);
    t.handles("MSG_AmmoPicked", &FirethrowerShooting::MSG_AmmoPicked);
    t.handles("MSG_Reloading", &FirethrowerShooting::MSG_Reloading);
}

void FirethrowerShooting::awake() { Init(); }

// Called from both awake and onEnable; the flag makes the first call do the work, so the cartridge
// below is taken only once.
void FirethrowerShooting::Init() {
    if (!isNotInit_) return;
    Object& root = transform().root().object();
    zInput = Handle<ZPlayerInput>(root.getComponentInChildren<ZPlayerInput>(true));
    netView = Handle<NetView>(root.getComponentInChildren<NetView>(true));
    animatorObj = Handle<Animator>(root.getComponentInChildren<Animator>(true));
    pm = Handle<PlayerMovement>(root.getComponent<PlayerMovement>());
    hud = Handle<HUDProcessing>(root.getComponentInChildren<HUDProcessing>(true));

    if (AudioSource* a = getComponent<AudioSource>()) {
        throwSource = a->handle<AudioSource>();
        a->clip = ejectionSound;
        a->loop = true;
        // The loop starts out silent and fixedUpdate only moves its volume, so a burst of flame
        // needs no starting or stopping of the sound.
        a->setVolume(0.f);
        if (ejectionSound) a->play();
    }
    if (Animator* a = animatorObj.get()) a->setBool("IsShoot", false);
    setFire(false);
    // The first tank comes out of the reserve: 3 configured cartridges mean a full tank and 2
    // left.
    cartridges -= 1;
    currentAmmo = ammoInCartidge;
    isNotInit_ = false;
}

void FirethrowerShooting::onEnable() {
    Init();
    isReloading = false;
    if (AudioSource* a = throwSource.get(); a && ejectionSound && !a->isPlaying()) a->play();
    if (localHuman())
        if (PlayerMovement* p = pm.get()) {
            p->currentAimingFOV = kAimingFOV;
            p->currentAimingOffset = aimingOffset;
            p->vignetteAmount = 0.f;
        }
}

void FirethrowerShooting::onDisable() {
    // A tank change cut short by a holster leaves the tank as it was then.
    stopAllRoutines();
    // The stopped routine can no longer clear its own flags, so this one and the animator's
    // IsReload are reset by hand.
    isReloading = false;
    setFire(false);
    if (Animator* a = animatorObj.get()) a->setBool("IsReload", false);
}

void FirethrowerShooting::lateUpdate() {
    if (!localHuman()) return;
    if (HUDProcessing* h = hud.get()) {
        h->i_currentAmmo = shownFuel(currentAmmo);
        h->i_currentCartridges = cartridges;
        h->i_ammoInCartridge = shownFuel(ammoInCartidge);
    }
}

bool FirethrowerShooting::localHuman() const {
    const ZPlayerInput* in = zInput.get();
    return in && in->isLocal && !in->isAI;
}

// Playing alone is not enough, because setFire ends a flame by switching off emission and leaves
// the system playing.
bool FirethrowerShooting::flameOn() const {
    const ParticleSystem* p = ps.get();
    return p && p->isPlaying() && p->emissionEnabled();
}

void FirethrowerShooting::setFire(bool on) {
    ParticleSystem* p = ps.get();
    if (!p) return;
    // The stream keeps playing once started, so the last flames burn out after a release.
    if (on && !p->isPlaying()) p->play();
    if (p->emissionEnabled() != on) p->setEmissionEnabled(on);
}

void FirethrowerShooting::update() {
    // While shooting is forbidden the button is not looked at: a burning flame goes on burning.
    if (GunShootingBase::shared(engine()).forbidShoot) return;
    Object* nozzle = raycasterBullets.get();
    if (Object* target = aimTarget.get(); nozzle && target)
        nozzle->transform().lookAt(target->transform().position(), kVec3Up);
    ZPlayerInput* in = zInput.get();
    if (!in || !in->GetButton("Fire1") || isReloading) {
        setFire(false);
    } else if (currentAmmo > 0.f) {
        setFire(true);
    } else {
        setFire(false);
        // Reloading raises isReloading, which keeps later frames from starting a second change
        // while the button is held. Only the owning copy tells the others, so the message is not
        // sent again by each copy.
        startRoutine(Reloading());
        if (NetView* view = netView.get(); view && view->isMine())
            view->rpc("RPC_Reloading", RpcTarget::Others, {Value(cartridges)});
    }
}

void FirethrowerShooting::fixedUpdate() {
    AudioSource* sound = throwSource.get();
    if (!flameOn()) {
        // Each step covers a fifth of the way to silence, 1 to 0.8 to 0.64, while the rise below
        // covers half, 0 to 0.5 to 0.75.
        if (sound) sound->setVolume(sound->volume() + (0.f - sound->volume()) * 0.2f);
        return;
    }
    if (sound) {
        sound->setVolume(sound->volume() + (1.f - sound->volume()) * 0.5f);
        sound->setPitch(0.9f + random().range(0.f, 0.2f));
    }
    // Fuel burns per physics step, so its use does not depend on the frame rate. The lower bound
    // gives exactly 0, which update takes as empty.
    currentAmmo = std::clamp(currentAmmo - kBurnPerStep, 0.f, kMaxFuel);
    ZombieNavAction::Shared& nav = ZombieNavAction::shared(engine());
    nav.lastShootPlace = transform().position();
    nav.lastShootTime = static_cast<float>(time().realtimeSinceStartup());
}

void FirethrowerShooting::MSG_AmmoPicked() {
    Log::info("MSG_FirethrowerAmmoPicked");
    cartridges += 1;
}

void FirethrowerShooting::MSG_Reloading() {
    Log::info("MSG_Reloading");
    if (!isReloading) startRoutine(Reloading());
}

// Fuel left in the old tank is lost, and the cartridge is taken before the wait. Without
// cartridges the wait still passes and the tank stays at 0, so holding the button starts another
// change.
Routine FirethrowerShooting::Reloading() {
    currentAmmo = 0.f;
    isReloading = true;
    ++tankChanges;
    setFire(false);
    Animator* a = animatorObj.get();
    if (a) a->setBool("IsShoot", false);
    if (cartridges > 0) {
        cartridges -= 1;
        if (a) a->setBool("IsReload", true);
        co_await waitSeconds(kTankChangeSeconds);
        // Fetched anew because the animator may have gone during the wait.
        if ((a = animatorObj.get())) a->setBool("IsReload", false);
        currentAmmo = ammoInCartidge;
    } else {
        co_await waitSeconds(kTankChangeSeconds);
    }
    isReloading = false;
}

// ---- the flame's target -------------------------------------------------------------------------

void FirethrowerAttackTrigger::describe(TypeBuilder<FirethrowerAttackTrigger>& t) {
    t.field("runOnce", &FirethrowerAttackTrigger::runOnce);
}

void FirethrowerAttackTrigger::onParticleCollision(Object&) { flameHit(); }

void FirethrowerAttackTrigger::flameHit() {
    if (runOnce) return;
    // Set before sending, so a call that comes back in through the message handling ends at once.
    runOnce = true;
    object().sendUpwards("MSG_AttackedByFire", {}, Receiver::Required);
}

void FirethrowerFlame::onParticleCollision(Object& other) {
    ZombieManager* zombie = other.getComponentInParent<ZombieManager>();
    if (!zombie) return;
    Object& body = zombie->object();
    FirethrowerAttackTrigger* trigger = body.getComponent<FirethrowerAttackTrigger>();
    // The added component stays on the zombie, so later particles find it and neither count the
    // zombie nor send the message again.
    if (!trigger) {
        trigger = &body.addComponent<FirethrowerAttackTrigger>();
        ++zombiesReached;
    }
    trigger->flameHit();
}

}  // namespace zs
