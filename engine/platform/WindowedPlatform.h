// The windowed platform of zsurvive: an SDL2 window with an OpenGL 3.3 core context, the GL
// renderer as the engine's Renderer service, the window as its Window service (the UI backend
// takes the native window, GL context and raw events from it), OS events into Input, cursor
// lock and visibility from Input, and screenshots of the back buffer.
#pragma once

#include "engine/app/Platform.h"

#include <memory>

namespace zs {

/// The platform that app/zsurvive_main.cpp registers with setWindowedPlatformFactory.
std::unique_ptr<Platform> createWindowedPlatform(const AppOptions& options);

}  // namespace zs
