// The central component of every zombie: set-up at creation, the animation variant chosen on all
// peers, the distance-driven sprint and attack parameters, the voice, fire, the death declared
// once per peer and counted, the loot drop and the object stream. The body damage model (hit
// points per part, heads, bellies, limbs, bursts, explosions, the death push) and the visible
// pieces of damage (blood sprays, fountains, hidden skin pieces, loose limbs) run inside it too.
// Runs on every peer; only the owner chooses the variant, drives the distance parameters, sends
// the fire message and writes the stream.
#pragma once

#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "engine/core/Routine.h"
#include "engine/scene/Component.h"
#include "engine/scene/Engine.h"
#include "engine/scene/TypeBuilder.h"
#include "net/NetObserved.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace zs {

class Animator;
class AudioClip;
class AudioSource;
class BlobShadow;
class ConfigurableJoint;
class Material;
class NavAgent;
class NetView;
class Object;
class RagdollControl_Lite;
class RigidBody;
struct AnimatorController;

/// The zombie's voice state.
enum class ZombieState : int32_t { idle = 0, walking = 1, sprint = 2 };

/// The sixteen body parts' name hashes, in the fixed order of `ZombieManager::bodies`:
/// 0 head, 1 leftArm, 2 leftShoulder, 3 rightArm, 4 rightShoulder, 5 leftLeg, 6 leftUpLeg,
/// 7 rightLeg, 8 rightUpLeg, 9 upTorso, 10 lowTorso, 11 hips, 12 leftPalm, 13 leftElbow,
/// 14 rightPalm, 15 rightElbow.
struct Body {
    std::array<int32_t, 16> hashes{};
    int32_t head() const { return hashes[0]; }
    int32_t upTorso() const { return hashes[9]; }
    int32_t lowTorso() const { return hashes[10]; }
    int32_t hips() const { return hashes[11]; }
};

/// The zombie's streamed state: the owner copies it from its body and animator before writing.
struct ZombieSyncData {
    Vec3 pos{0.f};
    Quat qu = kQuatIdentity;
    float animatorSpeed = 1.f;
    bool isAware = false;
    bool sprint = false;
    bool attack = false;
    float speed = 0.f;
};

class ZombieManager : public Component, public NetObserved {
public:
    /// One block per peer: set and cleared by the perks.
    struct Shared {
        bool redeemed = false;
        bool fireBullets = false;
    };
    static Shared& shared(Engine& e) { return e.shared<Shared>(); }

    /// The key of an object in `bodyAccels` and in the radar's table.
    static int32_t objectHash(const Object& obj);

    /// Weapon code of fire deaths.
    static constexpr int32_t kFireWeaponCode = 666;

    static void describe(TypeBuilder<ZombieManager>& t);
    void awake() override;  // the creation steps (every peer)
    /// The owner announces the variant it drew at creation.
    void start() override;
    /// Replicas ease toward the owner's streamed position and rotation.
    void update() override;
    void onDestroy() override;
    void writeStream(NetStream& stream) override;
    void readStream(NetStream& stream) override;

    // ---- lifecycle, animation and sync ----------------------------------------------------
    /// Every frame from the navigation with the distance to the chased player (owner only).
    void SetDistance(float dist, Handle<Object> playerObj);
    /// The flinch reaction to a hit from `hitDir`.
    void AnimatorProcessing(const Vec3& hitDir);
    /// Declares the death (once per peer); also called by name after a delay ("SetDead").
    void SetDead();
    void UpdateFragStat();
    /// Drops the loot template (once, on the owner, at the death animation's event).
    void GiveLut();
    /// The flamethrower's flame touched the zombie (object message, receiver required).
    void MSG_AttackedByFire();
    /// Switches from the one-piece skin to the piece skins for good (true), or sets up the
    /// one-piece mode at creation (false).
    void CancelOptimizationOnHit(bool state);
    /// Plays `clip` (or one of the current state's set when null) on the head's source.
    void playSound(const std::shared_ptr<const AudioClip>& clip);
    /// Copies `sunDirection` into the blob shadow's light direction (called by name).
    void SetShadowDir();
    void RPC_SetAnimVariant(int32_t t);
    void RPC_AttackedByFire(float deathType);
    void RPC_SetDead();

