/*
 * Chooses the platform for a run: the registered windowed one if it exists and opens its window,
 * otherwise the headless one. The factory must be registered before createPlatform is called, and
 * the caller gets a usable platform in either case.
 */
#include "engine/app/Platform.h"

#include "engine/app/AppOptions.h"
#include "engine/app/NullPlatform.h"
#include "engine/core/Log.h"

namespace zs {
namespace {

// The program's choice of windowed platform, made once in main.
PlatformFactory& windowedFactory() {
    // A function-local static is constructed on first use, so registration does not depend on the
    // order of static initialisation.
    static PlatformFactory factory;
    return factory;
}

}  // namespace

void setWindowedPlatformFactory(PlatformFactory factory) { windowedFactory() = std::move(factory); }

std::unique_ptr<Platform> createPlatform(const AppOptions& options) {
    if (!options.headless) {
        if (PlatformFactory& factory = windowedFactory()) {
            std::unique_ptr<Platform> platform = factory(options);
            if (platform && platform->createWindow(options)) return platform;
            logWarning("No window could be opened; running headless");
        } else {
            logInfo("This build has no windowed platform; running headless");
        }
    }
    auto platform = std::make_unique<NullPlatform>();
    platform->createWindow(options);
    return platform;
}

}  // namespace zs
