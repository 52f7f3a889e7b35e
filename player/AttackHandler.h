// The health of every survivor (local player, replicas, bots): health and armour, zombie blows,
// bullets and grenade blasts, pick-ups, the dead-zone countdown, the bars above the survivor, the
// screen's blood overlay and the HUD's readouts, and the death announced to every peer.
// Zombie blows change only the owner's numbers; bullet and blast damage is applied where the hit
// happens and repeated on the other peers by message.
#pragma once

#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "engine/core/Routine.h"
#include "engine/scene/Component.h"
#include "engine/scene/Engine.h"
#include "engine/scene/TypeBuilder.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zs {

class Animator;
class AudioClip;
class BloodOverlay;
class Random;
class AudioSource;
class Collider;
class HUDProcessing;
class NetView;
class Object;
class Slider;
class ZPlayerInput;

class AttackHandler : public Component {
public:
    /// One block per peer: set by the undead perk.
    struct Shared {
        bool undead = false;
    };
    static Shared& shared(Engine& e) { return e.shared<Shared>(); }

    static void describe(TypeBuilder<AttackHandler>& t);
    void start() override;
    void update() override;

    /// A zombie's blow (from the zombie's attack trigger, on every peer where it lands).
    void toGetHit(Handle<Object> source);
    /// A bullet (or blast) hit; true when this hit killed the survivor.
    bool BulletImpact(const Vec3& hitSource, const Vec3& hitPoint, Handle<Object> hitTarget,
                      int32_t weaponType, const Vec3& hitNormal);
    /// Object message of a grenade blast (receiver not required); applied once in a lifetime.
    void GrenadeExplosion(const Vec3& pos);
    void RPC_GetHitByBullet(float damage);
    void RPC_SetPlayerDead();
    void LutMedical(float amount);
    void LutArmor(float amount);
    void EnterDeadzone();
    void LeftDeadzone();
    void EnterProximity();
    void LeftProximity();

    /// Damage of a bullet of `weaponType`; `distance` is the blast distance for code 99.
    static float bulletDamage(int32_t weaponType, float distance);
    /// Index into `Bloods` of the spurt a hit of `weaponType` shows.
    static int bloodIndex(int32_t weaponType, Random& rnd);
    /// A zombie blow on the owner's numbers (armour first, bands by the armour left).
    void applyZombieBlow();
    /// A bullet or blast of damage `x` on the numbers (armour first, bands by the armour left).
    void applyBulletDamage(float x);
    /// Clamps, feeds the HUD, the screen and the bars, and declares the death.
    void refreshArmorHealth();

    // ---- template fields -------------------------------------------------------------------
    Handle<Animator> ac;
    Handle<Collider> hullTrigger;
    std::vector<std::shared_ptr<const AudioClip>> hurtSounds, deathSounds;
    Handle<AudioSource> hurtSource;
    Handle<Object> canvas2;
    Handle<Slider> healthBar, armorBar;
    /// Blood effect template names, at least 6.
    std::vector<std::string> Bloods;

    // ---- state -------------------------------------------------------------------------------
    float hp = 100.f;
    float armor = 100.f;
    float attackRelaxingTime = 2.f;
    bool attackInProgress = false;
    bool isDead = false;
    Handle<ZPlayerInput> zInput;
    Handle<NetView> netView;
    Handle<HUDProcessing> hud;
    int32_t lastRnd = 0;
    bool grenadeOnce = false;
    bool inDeadzone = false;
    int32_t seconds = 10;

private:
    Routine AttackInProgressCo(Handle<Object> source);
    Routine CountdownToDeath();
    bool toGetHitByBullet(float damage);
    void BloodSpurt(const Vec3& hitPoint, const Vec3& hitNormal, int32_t weaponType);
    /// The death steps shared by this peer's own finding and the peers' message.
    void die();
    void setBars();
    bool isBot() const;
    bool isOwner() const;
    bool isLocalHuman() const;
    BloodOverlay* bloodOverlay() const;
    void playRandom(const std::vector<std::shared_ptr<const AudioClip>>& clips);

    RoutineId deadzoneRoutine_;
};

}  // namespace zs
