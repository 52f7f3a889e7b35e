/*
 * Registers PerksProcessor with the type registry once per process, even when several threads call
 * at once.
 */
#include "perks/PerksModule.h"

#include "engine/scene/TypeRegistry.h"
#include "perks/PerksProcessor.h"

#include <mutex>

namespace zs {

void registerPerkTypes() {
    static std::once_flag once;
    std::call_once(once, [] { TypeRegistry::registerType<PerksProcessor>(); });
}

}  // namespace zs
