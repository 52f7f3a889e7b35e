// The firearms' shared base: the ammunition model, the bullet ray toward the survivor's aim
// target, the shot sound, the muzzle flash, the ejected shell and the tracer, the hand-over of
// every ray to the impact handler, and the ammunition-drop figure a dying zombie reads. The four
// firing classes decide how "Fire1" becomes shots. It also carries the peer's one "no shooting"
// flag, which sprinting, falling, blows and menus set and every firearm reads before a shot.
//
// Every firearm owns a ticker thread: it sleeps 1 ms, counts a tick and publishes the count and
// the clock (count / 1000 s) as two atomic 32-bit values; it touches nothing else. The automatic
// fire loop uses that clock to take the shot's own time off its interval. The thread is stopped
// and joined when the weapon object is destroyed.
#pragma once

#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "engine/physics/RaycastHit.h"
#include "engine/scene/Component.h"
#include "engine/scene/Engine.h"
#include "engine/scene/TypeBuilder.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace zs {

class Animator;
class AudioClip;
class AudioSource;
class HUDProcessing;
class ImpactHandler;
class NetView;
class Object;
class ParticleSystem;
class PlayerMovement;
class ZPlayerInput;

class GunShootingBase : public Component {
public:
    /// One block per peer, shared by every survivor on it (main thread only).
    struct Shared {
        /// No weapon of this peer may fire (one flag for all its survivors).
        bool forbidShoot = false;
        /// Ammunition pick-ups not yet applied to the weapon of each slot.
        std::array<int32_t, 3> ammoPicked{0, 0, 0};
        /// The current ammunition drop figure: a zombie killed now drops a box when it is 1 or more.
        float lutPossibility = 0.f;
        /// Real time of the last ammunition drop (or of the last firearm set-up).
        float lastLutTime = 0.f;
    };
    static Shared& shared(Engine& e) { return e.shared<Shared>(); }

    /// Rays of one shotgun shot.
    static constexpr int kPellets = 14;
    /// Longest bullet ray.
    static constexpr float kRange = 300.f;

    static void describe(TypeBuilder<GunShootingBase>& t);
    GunShootingBase();
    ~GunShootingBase() override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;
    /// The weapon in hand shows its rounds on the local human's HUD.
    void lateUpdate() override;

    /// Finds the survivor's parts, loads the first magazine and starts the ticker (once).
    void Init();
    /// One pending pick-up: `pickCartridges` more magazines.
    void MSG_AmmoPicked();
    /// The drop figure from the ammunition of this weapon (class-wide, see Shared).
    void GetLutPossibility();
    /// One shot sound; books the shot for the zombies and lowers the local human's magazine.
    void PlayShootSound();
    void PlayReload();
    /// One bullet ray toward the aim target, handed to the impact handler.
    void ShootCast();
    /// The muzzle flash at the ray origin and the ejected shell.
    void ShotEffects();

    /// Ammunition is counted (the local human player; bots and replicas never run dry).
    bool countsAmmo() const;
    /// The ticker clock in seconds (read atomically).
    float tickerClock() const;
    int32_t tickerTicks() const;
    bool tickerRunning() const { return ticker_ != nullptr; }
    /// Bullet rays cast since creation.
    int32_t raysCast() const { return raysCast_; }

    // ---- template fields --------------------------------------------------------------------
    int32_t weaponSlot = 0;
    float fireRate = 0.1f;
    float reloadTime = 1.5f;
    /// Effect template of the muzzle flash.
    std::string muzzleFlash = "fx_muzzle_flash";
    int32_t cartridges = 3;
    int32_t defaultCartdidges = 3;
    int32_t ammoInCartidge = 30;
    int32_t currentAmmo = 0;
    int32_t pickCartridges = 1;
    float aimingFOV = 40.f;
    Vec3 aimingOffset{0.f};
    float aimingVignette = 0.2f;
    Handle<Object> raycasterBullets;
    Handle<Object> aimTarget;
    uint32_t lmask = 0;
    int32_t weaponType = 10;
    float weaponPrecision = 0.f;
    std::string isShootAnim = "IsShoot";
    float pistolNumber = 0.f;
    std::vector<std::shared_ptr<const AudioClip>> shootSounds;
    std::shared_ptr<const AudioClip> reloadLong;
    std::shared_ptr<const AudioClip> reloadShot;
    float killRate = 0.5f;
    /// Brass thrown out of the ejection port, one per shot; none for weapons without one.
    Handle<ParticleSystem> shellEject;
    /// Template of the streak drawn along a fired ray; empty for none.
    std::string tracer;
    /// Every how many rays a streak is drawn (1: each).
    int32_t tracerEvery = 1;

    // ---- found at init ------------------------------------------------------------------------
    Handle<ImpactHandler> ih;
    Handle<Animator> animatorObj;
    Handle<ZPlayerInput> zInput;
    Handle<PlayerMovement> pm;
    Handle<NetView> netView;
    Handle<HUDProcessing> hud;
    std::vector<Handle<AudioSource>> shootSource;
    int32_t shootNum = 0;
    bool isNotInit = true;
    std::optional<RaycastHit> rHit;
    /// Shots fired since creation (every peer; for effects and tests).
    int32_t shotsFired = 0;

protected:
    void setShootAnim(bool on);
    void setReloadAnim(bool on);
    Animator* animator() const;
    ZPlayerInput* playerInput() const;
    /// No firearm of this peer may fire now.
    bool forbidden() const { return shared(engine()).forbidShoot; }

private:
    struct Ticker;
    void startTicker();
    void stopTicker();
    void drawTracer(const Vec3& from, const Vec3& to);

    std::unique_ptr<Ticker> ticker_;
    Vec3 lastRayEnd_{0.f};
    int32_t raysCast_ = 0;
};

}  // namespace zs
