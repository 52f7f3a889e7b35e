/*
 * Puts the survivor's component types into the engine's type table, guarded by a once flag so that
 * repeated calls add nothing.
 */
#include "player/PlayerModule.h"

#include "engine/scene/TypeRegistry.h"
#include "player/AttackHandler.h"
#include "player/CamClippingDistances.h"
#include "player/CameraCorrection.h"
#include "player/CameraSFXProcessor.h"
#include "player/PlayerAnimIK.h"
#include "player/PlayerMovement.h"
#include "player/ZPlayerInput.h"
#include "weapons/WeaponManager.h"

#include <mutex>

namespace zs {

void registerPlayerTypes() {
    // State behaviours are attached to controller data as objects, so only components need names.
    static std::once_flag once;
    // A second thread arriving during the first call waits here until the registration is
    // finished, so on return the types are in the table whichever caller did the work.
    std::call_once(once, [] {
        TypeRegistry::registerType<ZPlayerInput>();
        TypeRegistry::registerType<PlayerMovement>();
        TypeRegistry::registerType<CameraSFXProcessor>();
        TypeRegistry::registerType<PlayerAnimIK>();
        TypeRegistry::registerType<CameraCorrection>();
        TypeRegistry::registerType<CamClippingDistances>();
        TypeRegistry::registerType<WeaponManager>();
        TypeRegistry::registerType<AttackHandler>();
    });
}

}  // namespace zs
