// The flamethrower: no rays, a particle stream while "Fire1" is held. Its fuel is a float tank
// that drains by 0.02 per physics step while the flame is on (on every peer, for every survivor);
// an empty tank starts a two-second tank change and tells the replicas (RPC_Reloading to Others,
// relayed to the weapons as "MSG_Reloading"). Zombies the particles touch catch fire through
// FirethrowerAttackTrigger. The looping flame sound swells while the flame is on and fades when
// it is off.
#pragma once

#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "engine/core/Routine.h"
#include "engine/scene/Component.h"
#include "engine/scene/TypeBuilder.h"

#include <cstdint>
#include <memory>

namespace zs {

class Animator;
class AudioClip;
class AudioSource;
class HUDProcessing;
class NetView;
class Object;
class ParticleSystem;
class PlayerMovement;
class ZPlayerInput;

class FirethrowerShooting : public Component {
public:
    /// Fuel burnt per physics step while the flame is on.
    static constexpr float kBurnPerStep = 0.02f;
    /// Length of a tank change, game seconds.
    static constexpr float kTankChangeSeconds = 2.f;

    static void describe(TypeBuilder<FirethrowerShooting>& t);
    void awake() override;
    void onEnable() override;
    void onDisable() override;
    void update() override;
    void fixedUpdate() override;
    /// In hand: the fuel and the spare tanks on the local human's HUD.
    void lateUpdate() override;

    /// Finds the survivor's parts, starts the looping sound and loads the first tank (once).
    void Init();
    /// The ammunition pick-up: one spare tank more.
    void MSG_AmmoPicked();
    /// The owner's tank change, relayed to a replica.
    void MSG_Reloading();
    /// The fuel as the HUD shows it: whole units, rounded towards zero.
    static int32_t shownFuel(float fuel) { return static_cast<int32_t>(fuel); }
    bool flameOn() const;

    // ---- template fields --------------------------------------------------------------------
    Handle<Object> raycasterBullets;
    Handle<Object> aimTarget;
    Vec3 aimingOffset{0.f};
    Handle<ParticleSystem> ps;
    int32_t cartridges = 2;
    int32_t defaultCartdidges = 2;
    float ammoInCartidge = 40.f;
    float currentAmmo = 0.f;
    int32_t weaponSlot = 2;
    std::shared_ptr<const AudioClip> ejectionSound;

    // ---- found at creation --------------------------------------------------------------------
    Handle<Animator> animatorObj;
    Handle<AudioSource> throwSource;
    Handle<PlayerMovement> pm;
    Handle<ZPlayerInput> zInput;
    Handle<NetView> netView;
    Handle<HUDProcessing> hud;
    bool isReloading = false;
    /// Tank changes started since creation (every peer; for effects and tests).
    int32_t tankChanges = 0;

private:
    Routine Reloading();
    void setFire(bool on);
    bool localHuman() const;

    bool isNotInit_ = true;
};

/// On an object the flame can set alight: the first flame particle that reaches it sends
/// "MSG_AttackedByFire" to the object and its parents (the zombie's fire handler must be there).
class FirethrowerAttackTrigger : public Component {
public:
    static void describe(TypeBuilder<FirethrowerAttackTrigger>& t);
    void start() override { runOnce = false; }
    void onParticleCollision(Object& other) override;
    /// One flame particle reached this object.
    void flameHit();

    bool runOnce = false;
};

/// On the flame's particle object: a particle that reaches part of a zombie hands the hit to the
/// zombie's FirethrowerAttackTrigger (put on the zombie at its first touch).
class FirethrowerFlame : public Component {
public:
    static void describe(TypeBuilder<FirethrowerFlame>&) {}
    void onParticleCollision(Object& other) override;
    /// Zombies this flame has reached.
    int32_t zombiesReached = 0;
};

}  // namespace zs
