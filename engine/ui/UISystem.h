// Runs the UI of one scene every frame: resolves every canvas's rect layout, delivers pointer
// events from the engine's Input (mouse, or touches when there are any) to the widgets under
// the pointer, and builds the draw list, which the Dear ImGui drawer paints in the renderer's
// overlay hook when a window exists. Headless, layout and events run the same and nothing is
// drawn. Made by the first Canvas of a scene (scene.system<UISystem>()).
#pragma once

#include "engine/core/Handle.h"
#include "engine/scene/SceneSystem.h"
#include "engine/ui/PointerHandlers.h"
#include "engine/ui/UiDrawList.h"

#include <map>
#include <memory>
#include <vector>

namespace zs {

class Canvas;
class Graphic;
class Object;
class RectTransform;
class Renderer;
class Scene;
class Transform;
class UiDrawer;
struct CameraView;

class UISystem : public SceneSystem {
public:
    explicit UISystem(Scene& scene);
    ~UISystem() override;

    /// Layout, then pointer events (after the late updates, so this frame's changes count).
    void animate(float dt) override;
    /// Layout again for changes made by the event handlers, then the draw list.
    void render() override;
    /// After other systems' animate and render (cameras have moved).
    int order() const override { return 100; }

    /// Resolves every canvas now (tests and code that reads rects right after changing them).
    void updateLayout();
    /// The topmost raycast target at a screen point (pixels from the bottom-left), nullptr.
    Object* raycast(Vec2 screenPoint) const;
    /// The control a press at a screen point goes to (the topmost raycast target's nearest down
    /// or click handler), nullptr: game input leaves such a press to the control.
    Object* pressTarget(Vec2 screenPoint) const;
    /// The pointer is over a raycast target (game input can ignore presses on the UI).
    bool isPointerOverUi(int pointerId = PointerEvent::kMousePointer) const;
    /// The draw list built in the last render phase.
    const UiDrawList& drawList() const { return drawList_; }

    // Canvases register themselves while enabled.
    void add(Canvas& canvas);
    void remove(Canvas& canvas);

    /// Pixels the pointer must move while pressed before a drag begins.
    float dragThreshold = 10.f;

private:
    std::vector<Canvas*> canvases_;  // enabled, in creation order
    struct Hit {
        Handle<Graphic> graphic;
        UiRect rect;
        UiRect clip;
        bool clipped = false;
    };
    struct Drawable {
        Handle<Graphic> graphic;
        UiRect rect;
        float pixelsPerUnit = 1.f;
        UiRect clip;
        bool clipped = false;
        Handle<Canvas> worldCanvas;  // set for world canvases: rect is in canvas units
        float angle = 0.f;           // degrees counter-clockwise about `pivot` (screen canvases)
        Vec2 pivot;
    };
    struct Pointer {
        bool present = false;
        Vec2 position;
        Handle<Object> hovered;
        Handle<Object> pressed;
        Handle<Object> dragTarget;
        Handle<Object> hitOnPress;
        Vec2 pressPosition;
        bool down = false;
        bool dragging = false;
        bool eligibleForClick = false;
    };
    struct Sample {
        int id;
        Vec2 position;
        Vec2 delta;
        bool pressed, released, held;
        bool gone;  // not reported this frame: released and removed
    };

    void layoutCanvas(Canvas& canvas);
    void layoutChildren(Transform& parent, const UiRect& local, const UiFrame& frame, const UiRect& clip, bool clipped,
                        Canvas& canvas, float ppu, float angle);
    void collectGraphics(Object& obj, const UiRect& screen, const UiRect& clip, bool clipped, Canvas& canvas, float ppu,
                         float angle, Vec2 pivot);
    void dispatchPointers();
    void processPointer(const Sample& s);
    void updateHover(Pointer& p, Object* hit, const PointerEvent& e);
    void buildDrawList();
    void appendWorldDrawable(const Drawable& d, const CameraView& view);
    void ensureOverlay();

    std::vector<Hit> hits_;
    std::vector<Drawable> drawables_;
    std::map<int, Pointer> pointers_;
    UiDrawList drawList_;
    Renderer* renderer_ = nullptr;
    int overlayId_ = 0;
    std::unique_ptr<UiDrawer> drawer_;
    bool drawerFailed_ = false;
};

}  // namespace zs
