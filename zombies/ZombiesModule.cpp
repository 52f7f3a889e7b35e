#include "zombies/ZombiesModule.h"

#include "engine/scene/TypeRegistry.h"
#include "zombies/ZombieManager.h"

#include <mutex>

namespace zs {

void registerZombieTypes() {
    static std::once_flag once;
    std::call_once(once, [] {
        TypeRegistry::registerType<ZombieManager>();
    });
}

}  // namespace zs
