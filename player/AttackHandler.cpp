/*
 * Keeps one survivor's armour and health and applies blows, bullets, blasts, pick-ups and the dead
 * zone to them. Each source changes hp and armor by its own rule and then calls
 * refreshArmorHealth, which clamps both, feeds the HUD, blood overlay and bars, and decides on
 * death. A zombie blow is charged on the owner's copy alone; bullet damage is applied where the
 * hit is reported and repeated elsewhere by RPC_GetHitByBullet; death travels as
 * RPC_SetPlayerDead. Once isDead is set, hits and update do nothing more.
 */
#include "player/AttackHandler.h"

#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/physics/Collider.h"
#include "engine/render/BloodOverlay.h"
#include "engine/render/Camera.h"
#include "engine/scene/Object.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Slider.h"
#include "hud/HUDProcessing.h"
#include "net/NetView.h"
#include "player/PlayerMovement.h"
#include "player/ZPlayerInput.h"
#include "weapons/GunShootingBase.h"

#include <algorithm>
#include <cmath>

namespace zs {

namespace {
constexpr float kBlowPause = 0.1f;
// Must stay at 2 or more, or the search for a variant unlike the last one could not end.
constexpr int kHitVariants = 4;
constexpr float kBloodLife = 3.f;
constexpr float kBigBloodLife = 5.f;
constexpr int kDeadzoneSeconds = 10;
constexpr int32_t kSniperCode = 50;
constexpr int32_t kGrenadeCode = 99;
}  // namespace

// The handles and rpc names are matched as text by the senders, so renaming one means changing its
// callers too.
void AttackHandler::describe(TypeBuilder<AttackHandler>& t) {
    t.field("hp", &AttackHandler::hp);
    t.field("armor", &AttackHandler::armor);
    t.field("attackRelaxingTime", &AttackHandler::attackRelaxingTime);
    t.field("Bloods", &AttackHandler::Bloods);
    t.handles("GrenadeExplosion", &AttackHandler::GrenadeExplosion);
    t.handles("LutMedical", &AttackHandler::LutMedical);
    t.handles("LutArmor", &AttackHandler::LutArmor);
    t.handles("EnterDeadzone", &AttackHandler::EnterDeadzone);
    t.handles("LeftDeadzone", &AttackHandler::LeftDeadzone);
    t.handles("EnterProximity", &AttackHandler::EnterProximity);
    t.handles("LeftProximity", &AttackHandler::LeftProximity);
    t.rpc("RPC_GetHitByBullet", &AttackHandler::RPC_GetHitByBullet);
    t.rpc("RPC_SetPlayerDead", &AttackHandler::RPC_SetPlayerDead);
}

// ---- damage tables ----------------------------------------------------------------------------

float AttackHandler::bulletDamage(int32_t weaponType, float distance) {
    // Distance counts for code 99 alone; an unknown code still costs 1.
    switch (weaponType) {
    case 38: return 5.f;
    case 44: return 15.f;
    case 50: return 70.f;
    case 99: {
        const float d2 = distance * distance;
        // At the blast's centre the square is zero: the closest band's figure.
        const float near = d2 > 0.f ? 50.f / d2 : 50.f;
        // Falls with the square of the distance, between 150 and 52: at 1 unit 50 + 2 * 50 = 150,
        // at 5 units 50 + 2 * 2 = 54, and beyond about 7 units a flat 52. The cap keeps a very
        // close blast from growing without limit.
        return near < 1.f ? 52.f : 50.f + 2.f * std::min(near, 50.f);
    }
    case 380: return 7.f;
    case 440: return 10.f;
    case 442: return 4.f;
    case 556: return 2.f;
    case 1000: return 999.f;
    default: return 1.f;
    }
}

// The armour before the blow picks a single band. Starting at armour 60 and health 100, four blows
// give 40/100, 25/95, 10/90 and 0/70. Armour may dip below zero here (12 becomes -3) until
// refreshArmorHealth clamps it.
void AttackHandler::applyZombieBlow() {
    if (armor >= 50.f) {
        armor -= 20.f;
    } else if (armor > 10.f) {
        armor -= 15.f;
        hp -= 5.f;
    } else {
        armor = 0.f;
        hp -= 20.f;
    }
}

// Uses the same bands as a blow. From 50 up the armour takes the whole hit and nothing spills
// over: 70 against armour 60 leaves health untouched. At armour 30 a hit of 15 is halved, giving
// 22.5 armour and 7.5 less health.
void AttackHandler::applyBulletDamage(float x) {
    if (armor >= 50.f) {
        armor -= x;
    } else if (armor > 10.f) {
        armor -= x / 2.f;
        hp -= x / 2.f;
    } else {
        armor = 0.f;
        hp -= x;
    }
}

// The upper bound of range is exclusive, so codes 38 and 556 give 0 or 1 and code 50 gives 2 or 3.
// Entries 4 and 5 are not drawn here; BloodSpurt adds them for special cases.
int AttackHandler::bloodIndex(int32_t weaponType, Random& rnd) {
    switch (weaponType) {
    case 38:
    case 556: return rnd.range(0, 2);
    case 44:
    case 99:
    case 440:
    case 442: return rnd.range(1, 4);
    case 50: return rnd.range(2, 4);
    case 380: return rnd.range(0, 3);
    default: return 0;
    }
}

// ---- lifecycle --------------------------------------------------------------------------------

void AttackHandler::start() {
    // The handles come first because isBot, isLocalHuman and the view test below read them.
    if (auto* in = getComponent<ZPlayerInput>()) zInput = in->handle<ZPlayerInput>();
    if (auto* h = getComponentInChildren<HUDProcessing>(true)) hud = h->handle<HUDProcessing>();
    if (auto* v = getComponent<NetView>()) netView = v->handle<NetView>();
    const NetView* view = netView.get();
    if (isBot() || (view && !view->isMine())) {
        // Bars over the head are for survivors seen from outside; the local player reads the HUD
        // instead.
        if (Object* c = canvas2.get()) c->setActive(true);
        setBars();
    }
    if (Collider* hull = hullTrigger.get()) hull->setEnabled(false);
    if (isLocalHuman()) {
        if (HUDProcessing* h = hud.get()) {
            h->f_health = hp;
            h->f_armor = armor;
        }
        if (BloodOverlay* overlay = bloodOverlay()) {
            // The overlay belongs to the camera, not to the survivor, so it may still show earlier
            // wounds.
            overlay->setAmount(0.f);
            overlay->setFloor(0.f);
        }
    }
}

void AttackHandler::update() {
    if (isDead) return;
    if (Collider* hull = hullTrigger.get()) {
        ZPlayerInput* in = zInput.get();
        const bool sprint = in && in->GetButton("Sprint");
        // The hull trigger is live while sprinting and is touched only when that changes.
        if (hull->enabled() != sprint) hull->setEnabled(sprint);
    }
    if (shared(engine()).undead) return;
    Camera* cam = Camera::main(scene());
    if (!cam) return;
    const Quat facing = cam->transform().rotation();
    // The bars copy the camera's rotation, so they face the screen whichever way the survivor
    // turns.
    for (const Handle<Slider>& bar : {healthBar, armorBar})
        if (Slider* s = bar.get()) s->transform().setRotation(facing);
}

// ---- zombie blows -----------------------------------------------------------------------------

void AttackHandler::toGetHit(Handle<Object> source) {
    // Zombies go on clawing at a body; a dead survivor has nothing left to lose or cry about.
    if (isDead) return;
    if (const ZPlayerInput* in = zInput.get(); in && in->isLocal) GunShootingBase::shared(engine()).forbidShoot = true;
    // One blow at a time: those landing before the running routine ends do no damage, which limits
    // how fast a crowd can kill.
    if (!attackInProgress) startRoutine(AttackInProgressCo(source));
}

Routine AttackHandler::AttackInProgressCo(Handle<Object> source) {
    attackInProgress = true;
    // If this blow is fatal, refreshArmorHealth tells the other peers through RPC_SetPlayerDead.
    if (isOwner()) {
        applyZombieBlow();
        refreshArmorHealth();
        logInfo("Zombie blow on ", object().name(), ": armour ", armor, ", health ", hp);
    }
    // Elsewhere the survivor is another player's: this peer's screen stays clear of its wounds.
    playRandom(hurtSounds);
    co_await waitSeconds(kBlowPause);

    int variant = lastRnd;
    while (variant == lastRnd) variant = random().range(0, kHitVariants);
    lastRnd = variant;
    if (Animator* a = ac.get()) a->setFloat("HitVariant", static_cast<float>(variant));
    if (auto* pm = getComponent<PlayerMovement>()) pm->toGetHit(source, hp);
    co_await waitSeconds(attackRelaxingTime);

    attackInProgress = false;
    GunShootingBase::shared(engine()).forbidShoot = false;
}

// ---- bullets and blasts -----------------------------------------------------------------------

bool AttackHandler::BulletImpact(const Vec3& hitSource, const Vec3& hitPoint, Handle<Object> hitTarget,
                                 int32_t weaponType, const Vec3& hitNormal) {
    (void)hitTarget;
    // Runs before the damage, so BloodSpurt sees the health from before this hit.
    BloodSpurt(hitPoint, hitNormal, weaponType);
    return toGetHitByBullet(bulletDamage(weaponType, Distance(hitSource, hitPoint)));
}

// Does not ask who owns the survivor: the calling peer applies the damage and sends the figure to
// the others. Returns true when this hit leaves no health, and false for a survivor already dead,
// so a body is not counted as a second kill.
bool AttackHandler::toGetHitByBullet(float damage) {
    if (isDead) return false;
    playRandom(hurtSounds);
    applyBulletDamage(damage);
    refreshArmorHealth();
    // On a fatal hit refreshArmorHealth has already sent the death message; a peer that has
    // handled it drops this one at its isDead test.
    if (NetView* view = netView.get()) view->rpc("RPC_GetHitByBullet", RpcTarget::Others, {damage});
    return hp <= 0.f;
}

void AttackHandler::RPC_GetHitByBullet(float damage) {
    if (isDead) return;
    // A NaN would stick in hp, and since comparisons with it are false, the survivor could no
    // longer reach hp <= 0.
    if (!std::isfinite(damage)) {
        logWarning("RPC_GetHitByBullet with a damage that is not a number; ignored");
        return;
    }
    playRandom(hurtSounds);
    // Applied without sending it on, or peers would echo the same hit to each other.
    applyBulletDamage(damage);
    refreshArmorHealth();
}

void AttackHandler::GrenadeExplosion(const Vec3& pos) {
    if (grenadeOnce) return;
    grenadeOnce = true;
    Animator* a = ac.get();
    // The blast is measured to the animated body where there is one. At 5 units it costs 54, so a
    // survivor without armour drops from 100 to 46.
    const Vec3 centre = a ? a->bodyPosition() : transform().position();
    Handle<Object> target = a ? a->object().handle() : object().handle();
    // Every peer throws its own copy of a grenade, so every copy of the survivor is blasted: the
    // owner's copy takes the damage and its RPC_GetHitByBullet repeats it on the others, which
    // only bleed, so each copy takes the blast once.
    if (isOwner()) BulletImpact(pos, centre, target, kGrenadeCode, Normalized(centre - pos));
    else BloodSpurt(centre, Normalized(centre - pos), kGrenadeCode);
}

void AttackHandler::BloodSpurt(const Vec3& hitPoint, const Vec3& hitNormal, int32_t weaponType) {
    if (Bloods.empty()) return;
    const Quat facing = LookRotation(hitNormal, kVec3Up);
    auto spawn = [&](size_t index, const Quat& rot, float life) {
        // A template with a shorter list simply lacks the extra effects.
        if (index >= Bloods.size()) return;
        if (Object* fx = scene().instantiate(Bloods[index], hitPoint, rot)) destroy(*fx, life);
    };
    spawn(static_cast<size_t>(bloodIndex(weaponType, random())), facing, kBloodLife);
    if (weaponType == kSniperCode) spawn(4, facing, kBigBloodLife);
    // Judged by health from before the current hit, so this one appears on a survivor already at
    // zero.
    if (hp <= 0.f) spawn(5, kQuatIdentity, kBigBloodLife);
}

// ---- refresh and death ------------------------------------------------------------------------

void AttackHandler::refreshArmorHealth() {
    // The damage rules may go below 0 and pick-ups above 100; the tests and displays that follow
    // rely on the range 0 to 100.
    hp = std::clamp(hp, 0.f, 100.f);
    armor = std::clamp(armor, 0.f, 100.f);
    if (!isBot()) {
        // Only this peer's own survivor paints this peer's screen.
        if (isLocalHuman())
            if (BloodOverlay* overlay = bloodOverlay()) {
                // At health 60 this adds 0.4 * 0.5 + 0.5 = 0.7, and the floor becomes 0.12; at
                // full health the figures are 0.5 and 0.
                overlay->addAmount((100.f - hp) * 0.5f / 100.f + 0.5f);
                overlay->setFloor((100.f - hp) * 0.3f / 100.f);
            }
        if (HUDProcessing* h = hud.get()) {
            h->f_health = hp;
            h->f_armor = armor;
        }
    }
    // The isDead test makes death happen once, however often the values are refreshed afterwards.
    if (hp <= 0.f && !isDead) {
        die();
        if (NetView* view = netView.get()) view->rpc("RPC_SetPlayerDead", RpcTarget::OthersBuffered);
    }
    setBars();
}

void AttackHandler::RPC_SetPlayerDead() {
    if (isDead) return;
    // Calls die() directly rather than going through refreshArmorHealth, so the message is not
    // sent back.
    die();
}

// Leaves hp as it is, so a replica killed by message may still hold some health; isDead is the
// value to test.
void AttackHandler::die() {
    if (Animator* a = ac.get()) {
        a->setBool("IsDead", true);
        if (a->layerCount() > 1) a->setLayerWeight(1, 0.f);
    }
    isDead = true;
    if (ZPlayerInput* in = zInput.get()) in->isDead = true;
    playRandom(deathSounds);
    const NetView* view = netView.get();
    logInfo("Survivor ", object().name(), " of player ", view ? view->ownerActor() : 0, " is dead");
}

void AttackHandler::setBars() {
    // The sliders run from 0 to 1: health 70 shows as 0.7.
    if (Slider* s = healthBar.get()) s->setValue(hp * 0.01f);
    if (Slider* s = armorBar.get()) s->setValue(armor * 0.01f);
}

// ---- pick-ups, zones --------------------------------------------------------------------------

void AttackHandler::LutMedical(float amount) {
    logInfo("Medical picked");
    // May overshoot: 90 + 25 is cut back to 100 by the refresh.
    hp += amount;
    refreshArmorHealth();
}

void AttackHandler::LutArmor(float amount) {
    logInfo("Armor picked");
    armor += amount;
    refreshArmorHealth();
}

void AttackHandler::EnterDeadzone() {
    if (isBot()) return;
    logInfo("Entering dead zone");
    inDeadzone = true;
    // A countdown from an earlier visit may still be asleep in its one-second wait; left running,
    // it would count down the same seconds alongside the new one.
    if (deadzoneRoutine_) stopRoutine(deadzoneRoutine_);
    deadzoneRoutine_ = startRoutine(CountdownToDeath());
}

void AttackHandler::LeftDeadzone() {
    if (isBot()) return;
    // Needed as well as the flag: the sleeping countdown subtracts 1 before it looks at
    // inDeadzone, so leaving with 1 second left would otherwise still kill. From 10 it goes to 9
    // and then stops.
    seconds = kDeadzoneSeconds;
    inDeadzone = false;
    if (HUDProcessing* h = hud.get()) h->SetDeadzoneAlarm(false, kDeadzoneSeconds);
}

// Shows 10, then one less after each second, and kills at zero after about 10 s of game time.
Routine AttackHandler::CountdownToDeath() {
    seconds = kDeadzoneSeconds;
    for (;;) {
        if (!inDeadzone) co_return;
        if (HUDProcessing* h = hud.get()) h->SetDeadzoneAlarm(true, seconds);
        co_await waitSeconds(1.f);
        seconds -= 1;
        if (seconds <= 0) {
            logInfo("YOU ARE DEAD!");
            if (HUDProcessing* h = hud.get()) h->SetDeadzoneAlarm(true, 0);
            // Armour gives no protection here; both values go to zero and the refresh carries out
            // the death.
            hp = 0.f;
            armor = 0.f;
            refreshArmorHealth();
            co_return;
        }
    }
}

void AttackHandler::EnterProximity() {
    if (HUDProcessing* h = hud.get())
        if (Object* alarm = h->proximityAlarm.get()) alarm->setActive(true);
}

void AttackHandler::LeftProximity() {
    if (HUDProcessing* h = hud.get())
        if (Object* alarm = h->proximityAlarm.get()) alarm->setActive(false);
}

// ---- helpers ----------------------------------------------------------------------------------

bool AttackHandler::isBot() const {
    // Without an input component the survivor is neither a bot nor the local human.
    const ZPlayerInput* in = zInput.get();
    return in && in->isAI;
}

bool AttackHandler::isOwner() const {
    const NetView* view = netView.get();
    return !view || view->isMine();
}

// Narrower than isOwner: a bot run by this peer passes that test but not this one.
bool AttackHandler::isLocalHuman() const {
    const ZPlayerInput* in = zInput.get();
    return in && in->isLocal && !in->isAI;
}

BloodOverlay* AttackHandler::bloodOverlay() const {
    // Looked up at each call, and null when there is no main camera or it has no overlay.
    Camera* cam = Camera::main(scene());
    return cam ? cam->object().getComponent<BloodOverlay>() : nullptr;
}

void AttackHandler::playRandom(const std::vector<std::shared_ptr<const AudioClip>>& clips) {
    AudioSource* source = hurtSource.get();
    // An empty list must be turned away first, since there would be no valid index to draw.
    if (!source || clips.empty()) return;
    source->playOneShot(clips[static_cast<size_t>(random().range(0, static_cast<int>(clips.size())))]);
}

}  // namespace zs
