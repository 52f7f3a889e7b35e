/*
 * Turns a bullet ray's result into effects, sounds and damage, according to what was struck.
 * BulletImpactCaller sorts the hit: objects tagged as enemies go to their ZombieManager, objects
 * off the player layer get a surface effect and sound, and survivors are passed to their
 * AttackHandler on the shooter's own peer. Surface hits go through ImpactCreator, which looks up
 * the effect by the object's material marker. The effects are timed objects made by spawn.
 */
#include "weapons/ImpactHandler.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/physics/Physics.h"
#include "engine/scene/Object.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "net/NetView.h"
#include "player/AttackHandler.h"
#include "zombies/ZombieManager.h"
#include "zombies/ZombieNavAction.h"

namespace zs {

namespace {

constexpr float kFireEffectLife = 4.f;
constexpr float kExplosionLife = 3.f;
constexpr float kSurfaceEffectLife = 4.f;

}  // namespace

void ImpactHandler::describe(TypeBuilder<ImpactHandler>& t) {
    t.field("fireBulletEffect", &ImpactHandler::fireBulletEffect)
        .field("bulletExplosion", &ImpactHandler::bulletExplosion)
        .field("bulletBodyExplosion", &ImpactHandler::bulletBodyExplosion)
        .field("playerLayer", &ImpactHandler::playerLayer);
}

void ImpactHandler::start() {
    // The last-shot record is shared by the peer, so each handler that starts wipes it for all
    // zombies.
    ZombieNavAction::Shared& nav = ZombieNavAction::shared(engine());
    nav.lastShootPlace = kVec3Zero;
    nav.lastShootTime = 0.f;
    // Replaces the value read from the template with the layer's current number.
    playerLayer = Physics(scene()).layers().nameToLayer("Player");
}

void ImpactHandler::BulletImpactCaller(const Vec3& hitSource, const Vec3& hitPoint, Handle<Object> hitTarget,
                                       int32_t weaponType, const Vec3& hitNormal, bool isHit) {
    if (!isHit) return;
    // Comes before the target is sorted, so burning bullets show their effect on zombies,
    // survivors and surfaces alike, in addition to the usual one.
    if (shared(engine()).fireBullets) spawn(fireBulletEffect, hitPoint, hitNormal, kFireEffectLife);
    Object* target = hitTarget.get();
    if (!target) return;
    Object& root = target->transform().root().object();
    // The tag is read from the part that was struck, but the manager is looked for on the root
    // first and then below it.
    if (target->compareTag("Enemy")) {
        spawn(bulletBodyExplosion, hitPoint, hitNormal, kExplosionLife);
        ZombieManager* z = root.getComponent<ZombieManager>();
        if (!z) z = root.getComponentInChildren<ZombieManager>(true);
        if (!z) return;
        // BulletImpact can change isDead; comparing before and after logs the killing bullet once
        // and leaves out hits on a corpse.
        const bool wasDead = z->isDead;
        z->BulletImpact(hitSource, hitPoint, hitTarget, weaponType, hitNormal);
        if (!wasDead && z->isDead) logInfo("Bullet kill: ", root.name(), " by weapon code ", weaponType);
        return;
    }
    if (target->layer() != playerLayer) {
        ImpactCreator(target, hitPoint, hitNormal);
        return;
    }
    // A survivor. Every peer casts every survivor's shots, but only the shooter's own peer applies
    // the hit: its RPC_GetHitByBullet repeats it on the others, so each copy takes it once.
    if (!shooterIsMine()) return;
    // Counting the kill for the shooter belongs to the bots' logic.
    if (AttackHandler* health = root.getComponent<AttackHandler>())
        health->BulletImpact(hitSource, hitPoint, hitTarget, weaponType, hitNormal);
}

bool ImpactHandler::shooterIsMine() const {
    // The view is taken from the root this handler hangs under, the shooter, not from the victim.
    // A shooter without a view counts as local, so its hits still apply.
    const NetView* view = transform().root().object().getComponentInChildren<NetView>(true);
    return !view || view->isMine();
}

void ImpactHandler::ImpactCreator(Object* target, const Vec3& position, const Vec3& normal) {
    spawn(bulletExplosion, position, normal, kExplosionLife);
    // GetImpactEffect also plays the impact sound, so calling it just to look up a name would be
    // heard.
    spawn(GetImpactEffect(target, position), position, normal, kSurfaceEffectLife);
}

std::string ImpactHandler::GetImpactEffect(Object* target, const Vec3& pos) {
    const MaterialType* marker = target ? target->getComponent<MaterialType>() : nullptr;
    // An unmarked object is treated as dirt: it gets a mud sound and the fallback effect.
    if (!marker) {
        PlaySound(MaterialTypeEnum::Dirt, pos);
        return fallbackEffect();
    }
    // The first entry of the matching type wins; a later one of the same type is not reached.
    for (const ImpactInfo& e : effects)
        if (e.MaterialType == marker->TypeOfMaterial) {
            PlaySound(static_cast<MaterialTypeEnum>(marker->TypeOfMaterial), pos);
            return e.ImpactEffect;
        }
    return fallbackEffect();
}

void ImpactHandler::PlaySound(MaterialTypeEnum mtype, const Vec3& pos) {
    // Mud is the default for dirt and for types without a case below, while brick and concrete
    // share one set.
    const std::vector<std::shared_ptr<const AudioClip>>* clips = &mudImpact;
    switch (mtype) {
    case MaterialTypeEnum::Metall: clips = &metalImpact; break;
    case MaterialTypeEnum::Rock: clips = &rockImpact; break;
    case MaterialTypeEnum::Wood: clips = &woodImpact; break;
    case MaterialTypeEnum::Brick:
    case MaterialTypeEnum::Concrete: clips = &concreteImpact; break;
    default: break;
    }
    if (clips->empty()) return;
    AudioSource::playClipAtPoint(scene(), (*clips)[static_cast<size_t>(random().range(0, static_cast<int>(clips->size())))],
                                 pos);
}

const std::string& ImpactHandler::fallbackEffect() const {
    // Static because the function returns a reference, which must outlive the call. The size check
    // covers a short effects list, and spawn then skips the empty name.
    static const std::string kNone;
    return effects.size() > kFallbackEntry ? effects[kFallbackEntry].ImpactEffect : kNone;
}

void ImpactHandler::spawn(const std::string& effect, const Vec3& at, const Vec3& normal, float life) {
    if (effect.empty()) return;
    // A normal of almost no length, below 0.0001, gives no direction to face, so the effect keeps
    // the identity rotation.
    const Quat facing = SqrMagnitude(normal) > 1e-8f ? LookRotation(normal, kVec3Up) : kQuatIdentity;
    if (Object* fx = scene().instantiate(effect, at, facing)) destroy(*fx, life);
}

}  // namespace zs
