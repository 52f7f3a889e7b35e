/*
 * Puts the weapon component types into the type registry in one pass behind a once flag. The first
 * caller registers the whole list, a caller arriving meanwhile waits until that pass has ended,
 * and later calls return at once, so nobody continues with a half-filled registry.
 */
#include "weapons/WeaponsModule.h"

#include "engine/scene/TypeRegistry.h"
#include "weapons/BullHandler.h"
#include "weapons/CasseteBomb.h"
#include "weapons/FirethrowerShooting.h"
#include "weapons/GrenadeExplosion.h"
#include "weapons/ImpactHandler.h"
#include "weapons/LighterEnable.h"
#include "weapons/LutPickup.h"
#include "weapons/LutWeapon.h"
#include "weapons/MaterialType.h"
#include "weapons/PP90Shooting.h"
#include "weapons/PistoleShooting.h"
#include "weapons/ProximityTrigger.h"
#include "weapons/RedeemerBomb.h"
#include "weapons/ShotgunShooting.h"
#include "weapons/SniperShooting.h"
#include "weapons/WeaponManager.h"
#include "weapons/explosionForce.h"

#include <mutex>

namespace zs {

void registerWeaponTypes() {
    static std::once_flag once;
    // An exception from a registration leaves the flag unset, and the next call then runs the list
    // again from its first entry. A new weapon component belongs inside this lambda; placed after
    // it, its registration would repeat on each call.
    std::call_once(once, [] {
        TypeRegistry::registerType<WeaponManager>();
        TypeRegistry::registerType<PistoleShooting>();
        TypeRegistry::registerType<PP90Shooting>();
        TypeRegistry::registerType<ShotgunShooting>();
        TypeRegistry::registerType<SniperShooting>();
        TypeRegistry::registerType<FirethrowerShooting>();
        TypeRegistry::registerType<FirethrowerAttackTrigger>();
        TypeRegistry::registerType<FirethrowerFlame>();
        TypeRegistry::registerType<LighterEnable>();
        TypeRegistry::registerType<ImpactHandler>();
        TypeRegistry::registerType<MaterialType>();
        TypeRegistry::registerType<BullHandler>();
        TypeRegistry::registerType<GrenadeExplosion>();
        TypeRegistry::registerType<CasseteBomb>();
        TypeRegistry::registerType<explosionForce>();
        TypeRegistry::registerType<RedeemerBomb>();
        TypeRegistry::registerType<LutWeapon>();
        TypeRegistry::registerType<LutPickup>();
        TypeRegistry::registerType<ProximityTrigger>();
    });
}

}  // namespace zs
