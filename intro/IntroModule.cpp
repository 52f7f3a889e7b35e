/*
 * Makes the intro components known to the type registry under their names, at most once per
 * process.
 */
#include "intro/IntroModule.h"

#include "engine/scene/TypeRegistry.h"
#include "intro/AsyncLoader.h"
#include "intro/IntroManager.h"
#include "intro/QuitOnEscapeOrBack.h"

#include <mutex>

namespace zs {

void registerIntroTypes() {
    static std::once_flag once;
    // Concurrent callers wait until the first has finished registering.
    std::call_once(once, [] {
        TypeRegistry::registerType<IntroManager>("IntroManager");
        TypeRegistry::registerType<QuitOnEscapeOrBack>("QuitOnEscapeOrBack");
        TypeRegistry::registerType<AsyncLoader>("AsyncLoader");
    });
}

}  // namespace zs
