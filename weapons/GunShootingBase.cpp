/*
 * Gives a firearm its set-up, its ammunition count and the pieces of a shot: sound, ray, flash and
 * tracer. Enabling the weapon runs Init once, then applies waiting pick-ups and refreshes the drop
 * figure. PlayShootSound, ShootCast and ShotEffects are separate steps for a firing class to call;
 * the ray's result goes on to the ImpactHandler on the same object. The Shared block is common to
 * the peer's weapons, so a write from one weapon is seen by the others. The ticker thread works on
 * its own Ticker object and must be joined before that object is freed.
 */
#include "weapons/GunShootingBase.h"

#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/physics/Physics.h"
#include "engine/render/ParticleSystem.h"
#include "engine/scene/Object.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "hud/HUDProcessing.h"
#include "net/NetView.h"
#include "player/PlayerMovement.h"
#include "player/ZPlayerInput.h"
#include "weapons/ImpactHandler.h"
#include "zombies/ZombieNavAction.h"

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <limits>

namespace zs {

namespace {

// Real seconds after lastLutTime during which the drop figure is held at 0.
constexpr float kDropQuietSeconds = 20.f;
constexpr float kFlashLife = 2.f;
constexpr float kTracerLife = 0.05f;
constexpr float kReloadShotDelay = 0.3f;

}  // namespace

// The thread and the only values it touches. Every member the thread reads or writes is a
// lock-free atomic of 32 bits.
struct GunShootingBase::Ticker {
    std::atomic<int32_t> tickCounter{0};
    std::atomic<float> realtimeSinceStartup{0.f};
    std::atomic<int32_t> stop{0};
    std::thread thread;

    // A library may build an atomic on a hidden lock; this stops the build on a platform where the
    // ticker could make the main thread wait.
    static_assert(std::atomic<int32_t>::is_always_lock_free && std::atomic<float>::is_always_lock_free);

