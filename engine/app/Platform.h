// What the loop needs from the machine: a window (or none), events into Input, drawing and
// presenting a frame, and the user's wish to quit. NullPlatform is the headless twin; the
// windowed one (SDL and OpenGL) is registered by the program with setWindowedPlatformFactory,
// so this library never links SDL.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace zs {

class Engine;
class Input;
struct AppOptions;

class Platform {
public:
    virtual ~Platform() = default;

    /// Opens the window (or nothing headless); false when it cannot (the app then falls back
    /// to the headless twin with one log line).
    virtual bool createWindow(const AppOptions& options) = 0;
    /// Called once the engine exists, before the first frame: set up renderer/audio services
    /// and screen size in engine.input().
    virtual void attach(Engine& engine) {}
    /// Reads pending OS events into `input` (before each frame).
    virtual void pollEvents(Input& input) = 0;
    /// Draws the engine's scenes (inside the frame's render phase).
    virtual void render(Engine& engine) = 0;
    /// Shows the drawn frame (after the frame).
    virtual void present() = 0;
    /// The window was closed.
    virtual bool quitRequested() const = 0;
    /// Saves the last drawn frame as an image; false when there is nothing to save.
    virtual bool screenshot(const std::string& path) { return false; }
    /// True for the headless twin.
    virtual bool headless() const { return false; }
    /// Called before the engine is destroyed: drop what refers to it.
    virtual void detach(Engine& engine) {}
};

using PlatformFactory = std::function<std::unique_ptr<Platform>(const AppOptions&)>;

/// Registers the windowed platform (called by the program's main before App::run).
void setWindowedPlatformFactory(PlatformFactory factory);
/// The headless twin for --headless or when no windowed platform is registered or it fails
/// to open a window; else the windowed one.
std::unique_ptr<Platform> createPlatform(const AppOptions& options);

}  // namespace zs
