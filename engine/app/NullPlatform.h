// The headless platform: no window, no events, nothing drawn; screen 1280 x 720 at 96 DPI
// unless --width/--height say otherwise.
#pragma once

#include "engine/app/Platform.h"

namespace zs {

class NullPlatform : public Platform {
public:
    bool createWindow(const AppOptions& options) override;
    void attach(Engine& engine) override;
    void pollEvents(Input& input) override {}
    void render(Engine& engine) override {}
    void present() override {}
    bool quitRequested() const override { return false; }
    bool headless() const override { return true; }

private:
    int width_ = 1280;
    int height_ = 720;
};

}  // namespace zs