    void run() {
        // Relaxed order is enough here: each value stands alone, and no other data is handed over
        // through these atomics.
        while (stop.load(std::memory_order_relaxed) == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            // fetch_add returns the count before the addition, hence the extra 1: the 250th tick
            // publishes 0.25 s. A sleep lasts at least 1 ms, so this clock runs behind real time
            // and suits short differences rather than absolute time.
            const int32_t n = tickCounter.fetch_add(1, std::memory_order_relaxed) + 1;
            realtimeSinceStartup.store(static_cast<float>(n) / 1000.f, std::memory_order_relaxed);
        }
    }
};

void GunShootingBase::describe(TypeBuilder<GunShootingBase>& t) {
    t.field("weaponSlot", &GunShootingBase::weaponSlot)
        .field("fireRate", &GunShootingBase::fireRate)
        .field("reloadTime", &GunShootingBase::reloadTime)
        .field("muzzleFlash", &GunShootingBase::muzzleFlash)
        .field("cartridges", &GunShootingBase::cartridges)
        .field("defaultCartdidges", &GunShootingBase::defaultCartdidges)
        .field("ammoInCartidge", &GunShootingBase::ammoInCartidge)
        .field("currentAmmo", &GunShootingBase::currentAmmo)
        .field("pickCartridges", &GunShootingBase::pickCartridges)
        .field("aimingFOV", &GunShootingBase::aimingFOV)
        .field("aimingOffset", &GunShootingBase::aimingOffset)
        .field("aimingVignette", &GunShootingBase::aimingVignette)
        .field("weaponType", &GunShootingBase::weaponType)
        .field("weaponPrecision", &GunShootingBase::weaponPrecision)
        .field("isShootAnim", &GunShootingBase::isShootAnim)
        .field("pistolNumber", &GunShootingBase::pistolNumber)
        .field("killRate", &GunShootingBase::killRate)
        .field("tracer", &GunShootingBase::tracer);
    t.handles("MSG_AmmoPicked", &GunShootingBase::MSG_AmmoPicked);
}

GunShootingBase::GunShootingBase() = default;

// Destroying a std::thread that is still joinable ends the program, so the destructor stops the
// ticker too. After onDestroy has done so, this call finds no ticker and returns.
GunShootingBase::~GunShootingBase() { stopTicker(); }

// ---- lifecycle ------------------------------------------------------------------------------

void GunShootingBase::Init() {
    // onEnable comes here each time the weapon is enabled; without this guard a re-enabled weapon
    // would get a full magazine and lose a spare.
    if (!isNotInit) return;
    Object& root = transform().root().object();
    zInput = Handle<ZPlayerInput>(root.getComponentInChildren<ZPlayerInput>(true));
    netView = Handle<NetView>(root.getComponentInChildren<NetView>(true));
    animatorObj = Handle<Animator>(root.getComponentInChildren<Animator>(true));
    pm = Handle<PlayerMovement>(root.getComponent<PlayerMovement>());
    hud = Handle<HUDProcessing>(root.getComponentInChildren<HUDProcessing>(true));

    // These are peer-wide values: setting up one weapon lifts the firing ban for all of them and
    // restarts the quiet time for drops.
    Shared& s = shared(engine());
    s.forbidShoot = false;
    s.lastLutTime = static_cast<float>(time().realtimeSinceStartup());

    setShootAnim(false);
    shootSource.clear();
    // The order of the sources matters: shots alternate between 0 and 1, and reload sounds use
    // source 1.
    for (AudioSource* a : getComponents<AudioSource>()) shootSource.push_back(a->handle<AudioSource>());
    ih = Handle<ImpactHandler>(getComponent<ImpactHandler>());

    // The first magazine comes out of the spares: with the defaults of 3 cartridges of 30 rounds,
    // the weapon starts with 30 loaded and 2 spare.
    currentAmmo = ammoInCartidge;
    cartridges -= 1;

    startTicker();
    isNotInit = false;
}

void GunShootingBase::onEnable() {
    // Must come first: countsAmmo reads the input handle that Init finds, and a later Init would
    // take the magazine from a changed spare count.
    Init();
    if (countsAmmo()) {
        if (PlayerMovement* p = pm.get()) {
            p->currentAimingFOV = aimingFOV;
            p->currentAimingOffset = aimingOffset;
            p->vignetteAmount = aimingVignette;
        }
    }
    // Pick-ups for this slot may have been booked while the weapon was disabled. The loop ends
    // because MSG_AmmoPicked lowers the same shared counter that pending refers to.
    if (weaponSlot >= 0 && weaponSlot < 3) {
        int32_t& pending = shared(engine()).ammoPicked[static_cast<size_t>(weaponSlot)];
        while (pending > 0) MSG_AmmoPicked();
    }
    // Runs after the pick-ups so that the figure counts the new magazines.
    GetLutPossibility();
    if (Animator* a = animator()) a->setFloat("PistolNumber", pistolNumber);
}

// The animator belongs to the survivor and outlives the switch of weapons; a weapon disabled in
// the middle of a reload would otherwise leave the flag set.
void GunShootingBase::onDisable() { setReloadAnim(false); }

void GunShootingBase::lateUpdate() {
    // Bots and replicas stop here, as their counts are not lowered by shots.
    if (!countsAmmo()) return;
    if (HUDProcessing* h = hud.get()) {
        h->i_currentAmmo = currentAmmo;
        h->i_currentCartridges = cartridges;
        h->i_ammoInCartridge = ammoInCartidge;
    }
}

void GunShootingBase::onDestroy() {
    shared(engine()).ammoPicked = {0, 0, 0};
    stopTicker();
}

void GunShootingBase::startTicker() {
    if (ticker_) return;
    ticker_ = std::make_unique<Ticker>();
    Ticker* t = ticker_.get();
    // The lambda captures the bare Ticker pointer and not this, which keeps the thread away from
    // the component. The pointer stays valid because stopTicker joins before it frees.
    t->thread = std::thread([t] { t->run(); });
    // Named from here, so tools and the benchmark can tell the tickers apart.
    pthread_setname_np(t->thread.native_handle(), "zs-ticker");
}

void GunShootingBase::stopTicker() {
    if (!ticker_) return;
    // The order is stop, join, free. The thread sees the flag after its current sleep, so the join
    // normally costs the caller about a millisecond.
    ticker_->stop.store(1, std::memory_order_relaxed);
    if (ticker_->thread.joinable()) ticker_->thread.join();
    ticker_.reset();
}

float GunShootingBase::tickerClock() const {
    return ticker_ ? ticker_->realtimeSinceStartup.load(std::memory_order_relaxed) : 0.f;
}

int32_t GunShootingBase::tickerTicks() const {
    return ticker_ ? ticker_->tickCounter.load(std::memory_order_relaxed) : 0;
}

// ---- ammunition -----------------------------------------------------------------------------

bool GunShootingBase::countsAmmo() const {
    const ZPlayerInput* in = zInput.get();
    // Also false before Init, while the input handle is still empty.
    return in && in->isLocal && !in->isAI;
}

void GunShootingBase::MSG_AmmoPicked() {
    if (weaponSlot >= 0 && weaponSlot < 3) {
        int32_t& pending = shared(engine()).ammoPicked[static_cast<size_t>(weaponSlot)];
        // The message may arrive with nothing booked; the check keeps the counter from going
        // negative, and the magazines are added either way.
        if (pending > 0) --pending;
    }
    cartridges += pickCartridges;
}

void GunShootingBase::GetLutPossibility() {
    Shared& s = shared(engine());
    const float now = static_cast<float>(time().realtimeSinceStartup());
    if (now - s.lastLutTime < kDropQuietSeconds) {
        s.lutPossibility = 0.f;
        return;
    }
    // No rounds left gives an infinite figure, which counts as a drop.
    const float rounds = static_cast<float>(currentAmmo + cartridges * ammoInCartidge);
    // With killRate 0.5, 90 rounds left give 20 / 45 = 0.44, below the 1 needed for a drop. At 40
    // rounds the figure reaches 20 / 20 = 1, so drops begin as ammunition runs low.
    const float denominator = killRate * rounds;
    s.lutPossibility = denominator > 0.f ? 20.f / denominator : std::numeric_limits<float>::infinity();
}

// ---- one shot -------------------------------------------------------------------------------

void GunShootingBase::PlayShootSound() {
    size_t index = 0;
    // With a reloadShot clip, source 1 is reserved for that sound, 0.3 s after the shot, and the
    // shot itself stays on source 0. Other weapons alternate the two sources, so a quick second
    // shot does not cut off the first.
    if (reloadShot) {
        if (shootSource.size() > 1)
            if (AudioSource* s = shootSource[1].get()) {
                s->clip = reloadShot;
                s->playDelayed(kReloadShotDelay);
            }
        index = 0;
    } else {
        index = shootNum == 0 ? 1 : 0;
    }
    // A weapon with a single source falls back to it.
    if (index >= shootSource.size()) index = 0;
    shootNum = static_cast<int32_t>(index);
    if (index < shootSource.size() && !shootSounds.empty())
        if (AudioSource* s = shootSource[index].get()) {
            s->clip = shootSounds[static_cast<size_t>(random().range(0, static_cast<int>(shootSounds.size())))];
            // Pitch varies between 0.9 and 1.1 and volume between 0.95 and 1.05, so repeated shots
            // do not sound identical.
            s->setPitch(1.f + 0.1f * random().range(-1.f, 1.f));
            s->setVolume(1.f + 0.05f * random().range(-1.f, 1.f));
            s->play();
        }

    // Booked even when no clip was played, and for bots and replicas too; just the magazine below
    // depends on countsAmmo. A new shot overwrites the last place and time.
    ZombieNavAction::Shared& nav = ZombieNavAction::shared(engine());
    nav.lastShootPlace = transform().position();
    nav.lastShootTime = static_cast<float>(time().realtimeSinceStartup());
    ++shotsFired;
    if (countsAmmo()) currentAmmo -= 1;
}

void GunShootingBase::PlayReload() {
    if (!reloadLong || shootSource.size() < 2) return;
    if (AudioSource* s = shootSource[1].get()) {
        s->clip = reloadLong;
        s->play();
    }
}

void GunShootingBase::ShootCast() {
    Animator* a = animator();
    if (a && weaponSlot == 0 && isShootAnim == "IsShoot")
        a->crossFadeInFixedTime("Rifle_ShootLoop_Additive", 0.01f, a->layerIndex("Shoot"));
    // Refreshed before the ray is handed on, because a zombie killed by this very ray reads the
    // figure as it dies.
    GetLutPossibility();

    Object* originObj = raycasterBullets.get();
    Transform& origin = originObj ? originObj->transform() : transform();
    // This turns the origin itself, so a later ShotEffects, which uses the same transform, sends
    // its flash along the aim.
    if (Object* target = aimTarget.get()) origin.lookAt(target->transform().position(), kVec3Up);
    const Vec3 from = origin.position();
    // Scatter is a random point in a sphere of radius weaponPrecision added to the forward
    // direction: 0 shoots straight, 0.1 strays by up to about 6 degrees. The sum is not of unit
    // length, hence the Normalized for a miss below.
    const Vec3 dir = origin.forward() + weaponPrecision * random().insideUnitSphere();

    rHit = Physics(scene()).raycast(from, dir, kRange, lmask);
    const Vec3 end = rHit ? rHit->point : from + Normalized(dir) * kRange;
    // The old count is tested, so the first ray gets a streak; with tracerEvery at 3, rays 1, 4
    // and 7 do.
    if (tracerEvery > 0 && raysCast_++ % tracerEvery == 0) drawTracer(from, end);
    lastRayEnd_ = end;
    if (ImpactHandler* handler = ih.get()) {
        Object* hitObject = rHit ? rHit->object() : nullptr;
        handler->BulletImpactCaller(from, end, hitObject ? hitObject->handle() : Handle<Object>(), weaponType,
                                    rHit ? rHit->normal : kVec3Zero, rHit.has_value());
    }
}

void GunShootingBase::ShotEffects() {
    Object* originObj = raycasterBullets.get();
    const Transform& origin = originObj ? originObj->transform() : transform();
    // Our effects spray along their forward axis: the flash leaves the barrel toward the target.
    if (!muzzleFlash.empty())
        if (Object* fx = scene().instantiate(muzzleFlash, origin.position(), origin.rotation())) {
            // Parented to the origin so that the flash follows a moving barrel.
            fx->transform().setParent(&origin.object().transform(), true);
            for (ParticleSystem* p : fx->getComponentsInChildren<ParticleSystem>(true))
                p->settings().duration = fireRate;
            destroy(*fx, kFlashLife);
        }
    if (ParticleSystem* shell = shellEject.get()) shell->emit(1);
}

void GunShootingBase::drawTracer(const Vec3& from, const Vec3& to) {
    if (tracer.empty()) return;
    const Vec3 span = to - from;
    const float length = Magnitude(span);
    // Also keeps the division below away from a zero length.
    if (length < 0.5f) return;
    // A streak over the far part of the path: the near metre would cover the muzzle flash.
    const Vec3 dir = span / length;
    // A 10-unit path starts its streak at 1 and draws 9; a 1.2-unit path starts at the half, 0.6,
    // so the start never passes the end.
    const Vec3 start = from + dir * std::min(1.f, length * 0.5f);
    const float streak = Distance(start, to);
    // Placed at the midpoint and stretched along z, so a template one unit long and centred on its
    // origin spans exactly from start to end.
    if (Object* fx = scene().instantiate(tracer, (start + to) * 0.5f, LookRotation(dir, kVec3Up))) {
        fx->transform().setLocalScale({1.f, 1.f, streak});
        destroy(*fx, kTracerLife);
    }
}

// ---- helpers --------------------------------------------------------------------------------

Animator* GunShootingBase::animator() const { return animatorObj.get(); }

ZPlayerInput* GunShootingBase::playerInput() const { return zInput.get(); }

void GunShootingBase::setShootAnim(bool on) {
    if (Animator* a = animator(); a && !isShootAnim.empty()) a->setBool(isShootAnim, on);
}

void GunShootingBase::setReloadAnim(bool on) {
    if (Animator* a = animator()) a->setBool("IsReload", on);
}

}  // namespace zs
