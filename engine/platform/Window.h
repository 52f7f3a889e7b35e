// The game window with its OpenGL 3.3 core context, and the OS event pump. SDL2 behind it
// (engine/platform/sdl); nothing here includes SDL, so game code can hold a Window.
#pragma once

#include "engine/platform/InputEvent.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zs {

struct WindowSettings {
    std::string title = "zsurvive";
    /// Client area in screen coordinates (the drawable may be larger on high-DPI screens).
    int width = 1280;
    int height = 720;
    /// Full screen at the desktop's resolution.
    bool fullscreen = false;
    /// Wait for the display's refresh on swap; turned off when the game paces itself to a set
    /// frame rate.
    bool vsync = true;
    /// Not shown (tests that only need the context and its back buffer).
    bool hidden = false;
};

class Window {
public:
    /// Receives each raw OS event (a `const SDL_Event*`) before the game sees it; returning
    /// true keeps the event from the game's input (the UI has taken it).
    using EventListener = std::function<bool(const void* nativeEvent)>;

    /// Opens the window and makes its GL context current. nullptr after an error line when
    /// there is no display or no OpenGL 3.3 core context.
    static std::unique_ptr<Window> create(const WindowSettings& settings);
    virtual ~Window() = default;

    /// Reads every pending OS event: listeners first, then (unless one took it) translated
    /// into `out`, appended in order.
    virtual void pollEvents(std::vector<InputEvent>& out) = 0;
    /// Shows the back buffer.
    virtual void swap() = 0;

    /// Client area in screen coordinates.
    virtual int width() const = 0;
    virtual int height() const = 0;
    /// Back buffer size in pixels.
    virtual int drawableWidth() const = 0;
    virtual int drawableHeight() const = 0;
    /// Dots per inch of the window's display; 96 when the OS does not say.
    virtual float dpi() const = 0;

    virtual void setTitle(const std::string& title) = 0;
    virtual void setFullscreen(bool fullscreen) = 0;
    virtual void setSize(int width, int height) = 0;
    virtual void setVsync(bool vsync) = 0;
    /// Locked: the cursor stays in the window and motion arrives as relative deltas.
    virtual void setCursorLocked(bool locked) = 0;
    virtual void setCursorVisible(bool visible) = 0;

    /// The SDL_Window* and SDL_GLContext, for the UI backend's own set-up.
    virtual void* nativeWindow() const = 0;
    virtual void* glContext() const = 0;

    /// Returns an id for removeEventListener.
    int addEventListener(EventListener listener);
    void removeEventListener(int id);

protected:
    /// True when a listener took the event.
    bool dispatchToListeners(const void* nativeEvent);

private:
    std::vector<std::pair<int, EventListener>> listeners_;
    int nextListenerId_ = 1;
};

}  // namespace zs
