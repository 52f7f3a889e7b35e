// The zombie's body damage model: hit points per part by weapon code, heads, bellies, limbs
// and legs shot away, bursts under sniper hits, explosions and the death push.
#include "zombies/ZombieManager.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/Hash.h"
#include "engine/core/Random.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/RigidBody.h"
#include "engine/scene/Object.h"
#include "engine/scene/Scene.h"
#include "hud/HUDProcessing.h"
#include "hud/NoticeSounds.h"

namespace zs {

namespace {

// Part indices of `Body`.
enum Part : int {
    // These numbers index both the bodies list and body.hashes, so their order must match the
    // order of the bodies in the template. Other code uses 0 for the head and 11 for the hips as
    // plain numbers.
    kHead = 0, kLeftArm, kLeftShoulder, kRightArm, kRightShoulder, kLeftLeg, kLeftUpLeg,
    kRightLeg, kRightUpLeg, kUpTorso, kLowTorso, kHips, kLeftPalm, kLeftElbow, kRightPalm, kRightElbow
};

struct WeaponEffect {
    int32_t code;
    float impactGain;
    bool lethal;
};
// What one hit of each weapon code takes from a torso part, and whether it destroys what it
// strikes outright.
constexpr WeaponEffect kWeaponEffects[] = {
    {38, 3.f, false},  {44, 8.f, false},   {50, 16.f, true},  {99, 22.f, true},   {380, 3.f, false},
    {440, 10.f, false}, {442, 12.f, false}, {556, 1.f, false}, {1000, 999.f, true},
};

// A limb at 0 is destroyed: a lethal hit takes it there at once, a plain one takes one point.
// Returns whether this hit brought it down.
bool strikeLimb(float& hp, bool lethal) {
    // The answer is true for one hit in a limb's life, so the callers drop a limb once. With 1.5
    // points a plain hit leaves 0.5 and returns false, the next leaves -0.5 and returns true, and
    // later ones stop here.
    if (hp <= 0.f) return false;
    hp = lethal ? 0.f : hp - 1.f;
    return hp <= 0.f;
}

// Very short vectors become zero instead of being divided by a length near zero, so a blast
// centred on a body gives no direction rather than a broken one.
Vec3 unitOrZero(const Vec3& v) { return SqrMagnitude(v) > 1e-10f ? Normalized(v) : kVec3Zero; }

}  // namespace

void ZombieManager::BulletImpact(const Vec3& hitSource, const Vec3& hitPoint, Handle<Object> hitTarget,
                                 int32_t weaponType, const Vec3& hitNormal) {
    (void)hitNormal;
    // 1.
    if (shared(engine()).fireBullets) MSG_AttackedByFire();
    // 2.
    lastWeaponType = weaponType;
    bool lethal = false;
    // lastWeaponType and impactGain are members because BloodSpurt, checkDeath and the push
    // routine read them later. A code without a row leaves impactGain as the previous hit set it,
    // and the hit is not lethal.
    for (const WeaponEffect& w : kWeaponEffects) {
        if (w.code != weaponType) continue;
        impactGain = w.impactGain;
        lethal = w.lethal;
    }
    // 3.
    const Vec3 hitDir = Distance(hitSource, hitPoint) > 0.00001f ? Normalized(hitPoint - hitSource) : kVec3Zero;
    // 4. A sniper round bursts the body when it reaches the torso, through a limb in front.
    if (weaponType == 50) {
        lethal = true;
        const int idx = partIndex(hitTarget.get());
        if (idx == kUpTorso || idx == kLowTorso || idx == kHips) {
            // The routine waits for a physics step before it strikes any part, so this hit's own
            // BloodSpurt further down comes first.
            startRoutine(SniperProcessing(hitPoint, 50.f, 0.f));
        } else {
            Physics physics(scene());
            Transform& root = transform().root();
            // The ray starts half a unit before the hit point and is one unit long, so it reaches
            // half a unit past it. That finds a torso close behind an arm or a thigh.
            for (const RaycastHit& h : physics.raycastAll(hitPoint - 0.5f * hitDir, hitDir, 1.f)) {
                Object* o = h.object();
                // Only this zombie's own torso: another's behind it takes its own hop.
                if (!o || !o->compareTag("Enemy") || &o->transform().root() != &root) continue;
                // partIndex compares names, which another zombie's parts may share, hence the root
                // check before it. The loop stops at the first torso part so that one round starts
                // one burst.
                const int hi = partIndex(o);
                if (hi != kUpTorso && hi != kLowTorso && hi != kHips) continue;
                startRoutine(SniperProcessing(h.point, 50.f, 0.f));
                break;
            }
        }
        startRoutine(SniperPropagation(hitPoint, hitDir));
    }
    // 5. Counts the hits.
    health -= 1.f;
    // 6.
    BloodSpurt(hitTarget, hitPoint, hitDir, hitSource, lethal);
}

void ZombieManager::BloodSpurt(Handle<Object> bodyPart, const Vec3& hitPoint, const Vec3& hitDir,
                               const Vec3& hitSource, bool lethal) {
    Object* partObj = bodyPart.get();
    if (!partObj) return;
    // A part that is not in the table gives -1 and ends in the default case with a light spray and
    // no damage.
    const int idx = partIndex(partObj);
    if (!fleshImpact.empty())
        if (const auto& clip = fleshImpact[random().range(0, static_cast<int>(fleshImpact.size()))])
            AudioSource::playClipAtPoint(scene(), clip, hitPoint);

    // The shared steps of an arm or leg piece brought to 0.
    auto afterLimb = [&](int rbIndex) {
        OmniSpurtLimited(hitPoint, hitDir);
        // A limb shot loose gets twice the drag that awake gave the bodies (0.2 against 0.1).
        if (RigidBody* rb = part(rbIndex)) rb->setDrag(0.2f);
    };
    // The upper torso and the hips lose impactGain per hit and ask checkDeath each time. With 30
    // points and a gain of 12 the hits leave 18, 6 and 0, and the third kills. A part already at 0
    // returns early because its death was settled by the hit that emptied it.
    auto torsoPart = [&](float& hp) {
        TorsoHitSpurt(hitPoint, hitDir);
        AnimatorProcessing(hitDir);
        if (hp <= 0.f) return;
        hp = Clamp(hp - impactGain, 0.f, 99.f);
        checkDeath(hitDir, hitPoint, bodyPart, hitSource);
    };
    // One figure holds the whole state of a lower leg: above 0 the flesh is on, from 0 to -3 the
    // leg is bare, and -4 means it is gone. Starting at 1, plain hits give 0 (flesh off), -1, -2,
    // -3, and the fifth shoots the leg away.
    auto lowerLeg = [&](float& hp, Handle<Object> downSkin, Handle<Object> footSkin, Handle<Object> phys,
                        float sign, int rbIndex) {
        LiteHit(hitPoint, hitDir);
        AnimatorProcessing(hitDir);
        if (hp > 0.f) {
            // Stage one: the flesh of the shin is shot off, which the one-piece skin cannot show.
            if (!strikeLimb(hp, lethal)) return;
            CancelOptimizationOnHit(true);
            DownLegDestruction(bodyPart, downSkin, footSkin, phys, sign, false);
            afterLimb(rbIndex);
            return;
        }
        // Stage two: a few more hits shoot the bare leg away.
        CancelOptimizationOnHit(true);
        if (lethal) {
            if (hp < -3.f) return;  // already shot away
            // A lethal hit skips the countdown: it puts the figure at the last bare value and
            // falls through to the removal below. Two lethal hits therefore take a whole leg,
            // which SniperProcessing makes use of.
            hp = -3.f;
        } else if (hp > -3.f) {
            hp -= 1.f;
            return;
        }
        if (hp < -3.f) return;  // already shot away
        // Going below -3 marks the leg as gone, and the tests above then turn further hits away
        // before they can drop a second shin.
        hp = -4.f;
        DownLegDestruction(bodyPart, downSkin, footSkin, phys, sign, true);
        if (RigidBody* rb = part(rbIndex)) rb->setDrag(0.2f);
    };
    auto shoulder = [&](float& hp, int sprays, Handle<Object> armSkin, Handle<Object> shoulderSkin,
                        Handle<Object> elbowSkin, Handle<Object> palmSkin, Handle<Object> elbowPhys,
                        Handle<Object> palmPhys, int rbIndex) {
        AnimatorProcessing(hitDir);
        for (int i = 0; i < sprays; ++i) LegAndShoulderSpurt(hitPoint, hitDir, Handle<Object>(), false);
        // The flinch and the sprays come before this test, so a hit on a stump still shows blood
        // although it destroys nothing more.
        if (!strikeLimb(hp, lethal)) return;
        // The one-piece skin must give way first, since until then setSkinVisible merely notes the
        // wish and the lost arm would still be seen.
        CancelOptimizationOnHit(true);
        ShoulderDestruction(bodyPart, armSkin, shoulderSkin, elbowSkin, palmSkin, elbowPhys, palmPhys,
                            part(rbIndex) ? part(rbIndex)->handle<RigidBody>() : Handle<RigidBody>());
        afterLimb(rbIndex);
    };
    auto upLeg = [&](float& hp, Handle<Object> upSkin, float sign, int rbIndex) {
        LegAndShoulderSpurt(hitPoint, hitDir, bodyPart, true);
        AnimatorProcessing(hitDir);
        if (!strikeLimb(hp, lethal)) return;
        CancelOptimizationOnHit(true);
        UpLegDestruction(bodyPart, upSkin, sign);
        afterLimb(rbIndex);
    };
    // Unlike the other limbs, a forearm hit causes neither a flinch nor a hurt sound, as
    // AnimatorProcessing is not called.
    auto forearm = [&](float& hp, Handle<Object> armSkin, Handle<Object> palmSkin, Handle<Object> palmPhys,
                       int rbIndex) {
        LiteHit(hitPoint, hitDir);
        if (!strikeLimb(hp, lethal)) return;
        CancelOptimizationOnHit(true);
        PalmHalfDestruction(bodyPart, armSkin, palmSkin, palmPhys,
                            part(rbIndex) ? part(rbIndex)->handle<RigidBody>() : Handle<RigidBody>());
        afterLimb(rbIndex);
    };

    switch (idx) {
        case kHead: {
            const int e = random().range(0, 10);
            const Vec3 s = random().onUnitSphere();
            spawnBlood(1, hitPoint, LookRotation(Vec3(s.x, 0.f, s.z), kVec3Up), nullptr, 1.5f);
            // A weapon with a gain of 1 or less destroys the head for 7 of the 10 values of e (3
            // to 9). A stronger or lethal hit does so each time.
            if (e > 2 || impactGain > 1.f || lethal) {
                CancelOptimizationOnHit(true);
                HUDProcessing::UpdateStat(engine(), "headshots");
                NoticeSounds::shared(engine()).headshotTrigger = true;
                if (skin(1)) setSkinVisible(bodySkins[1], true);
                OmniSpurtLimited(hitPoint, hitDir);
                setSkinVisible(head_Skin, false);
                setSkinVisible(hair_Skin, false);
                // The values 8 and 9, a fifth of the cases, delay the death by 1.5 seconds. If
                // something else kills the zombie meanwhile, the late SetDead returns at once.
                if (random().range(0, 10) >= 8) {
                    invoke("SetDead", 1.5f);  // it walks on headless for a moment
                } else {
                    // Death comes before the push because AddForceToLimb3 waits one physics step,
                    // the same step at which the ragdoll takes over. The last argument keeps the
                    // push on the head alone.
                    SetDead();
                    if (RigidBody* head = part(kHead))
                        startRoutine(AddForceToLimb3(unitOrZero(hitDir + kVec3Up) * 30.f, head->position(),
                                                     kVec3Zero, head->object().handle(), 0.f, false));
                }
            }
            const float a = random().range(-1.f, 1.f), b = random().range(-1.f, 1.f);
            RigidBody* head = part(kHead);
            // This fountain stays on the head whether or not the hit destroyed it; with no head
            // body it is left standing in the world.
            spawnBlood(5, hitPoint - 0.1f * kVec3Up, LookRotation(a * kVec3Left + b * kVec3Forward, kVec3Up),
                       head ? &head->object() : nullptr, 0.f);
            break;
        }
        case kUpTorso: torsoPart(health_upBody); break;
        case kHips: torsoPart(health_hips); break;
        case kLowTorso: {
            TorsoHitSpurt(hitPoint, hitDir);
            AnimatorProcessing(hitDir);
            // An open belly takes no more damage, but the hit still goes to checkDeath.
            // GrenadeExplosion relies on this with its second hit.
            if (health_Body <= 0.f) {
                checkDeath(hitDir, hitPoint, bodyPart, hitSource);
                break;
            }
            // Reaching 0 here does not call checkDeath, so the zombie outlives the wound until the
            // delayed SetDead below or the next torso hit.
            health_Body = lethal ? 0.f : Clamp(health_Body - impactGain, 0.f, 99.f);
            if (health_Body > 0.f) break;
            // The belly is torn open: the gore falls out and the zombie has seconds to live.
            CancelOptimizationOnHit(true);
            OmniSpurtLimited(hitPoint, hitDir);
            if (skin(11)) setSkinVisible(bodySkins[11], false);
            if (skin(12)) setSkinVisible(bodySkins[12], true);
            Transform& root = transform().root();
            // The first three pieces are just shown and stay in the wound. From index 3 on they
            // are moved to the root, blown outward and given a blood trail of their own.
            for (size_t i = 0; i < liver.size(); ++i) {
                Object* piece = liver[i].get();
                if (!piece) continue;
                piece->setActive(true);
                if (i < 3) continue;
                piece->transform().setParent(&root, true);
                if (RigidBody* rb = piece->getComponent<RigidBody>())
                    rb->addExplosionForce(20.f, hitPoint + random().onUnitSphere(), 2.f, 1.f, ForceMode::Impulse);
                spawnBlood(8, piece->transform().position(), random().rotationUniform(), piece, 0.f);
            }
            // The delay comes to between 5 and 10 seconds.
            invoke("SetDead", 5.f + random().range(0.f, 5.f));
            break;
        }
        case kLeftShoulder:
            shoulder(health_LeftShoulder, 2, LeftArm_Skin, LeftShoulder_Skin, LeftElbow_Skin, LeftPalm_Skin,
                     LeftElbow_Phys, LeftPalm_Phys, kLeftShoulder);
            break;
        case kRightShoulder:
            shoulder(health_RightShoulder, 1, RightArm_Skin, RightShoulder_Skin, RightElbow_Skin, RightPalm_Skin,
                     RightElbow_Phys, RightPalm_Phys, kRightShoulder);
            break;
        case kLeftUpLeg: upLeg(health_LeftUpLeg, LeftUpLeg_Skin, -1.f, kLeftUpLeg); break;
        case kRightUpLeg: upLeg(health_RightUpLeg, RightUpLeg_Skin, 1.f, kRightUpLeg); break;
        case kLeftLeg:
            lowerLeg(health_LeftDownLeg, LeftDownLeg_Skin, LeftFoot_Skin, LeftDownLeg_Phys, -1.f, kLeftLeg);
            break;
        case kRightLeg:
            lowerLeg(health_RightDownLeg, RightDownLeg_Skin, RightFoot_Skin, RightDownLeg_Phys, 1.f, kRightLeg);
            break;
        case kLeftArm: forearm(health_LeftArm, LeftArm_Skin, LeftPalm_Skin, LeftPalm_Phys, kLeftArm); break;
        case kRightArm: forearm(health_RightArm, RightArm_Skin, RightPalm_Skin, RightPalm_Phys, kRightArm); break;
        default: LiteHit(hitPoint, hitDir); break;
    }
}

void ZombieManager::checkDeath(const Vec3& hitDir, const Vec3& hitPoint, Handle<Object> rg, const Vec3& src) {
    if (isDead) return;
    // The weakest of the three torso figures decides, so one emptied part is enough to kill
    // whatever the other two still hold.
    float m = std::min({health_upBody, health_hips, health_Body});
    // A grenade hit that gets this far kills regardless of what is left.
    if (lastWeaponType == 99) m = 0.f;
    if (m > 0.f) return;
    SetDead();
    Object* o = rg.get();
    RigidBody* rb = o ? o->getComponent<RigidBody>() : nullptr;
    if (!rb) return;
    const Vec3 toC = unitOrZero(rb->worldCenterOfMass() - hitPoint);
    // The strength follows the weapon up to a cap: a gain of 12 gives 18, while 999 would give
    // 1498.5 and is held at 80.
    const float k = Clamp(impactGain * 1.5f, 0.f, 80.f);
    // The direction mixes the way from the wound to the body's centre, the shot at 0.75 and a lift
    // of 1.5. It is normalised again so that k alone sets the strength.
    const Vec3 d = unitOrZero(toC + 0.75f * unitOrZero(hitDir) + 1.5f * kVec3Up);
    startRoutine(AddForceToLimb3(k * d, hitPoint, src, rg, 0.f, true));
}

// The vectors come in by value because the routine goes on after its caller has returned, when
// references to the caller's locals would be dead.
Routine ZombieManager::AddForceToLimb3(Vec3 hitForce, Vec3 pnt, Vec3 source, Handle<Object> rg, float delay,
                                       bool applyBodyForce) {
    Object* o = rg.get();
    if (!o || !o->getComponent<RigidBody>()) co_return;
    // The key is taken before the waits, while the object is known to exist. It is the same hash
    // under which awake set the counter to 0.
    const int32_t key = objectHash(*o);
    if (delay > 0.f) co_await waitSeconds(delay);
    float forceAtten = 1.f;
    if (lastWeaponType == 99) {
        // A grenade's push fades with the square of the distance: at 5 units it is 10 / 25 = 0.4
        // of the full force, and within about 3.16 units it is not reduced.
        const float d2 = SqrMagnitude(source - pnt);
        forceAtten = d2 > 0.f ? std::min(10.f / d2, 1.f) : 1.f;
    }
    // The count goes up before the wait, so pushes started within one physics step see each other
    // and the fourth is dropped.
    const float n = bodyAccels[key] += 1.f;
    co_await nextFixedStep();
    if (n >= 4.f) co_return;  // each body rigidbody is pushed three times at most
    const Vec3 force = hitForce * forceAtten * 50.f;
    if (Object* target = rg.get())
        if (RigidBody* rigid = target->getComponent<RigidBody>())
            rigid->addForceAtPosition(force, pnt, ForceMode::Acceleration);
    if (applyBodyForce)
        if (RigidBody* hips = part(kHips)) hips->addForceAtPosition(force, pnt, ForceMode::Acceleration);
    co_await nextFixedStep();
}

Routine ZombieManager::SniperProcessing(Vec3 pos, float force, float upMod) {
    if (isDead) co_return;
    CancelOptimizationOnHit(true);
    // The forearms come before the shoulders in the list below, so the hand is already loose when
    // ShoulderDestruction runs and gets joined to the falling forearm. The belly is last, and
    // SetDead then makes its delayed death unnecessary.
    co_await nextFixedStep();
    // The lower legs come twice: both stages run and they are shot away.
    for (int p : {kLeftArm, kRightArm, kLeftShoulder, kRightShoulder, kLeftLeg, kRightLeg, kLeftUpLeg,
                  kRightUpLeg, kLeftLeg, kRightLeg, kLowTorso}) {
        RigidBody* rb = part(p);
        if (!rb) continue;
        // Each part is hit lethally in the direction away from the burst, so the sprays point
        // outward.
        BloodSpurt(rb->object().handle(), pos, unitOrZero(rb->position() - pos), kVec3Zero, true);
    }
    SetDead();
    // SetDead hands the body to the ragdoll at the next physics step; the blast waits for it so
    // that it acts on loose bodies.
    co_await nextFixedStep();
    for (const Handle<RigidBody>& h : bodies)
        if (RigidBody* rb = h.get()) rb->addExplosionForce(force, pos, 4.f, upMod, ForceMode::Impulse);
    co_await nextFixedStep();
}

Routine ZombieManager::SniperPropagation(Vec3 hitPoint, Vec3 hitDir) {
    co_await waitSeconds(0.2f);
    if (SqrMagnitude(hitDir) < 1e-10f) co_return;
    // Starting half a unit past the wound moves the ray beyond the part just struck. Whatever it
    // meets first within 50 units decides: a wall or other untagged object ends the chain.
    const Vec3 from = hitPoint + 0.5f * hitDir;
    Physics physics(scene());
    const auto hit = physics.raycast(from, hitDir, 50.f);
    if (!hit) co_return;
    Object* o = hit->object();
    if (!o || !o->compareTag("Enemy")) co_return;
    Object& root = o->transform().root().object();
    ZombieManager* next = root.getComponent<ZombieManager>();
    if (!next) next = root.getComponentInChildren<ZombieManager>();
    // The struck zombie gets a full sniper hit, and its own BulletImpact starts the next hop 0.2
    // seconds later. The chain ends when a ray finds no enemy.
    if (next) next->BulletImpact(from, hit->point, o->handle(), 50, hit->normal);
}

void ZombieManager::GrenadeExplosion(const Vec3& pos) {
    RigidBody* belly = part(kLowTorso);
    // grenadeOnce is shared with RedeemerExplosion, so one zombie answers to a single blast of
    // either kind. A zombie without a belly body leaves the flag unset.
    if (grenadeOnce || !belly) return;
    grenadeOnce = true;
    // The first hit opens the belly; the second finds it open and throws the body.
    for (int i = 0; i < 2; ++i) {
        // The body is fetched anew for each pass, since the first hit changes the zombie and the
        // position should be the current one.
        belly = part(kLowTorso);
        if (!belly) return;
        const Vec3 at = belly->position();
        BulletImpact(pos, at, belly->object().handle(), 99, unitOrZero(at - pos));
    }
}

void ZombieManager::AirstrikeExplosion(const Vec3& pos) { RedeemerExplosion(pos); }

void ZombieManager::RedeemerExplosion(const Vec3& pos) {
    RigidBody* belly = part(kLowTorso);
    if (grenadeOnce || !belly) return;
    // Death does not depend on the hips body; a zombie without one dies but gets no push.
    SetDead();
    grenadeOnce = true;
    RigidBody* hips = part(kHips);
    if (!hips) return;
    const BlastPush push = blastPush(pos, hips->position(), belly->position());
    startRoutine(AddForceToLimb3(push.force, pos, kVec3Zero, hips->object().handle(), push.delay, true));
}

ZombieManager::BlastPush ZombieManager::blastPush(const Vec3& pos, const Vec3& hipsPos, const Vec3& bellyPos) {
    const Vec3 d = unitOrZero(unitOrZero(hipsPos - pos) + kVec3Up);
    const float c = Distance(pos, bellyPos);
    // Full strength 30 holds up to 30 units from the blast. At 60 units it is 15 with a delay of
    // 1.2 seconds, and beyond 300 units it stays at 3. The delay lets the blast spread at 50 units
    // per second.
    const float k = 30.f * Clamp(c > 0.f ? 30.f / c : 1.f, 0.1f, 1.f);
    return {k * d, 0.02f * c};
}

}  // namespace zs
