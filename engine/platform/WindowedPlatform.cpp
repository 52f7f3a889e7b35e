#include "engine/platform/WindowedPlatform.h"

#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/platform/PngWriter.h"
#include "engine/platform/Window.h"
#include "engine/platform/WindowedPlatformImpl.h"
#include "engine/render/NullRenderer.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Engine.h"

namespace zs {

std::unique_ptr<Platform> createWindowedPlatform(const AppOptions& options) {
    return std::make_unique<WindowedPlatform>(options);
}

WindowedPlatform::~WindowedPlatform() = default;

bool WindowedPlatform::createWindow(const AppOptions& options) {
    options_ = options;
    WindowSettings s;
    s.width = options.width;
    s.height = options.height;
    s.fullscreen = options.fullscreen;
    // With a target frame rate the loop paces itself; waiting for vsync as well would halve
    // the rate whenever a frame misses the refresh.
    s.vsync = options.targetFps <= 0;
    ownedWindow_ = Window::create(s);
    window_ = ownedWindow_.get();
    return window_ != nullptr;
}

void WindowedPlatform::attach(Engine& engine) {
    if (!window_) return;
    std::unique_ptr<Renderer> renderer = createGlRenderer();
    if (!renderer) {
        logError("Renderer: OpenGL did not start; the game runs without drawing");
        renderer = std::make_unique<NullRenderer>();
    }
    renderer->setOutputSize(window_->drawableWidth(), window_->drawableHeight());
    // The window first: services go in reverse order, so the renderer (and anything the UI
    // adds later) is released while the GL context still exists.
    engine.setService<Window>(std::move(ownedWindow_));
    renderer_ = &engine.setService<Renderer>(std::move(renderer));
    feeder_.setScreen(engine.input(), window_->drawableWidth(), window_->drawableHeight(),
                      window_->dpi());
    engine.input().setTouchSupported(options_.touch || engine.input().touchSupported());
}

void WindowedPlatform::pollEvents(Input& input) {
    if (!window_) return;
    // The game sets cursor lock and visibility on Input; the window follows on change.
    if (input.cursorLocked() != cursorLocked_) window_->setCursorLocked(cursorLocked_ = input.cursorLocked());
    if (input.cursorVisible() != cursorVisible_) window_->setCursorVisible(cursorVisible_ = input.cursorVisible());
    events_.clear();
    window_->pollEvents(events_);
    const std::vector<InputEvent>* events = &events_;
    if (options_.touch) {
        translated_.clear();
        for (const InputEvent& e : events_) touch_.translate(e, translated_);
        events = &translated_;
    }
    for (const InputEvent& e : *events) {
        if (e.type == InputEvent::Type::Resized && renderer_) renderer_->setOutputSize(e.width, e.height);
        if (!feeder_.apply(e, input)) quit_ = true;
    }
}

void WindowedPlatform::render(Engine&) {
    if (!renderer_) return;
    renderer_->draw();
    if (!options_.screenshot.empty()) renderer_->readPixels(lastPicture_);
}

void WindowedPlatform::present() {
    if (window_) window_->swap();
}

bool WindowedPlatform::screenshot(const std::string& path) {
    if (lastPicture_.empty() && renderer_) renderer_->readPixels(lastPicture_);
    return writePng(lastPicture_, path);
}

void WindowedPlatform::detach(Engine&) {
    // The engine owns window and renderer from attach on and frees them after its scenes (whose
    // UI may still unhook from the renderer), the renderer before the window's GL context.
    renderer_ = nullptr;
    window_ = nullptr;
}

}  // namespace zs
