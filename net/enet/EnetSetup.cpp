/*
 * Starts ENet behind a once flag; a failure is logged, never retried, and registers no exit-time
 * cleanup.
 */
#include "net/enet/EnetSetup.h"

#include "engine/core/Log.h"

#include <mutex>

namespace zs::enet {

void ensureInitialised() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (enet_initialize() != 0) Log::error("ENet failed to initialise");
        else std::atexit(enet_deinitialize);
    });
}

}  // namespace zs::enet
