// The SDL2 window and GL context, and the translation of SDL events into InputEvents.
#include "engine/platform/Window.h"

#include "engine/core/Log.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>

namespace zs {
namespace {

// Lower-cases SDL's own key name, so "Left Shift" becomes "left shift". A key SDL has no name for
// gives an empty string, which translate drops.
std::string keyName(SDL_Keycode key) {
    std::string name = SDL_GetKeyName(key);
    // The unsigned char parameter matters: SDL names are UTF-8, and tolower is undefined for the
    // negative values a plain char could pass.
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return name;
}

// SDL numbers left, middle and right 1, 2, 3; here left is 0, right 1 and middle 2. Further
// buttons just shift down by one, so SDL's 4 becomes 3.
int buttonIndex(Uint8 sdlButton) {
    switch (sdlButton) {
        case SDL_BUTTON_LEFT: return 0;
        case SDL_BUTTON_RIGHT: return 1;
        case SDL_BUTTON_MIDDLE: return 2;
        default: return int(sdlButton) - 1;
    }
}

// Owns both SDL handles. The other methods use them unchecked, so an object is of use only after
// open has returned true.
class SdlWindow final : public Window {
public:
    bool open(const WindowSettings& settings);
    ~SdlWindow() override;

    void pollEvents(std::vector<InputEvent>& out) override;
    void swap() override { SDL_GL_SwapWindow(window_); }
    int width() const override;
    int height() const override;
    int drawableWidth() const override;
    int drawableHeight() const override;
    float dpi() const override;
    void setTitle(const std::string& title) override { SDL_SetWindowTitle(window_, title.c_str()); }
    void setFullscreen(bool fullscreen) override;
    void setSize(int width, int height) override { SDL_SetWindowSize(window_, width, height); }
    void setVsync(bool vsync) override;
    void setCursorLocked(bool locked) override;
    void setCursorVisible(bool visible) override { SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE); }
    void* nativeWindow() const override { return window_; }
    void* glContext() const override { return context_; }

private:
    /// SDL's window coordinates (top-left origin) to pixels from the bottom-left.
    Vec2 toPixels(float x, float y) const;
    // Appends at most one event; SDL events without a counterpart append nothing.
    void translate(const SDL_Event& e, std::vector<InputEvent>& out) const;

    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
};

// On failure the handles made so far stay in the members, and the destructor releases them.
bool SdlWindow::open(const WindowSettings& s) {
    // Video and events only: the audio device opens its own subsystem. Video starts once per
    // process and stays up: shutting it down unloads the GL driver, and loading it again for
    // the next window is slow.
    static bool videoUp = false;
    if (!videoUp) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
            logError("Window: SDL video could not start: ", SDL_GetError());
            return false;
        }
        // Set only after success, so a failed start is tried again when the next window opens.
        videoUp = true;
    }
    // SDL reads these attributes when it creates the window and the context, so they have to be
    // set before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_RESIZABLE;
    flags |= s.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
    if (s.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    // A zero or negative size is raised to 1 before it reaches SDL.
    window_ = SDL_CreateWindow(s.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               std::max(1, s.width), std::max(1, s.height), flags);
    if (!window_) {
        logError("Window: could not open a ", s.width, "x", s.height, " window: ", SDL_GetError());
        return false;
    }
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) {
        logError("Window: no OpenGL 3.3 core context: ", SDL_GetError());
        return false;
    }
    SDL_GL_MakeCurrent(window_, context_);
    // The swap interval belongs to the current context, so this has to come after the context is
    // made current.
    setVsync(s.vsync);
    logInfo("Window: ", drawableWidth(), "x", drawableHeight(), s.fullscreen ? " full screen" : " windowed",
            s.vsync ? ", vsync on" : ", vsync off");
    return true;
}

// The context goes before the window it was made for. Either handle may still be null when open
// gave up early.
SdlWindow::~SdlWindow() {
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
}

int SdlWindow::width() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    return w;
}

int SdlWindow::height() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    return h;
}

int SdlWindow::drawableWidth() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    return w;
}

int SdlWindow::drawableHeight() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    return h;
}

// Takes the diagonal DPI of the display the window is on. An unknown display, a failed query and
// an answer of zero or less all end in the same fallback.
float SdlWindow::dpi() const {
    float ddpi = 0.f;
    int display = SDL_GetWindowDisplayIndex(window_);
    if (display < 0 || SDL_GetDisplayDPI(display, &ddpi, nullptr, nullptr) != 0 || ddpi <= 0.f)
        return 96.f;
    return ddpi;
}

