/*
 * Runs one zombie's life: awake prepares body, skins, tint and hit points, start announces the
 * animation variant, and two routines then drive the voice and the radar dot until isDead is set.
 * The damage code reaches the body through the helpers here, which turn objects into part numbers,
 * hide skin pieces and create blood. Death goes through SetDead, which counts the kill, starts the
 * ragdoll, drops loot and tells the room. In a room the owner sends pose and animator values;
 * replicas check them into syncData and follow in update. The first serious wound swaps the
 * one-piece skin for separate pieces for good.
 */
#include "zombies/ZombieManager.h"

#include "account/LoginData.h"
#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Hash.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/physics/RigidBody.h"
#include "engine/prefs/PrefStore.h"
#include "engine/render/BlobShadow.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/scene/Object.h"
#include "engine/scene/Scene.h"
#include "hud/HUDProcessing.h"
#include "hud/radarProcessing.h"
#include "net/NetView.h"
#include "net/RoomClient.h"
#include "perks/PerksProcessor.h"
#include "weapons/GunShootingBase.h"
#include "zombies/RagdollControl_Lite.h"

#include <cmath>

namespace zs {

namespace {

// Skin piece indices the lifecycle shows itself.
constexpr int kDeathSkin = 21;

// Limits of a believable streamed state: anything beyond is a damaged or hostile packet.
constexpr float kMaxStreamCoordinate = 100000.f;
constexpr float kMaxAnimatorSpeed = 10.f;
// This bounds the animator's "Speed" value in either direction, while the playback speed above
// must also not be negative.
constexpr float kMaxStreamSpeed = 100.f;
// How fast a replica closes the gap to the streamed pose, and beyond which gap it jumps.
constexpr float kFollowRate = 10.f;
constexpr float kFollowSnapDistance = 5.f;

bool finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

// ---- creation -------------------------------------------------------------------------------

void ZombieManager::awake() {
    if (!netView) netView = Handle<NetView>(object().getComponentInParent<NetView>());
    // 1. Without the sun's shadow maps the blob shadow stands in for them.
    const PrefStore* prefs = engine().service<PrefStore>();
    // A missing preference store counts as shadow maps off, so the blob is shown.
    const int rtShadows = prefs ? prefs->getInt("RTShadows", 0) : 0;
    if (BlobShadow* blob = fs_shadow.get()) {
        blob->setEnabled(rtShadows <= 0);
        if (rtShadows <= 0) invoke("SetShadowDir", 0.5f);
    }
    // 2.
    if (Object* head = headForSound.get()) currentSound = Handle<AudioSource>(head->getComponent<AudioSource>());
    // 3. The owner picks the variant for every peer, later joiners too.
    // It is applied at start: in a room the room learns of the zombie only once its creation
    // returns (and drops messages for objects it does not know), and the body's animator wakes
    // after this root.
    const int t = random().range(0, std::max<int>(1, static_cast<int>(animVariants.size())));
    // The number is drawn on each peer but kept by the owner alone. The lower bound of 1 above
    // keeps the range from being empty when there are no variants.
    if (owned() && !animVariants.empty()) variantToSend_ = t;
    // 4.
    if (Animator* anim = animator.get()) {
        // The stream data starts at the real pose instead of at whatever the fields held before.
        syncData.pos = anim->transform().position();
        syncData.qu = anim->transform().rotation();
    }
    // 5.
    isDead = false;
    isAware = isAttacking = isSprint = false;
    zState = ZombieState::idle;
    // 6.
    for (size_t i = 0; i < body.hashes.size(); ++i) {
        RigidBody* rb = i < bodies.size() ? bodies[i].get() : nullptr;
        // The name is hashed once here, so renaming a body later would make its hits go
        // unrecognised. The value 0 marks an absent part, and partIndex skips it.
        body.hashes[i] = rb ? static_cast<int32_t>(fnv1a32(rb->object().name())) : 0;
    }
    // 7. The template's limb figures are fractions of the zombie's strength.
    for (float* h : {&health_RightArm, &health_RightShoulder, &health_RightPalm, &health_RightElbow,
                     &health_LeftArm, &health_LeftShoulder, &health_LeftPalm, &health_LeftElbow,
                     &health_LeftUpLeg, &health_LeftDownLeg, &health_RightUpLeg,
                     &health_RightDownLeg, &health_Body, &health_upBody, &health_hips})
        *h *= health;
    // 8.
    if (!ragdollControl) ragdollControl = Handle<RagdollControl_Lite>(object().getComponentInChildren<RagdollControl_Lite>(true));
    // 9. Slightly different gaits in a crowd.
    if (Animator* anim = animator.get()) anim->setSpeed(anim->speed() + random().range(-0.1f, 0.05f));
    // 10. The one-piece skin casts the body's shadow.
    forEachSkinRenderer([](MeshRenderer& r) { r.setShadowCastingMode(ShadowCastingMode::Off); }, false);
    // 11. One tint per zombie, on a material of its own.
    const Color tint(random().range(0.8f, 1.f), random().range(0.8f, 1.f), random().range(0.8f, 1.f), 1.f);
    // The first renderer found gives the material for all the pieces, so they are expected to
    // share one look.
    MeshRenderer* first = nullptr;
    for (const Handle<Object>& s : bodySkins)
        if (Object* o = s.get(); o && !first) first = o->getComponentInChildren<MeshRenderer>(true);
    if (first && first->sharedMaterial()) {
        // The clone keeps the tint off other zombies made from the same material. All pieces use
        // this one copy, so a later colour change, as when the body burns, reaches them together.
        tintMaterial_ = first->sharedMaterial()->clone();
        tintMaterial_->setColor(Material::kColor, tint);
        forEachSkinRenderer([&](MeshRenderer& r) { r.setSharedMaterial(tintMaterial_); }, false);
    }
    if (Object* full = fullSkin.get())
        for (MeshRenderer* r : full->getComponentsInChildren<MeshRenderer>(true))
            r->material().setColor(Material::kColor, tint);
    // 12.
    auto at = [this](int i) { return i < static_cast<int>(bodySkins.size()) ? bodySkins[i] : Handle<Object>(); };
    // These positions in bodySkins are fixed by the template's order. A list that is too short
    // yields empty handles, which setSkinVisible ignores, so that limb just shows no change.
    RightArm_Skin = at(9), RightShoulder_Skin = at(7), RightElbow_Skin = at(8), RightPalm_Skin = at(10);
    LeftArm_Skin = at(5), LeftShoulder_Skin = at(3), LeftElbow_Skin = at(4), LeftPalm_Skin = at(6);
    RightUpLeg_Skin = at(20), RightDownLeg_Skin = at(19), RightFoot_Skin = at(17);
    LeftUpLeg_Skin = at(16), LeftDownLeg_Skin = at(15), LeftFoot_Skin = at(13);
    head_Skin = at(2);
    // 13.
    bodyAccels.clear();
    for (const Handle<RigidBody>& h : bodies) {
        RigidBody* rb = h.get();
        if (!rb) continue;
        // The counter for AddForceToLimb3 starts at 0 and limits how often a body is thrown.
        bodyAccels[objectHash(rb->object())] = 0.f;
        rb->setAngularDrag(0.5f);
        rb->setDrag(0.1f);
        rb->setMaxAngularVelocity(7.f);
    }
    // 14. The wound pieces stay as built until the piece skins are drawn.
    skinWanted_.assign(bodySkins.size(), false);
    // The pieces' own state must be read before CancelOptimizationOnHit(false) switches them off;
    // read afterwards, it would record each piece as hidden and the first wound would show an
    // empty body.
    for (size_t i = 0; i < bodySkins.size(); ++i)
        if (Object* o = bodySkins[i].get()) skinWanted_[i] = o->activeSelf();
    // With false this hides the pieces and shows the one-piece skin without setting optCanceled,
    // so the real swap is still to come.
    CancelOptimizationOnHit(false);
    notOnFire = true;
    // 15.
    startRoutine(voiceRoutine());
    startRoutine(radarRoutine());
}

void ZombieManager::start() {
    // The value -1 stands for nothing to announce: another peer owns the zombie or it has no
    // variants.
    if (variantToSend_ < 0) return;
    const int t = variantToSend_;
    variantToSend_ = -1;
    NetView* view = netView.get();
    const RoomClient* client = engine().service<RoomClient>();
    // A zombie made by networked creation tells the room; one made on this peer alone (a scene
    // or a test) only itself.
    if (view && view->id() > 0 && client && client->inRoom())
        view->rpc("RPC_SetAnimVariant", RpcTarget::AllBuffered, {Value(int32_t(t))});
    else
        RPC_SetAnimVariant(t);
}

// Called by name half a second after awake, so its registration in describe is needed for the blob
// shadow to get its direction.
void ZombieManager::SetShadowDir() { shadowLightDir = sunDirection; }

void ZombieManager::onDestroy() {
    // A zombie removed before its radar routine saw it die leaves no dot behind.
    if (onRadar_) radarProcessing::removeZombie(engine(), radarHash_);
    onRadar_ = false;
}

// ---- helpers ----------------------------------------------------------------------------------

int32_t ZombieManager::objectHash(const Object& obj) {
    // The generation is mixed in so that a new object in a reused slot does not inherit the key of
    // the old one in the counters or on the radar.
    return static_cast<int32_t>(obj.handleIndex() * 2654435761u ^ obj.handleGeneration());
}

bool ZombieManager::warnOnce(Warning w) {
    // Each kind of warning has its own bit, so a zombie reports a repeated problem once while
    // other kinds still get through.
    if (warned_ & w) return false;
    warned_ |= w;
    return true;
}

bool ZombieManager::owned() const {
    const NetView* view = netView.get();
    // A zombie without a network view counts as owned, which lets it attack and drop loot in a
    // scene with no room.
    return !view || view->isMine();
}

RigidBody* ZombieManager::part(int index) const {
    // Null covers an index out of range, an empty slot and a body already destroyed; the callers
    // test for it.
    return index >= 0 && index < static_cast<int>(bodies.size()) ? bodies[index].get() : nullptr;
}

Object* ZombieManager::skin(int index) const {
    return index >= 0 && index < static_cast<int>(bodySkins.size()) ? bodySkins[index].get() : nullptr;
}

int ZombieManager::partIndex(const Object* obj) const {
    if (!obj) return -1;
    const auto h = static_cast<int32_t>(fnv1a32(obj->name()));
    // The match is by name, not by object, so a part of another zombie built from the same
    // template gives the same index.
    for (size_t i = 0; i < body.hashes.size(); ++i)
        if (body.hashes[i] != 0 && body.hashes[i] == h) return static_cast<int>(i);
    return -1;
}

void ZombieManager::setSkinVisible(Handle<Object> piece, bool visible) {
    Object* o = piece.get();
    if (!o) return;
    for (size_t i = 0; i < bodySkins.size(); ++i) {
        if (bodySkins[i] == piece) {
            // While the one-piece skin is drawn, a listed piece only has its wish stored, and
            // CancelOptimizationOnHit applies it later. Showing it now would draw it over the full
            // skin.
            skinWanted_[i] = visible;
            if (!optCanceled) return;
        }
    }
    // Reached after the swap, and before it for objects that are not in bodySkins; those change at
    // once.
    o->setActive(visible);
}

template <typename Fn>
void ZombieManager::forEachSkinRenderer(Fn fn, bool withFullSkin) {
    for (const Handle<Object>& s : bodySkins)
        if (Object* o = s.get())
            for (MeshRenderer* r : o->getComponentsInChildren<MeshRenderer>(true)) fn(*r);
    if (!withFullSkin) return;
    if (Object* full = fullSkin.get())
        for (MeshRenderer* r : full->getComponentsInChildren<MeshRenderer>(true)) fn(*r);
}

Object* ZombieManager::spawnBlood(int index, const Vec3& pos, const Quat& rot, Object* parent,
                                  float lifetime) {
    // An index out of range, an empty name and an unknown template all end in a null result, so
    // callers that use the effect must check it.
    const std::string* name = index >= 0 && index < static_cast<int>(bloods.size()) ? &bloods[index] : nullptr;
    Object* fx = name && !name->empty() ? scene().instantiate(*name) : nullptr;
    if (!fx) {
        if (warnOnce(kWarnMissingEffect))
            logWarning("Zombie ", object().name(), " has no blood effect ", index, "; its wounds show none");
        return nullptr;
    }
    fx->transform().setPositionAndRotation(pos, rot);
    // The world pose is kept, so the effect stays where it was placed and then moves with the
    // limb.
    if (parent) fx->transform().setParent(&parent->transform(), true);
    // A lifetime of 0 sets no timer; the effect then stays until something else removes it, such
    // as the end of its parent.
    if (lifetime > 0.f) destroy(*fx, lifetime);
    return fx;
}

void ZombieManager::playRandom(const ClipList& set, bool stopFirst) {
    AudioSource* src = currentSound.get();
    if (!src || set.empty()) return;
    if (stopFirst) src->stop();
    // A null entry in the list is stored but not played, so such a slot gives silence.
    src->clip = set[random().range(0, static_cast<int>(set.size()))];
    if (src->clip) src->play();
}

// ---- distance, voice, radar, flinch ---------------------------------------------------------

void ZombieManager::SetDistance(float dist, Handle<Object> playerObj) {
    (void)playerObj;
    // Replicas leave here because their Sprint and Attack values come from the owner's stream.
    if (!owned() || isDead) return;
    Animator* anim = animator.get();
    if (!anim || !std::isfinite(dist)) return;
    if (dist < 50.f) {
        anim->setBool("Sprint", isFastZombie);
        isSprint = isFastZombie;
    }
    // This overrides the block above for the last 3 units, so a fast zombie sprints between 3 and
    // 50 units. Beyond 50 it keeps the gait it had.
    if (dist < 3.f) {
        anim->setBool("Sprint", false);
        isSprint = false;
    }
    if (notOnFire) {
        // Attacks start below 1.7 and stop above 1.9. The gap keeps a player at about 1.8 from
        // switching the attack on and off each call.
        if (dist < 1.7f && !isAttacking) {
            isAttacking = true;
            // The attack kind (0, 1 or 2) is drawn once as the attack begins and holds until it
            // ends.
            anim->setFloat("AttackType", static_cast<float>(random().range(0, 3)));
            if (AudioSource* src = currentSound.get()) src->stop();
            anim->setBool("Attack", true);
        }
        if (dist > 1.9f) {
            isAttacking = false;
            anim->setBool("Attack", false);
        }
    } else {
        anim->setBool("Attack", false);
    }
}

Routine ZombieManager::voiceRoutine() {
    // Pitches from 0.7 to 1.1 keep a crowd from sounding alike.
    if (AudioSource* src = currentSound.get()) src->setPitch(1.f + random().range(-0.3f, 0.1f));
    while (!isDead) {
        // The flag is looked at every frame while the zombie lives. RedeemerExplosion kills it and
        // sets grenadeOnce, so the loop does not repeat the blast.
        if (shared(engine()).redeemed) RedeemerExplosion(PerksProcessor::shared(engine()).redeemerPos);
        co_await endOfFrame();
        if (isDead) co_return;
        if (Animator* anim = animator.get()) {
            isAware = anim->getBool("IsAware");
            if (!isSprint) {
                zState = anim->getFloat("Speed") > 0.1f ? ZombieState::walking : ZombieState::idle;
            } else if (zState != ZombieState::sprint) {
                zState = ZombieState::sprint;
                // Stopping the walking sound on the change to a sprint lets playSound start the
                // sprint set in this same pass; otherwise it would wait for the clip to end.
                if (AudioSource* src = currentSound.get()) src->stop();
            }
        }
        playSound(nullptr);
    }
}

void ZombieManager::playSound(const std::shared_ptr<const AudioClip>& clip) {
    AudioSource* src = currentSound.get();
    if (!src) return;
    const ClipList* set = nullptr;
    // The order of the branches is the priority: fire beats a requested clip, which is then
    // dropped, a clip beats the attack sounds, and those beat the sounds of the gait.
    if (!notOnFire) {
        set = &onFireSFX;
    } else if (clip) {
        src->stop();
        src->clip = clip;
        src->play();
        return;
    } else if (isAttacking) {
        set = &attackSFX;
    } else {
        switch (zState) {
            case ZombieState::sprint: set = &rageSFX; break;
            case ZombieState::walking: set = &pursuitSFX; break;
            case ZombieState::idle: set = &idleSFX; break;
        }
    }
    // This runs each frame, so a new clip is chosen just when the source is silent.
    if (set && !src->isPlaying()) playRandom(*set, false);
}

Routine ZombieManager::radarRoutine() {
    Animator* anim = animator.get();
    Transform& moving = anim ? anim->transform() : transform();
    // The animator's object is the one that moves, so it gives both the key and the position.
    // onDestroy uses the stored key when the zombie goes before this loop has seen it die.
    radarHash_ = objectHash(moving.object());
    radarProcessing::addZombie(engine(), radarHash_, moving.position());
    onRadar_ = true;
    for (;;) {
        if (isDead) {
            radarProcessing::removeZombie(engine(), radarHash_);
            onRadar_ = false;
            co_return;
        }
        co_await waitSeconds(0.5f);
        // Death during the wait goes back to the top of the loop, which takes the dot away instead
        // of moving it once more.
        if (isDead) continue;
        Animator* a = animator.get();
        radarProcessing::UpdateZombiePos(engine(), radarHash_, a ? a->transform().position() : transform().position());
    }
}

void ZombieManager::AnimatorProcessing(const Vec3& hitDir) {
    if (isDead) return;
    // The hurt sound comes before the tests below, so hits from behind and on crawling zombies are
    // heard too.
    if (RigidBody* head = part(0); head && !hurtSFX.empty())
        AudioSource::playClipAtPoint(scene(), hurtSFX[random().range(0, static_cast<int>(hurtSFX.size()))],
                                     head->position());
    Animator* anim = animator.get();
    Object* sensor = forwardSensor.get();
    if (!anim || !sensor) return;
    const Vec3 forward = sensor->transform().forward();
    // For unit vectors 0.6 is an angle of about 53 degrees, so the zombie flinches just for hits
    // from the front. Written as a negation, the test also rejects a result that is not a number.
    if (!(Dot(forward, -hitDir) > 0.6f) || anim->getBool("crowing")) return;
    const float now = time().time();
    // The draw gives -1 or 0, and a new one is made after more than 4 seconds without a flinch.
    // After a flinch at 10.0 s, a hit at 10.5 does nothing, one at 10.8 repeats the same kind and
    // one at 15 may change it.
    if (now - lastHitTime > 4.f) anim->setFloat("hitRandom", static_cast<float>(random().range(-1, 1)));
    if (now - lastHitTime > 0.75f) {
        anim->setTrigger("hitFlag");
        lastHitTime = now;
    }
}

// ---- death, kills, loot -------------------------------------------------------------------------

void ZombieManager::SetDead() {
    // The flag must be set before anything else is done, as the room message below comes back to
    // SetDead and a delayed call may still be pending. Each later call ends here, so a kill is
    // counted once per peer.
    if (isDead) return;
    // 1.
    isDead = true;
    if (BlobShadow* blob = fs_shadow.get()) blob->setEnabled(false);
    // Without such a skin piece an empty handle is passed, which setSkinVisible ignores.
    setSkinVisible(skin(kDeathSkin) ? bodySkins[kDeathSkin] : Handle<Object>(), true);
    // 2. Every peer counts every death in its own counters, the account's level counters too.
    HUDProcessing::shared(engine()).i_frags_zombies += 1;
    if (LoginData* login = LoginData::instance(engine())) login->countZombieKill();
    // 4.
    UpdateFragStat();
    // 5. The ragdoll takes the body at the next physics step.
    if (RagdollControl_Lite* rag = ragdollControl.get()) rag->shotInHead = true;
    // The ragdoll takes the body before a death clip could play, so the loot falls now.
    GiveLut();
    // 6.
    NetView* view = netView.get();
    const RoomClient* client = engine().service<RoomClient>();
    // Each peer sends this once at most, because receivers that are already dead return at the
    // top. Buffering lets players who join later see the zombie dead.
    if (view && client && client->inRoom()) view->rpc("RPC_SetDead", RpcTarget::AllBuffered);
}

void ZombieManager::RPC_SetDead() { SetDead(); }

void ZombieManager::UpdateFragStat() {
    Engine& e = engine();
    HUDProcessing::UpdateStat(e, "frags");
    const char* key = nullptr;
    // The last weapon to strike gets the credit, so code that kills by other means must set
    // lastWeaponType before SetDead. Codes not listed count in "frags" alone.
    switch (lastWeaponType) {
        case 38:
        case 44: key = "frags_pistols"; break;
        case 50: key = "frags_sniper"; break;
        case 99: key = "frags_grenade"; break;
        case 380:
        case 556: key = "frags_556"; break;
        case 440: key = "frags_127"; break;
        case 442: key = "frags_shotgun"; break;
        case kFireWeaponCode: key = "frags_fire"; break;
        default: break;
    }
    if (key) HUDProcessing::UpdateStat(e, key);
}

void ZombieManager::GiveLut() {
    // The owner's drop is the only one: a box per peer would multiply the ammunition.
    if (lutGiven_ || ammoLut.empty() || !owned()) return;
    auto& guns = GunShootingBase::shared(engine());
    // The negated comparison also turns away a value that is not a number.
    if (!(guns.lutPossibility >= 1.f)) return;
    Object* sensor = forwardSensor.get();
    if (!sensor) return;
    Object* box = scene().instantiate(ammoLut);
    if (!box) {
        logWarning("Zombie loot template ", ammoLut, " is unknown; nothing dropped");
        return;
    }
    // Set after the box exists, so a call that failed for want of a sensor or template does not
    // use up the drop.
    lutGiven_ = true;
    guns.lastLutTime = static_cast<float>(time().realtimeSinceStartup());
    box->transform().setPositionAndRotation(sensor->transform().position(), kQuatIdentity);
    // The box is tossed mostly upward and a quarter as much to the sensor's left.
    if (RigidBody* rb = box->getComponentInChildren<RigidBody>())
        rb->addForce((kVec3Up - 0.25f * sensor->transform().right()) * 30.f, ForceMode::Impulse);
}

// ---- skins --------------------------------------------------------------------------------------

void ZombieManager::CancelOptimizationOnHit(bool state) {
    // The swap is final: after the first call with true, later calls of either kind change
    // nothing.
    if (optCanceled) return;
    if (state) optCanceled = true;
    // With false each piece is hidden; with true those appear that skinWanted_ asks for, including
    // what setSkinVisible noted before the swap.
    for (size_t i = 0; i < bodySkins.size(); ++i)
        if (Object* o = bodySkins[i].get()) o->setActive(state && skinWanted_[i]);
    Object* full = fullSkin.get();
    if (!full) return;
    // From now on the one-piece skin only casts the body's shadow.
    if (!state) full->setActive(true);
    // awake turned off the pieces' own shadows, so the full skin has to stay active for the body
    // to cast one.
    if (state)
        for (MeshRenderer* r : full->getComponentsInChildren<MeshRenderer>(true))
            r->setShadowCastingMode(ShadowCastingMode::ShadowsOnly);
}

// ---- fire ---------------------------------------------------------------------------------------

void ZombieManager::MSG_AttackedByFire() {
    if (isDead || !notOnFire) return;
    // The variation is drawn once and sent along, so the peers that receive it play the same
    // burning animation.
    const int variation = random().range(0, 2);
    startFire(static_cast<float>(variation));
    NetView* view = netView.get();
    const RoomClient* client = engine().service<RoomClient>();
    // The fire has already started here, hence the message to the others only. On a peer that does
    // not own the zombie it stays local.
    if (owned() && view && client && client->inRoom())
        view->rpc("RPC_AttackedByFire", RpcTarget::Others, {Value(static_cast<float>(variation))});
}

void ZombieManager::RPC_AttackedByFire(float deathType) {
    // The value comes from another peer and goes into the animator, so anything outside 0 to 1 is
    // refused before it is used.
    if (!std::isfinite(deathType) || deathType < 0.f || deathType > 1.f) {
        if (warnOnce(kWarnFireValue))
            logWarning("RPC_AttackedByFire for ", object().name(), " with variation ", deathType,
                       " (0 or 1 expected); ignored");
        return;
    }
    if (isDead || !notOnFire) return;
    startFire(deathType);
}

void ZombieManager::startFire(float variation) {
    // Clearing the flag blocks a second ignition, ends attacks in SetDistance and moves the voice
    // to the fire sounds.
    notOnFire = false;
    if (Object* f = flame.get()) f->setActive(true);
    if (Animator* anim = animator.get()) {
        anim->setTrigger("FireAttack");
        anim->setFloat("FireVariation", variation);
    }
    startRoutine(fireDeathRoutine());
}

Routine ZombieManager::fireDeathRoutine() {
    // 1.
    setSkinVisible(skin(kDeathSkin) ? bodySkins[kDeathSkin] : Handle<Object>(), true);
    // Handles are kept because the emitters are used again after several waits, when some may no
    // longer exist.
    std::vector<Handle<ParticleSystem>> emitters;
    if (Object* f = flame.get())
        for (ParticleSystem* ps : f->getComponentsInChildren<ParticleSystem>(true)) emitters.emplace_back(ps);
    const float tstart = time().time();
    const float tExplosion = random().range(5.f, 7.f);
    // White stands in when no piece has a material to read the tint from.
    Color color(1.f);
    for (const Handle<Object>& s : bodySkins) {
        Object* o = s.get();
        MeshRenderer* r = o ? o->getComponentInChildren<MeshRenderer>(true) : nullptr;
        if (r && r->sharedMaterial()) {
            color = r->sharedMaterial()->getColor(Material::kColor);
            break;
        }
    }
    playRandom(onFireSFX, true);
    // One draw from 0 to 99 settles the end: 81 to 99 burst the body, 31 to 80 destroy the head,
    // and 0 to 30 let it burn until the animator stops.
    const int explVer = random().range(0, 100);
    // 2.
    for (;;) {
        const bool due = time().time() - tstart > tExplosion;
        if (explVer >= 81 && due) {
            if (RigidBody* hips = part(11)) startRoutine(SniperProcessing(hips->position(), 100.f, 0.25f));
            break;
        }
        if (explVer >= 31 && explVer <= 80 && due) {
            if (RigidBody* head = part(0)) {
                // The lethal hit on the head goes through the usual head case, so it also counts
                // as a headshot.
                BloodSpurt(head->object().handle(), head->position(), kVec3Up, kVec3Zero, true);
                for (size_t i : {size_t(4), size_t(5)})
                    if (i < fleshImpact.size() && fleshImpact[i])
                        AudioSource::playClipAtPoint(scene(), fleshImpact[i], head->position());
            }
            break;
        }
        Animator* anim = animator.get();
        // This is the only way out for the draws 0 to 30. It also ends the wait when something
        // else has killed the zombie and its animator is gone or disabled.
        if (!anim || !anim->isActiveAndEnabled()) break;
        co_await nextFrame();
    }
    // 3. The burnt body darkens.
    lastWeaponType = kFireWeaponCode;
    // The fire code is stored just before so that UpdateFragStat files the kill under fire. If the
    // zombie died earlier, nothing is counted again.
    SetDead();
    // The dark colour is worked out once, so writing it to the shared material for every renderer
    // does not darken it further each time.
    const Color burnt = color * 0.1f;
    forEachSkinRenderer(
        [&](MeshRenderer& r) {
            // The pieces share the zombie's own tinted material; anything else gets a copy.
            if (tintMaterial_ && r.sharedMaterial() == tintMaterial_) tintMaterial_->setColor(Material::kColor, burnt);
            else r.material().setColor(Material::kColor, burnt);
        },
        true);
    // 4.
    co_await waitSeconds(3.f);
    // Three seconds after the death the emitters stop giving off new particles; the flame object
    // itself stays.
    for (const Handle<ParticleSystem>& h : emitters)
        if (ParticleSystem* ps = h.get()) ps->setEmissionEnabled(false);
}

// ---- the animation variant and the stream ------------------------------------------------------

void ZombieManager::RPC_SetAnimVariant(int32_t t) {
    if (const RoomClient* client = engine().service<RoomClient>()) {
        const int32_t sender = client->rpcSender();
        const NetView* view = netView.get();
        // A sender of 0 is accepted, which covers the direct call from start outside a room.
        // Inside one, the owner alone may choose the variant.
        if (sender != 0 && view && sender != view->ownerActor()) {
            if (warnOnce(kWarnVariantSender))
                logWarning("RPC_SetAnimVariant for ", object().name(), " from player ", sender,
                           ", who does not own it; ignored");
            return;
        }
    }
    // The index is checked here because the sender's list of variants may not match this one, and
    // an empty entry would leave the body without a controller.
    if (t < 0 || t >= static_cast<int32_t>(animVariants.size()) || !animVariants[t]) {
        if (warnOnce(kWarnVariantValue))
            logWarning("RPC_SetAnimVariant for ", object().name(), " with variant ", t, " of ",
                       animVariants.size(), "; ignored");
        return;
    }
    animVariant = t;
    if (Animator* anim = animator.get()) {
        anim->setRuntimeAnimatorController(animVariants[t]);
        // The new controller is put into "Idle" with no blend time, so nothing carries over from
        // the previous one.
        anim->crossFadeInFixedTime("Idle", 0.f);
    }
}

void ZombieManager::writeStream(NetStream& stream) {
    Animator* anim = animator.get();
    if (!anim) return;
    syncData.pos = anim->transform().position();
    syncData.qu = anim->transform().rotation();
    syncData.animatorSpeed = anim->speed();
    syncData.speed = anim->getFloat("Speed");
    syncData.isAware = anim->getBool("IsAware");
    syncData.sprint = anim->getBool("Sprint");
    syncData.attack = anim->getBool("Attack");
    // The order and the types of these seven values must match readStream exactly; a value added
    // here has to be added there at the same place.
    stream.send(syncData.pos);
    stream.send(syncData.qu);
    stream.send(syncData.animatorSpeed);
    stream.send(syncData.speed);
    stream.send(syncData.isAware);
    stream.send(syncData.sprint);
    stream.send(syncData.attack);
}

void ZombieManager::readStream(NetStream& stream) {
    const auto pos = stream.receive<Vec3>();
    const auto qu = stream.receive<Quat>();
    const auto animatorSpeed = stream.receive<float>();
    const auto speed = stream.receive<float>();
    const auto aware = stream.receive<bool>();
    const auto sprint = stream.receive<bool>();
    const auto attack = stream.receive<bool>();
    // All seven are taken off the stream before any is judged, and a single missing one rejects
    // the lot.
    const bool complete = pos && qu && animatorSpeed && speed && aware && sprint && attack;
    // The length may lie between 0.5 and 2 because the rotation is normalised when stored. An
    // all-zero rotation has no direction to recover and is refused.
    const float qlen = complete ? std::sqrt(qu->x * qu->x + qu->y * qu->y + qu->z * qu->z + qu->w * qu->w) : 0.f;
    const bool sane = complete && finite(*pos) && std::abs(pos->x) < kMaxStreamCoordinate &&
                      std::abs(pos->y) < kMaxStreamCoordinate && std::abs(pos->z) < kMaxStreamCoordinate &&
                      std::isfinite(qlen) && qlen > 0.5f && qlen < 2.f && std::isfinite(*animatorSpeed) &&
                      *animatorSpeed >= 0.f && *animatorSpeed <= kMaxAnimatorSpeed && std::isfinite(*speed) &&
                      std::abs(*speed) <= kMaxStreamSpeed;
    if (!sane) {
        if (warnOnce(kWarnStreamValue))
            logWarning("Zombie ", object().name(), ": a stream that is incomplete or out of range; ignored");
        return;
    }
    // Nothing is stored until the whole packet has passed, so syncData does not mix old and new
    // values.
    syncData.pos = *pos;
    syncData.qu = Normalized(*qu);
    syncData.animatorSpeed = *animatorSpeed;
    syncData.speed = *speed;
    syncData.isAware = *aware;
    syncData.sprint = *sprint;
    syncData.attack = *attack;
    // Until the first good packet update leaves the replica where it was created.
    streamed_ = true;
    if (Animator* anim = animator.get()) {
        anim->setSpeed(syncData.animatorSpeed);
        anim->setFloat("Speed", syncData.speed);
        anim->setBool("Sprint", syncData.sprint);
        anim->setBool("IsAware", syncData.isAware);
        anim->setBool("Attack", syncData.attack);
    }
}

void ZombieManager::update() {
    if (!streamed_ || isDead || owned()) return;
    Animator* anim = animator.get();
    if (!anim) return;
    Transform& t = anim->transform();
    const Vec3 at = t.position();
    // A gap of more than 5 units is closed in one jump, since sliding that far would show the
    // zombie gliding through the scene.
    if (Distance(at, syncData.pos) > kFollowSnapDistance) {
        t.setPositionAndRotation(syncData.pos, syncData.qu);
        return;
    }
    // The exponential makes the pace independent of the frame rate: one frame of 0.1 s closes
    // about 63 percent of the gap, and two of 0.05 s close 39 percent each, which comes to the
    // same.
    const float k = 1.f - std::exp(-kFollowRate * time().deltaTime());
    t.setPositionAndRotation(Lerp(at, syncData.pos, k), Slerp(t.rotation(), syncData.qu, k));
}

// ---- registration -------------------------------------------------------------------------------

void ZombieManager::describe(TypeBuilder<ZombieManager>& t) {
    t.field("sunDirection", &ZombieManager::sunDirection);
    t.field("bloods", &ZombieManager::bloods);
    t.field("ammoLut", &ZombieManager::ammoLut);
    t.field("health", &ZombieManager::health);
    t.field("health_Body", &ZombieManager::health_Body);
    t.field("health_upBody", &ZombieManager::health_upBody);
    t.field("health_hips", &ZombieManager::health_hips);
    t.field("isFastZombie", &ZombieManager::isFastZombie);
    // invoke finds these methods by their text names, so a name changed here must change in the
    // calls that use it, such as the delayed SetDead after a belly wound.
    t.invokable("SetDead", &ZombieManager::SetDead);
    t.invokable("SetShadowDir", &ZombieManager::SetShadowDir);
    t.invokable("GiveLut", &ZombieManager::GiveLut);
    t.handles("MSG_AttackedByFire", &ZombieManager::MSG_AttackedByFire);
    t.handles("GrenadeExplosion", &ZombieManager::GrenadeExplosion);
    // The rpc calls above use these same strings, and the peers of a room have to agree on them.
    t.rpc("RPC_SetAnimVariant", &ZombieManager::RPC_SetAnimVariant);
    t.rpc("RPC_AttackedByFire", &ZombieManager::RPC_AttackedByFire);
    t.rpc("RPC_SetDead", &ZombieManager::RPC_SetDead);
}

}  // namespace zs
