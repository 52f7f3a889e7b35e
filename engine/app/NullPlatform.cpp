#include "engine/app/NullPlatform.h"

#include "engine/app/AppOptions.h"
#include "engine/scene/Engine.h"

namespace zs {

bool NullPlatform::createWindow(const AppOptions& options) {
    width_ = options.width;
    height_ = options.height;
    return true;
}

void NullPlatform::attach(Engine& engine) {
    // 96 DPI, not 0: size conversions divide by it.
    engine.input().setScreen(width_, height_, 96.f);
}

}  // namespace zs