void SdlWindow::setFullscreen(bool fullscreen) {
    // The desktop variant keeps the display's current mode and fits the window to it; 0 returns to
    // a normal window.
    SDL_SetWindowFullscreen(window_, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

void SdlWindow::setVsync(bool vsync) {
    // Only a refused request for vsync is worth a warning; a failure to switch it off stays
    // silent.
    if (SDL_GL_SetSwapInterval(vsync ? 1 : 0) != 0 && vsync)
        logWarning("Window: vsync is not available: ", SDL_GetError());
}

void SdlWindow::setCursorLocked(bool locked) {
    SDL_SetRelativeMouseMode(locked ? SDL_TRUE : SDL_FALSE);
}

// Scales to the drawable, then flips y. With a 1280x720 window and a 2560x1440 drawable, (100, 50)
// becomes (200, 1440 - 100) = (200, 1340). A window side of zero uses scale 1, which avoids
// dividing by zero.
Vec2 SdlWindow::toPixels(float x, float y) const {
    // Window coordinates may differ from pixels on high-DPI screens.
    float sx = width() > 0 ? float(drawableWidth()) / float(width()) : 1.f;
    float sy = height() > 0 ? float(drawableHeight()) / float(height()) : 1.f;
    return {x * sx, float(drawableHeight()) - y * sy};
}

// Positions and deltas leave here in drawable pixels with y pointing up, whatever form SDL
// delivered them in. Returning from a case drops the event; breaking sends it to the push at the
// end.
void SdlWindow::translate(const SDL_Event& e, std::vector<InputEvent>& out) const {
    InputEvent ev;
    using T = InputEvent::Type;
    switch (e.type) {
        case SDL_QUIT: ev.type = T::Quit; break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            ev.type = e.type == SDL_KEYDOWN ? T::KeyDown : T::KeyUp;
            ev.key = keyName(e.key.keysym.sym);
            ev.repeat = e.key.repeat != 0;
            if (ev.key.empty()) return;
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID) return;  // the finger events carry these
            ev.type = e.type == SDL_MOUSEBUTTONDOWN ? T::MouseDown : T::MouseUp;
            ev.button = buttonIndex(e.button.button);
            ev.position = toPixels(float(e.button.x), float(e.button.y));
            break;
        case SDL_MOUSEMOTION: {
            // Touches also produce synthetic mouse motion; passing it on would report the same
            // movement twice.
            if (e.motion.which == SDL_TOUCH_MOUSEID) return;
            ev.type = T::MouseMotion;
            ev.position = toPixels(float(e.motion.x), float(e.motion.y));
            float sx = width() > 0 ? float(drawableWidth()) / float(width()) : 1.f;
            // SDL's y grows downwards, hence the minus: a relative move of (4, 3) at scale 2
            // becomes (8, -6).
            ev.delta = {float(e.motion.xrel) * sx, -float(e.motion.yrel) * sx};
            break;
        }
        case SDL_MOUSEWHEEL: {
            ev.type = T::MouseWheel;
            // With a flipped (natural) scroll direction SDL reports opposite signs; multiplying by
            // -1 turns them back, so the wheel reads the same under either setting.
            float flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.f : 1.f;
            ev.delta = {float(e.wheel.x) * flip, float(e.wheel.y) * flip};
            break;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            ev.type = e.type == SDL_FINGERDOWN ? T::FingerDown
                      : e.type == SDL_FINGERUP ? T::FingerUp : T::FingerMotion;
            ev.fingerId = int64_t(e.tfinger.fingerId);
            // Finger coordinates are 0..1 over the window, from the top-left.
            float w = float(drawableWidth()), h = float(drawableHeight());
            // On a 1000x800 drawable a touch at (0.25, 0.25) lands at (250, 600). The delta below
            // needs only the sign change, not the 1 - y offset.
            ev.position = {e.tfinger.x * w, (1.f - e.tfinger.y) * h};
            ev.delta = {e.tfinger.dx * w, -e.tfinger.dy * h};
            break;
        }
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                // Sent for size changes made by the program as well as by the user. The size is
                // queried again because the event carries window coordinates, while the game is
                // given drawable pixels.
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    ev.type = T::Resized;
                    ev.width = drawableWidth();
                    ev.height = drawableHeight();
                    break;
                case SDL_WINDOWEVENT_FOCUS_LOST: ev.type = T::FocusLost; break;
                case SDL_WINDOWEVENT_FOCUS_GAINED: ev.type = T::FocusGained; break;
                default: return;
            }
            break;
        default: return;
    }
    out.push_back(std::move(ev));
}

void SdlWindow::pollEvents(std::vector<InputEvent>& out) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        // Closing and resizing always reach the game, whatever the UI made of them.
        bool always = e.type == SDL_QUIT || e.type == SDL_WINDOWEVENT;
        // Dispatch stands first in the condition, so listeners see quit and window events too;
        // `always` only overrules their answer. Focus changes are window events and get through
        // the same way.
        if (dispatchToListeners(&e) && !always) continue;
        translate(e, out);
    }
}

}  // namespace

std::unique_ptr<Window> Window::create(const WindowSettings& settings) {
    auto w = std::make_unique<SdlWindow>();
    // Returning here destroys the half-opened window along with its handles.
    if (!w->open(settings)) return nullptr;
    return w;
}

}  // namespace zs