    // ---- body damage model ----------------------------------------------------------------
    /// A single hit on the part object `hitTarget` (a collider object of this zombie).
    void BulletImpact(const Vec3& hitSource, const Vec3& hitPoint, Handle<Object> hitTarget,
                      int32_t weaponType, const Vec3& hitNormal);
    /// Object message of a grenade blast, sent to the zombie's root (receiver not required).
    void GrenadeExplosion(const Vec3& pos);
    void AirstrikeExplosion(const Vec3& pos);
    void RedeemerExplosion(const Vec3& pos);
    /// The death push of a blast at `pos` on a body whose hips and belly are where given: full
    /// strength up to 30 units, a tenth from 300 on, arriving 0.02 s per unit of distance.
    struct BlastPush {
        Vec3 force{0.f};
        float delay = 0.f;
    };
    static BlastPush blastPush(const Vec3& pos, const Vec3& hipsPos, const Vec3& bellyPos);
    /// The part-by-part effect of one hit (`lethal`: the weapon destroys what it strikes).
    void BloodSpurt(Handle<Object> bodyPart, const Vec3& hitPoint, const Vec3& hitDir,
                    const Vec3& hitSource, bool lethal);
    /// Kills the zombie when a torso part is at 0 and throws the body from the hit.
    void checkDeath(const Vec3& hitDir, const Vec3& hitPoint, Handle<Object> rg, const Vec3& src);
    /// The death push on `rg`'s rigidbody (each body rigidbody takes at most three).
    Routine AddForceToLimb3(Vec3 hitForce, Vec3 pnt, Vec3 source, Handle<Object> rg, float delay,
                            bool applyBodyForce);
    /// The whole body bursts from `pos`.
    Routine SniperProcessing(Vec3 pos, float force, float upMod);
    /// The sniper bullet goes on to the next zombie in line, 0.2 s later.
    Routine SniperPropagation(Vec3 hitPoint, Vec3 hitDir);

    // ---- dismemberment and blood (sign: -1 left, +1 right) ---------------------------------
    void OmniSpurtLimited(const Vec3& hitPoint, const Vec3& hitDir);
    void TorsoHitSpurt(const Vec3& hitPoint, const Vec3& hitDir);
    void LegAndShoulderSpurt(const Vec3& hitPoint, const Vec3& hitDir, Handle<Object> bodyPart, bool isFlow);
    void LiteHit(const Vec3& hitPoint, const Vec3& hitDir);
    void ShoulderDestruction(Handle<Object> hitTarget, Handle<Object> armSkin, Handle<Object> shoulderSkin,
                             Handle<Object> elbowSkin, Handle<Object> palmSkin, Handle<Object> elbowPhys,
                             Handle<Object> palmPhys, Handle<RigidBody> handRigidbody);
    void PalmHalfDestruction(Handle<Object> hitTarget, Handle<Object> armSkin, Handle<Object> palmSkin,
                             Handle<Object> palmPhys, Handle<RigidBody> handRigidbody);
    void UpLegDestruction(Handle<Object> hitTarget, Handle<Object> uplegSkin, float sign);
    void DownLegDestruction(Handle<Object> hitTarget, Handle<Object> downlegSkin, Handle<Object> footSkin,
                            Handle<Object> downlegPhys, float sign, bool fatal);
    /// One physics step later, the loose piece's joint breaks under torque `f` and force `t`.
    Routine SetJointLimit(Handle<ConfigurableJoint> cj, float f, float t);

    // ---- template fields (set by the zombie templates) -------------------------------------
    Vec3 sunDirection{0.f, -1.f, 0.f};
    Handle<BlobShadow> fs_shadow;
    Handle<Animator> animator;
    std::vector<std::shared_ptr<const AnimatorController>> animVariants;
    Handle<Object> forwardSensor;
    Handle<NavAgent> navAgent;
    /// Blood effect template names, indices 0 to 8 (0 torso entry, 1 head, 2 torso exit,
    /// 4 large burst, 5 fountain, 6 limb spray, 8 gore blood).
    std::vector<std::string> bloods;
    Handle<RagdollControl_Lite> ragdollControl;
    /// The sixteen body rigidbodies in the order of `Body`.
    std::vector<Handle<RigidBody>> bodies;
    /// Gore pieces shown when the belly is torn open.
    std::vector<Handle<Object>> liver;
    /// At least 22 skin pieces: 1 neck stump, 2 head, 3 left shoulder, 4 left elbow, 5 left arm,
    /// 6 left palm, 7 right shoulder, 8 right elbow, 9 right arm, 10 right palm, 11 torso,
    /// 12 opened torso, 13 left foot, 15 left lower leg, 16 left upper leg, 17 right foot,
    /// 19 right lower leg, 20 right upper leg, 21 the piece shown at death.
    std::vector<Handle<Object>> bodySkins;
    Handle<Object> fullSkin;
    Handle<Object> flame;
    Handle<Object> RightArm_Skin, RightShoulder_Skin, RightElbow_Skin, RightPalm_Skin;
    Handle<Object> LeftArm_Skin, LeftShoulder_Skin, LeftElbow_Skin, LeftPalm_Skin;
    Handle<Object> RightUpLeg_Skin, RightDownLeg_Skin, RightFoot_Skin;
    Handle<Object> LeftUpLeg_Skin, LeftDownLeg_Skin, LeftFoot_Skin;
    Handle<Object> head_Skin;
    Handle<Object> hair_Skin;
    Handle<Object> RightElbow_Phys, RightPalm_Phys, LeftElbow_Phys, LeftPalm_Phys;
    Handle<Object> RightDownLeg_Phys, LeftDownLeg_Phys;
    using ClipList = std::vector<std::shared_ptr<const AudioClip>>;
    ClipList fleshImpact, idleSFX, attackSFX, pursuitSFX, rageSFX, hurtSFX, onFireSFX;
    Handle<Object> headForSound;
    /// Loot template name dropped by GiveLut; empty drops nothing.
    std::string ammoLut;

