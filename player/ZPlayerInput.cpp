#include "player/ZPlayerInput.h"

#include "data/PrefKeys.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/ClipLibrary.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/prefs/PrefStore.h"
#include "engine/render/Camera.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Object.h"
#include "engine/scene/Scene.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UISystem.h"
#include "net/NetView.h"
#include "net/RoomClient.h"

#include <algorithm>
#include <cmath>

namespace zs {

namespace {

// Stick zones as fractions of the screen width, distances in inches.
constexpr float kLeftZone = 0.4f;
constexpr float kRightZone = 0.6f;
constexpr float kPadTopStrip = 0.4f;
constexpr float kZoomEdge = 0.5f;
constexpr float kRunDistance = 0.4f;
constexpr float kWalkDistance = 0.1f;
constexpr float kWalkSpeed = 0.2f;
constexpr float kSwipeDistance = 0.2f;
constexpr float kSwipeTime = 0.8f;
constexpr float kDoubleTapTime = 0.5f;
constexpr float kLookGain = 50.f;
constexpr float kSemiAutoFast = 0.3f;
constexpr float kSemiAutoSlow = 0.7f;
constexpr float kRelayDelay = 1.f;

// ---- stick graphics in screen pixels ---------------------------------------------------------
// A rect is placed through its anchored position in the units of the nearest RectTransform
// above it, mapped to pixels by that parent's frame from the last layout. Moving a rect does
// not change its parent, so the parent's frame stays valid within the frame.

struct ParentSpace {
    UiRect local;
    UiFrame frame;
    RectTransform* rect = nullptr;
};

ParentSpace parentSpace(RectTransform& rt) {
    ParentSpace out;
    // Never laid out yet (first frame of a level): resolve now so positions are in pixels.
    if (!rt.canvas())
        if (UISystem* ui = rt.scene().findSystem<UISystem>()) ui->updateLayout();
    for (Transform* p = rt.transform().parent(); p; p = p->parent())
        if (RectTransform* r = p->object().getComponent<RectTransform>()) {
            out.local = r->rect();
            out.frame = r->frame();
            out.rect = r;
            return out;
        }
    const Input& in = rt.engine().input();
    out.local = {0.f, 0.f, float(in.screenWidth()), float(in.screenHeight())};
    return out;
}

RectTransform* rectOf(const Handle<Object>& h) {
    Object* o = h.get();
    return o ? o->getComponent<RectTransform>() : nullptr;
}

/// The point of the parent's units the anchored position is measured from.
Vec2 anchorReference(const RectTransform& rt, const UiRect& parentLocal) {
    RectLayout l = rt.layout();
    l.anchoredPosition = {0.f, 0.f};
    UiRect r = l.localRect(parentLocal);
    return r.min() + r.size() * l.pivot;
}

Vec3 screenPosition(const Handle<Object>& h) {
    RectTransform* rt = rectOf(h);
    if (!rt) return {0.f, 0.f, 0.f};
    ParentSpace ps = parentSpace(*rt);
    Vec2 p = ps.frame.apply(anchorReference(*rt, ps.local) + rt->anchoredPosition);
    return {p.x, p.y, 0.f};
}

void setScreenPosition(const Handle<Object>& h, Vec2 screen) {
    RectTransform* rt = rectOf(h);
    if (!rt) return;
    ParentSpace ps = parentSpace(*rt);
    rt->anchoredPosition = ps.frame.inverse(screen) - anchorReference(*rt, ps.local);
}

/// Puts the rect's pivot on its parent's pivot (a knob back in the middle of its base).
void setLocalZero(const Handle<Object>& h) {
    RectTransform* rt = rectOf(h);
    if (!rt) return;
    ParentSpace ps = parentSpace(*rt);
    if (!ps.rect) {
        rt->anchoredPosition = {0.f, 0.f};
        return;
    }
    Vec2 parentPivot = ps.local.min() + ps.local.size() * ps.rect->pivot;
    rt->anchoredPosition = parentPivot - anchorReference(*rt, ps.local);
}

/// One stick axis from the finger's offset: standing, walking or running.
float stickSpeed(float delta, float dpi) {
    float d = std::fabs(delta);
    if (d > kRunDistance * dpi) return std::clamp(delta, -1.f, 1.f);
    if (d > kWalkDistance * dpi) return std::clamp(delta, -kWalkSpeed, kWalkSpeed);
    return 0.f;
}

}  // namespace

void ZPlayerInput::describe(TypeBuilder<ZPlayerInput>& t) {
    t.field("leftTP_back", &ZPlayerInput::leftTP_back);
    t.field("leftTP_thumb", &ZPlayerInput::leftTP_thumb);
    t.field("rightTP_back", &ZPlayerInput::rightTP_back);
    t.field("rightTP_thumb", &ZPlayerInput::rightTP_thumb);
    t.field("isTouch", &ZPlayerInput::isTouch);
    t.field("isAI", &ZPlayerInput::isAI);
    t.field("semiAutoRate", &ZPlayerInput::semiAutoRate);
    t.field("fireRateSwitchSound", &ZPlayerInput::fireRateSwitchSound);
    t.rpc("RPC_updateControls", &ZPlayerInput::RPC_updateControls);
    t.invokable("PrimaryFire", &ZPlayerInput::PrimaryFire);
    t.invokable("GrenadeThrow", &ZPlayerInput::GrenadeThrow);
    t.invokable("MeleeKick", &ZPlayerInput::MeleeKick);
    t.invokable("WeaponSwitch", &ZPlayerInput::WeaponSwitch);
    t.invokable("BypassLeftTP", &ZPlayerInput::BypassLeftTP);
    t.invokable("BypassRightTP", &ZPlayerInput::BypassRightTP);
}

// ---- creation ----------------------------------------------------------------------------------

void ZPlayerInput::awake() {
    float gain = keys::resolGain.def;
    if (const PrefStore* prefs = engine().service<PrefStore>()) gain = keys::resolGain.read(*prefs);
    screenDpi = gain * input().dpi();
    // Every stick and pad distance is measured in inches of this density, and the look axes
    // divide by it: a damaged gain in the store would make the stick run at any touch and the
    // look axes infinite.
    if (!std::isfinite(screenDpi) || screenDpi <= 0.f) {
        logError("ZPlayerInput: the stored \"", keys::resolGain.name, "\" of ", gain,
                 " gives no usable screen density; using the screen's own ", input().dpi());
        screenDpi = input().dpi();
    }
    isDead = false;
    // The view is added before this component, so its identity (owner or replica) is known.
    NetView* view = getComponent<NetView>();
    netView_ = view ? view->handle<NetView>() : Handle<NetView>();
    Init(view ? view->isMine() : true);
}

void ZPlayerInput::Init(bool owned) {
    isLocal = owned;
    axesData.assign(5, Value(false));
    if (!owned || relayStarted_) return;
    const RoomClient* client = engine().service<RoomClient>();
    if (!client || client->offlineMode()) return;
    relayStarted_ = static_cast<bool>(startRoutine(relay()));
}

Routine ZPlayerInput::relay() {
    co_await waitSeconds(kRelayDelay);
    for (;;) {
        co_await endOfFrame();
        axesData = {Value(GetButton("Weapon")), Value(GetButton("Sprint")), Value(GetButton("Fire1")),
                    Value(GetButton("Fire3")), Value(GetButton("Perks"))};
        NetView* view = netView_.get();
        const RoomClient* client = engine().service<RoomClient>();
        // Between leaving the room and the scene change there is nobody to tell.
        if (!view || view->id() == 0 || !client || !client->inRoom() || client->offlineMode()) continue;
        view->rpc("RPC_updateControls", RpcTarget::OthersBuffered, axesData);
    }
}

// ---- reading -----------------------------------------------------------------------------------

bool ZPlayerInput::desktopInput() const { return isLocal && !isAI && !isTouch; }

void ZPlayerInput::registerButton(std::string_view name) {
    if (buttonsState.find(name) != buttonsState.end()) return;
    std::string key(name);
    buttonsState.emplace(key, false);
    buttonTrigDown.emplace(key, false);
    buttonTrigUp.emplace(std::move(key), false);
}

float ZPlayerInput::axisValue(std::string_view name) const {
    auto it = axes.find(name);
    return it == axes.end() ? 0.f : it->second;
}

float ZPlayerInput::GetAxis(std::string_view name) {
    auto it = axes.find(name);
    if (it == axes.end()) it = axes.emplace(std::string(name), 0.f).first;
    float value = it->second;
    if (desktopInput()) {
        float keys = input().getAxis(name);
        // Keys are all or nothing; held "Walk" gives them the stick's walking speed.
        if ((name == "Horizontal" || name == "Vertical") && input().getButton("Walk"))
            keys = Clamp(keys, -kWalkSpeed, kWalkSpeed);
        value += keys;
    }
    return value;
}

bool ZPlayerInput::GetButton(std::string_view name) {
    registerButton(name);
    if (isDead) return false;
    bool held = buttonsState.find(name)->second;
    if (desktopInput()) held = held || input().getButton(name);
    return held;
}

bool ZPlayerInput::GetButtonDown(std::string_view name) {
    registerButton(name);
    if (isDead) return false;
    bool& waiting = buttonTrigDown.find(name)->second;
    bool d = buttonsState.find(name)->second && waiting;
    waiting = false;
    if (!d && desktopInput()) d = input().getButtonDown(name);
    return d;
}

bool ZPlayerInput::GetButtonUp(std::string_view name) {
    registerButton(name);
    if (isDead) return false;
    bool& waiting = buttonTrigUp.find(name)->second;
    bool u = !buttonsState.find(name)->second && waiting;
    waiting = false;
    if (!u && desktopInput()) u = input().getButtonUp(name);
    return u;
}

// ---- writing -----------------------------------------------------------------------------------

void ZPlayerInput::updateAxis(std::string_view name, float value) {
    auto it = axes.find(name);
    if (it == axes.end()) axes.emplace(std::string(name), value);
    else it->second = value;
}

void ZPlayerInput::updateButton(std::string_view name, bool state) {
    auto it = buttonsState.find(name);
    // Nobody reads this button yet: the press is lost, as a reader registers it first.
    if (it == buttonsState.end()) return;
    if (!it->second && state) buttonTrigDown.find(name)->second = true;
    if (it->second && !state) buttonTrigUp.find(name)->second = true;
    it->second = state;
}

void ZPlayerInput::PrimaryFire(bool state) { updateButton("Fire1", state); }
void ZPlayerInput::GrenadeThrow(bool state) { updateButton("Fire3", state); }
void ZPlayerInput::MeleeKick(bool state) { updateButton("Melee", state); }

void ZPlayerInput::WeaponSwitch(bool state) { updateButton("Weapon", state); }

void ZPlayerInput::BypassLeftTP(bool state) {
    bypassLeftTouch = state;
    if (!state) return;
    updateAxis("Vertical", 0.f);
    updateAxis("Horizontal", 0.f);
    updateButton("Sprint", false);
    // A stick switched off under a finger puts its base back too; otherwise the next touch
    // would take the displaced base for its resting place.
    if (tm.L.held()) {
        Vec3 p = leftTP_defpos;
        setScreenPosition(leftTP_back, {p.x, p.y});
    }
    setLocalZero(leftTP_thumb);
    tm.L.release();
}

void ZPlayerInput::BypassRightTP(bool state) {
    bypassRightTouch = state;
    if (!state) return;
    if (tm.R.held()) {
        Vec3 p = rightTP_defpos;
        setScreenPosition(rightTP_back, {p.x, p.y});
    }
    tm.R.release();
    tm.R.delta = {0.f, 0.f};
    updateAxis("Mouse X", 0.f);
    updateAxis("Mouse Y", 0.f);
    setLocalZero(rightTP_thumb);
}

void ZPlayerInput::RPC_updateControls(bool p0, bool p1, bool p2, bool p3, bool p4) {
    // Only the owner steers a survivor: another peer's relay would fire its weapons everywhere.
    if (const RoomClient* client = engine().service<RoomClient>()) {
        const int32_t sender = client->rpcSender();
        const NetView* view = netView_.get();
        if (sender != 0 && view && sender != view->ownerActor()) {
            logWarning("RPC_updateControls for ", object().name(), " from player ", sender,
                       ", who does not own it; dropped");
            return;
        }
    }
    // Sprint and Perks travel for completeness; the replica's controller and perk bar do
    // not act on them.
    (void)p1;
    (void)p4;
    updateButton("Fire1", p2);
    updateButton("Fire3", p3);
    updateButton("Weapon", p0);
}

// ---- touch handling ------------------------------------------------------------------------------

void ZPlayerInput::update() {
    if (!isLocal || isAI) return;
    for (const Touch& t : input().touches()) handleTouch(t);
    Vec2 delta = tm.L.held() ? tm.L.delta : Vec2(0.f, 0.f);
    updateAxis("Horizontal", stickSpeed(delta.x, screenDpi));
    updateAxis("Vertical", stickSpeed(delta.y, screenDpi));
}

void ZPlayerInput::handleTouch(const Touch& touch) {
    switch (touch.phase) {
        case TouchPhase::Began: touchBegan(touch); break;
        // A cancelled touch (the system took the finger) frees its tracker like a lift-off.
        case TouchPhase::Ended:
        case TouchPhase::Canceled: touchEnded(touch); break;
        case TouchPhase::Moved: touchMoved(touch); break;
        case TouchPhase::Stationary:
            if (touch.fingerId == tm.R.fID && !bypassRightTouch) look(touch);
            break;
    }
}

void ZPlayerInput::touchBegan(const Touch& touch) {
    const float w = float(input().screenWidth());
    const float h = float(input().screenHeight());
    const Vec2 pos = touch.position;
    // A finger that lands on an on-screen control (fire, perks, a window) works that control
    // alone; the stick zones take only the touches on the open screen.
    if (const UISystem* ui = scene().findSystem<UISystem>(); ui && ui->pressTarget(pos)) return;
    const float now = float(time().realtimeSinceStartup());
    if (pos.x < kLeftZone * w) {
        if (bypassLeftTouch) return;
        // Only a free stick remembers where its base rests; a second finger taking it over
        // must not make the first finger's spot the resting place.
        if (!tm.L.held()) leftTP_defpos = screenPosition(leftTP_back);
        setScreenPosition(leftTP_back, pos);
        tm.L.follow(touch.fingerId, pos, now);
        updateButton("Weapon", false);
    } else if (pos.x > kRightZone * w) {
        if (bypassRightTouch || pos.y > h - kPadTopStrip * screenDpi) return;
        if (!tm.R.held()) rightTP_defpos = screenPosition(rightTP_back);
        setScreenPosition(rightTP_back, pos);
        tm.R.follow(touch.fingerId, pos, now);
    } else {
        tm.C.follow(touch.fingerId, pos, now);
    }
}

void ZPlayerInput::touchEnded(const Touch& touch) {
    const Vec2 pos = touch.position;
    const float now = float(time().realtimeSinceStartup());
    if (tm.L.held() && touch.fingerId == tm.L.fID && !bypassLeftTouch) {
        updateAxis("Vertical", 0.f);
        updateAxis("Horizontal", 0.f);
        updateButton("Sprint", false);
        setScreenPosition(leftTP_back, {leftTP_defpos.x, leftTP_defpos.y});
        setLocalZero(leftTP_thumb);
        tm.L.end = pos;
        tm.L.release();
        // A quick flick down switches weapons; the press holds until the next stick touch.
        if (tm.L.delta.y < -kSwipeDistance * screenDpi && now - tm.L.tStamp < kSwipeTime)
            updateButton("Weapon", true);
        if (now - tm.L.lastEnded < kDoubleTapTime) toggleFireRate();
        tm.L.delta = {0.f, 0.f};
        tm.L.lastEnded = now;
    }
    if (tm.R.held() && touch.fingerId == tm.R.fID && !bypassRightTouch) {
        tm.R.end = pos;
        tm.R.release();
        tm.R.delta = {0.f, 0.f};
        updateAxis("Mouse X", 0.f);
        updateAxis("Mouse Y", 0.f);
        setScreenPosition(rightTP_back, {rightTP_defpos.x, rightTP_defpos.y});
        setLocalZero(rightTP_thumb);
        if (now - tm.R.lastEnded < kDoubleTapTime) updateAxis("Aim", axisValue("Aim") > 0.5f ? 0.f : 1.f);
        tm.R.lastEnded = now;
    }
    if (tm.C.held() && touch.fingerId == tm.C.fID) {
        tm.C.end = pos;
        tm.C.release();
        tm.C.delta = {0.f, 0.f};
        updateAxis("Mouse ScrollWheel", 0.f);
    }
}

void ZPlayerInput::touchMoved(const Touch& touch) {
    const Vec2 pos = touch.position;
    if (tm.L.held() && touch.fingerId == tm.L.fID && !bypassLeftTouch) {
        tm.L.delta = pos - tm.L.begin;
        setScreenPosition(leftTP_thumb, pos);
    }
    if (tm.R.held() && touch.fingerId == tm.R.fID && !bypassRightTouch) {
        setScreenPosition(rightTP_thumb, pos);
        look(touch);
    }
    if (tm.C.held() && touch.fingerId == tm.C.fID) {
        const float h = float(input().screenHeight());
        const float edge = kZoomEdge * screenDpi;
        // Zoom only while walking with the stick, and not near the screen edges.
        if (pos.y > edge && pos.y < h - edge && tm.L.held()) {
            tm.C.delta = pos - tm.C.begin;
            updateAxis("Mouse ScrollWheel", tm.C.delta.y * kLookGain / screenDpi);
            tm.C.begin = pos;
        }
    }
}

void ZPlayerInput::look(const Touch& touch) {
    // Measured from the previous frame's point, so the look axes carry this frame's motion.
    tm.R.delta = touch.position - tm.R.begin;
    updateAxis("Mouse X", tm.R.delta.x * kLookGain / screenDpi);
    updateAxis("Mouse Y", tm.R.delta.y * kLookGain / screenDpi);
    tm.R.begin = touch.position;
}

void ZPlayerInput::toggleFireRate() {
    semiAutoRate = semiAutoRate > 0.5f ? kSemiAutoFast : kSemiAutoSlow;
    if (fireRateSwitchSound.empty()) return;
    const ClipLibrary* clips = engine().service<ClipLibrary>();
    if (!clips) return;
    AudioClipPtr clip = clips->get(fireRateSwitchSound);
    if (!clip) return;
    const Camera* cam = Camera::main(scene());
    Vec3 at = cam ? cam->transform().position() : transform().position();
    AudioSource::playClipAtPoint(scene(), clip, at);
}

}  // namespace zs
