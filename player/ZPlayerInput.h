// The input of one survivor: named virtual axes and buttons that every steering source writes
// (touch stick and pad, on-screen controls, auto-fire, bot logic, the owner's relayed buttons)
// and that the controller, weapons, perk bar and HUD read through GetAxis / GetButton /
// GetButtonDown / GetButtonUp. On a desktop the engine's own input of the same names is merged
// in. The owner in an online room relays five held buttons to its replicas every frame.
#pragma once

#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "engine/core/Value.h"
#include "engine/input/Touch.h"
#include "engine/scene/Component.h"
#include "engine/scene/TypeBuilder.h"
#include "player/TouchMovement.h"

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace zs {

class NetView;
class Object;

class ZPlayerInput : public Component {
public:
    static void describe(TypeBuilder<ZPlayerInput>& t);

    // ---- set by the template and by other parts of the survivor ---------------------------
    /// Base and knob graphics (objects with a RectTransform) of the movement stick and the
    /// look pad; missing graphics are skipped.
    Handle<Object> leftTP_back, leftTP_thumb, rightTP_back, rightTP_thumb;
    /// The survivor is dead: every button question answers false, axes still work.
    bool isDead = false;
    /// This peer owns the survivor (set by Init).
    bool isLocal = false;
    /// Touch input replaces the engine's keyboard and mouse input.
    bool isTouch = false;
    /// The survivor is a bot, steered by writing its axes and buttons.
    bool isAI = false;
    /// Seconds between semi-automatic shots; a double tap on the stick toggles 0.3 / 0.7.
    float semiAutoRate = 0.3f;
    /// Screen pixels per inch times the "resolGain" setting (set at creation); the screen's
    /// own density when the stored gain gives none that is positive and finite.
    float screenDpi = 72.f;
    /// ClipLibrary name of the sound played when semiAutoRate is toggled.
    std::string fireRateSwitchSound;
    /// The three touch trackers.
    TouchMovement tm;

    // ---- state ----------------------------------------------------------------------------
    /// Screen position of each stick base before the current touch moved it.
    Vec3 leftTP_defpos{0.f, 0.f, 0.f};
    Vec3 rightTP_defpos{0.f, 0.f, 0.f};
    /// The relay payload: held "Weapon", "Sprint", "Fire1", "Fire3", "Perks".
    std::vector<Value> axesData;
    /// The movement stick / look pad ignores touches.
    bool bypassLeftTouch = false;
    bool bypassRightTouch = false;

    // ---- the four questions ---------------------------------------------------------------
    /// Value of a virtual axis (plus the engine's axis of that name under desktop input).
    float GetAxis(std::string_view name);
    /// Button held; false while dead.
    bool GetButton(std::string_view name);
    /// The button went down since the last call for that name and is still held; false while
    /// dead (the press then stays waiting).
    bool GetButtonDown(std::string_view name);
    /// The button went up since the last call for that name and is still up.
    bool GetButtonUp(std::string_view name);

    // ---- writing ----------------------------------------------------------------------------
    /// Sets a virtual axis.
    void updateAxis(std::string_view name, float value);
    /// Sets a virtual button and records its edge; ignored for names no reader has asked for.
    void updateButton(std::string_view name, bool state);

    // ---- one-argument operations for on-screen controls -----------------------------------
    /// "Fire1".
    void PrimaryFire(bool state);
    /// "Fire3".
    void GrenadeThrow(bool state);
    /// "Melee".
    void MeleeKick(bool state);
    /// "Weapon": the on-screen weapon button does what a swipe down on the stick does.
    void WeaponSwitch(bool state);
    /// Switches the movement stick off (true) or on.
    void BypassLeftTP(bool state);
    /// Switches the look pad off (true) or on.
    void BypassRightTP(bool state);

    /// Peer message on replicas: the owner's held "Weapon", "Sprint", "Fire1", "Fire3",
    /// "Perks"; Fire1, Fire3 and Weapon are applied when registered here.
    void RPC_updateControls(bool p0, bool p1, bool p2, bool p3, bool p4);

    /// Sets ownership and, for an owner in an online room, starts the relay.
    void Init(bool owned);

    /// Virtual axes, virtual buttons and their waiting edges, keyed by name; names enter on
    /// their first read and never leave.
    std::map<std::string, float, std::less<>> axes;
    std::map<std::string, bool, std::less<>> buttonsState;
    std::map<std::string, bool, std::less<>> buttonTrigDown;
    std::map<std::string, bool, std::less<>> buttonTrigUp;

    void awake() override;
    void update() override;

private:
    /// Local, not a bot and not on touch: the engine's keyboard and mouse count too.
    bool desktopInput() const;
    void registerButton(std::string_view name);
    float axisValue(std::string_view name) const;
    void handleTouch(const Touch& touch);
    void touchBegan(const Touch& touch);
    void touchEnded(const Touch& touch);
    void touchMoved(const Touch& touch);
    void look(const Touch& touch);
    void toggleFireRate();
    Routine relay();

    Handle<NetView> netView_;
    bool relayStarted_ = false;
};

}  // namespace zs