    // ---- state ---------------------------------------------------------------------------
    Handle<AudioSource> currentSound;
    Body body;
    float health_RightArm = 0.01f, health_RightShoulder = 0.01f, health_RightPalm = 0.01f,
          health_RightElbow = 0.01f, health_LeftArm = 0.01f, health_LeftShoulder = 0.01f,
          health_LeftPalm = 0.01f, health_LeftElbow = 0.01f, health_LeftUpLeg = 0.01f,
          health_LeftDownLeg = 0.01f, health_RightUpLeg = 0.01f, health_RightDownLeg = 0.01f;
    float health = 100.f;
    float health_Body = 0.05f, health_upBody = 0.05f, health_hips = 0.05f;
    bool isDead = false;
    bool isFastZombie = false;
    /// Per-rigidbody push counter keyed by the body's object hash.
    std::unordered_map<int32_t, float> bodyAccels;
    bool notOnFire = true;
    float impactGain = 1.f;
    int32_t lastWeaponType = 0;
    bool isAware = false, isAttacking = false, isSprint = false;
    ZombieState zState = ZombieState::idle;
    float lastHitTime = 0.f, omniSpurtLastTime = -1000.f;
    bool grenadeOnce = false;
    bool optCanceled = false;
    ZombieSyncData syncData;
    Handle<NetView> netView;
    /// The blob shadow's light direction, from `sunDirection` (SetShadowDir).
    Vec3 shadowLightDir{0.f, -1.f, 0.f};
    /// Animator controller variant chosen by the owner (-1 until RPC_SetAnimVariant).
    int32_t animVariant = -1;

private:
    enum Warning : uint32_t {
        kWarnVariantSender = 1u << 0,
        kWarnVariantValue = 1u << 1,
        kWarnFireValue = 1u << 2,
        kWarnStreamValue = 1u << 3,
        kWarnMissingEffect = 1u << 4,
    };
    /// True the first time `w` is raised on this zombie (one log line per kind).
    bool warnOnce(Warning w);
    /// This peer runs the zombie's decisions (no NetView: a local zombie).
    bool owned() const;
    RigidBody* part(int index) const;
    /// Index into `body` of the part named like `obj`, or -1.
    int partIndex(const Object* obj) const;
    Object* skin(int index) const;
    /// Shows or hides a skin piece; while the one-piece skin is drawn the piece keeps the state
    /// it will show when the piece skins return.
    void setSkinVisible(Handle<Object> piece, bool visible);
    /// Creates blood effect `index` at `pos` with `rot`, under `parent` when given, removed
    /// after `lifetime` seconds when positive.
    Object* spawnBlood(int index, const Vec3& pos, const Quat& rot, Object* parent, float lifetime);
    /// Every renderer under the skin pieces and under the one-piece skin.
    template <typename Fn> void forEachSkinRenderer(Fn fn, bool withFullSkin);
    void startFire(float variation);
    void playRandom(const ClipList& set, bool stopFirst);
    Routine voiceRoutine();
    Routine radarRoutine();
    Routine fireDeathRoutine();

    uint32_t warned_ = 0;
    int32_t variantToSend_ = -1;
    bool lutGiven_ = false;
    bool streamed_ = false;
    int32_t radarHash_ = 0;
    bool onRadar_ = false;
    /// The zombie's own tinted copy of its skin material, shared by its pieces.
    std::shared_ptr<Material> tintMaterial_;
    /// Per skin piece: whether it shows once the piece skins are drawn.
    std::vector<bool> skinWanted_;
};

}  // namespace zs
