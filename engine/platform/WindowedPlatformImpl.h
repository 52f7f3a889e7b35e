// The Platform implementation behind createWindowedPlatform (see WindowedPlatform.h); kept
// visible for the display tests.
#pragma once

#include "engine/app/AppOptions.h"
#include "engine/app/Platform.h"
#include "engine/platform/InputFeeder.h"
#include "engine/platform/MouseTouchEmulator.h"
#include "engine/platform/Window.h"
#include "engine/render/PixelImage.h"

#include <memory>
#include <vector>

namespace zs {

class Renderer;

class WindowedPlatform final : public Platform {
public:
    explicit WindowedPlatform(const AppOptions& options) : options_(options) {}
    ~WindowedPlatform() override;

    /// Opens the window: size and full screen from the options; vsync only when the loop does
    /// not pace itself (no target frame rate).
    bool createWindow(const AppOptions& options) override;
    /// Starts the GL renderer (a null one, with an error line, when GL fails) and hands the
    /// window and renderer to the engine as services.
    void attach(Engine& engine) override;
    void pollEvents(Input& input) override;
    /// Draws the frame the scenes submitted, then the overlay drawers; keeps a copy of the
    /// picture when a screenshot was asked for (the back buffer is undefined after present).
    void render(Engine& engine) override;
    void present() override;
    bool quitRequested() const override { return quit_; }
    bool screenshot(const std::string& path) override;
    /// Forgets the window and renderer; the engine frees them.
    void detach(Engine& engine) override;

private:
    AppOptions options_;
    std::unique_ptr<Window> ownedWindow_;  // until attach hands it to the engine
    Window* window_ = nullptr;
    Renderer* renderer_ = nullptr;
    InputFeeder feeder_;
    MouseTouchEmulator touch_;
    std::vector<InputEvent> events_;
    std::vector<InputEvent> translated_;
    PixelImage lastPicture_;
    bool quit_ = false;
    bool cursorLocked_ = false;
    bool cursorVisible_ = true;
};

}  // namespace zs
