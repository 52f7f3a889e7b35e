/*
 * Lays out the canvases of a scene, sends pointer input to their objects and hands their graphics
 * to the renderer. updateLayout() walks each root canvas and refills two lists in drawing order:
 * drawables_ for painting and hits_ for pointer tests. animate() uses them for tints and events,
 * while render() lays out again, so changes made in between show, and builds drawList_. An overlay
 * callback registered with the renderer draws that list later. Pointer state lives in pointers_
 * between frames, so presses, drags and hovers can span many of them.
 */
#include "engine/ui/UISystem.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "engine/render/CameraView.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Engine.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiDrawer.h"

#include <algorithm>
#include <set>

namespace zs {

namespace {

// The object itself or its nearest ancestor with an active, enabled component implementing H.
template <typename H>
Object* handlerTarget(Object* from) {
    // A disabled handler does not stop the search, so the event can go to an ancestor instead.
    for (Object* o = from; o; o = o->transform().parent() ? &o->transform().parent()->object() : nullptr) {
        for (const auto& c : o->components()) {
            if (dynamic_cast<H*>(c.get()) && c->isActiveAndEnabled()) return o;
        }
    }
    return nullptr;
}

// Calls `fn` on every active, enabled H of `target`. Handles, because a handler may destroy
// or add components.
template <typename H, typename F>
void deliver(Object* target, F&& fn) {
    if (!target) return;
    std::vector<Handle<Component>> receivers;
    for (const auto& c : target->components()) {
        if (dynamic_cast<H*>(c.get()) && c->isActiveAndEnabled()) receivers.push_back(c->handle<Component>());
    }
    for (const auto& h : receivers) {
        Component* c = h.get();
        // Checked again because an earlier receiver may have disabled or destroyed this one. The
        // cast cannot fail, since the component passed it when collected; components added
        // meanwhile miss this event.
        if (c && c->isActiveAndEnabled()) fn(*dynamic_cast<H*>(c));
    }
}

// The object and its ancestors, innermost first; empty for null.
std::vector<Object*> chain(Object* o) {
    std::vector<Object*> out;
    for (; o; o = o->transform().parent() ? &o->transform().parent()->object() : nullptr) out.push_back(o);
    return out;
}

// A canvas below another active canvas is reached by that one's walk. Treating it as a root too
// would lay it out and draw it twice.
bool isRootCanvas(const Canvas& c) {
    for (Transform* t = c.transform().parent(); t; t = t->parent()) {
        if (Canvas* up = t->object().getComponent<Canvas>(); up && up->isActiveAndEnabled()) return false;
    }
    return true;
}

}  // namespace

UISystem::UISystem(Scene& scene) : SceneSystem(scene) {}

UISystem::~UISystem() {
    // The callback captures this, so it must be gone before the system is. Id 0 means none was
    // registered.
    if (renderer_ && overlayId_ != 0) renderer_->removeOverlayDrawer(overlayId_);
}

void UISystem::animate(float) {
    // Pointer tests below read hits_, so the rects must be current before events go out.
    updateLayout();
    float dt = scene().engine().time().unscaledDeltaTime();
    for (const Drawable& d : drawables_) {
        if (Graphic* g = d.graphic.get()) g->advanceTint(dt);
    }
    dispatchPointers();
}

void UISystem::render() {
    updateLayout();
    buildDrawList();
    ensureOverlay();
}

void UISystem::add(Canvas& canvas) {
    // Adding a canvas twice changes nothing; a second entry would draw it twice.
    if (std::find(canvases_.begin(), canvases_.end(), &canvas) != canvases_.end()) return;
    // Ties in drawing order keep creation order, so the list stays in it.
    auto at = std::upper_bound(canvases_.begin(), canvases_.end(), &canvas, [](const Canvas* a, const Canvas* b) {
        // upper_bound relies on the list already being sorted by serial, which inserting at its
        // result preserves.
        return a->object().creationSerial() < b->object().creationSerial();
    });
    canvases_.insert(at, &canvas);
}

void UISystem::remove(Canvas& canvas) { std::erase(canvases_, &canvas); }

void UISystem::updateLayout() {
    hits_.clear();
    drawables_.clear();
    std::vector<Canvas*> roots;
    for (Canvas* c : canvases_) {
        if (c->isActiveAndEnabled() && isRootCanvas(*c)) roots.push_back(c);
    }
    // World panels belong to the 3D view, so screen overlays always lie above them.
    std::stable_sort(roots.begin(), roots.end(), [](const Canvas* a, const Canvas* b) {
        // The pair compares the mode first: a world panel with order 10 still comes before an
        // overlay with order -5. The stable sort leaves equal keys in creation order.
        auto key = [](const Canvas* c) { return std::pair(c->renderMode == RenderMode::ScreenSpaceOverlay ? 1 : 0, c->sortingOrder); };
        return key(a) < key(b);
    });
    for (Canvas* c : roots) layoutCanvas(*c);
}

void UISystem::layoutCanvas(Canvas& canvas) {
    RectTransform* rt = canvas.getComponent<RectTransform>();
    // The layout results are stored in a RectTransform, so a canvas without one gets it here.
    if (!rt) rt = &canvas.object().addComponent<RectTransform>();
    Input& input = scene().engine().input();
    Vec2 screen(float(input.screenWidth()), float(input.screenHeight()));
    UiRect local;
    UiFrame frame;
    float ppu = 1.f;
    if (canvas.renderMode == RenderMode::ScreenSpaceOverlay) {
        float f = canvas.scaling.factor(screen, input.dpi());
        canvas.scaleFactor_ = f;
        // The local rect is in canvas units: a 1920 x 1080 screen with factor 2 gives 960 x 540,
        // and the frame scales it back to pixels.
        local = {0.f, 0.f, screen.x / f, screen.y / f};
        frame.scale = {f, f};
        ppu = f;
    } else {
        // A panel centred on its pivot, in units the object's transform scales into the world.
        canvas.scaleFactor_ = 1.f;
        // A size of 200 x 100 with pivot (0.5, 0.5) starts at (-100, -50), which puts the pivot at
        // the object's origin.
        local = {-rt->sizeDelta.x * rt->pivot.x, -rt->sizeDelta.y * rt->pivot.y, rt->sizeDelta.x, rt->sizeDelta.y};
    }
    rt->local_ = local;
    rt->frame_ = frame;
    rt->screen_ = frame.apply(local);
    rt->canvas_ = Handle<Canvas>(&canvas);
    UiRect noClip;
    // The canvas's own graphics are collected first, so they lie behind its children, and its own
    // clipChildren does not cut them.
    collectGraphics(canvas.object(), rt->screen_, noClip, false, canvas, ppu, 0.f, rt->screen_.center());
    bool clipped = rt->clipChildren;
    layoutChildren(canvas.transform(), local, frame, rt->screen_, clipped, canvas, ppu, 0.f);
}

// Walks depth first, adding each object's graphics before those of its children. Later siblings
// and deeper objects therefore land later in the lists and are drawn on top.
void UISystem::layoutChildren(Transform& parent, const UiRect& local, const UiFrame& frame, const UiRect& clip,
                              bool clipped, Canvas& canvas, float ppu, float angle) {
    for (Transform* child : parent.children()) {
        Object& o = child->object();
        // Skipping an object skips its whole subtree.
        if (!o.activeInHierarchy() || o.isDestroyed()) continue;
        // An object without a RectTransform hands its parent's rect and frame on unchanged, so
        // widgets below it still lay out against the nearest rect above.
        UiRect childLocal = local;
        UiFrame childFrame = frame;
        if (RectTransform* rt = o.getComponent<RectTransform>()) {
            RectLayoutResult r = rt->layout().resolve(local, frame);
            rt->local_ = r.local;
            rt->frame_ = r.frame;
            rt->screen_ = r.screen;
            rt->canvas_ = Handle<Canvas>(&canvas);
            childLocal = r.local;
            childFrame = r.frame;
        }
        UiRect screen = childFrame.apply(childLocal);
        // Text sizes follow the canvas factor and any scale on the way down.
        float childPpu = canvas.renderMode == RenderMode::ScreenSpaceOverlay ? std::fabs(childFrame.scale.y) : ppu;
        // Turning about z spins the widget's drawing about its pivot (dials, compass needles).
        float childAngle = angle + EulerAngles(child->localRotation()).z;
        Vec2 pivot = screen.center();
        // A rect at (100, 50) sized 200 x 40 with pivot (0.5, 0) turns about (200, 50).
        if (RectTransform* rt = o.getComponent<RectTransform>()) pivot = screen.min() + screen.size() * rt->pivot;
        collectGraphics(o, screen, clip, clipped, canvas, childPpu, childAngle, pivot);
        UiRect nextClip = clip;
        bool nextClipped = clipped;
        if (RectTransform* rt = o.getComponent<RectTransform>(); rt && rt->clipChildren) {
            // The clip rect counts only while the flag is set, so the first clipping object starts
            // from its own rect and nested ones narrow it. The object's own graphics were
            // collected above with the outer clip.
            nextClip = clipped ? clip.intersect(screen) : screen;
            nextClipped = true;
        }
        layoutChildren(*child, childLocal, childFrame, nextClip, nextClipped, canvas, childPpu, childAngle);
    }
}

void UISystem::collectGraphics(Object& obj, const UiRect& screen, const UiRect& clip, bool clipped, Canvas& canvas,
                               float ppu, float angle, Vec2 pivot) {
    bool world = canvas.renderMode == RenderMode::WorldSpace;
    for (Graphic* g : obj.getComponents<Graphic>()) {
        if (!g->isActiveAndEnabled()) continue;
        // The canvas handle is set only for world panels, and buildDrawList() uses it to tell the
        // two kinds apart. World panels carry no angle because their points go through the canvas
        // transform.
        Drawable d{Handle<Graphic>(g), screen, ppu, clip, clipped, world ? Handle<Canvas>(&canvas) : Handle<Canvas>(),
                   world ? 0.f : angle, pivot};
        drawables_.push_back(d);
        if (!g->raycastTarget) continue;
        if (!world) {
            hits_.push_back({d.graphic, screen, clip, clipped});
            continue;
        }
        // A world panel is hit where its corners land on the screen (the box around them).
        Camera* cam = Camera::main(scene());
        // Without a main camera a world panel takes no pointer hits.
        if (!cam) continue;
        CameraView view = cam->view();
        Vec2 lo(1e30f), hi(-1e30f);
        bool visible = true;
        // All four corners are needed, as a tilted panel can have its extremes at any of them. One
        // corner behind the camera drops the hit entry, since its projected position would be
        // meaningless.
        for (Vec2 p : {screen.min(), screen.max(), Vec2(screen.x, screen.y + screen.height), Vec2(screen.x + screen.width, screen.y)}) {
            Vec3 s = view.worldToScreenPoint(canvas.transform().transformPoint(Vec3(p, 0.f)));
            visible = visible && s.z > 0.f;
            lo = glm::min(lo, Vec2(s));
            hi = glm::max(hi, Vec2(s));
        }
        if (visible) hits_.push_back({d.graphic, UiRect::fromMinMax(lo, hi), {}, false});
    }
}

Object* UISystem::raycast(Vec2 p) const {
    // Walks backwards because the last graphic drawn is the topmost.
    for (auto it = hits_.rbegin(); it != hits_.rend(); ++it) {
        Graphic* g = it->graphic.get();
        // Handlers run earlier in the same pass may have destroyed or disabled the graphic since
        // layout, so its state is read again.
        if (!g || !g->raycastTarget || !g->isActiveAndEnabled()) continue;
        if (!it->rect.contains(p) || (it->clipped && !it->clip.contains(p))) continue;
        return &g->object();
    }
    return nullptr;
}

Object* UISystem::pressTarget(Vec2 p) const {
    Object* hit = raycast(p);
    // A down handler wins even when it sits on a distant ancestor and the hit object itself has a
    // click handler. processPointer() makes the same choice for a press.
    if (Object* down = handlerTarget<PointerDownHandler>(hit)) return down;
    return handlerTarget<PointerClickHandler>(hit);
}

bool UISystem::isPointerOverUi(int pointerId) const {
    auto it = pointers_.find(pointerId);
    // Answers from the hover state left by the last dispatch, without a new hit test; an unknown
    // pointer is over nothing.
    return it != pointers_.end() && it->second.hovered.get() != nullptr;
}

void UISystem::dispatchPointers() {
    Input& in = scene().engine().input();
    std::vector<Sample> samples;
    // While there are touches the mouse gives no sample, so a mouse pointer known from before is
    // treated as gone below.
    if (in.touchCount() > 0) {
        for (const Touch& t : in.touches()) {
            bool released = t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
            samples.push_back({t.fingerId, t.position, t.deltaPosition, t.phase == TouchPhase::Began, released, !released, false});
        }
    } else if (!in.cursorLocked()) {
        samples.push_back({PointerEvent::kMousePointer, in.mousePosition(), in.mouseDelta(), in.getMouseButtonDown(0),
                           in.getMouseButtonUp(0), in.getMouseButton(0), false});
    }
    // Pointers that went away without a release (touches dropped, the cursor locked).
    std::set<int> seen;
    for (const Sample& s : samples) seen.insert(s.id);
    for (auto& [id, p] : pointers_) {
        // The made-up sample releases the pointer where it was last seen, so its pressed object
        // still gets an up event and its hovered ones an exit.
        if (!seen.count(id)) samples.push_back({id, p.position, {0.f, 0.f}, false, true, false, true});
    }
    for (const Sample& s : samples) processPointer(s);
    for (auto it = pointers_.begin(); it != pointers_.end();) {
        // Erased only after all samples are handled, since the handling itself needs the stored
        // state.
        it = it->second.present ? std::next(it) : pointers_.erase(it);
    }

    Vec2 wheel = in.mouseScrollDelta();
    if ((wheel.x != 0.f || wheel.y != 0.f) && !in.cursorLocked()) {
        PointerEvent e;
        e.position = in.mousePosition();
        e.scrollDelta = wheel;
        Object* hit = raycast(e.position);
        e.hovered = hit ? hit->handle() : Handle<Object>();
        // The wheel keeps no state: it goes to the nearest scroll handler at or above what lies
        // under the mouse.
        deliver<ScrollHandler>(handlerTarget<ScrollHandler>(hit), [&](ScrollHandler& h) { h.onScroll(e); });
    }
}

void UISystem::updateHover(Pointer& p, Object* hit, const PointerEvent& e) {
    Object* old = p.hovered.get();
    if (old == hit) return;
    // Only the difference between the two chains gets events. Moving from a button's icon to its
    // label leaves the button hovered: the icon gets an exit and the label an enter.
    std::vector<Object*> before = chain(old), after = chain(hit);
    auto contains = [](const std::vector<Object*>& v, Object* o) { return std::find(v.begin(), v.end(), o) != v.end(); };
    std::vector<Handle<Object>> exits, enters;
    for (Object* o : before) {
        if (!contains(after, o)) exits.push_back(o->handle());
    }
    for (Object* o : after) {
        if (!contains(before, o)) enters.push_back(o->handle());
    }
    // Stored before any event goes out, so a handler that asks isPointerOverUi() gets the new
    // answer.
    p.hovered = hit ? hit->handle() : Handle<Object>();
    for (auto& h : exits) deliver<PointerExitHandler>(h.get(), [&](PointerExitHandler& x) { x.onPointerExit(e); });
    for (auto& h : enters) deliver<PointerEnterHandler>(h.get(), [&](PointerEnterHandler& x) { x.onPointerEnter(e); });
}

// Handles one pointer for one frame in a fixed order: hover, press, drag, release, then the exit
// of a leaving pointer. A press and release in the same sample therefore still make a click.
void UISystem::processPointer(const Sample& s) {
    Pointer& p = pointers_[s.id];
    // A lifted finger (or a pointer that went away) hovers nothing once its release is handled.
    bool leaving = s.gone || (s.released && s.id != PointerEvent::kMousePointer);
    Object* hit = s.gone ? nullptr : raycast(s.position);
    PointerEvent e;
    e.pointerId = s.id;
    e.position = s.position;
    // Measured from the last handled position; a pointer seen for the first time gets zero rather
    // than a jump.
    e.delta = s.position - (p.present ? p.position : s.position);
    e.pressPosition = p.pressPosition;
    e.hovered = hit ? hit->handle() : Handle<Object>();
    if (!leaving) updateHover(p, hit, e);

    if (s.pressed) {
        p.down = true;
        p.pressPosition = e.pressPosition = s.position;
        p.eligibleForClick = true;
        p.dragging = false;
        p.hitOnPress = e.hovered;
        Object* downTarget = handlerTarget<PointerDownHandler>(hit);
        // During the down event this names only a down handler's object; afterwards it follows
        // p.pressed, which may be a click handler's.
        e.pressed = downTarget ? downTarget->handle() : Handle<Object>();
        deliver<PointerDownHandler>(downTarget, [&](PointerDownHandler& h) { h.onPointerDown(e); });
        // Without a down handler the click handler takes the press.
        Object* pressTarget = downTarget ? downTarget : handlerTarget<PointerClickHandler>(hit);
        p.pressed = pressTarget ? pressTarget->handle() : Handle<Object>();
        // The drag target is fixed at the press, so a drag goes on when the pointer leaves that
        // object.
        Object* dragTarget = handlerTarget<DragHandler>(hit);
        p.dragTarget = dragTarget ? dragTarget->handle() : Handle<Object>();
    }
    e.pressed = p.pressed;

    if (p.down && s.held && !s.pressed) {
        Object* dragTarget = p.dragTarget.get();
        // The distance is taken from the press point, not from the last frame, so slow movement
        // adds up. With a threshold of 10, an offset of (6, 8) has length 10 and starts the drag.
        if (dragTarget && !p.dragging && glm::length(s.position - p.pressPosition) >= dragThreshold) {
            p.dragging = e.dragging = true;
            deliver<BeginDragHandler>(dragTarget, [&](BeginDragHandler& h) { h.onBeginDrag(e); });
            // Dragging something other than what was pressed (a list under a button) cancels the press.
            if (Object* pressed = p.pressed.get(); pressed && pressed != dragTarget) {
                // The pressed object gets its up event now. Clearing p.pressed keeps the release
                // from sending a second one, and no click follows.
                deliver<PointerUpHandler>(pressed, [&](PointerUpHandler& h) { h.onPointerUp(e); });
                p.pressed = {};
                p.eligibleForClick = false;
            }
        }
        // The frame that begins a drag can also send the first drag event; a held but still
        // pointer sends none.
        if (p.dragging && dragTarget && (e.delta.x != 0.f || e.delta.y != 0.f)) {
            e.dragging = true;
            deliver<DragHandler>(dragTarget, [&](DragHandler& h) { h.onDrag(e); });
        }
    }

    if (s.released && p.down) {
        Object* pressed = p.pressed.get();
        deliver<PointerUpHandler>(pressed, [&](PointerUpHandler& h) { h.onPointerUp(e); });
        Object* clickTarget = handlerTarget<PointerClickHandler>(hit);
        // A click needs the release over the same object that took the press. A pointer that went
        // away has no hit and so never clicks, while dragging the pressed object itself leaves the
        // click possible.
        if (p.eligibleForClick && pressed && clickTarget == pressed) {
            deliver<PointerClickHandler>(pressed, [&](PointerClickHandler& h) { h.onPointerClick(e); });
        }
        if (p.dragging) {
            e.dragging = true;
            deliver<EndDragHandler>(p.dragTarget.get(), [&](EndDragHandler& h) { h.onEndDrag(e); });
        }
        p.down = p.dragging = p.eligibleForClick = false;
        p.pressed = p.dragTarget = p.hitOnPress = {};
    }
    // Runs after the release, so the up and click events reach objects that still count as
    // hovered.
    if (leaving) updateHover(p, nullptr, e);
    p.position = s.position;
    p.present = !leaving;
}

void UISystem::buildDrawList() {
    drawList_.clear();
    // The main camera is looked up at most once per build, and only if there is a world panel to
    // draw.
    Camera* cam = nullptr;
    bool cameraLooked = false;
    for (const Drawable& d : drawables_) {
        Graphic* g = d.graphic.get();
        if (!g) continue;
        if (!d.worldCanvas.isNull()) {
            if (!cameraLooked) {
                cam = Camera::main(scene());
                cameraLooked = true;
            }
            if (cam) appendWorldDrawable(d, cam->view());
            continue;
        }
        // One graphic may add several commands or none; the loop below gives its clip to exactly
        // those added from here on.
        size_t first = drawList_.commands.size();
        g->appendDraw(drawList_, d.rect, d.pixelsPerUnit);
        float a = d.angle * kDeg2Rad;
        float cs = std::cos(a), sn = std::sin(a);
        for (size_t i = first; i < drawList_.commands.size(); ++i) {
            drawList_.commands[i].clip = d.clip;
            drawList_.commands[i].clipped = d.clipped;
            auto* tri = std::get_if<UiTriangles>(&drawList_.commands[i].item);
            if (!tri || std::fabs(d.angle) < 1e-4f) continue;
            for (Vec2& p : tri->points) {
                Vec2 q = p - d.pivot;
                // Turns counterclockwise with y upward: at 90 degrees a point 10 right of the
                // pivot moves to 10 above it. Text runs are not turned.
                p = d.pivot + Vec2(q.x * cs - q.y * sn, q.x * sn + q.y * cs);
            }
        }
    }
}

void UISystem::appendWorldDrawable(const Drawable& d, const CameraView& view) {
    Canvas* canvas = d.worldCanvas.get();
    Graphic* g = d.graphic.get();
    if (!canvas || !g) return;
    const Transform& t = canvas->transform();
    auto project = [&](Vec2 p, bool& visible) {
        Vec3 s = view.worldToScreenPoint(t.transformPoint(Vec3(p, 0.f)));
        // One point behind the camera clears the flag, and the whole command is then left out.
        visible = visible && s.z > 0.f;
        return Vec2(s);
    };
    UiDrawList local;
    // Drawn at one pixel per unit into a separate list, because the points are still canvas units
    // until projected.
    g->appendDraw(local, d.rect, 1.f);
    for (UiDrawCommand& c : local.commands) {
        bool visible = true;
        if (auto* tri = std::get_if<UiTriangles>(&c.item)) {
            for (Vec2& p : tri->points) p = project(p, visible);
        } else {
            auto& run = std::get<UiTextRun>(c.item);
            Vec2 lo = project(run.rect.min(), visible), hi = project(run.rect.max(), visible);
            float unitsHigh = std::max(run.rect.height, 1e-4f);
            float pixelsHigh = std::fabs(hi.y - lo.y);
            // Text is scaled by how tall its rect appears: 50 units covering 100 pixels turn size
            // 14 into 28. The floor on the height avoids dividing by zero.
            run.size *= pixelsHigh / unitsHigh;
            // Projection can swap the corners, for instance on a panel seen from behind, so they
            // are sorted again.
            run.rect = UiRect::fromMinMax(glm::min(lo, hi), glm::max(lo, hi));
        }
        if (visible) drawList_.commands.push_back(std::move(c));
    }
}

void UISystem::ensureOverlay() {
    // render() calls this every time, so registration is retried until a usable renderer exists
    // and then happens once.
    if (overlayId_ != 0 || drawerFailed_) return;
    Renderer* r = scene().engine().service<Renderer>();
    if (!r || r->isNull()) return;
    renderer_ = r;
    overlayId_ = r->addOverlayDrawer([this] {
        // The drawer is made on the first draw, and a failure is remembered so that creation is
        // not tried each frame. The callback reads drawList_ when it runs, so it shows the latest
        // list without registering again.
        if (!drawer_ && !drawerFailed_) {
            drawer_ = createImGuiUiDrawer();
            drawerFailed_ = !drawer_;
        }
        if (drawer_) drawer_->draw(drawList_, renderer_->outputWidth(), renderer_->outputHeight());
    });
}

}  // namespace zs
