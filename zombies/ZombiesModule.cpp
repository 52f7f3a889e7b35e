/*
 * Hands the zombie component classes to the engine's TypeRegistry as one batch that completes once
 * per process.
 */
#include "zombies/ZombiesModule.h"

#include "engine/scene/TypeRegistry.h"
#include "zombies/RagdollControl_Lite.h"
#include "zombies/ZAttackTrigger.h"
#include "zombies/ZKickHandler.h"
#include "zombies/ZSpawner.h"
#include "zombies/ZombieManager.h"
#include "zombies/ZombieNavAction.h"

#include <mutex>

namespace zs {

void registerZombieTypes() {
    static std::once_flag once;
    // Concurrent callers wait here until the batch is done, so none returns to a half-filled
    // registry. If it throws, the next call runs it again.
    std::call_once(once, [] {
        TypeRegistry::registerType<ZombieManager>();
        TypeRegistry::registerType<ZombieNavAction>();
        TypeRegistry::registerType<ZSpawner>();
        TypeRegistry::registerType<ZSpawnerBarrier>();
        TypeRegistry::registerType<ZVisibilityDetect>();
        TypeRegistry::registerType<RagdollControl_Lite>();
        TypeRegistry::registerType<ZAttackTrigger>();
        TypeRegistry::registerType<ZKickHandler>();
    });
}

}  // namespace zs
