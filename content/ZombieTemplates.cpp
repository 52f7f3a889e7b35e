#include "content/ZombieTemplates.h"

#include "content/ContentLibrary.h"
#include "content/HumanoidBuilder.h"
#include "content/LevelScene.h"
#include "content/ZombieClips.h"
#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/ClipLibrary.h"
#include "engine/core/ContentDir.h"
#include "engine/nav/NavAgent.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/ConfigurableJoint.h"
#include "engine/physics/Layers.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/BlobShadow.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Templates.h"
#include "net/NetView.h"
#include "zombies/RagdollControl_Lite.h"
#include "zombies/ZAttackTrigger.h"
#include "zombies/ZSpawner.h"
#include "zombies/ZombieManager.h"
#include "zombies/ZombieNavAction.h"

#include <algorithm>
#include <string>

namespace zs {

namespace {

constexpr int idx(BodyPart p) { return static_cast<int>(p); }

// Root object names per kind.
constexpr std::array<const char*, kZombieKindCount> kRootNames = {"ZMan", "ZFat", "ZSoldier", "ZWoman"};

enum class Shape { Box, Sphere, Capsule };

// A joint's angular range in degrees; low == high == 0 on an axis locks it.
struct Limits {
    float lowX, highX, y, z;
};

// One bone's body: its collider (in the bone's space, before the kind's factors), its mass and
// the joint to its parent bone.
struct PartPhysics {
    BodyPart part;
    Shape shape;
    Vec3 center;
    Vec3 size;  // box: full size; sphere: x = radius; capsule: x = radius, y = height
    float mass;
    Limits limits;
};

// Masses add up to about 74 for the plain build. Colliders leave gaps between bones that are
// not jointed to each other, so a settled body is never pressed against itself; elbow, forearm
// and hand are one piece to the solver (their joints are locked), and hands and feet are
// capsules: a box's edges on a triangle mesh flip between contact points and never rest.
const PartPhysics kParts[kBodyPartCount] = {
    {BodyPart::Head, Shape::Sphere, {0.f, 0.13f, 0.f}, {0.11f, 0.f, 0.f}, 5.f, {-30.f, 30.f, 30.f, 18.f}},
    {BodyPart::LeftArm, Shape::Capsule, {0.f, -0.15f, 0.f}, {0.042f, 0.17f, 0.f}, 1.4f, {0.f, 0.f, 0.f, 0.f}},
    {BodyPart::LeftShoulder, Shape::Capsule, {0.f, -0.12f, 0.f}, {0.048f, 0.2f, 0.f}, 2.5f, {-70.f, 35.f, 20.f, 40.f}},
    {BodyPart::RightArm, Shape::Capsule, {0.f, -0.15f, 0.f}, {0.042f, 0.17f, 0.f}, 1.4f, {0.f, 0.f, 0.f, 0.f}},
    {BodyPart::RightShoulder, Shape::Capsule, {0.f, -0.12f, 0.f}, {0.048f, 0.2f, 0.f}, 2.5f, {-70.f, 35.f, 20.f, 40.f}},
    {BodyPart::LeftLeg, Shape::Capsule, {0.f, -0.2f, 0.f}, {0.06f, 0.36f, 0.f}, 4.5f, {0.f, 110.f, 0.f, 0.f}},
    {BodyPart::LeftUpLeg, Shape::Capsule, {0.f, -0.22f, 0.f}, {0.075f, 0.4f, 0.f}, 8.f, {-75.f, 20.f, 12.f, 22.f}},
    {BodyPart::RightLeg, Shape::Capsule, {0.f, -0.2f, 0.f}, {0.06f, 0.36f, 0.f}, 4.5f, {0.f, 110.f, 0.f, 0.f}},
    {BodyPart::RightUpLeg, Shape::Capsule, {0.f, -0.22f, 0.f}, {0.075f, 0.4f, 0.f}, 8.f, {-75.f, 20.f, 12.f, 22.f}},
    {BodyPart::UpTorso, Shape::Box, {0.f, 0.14f, 0.f}, {0.38f, 0.24f, 0.22f}, 13.f, {-12.f, 22.f, 12.f, 8.f}},
    {BodyPart::LowTorso, Shape::Box, {0.f, 0.1f, 0.f}, {0.29f, 0.17f, 0.18f}, 9.f, {-12.f, 22.f, 10.f, 8.f}},
    {BodyPart::Hips, Shape::Box, {0.f, -0.01f, 0.f}, {0.32f, 0.16f, 0.2f}, 11.f, {0.f, 0.f, 0.f, 0.f}},
    {BodyPart::LeftPalm, Shape::Capsule, {0.f, -0.06f, 0.01f}, {0.048f, 0.14f, 0.f}, 0.8f, {0.f, 0.f, 0.f, 0.f}},
    {BodyPart::LeftElbow, Shape::Sphere, kVec3Zero, {0.045f, 0.f, 0.f}, 0.8f, {-100.f, 0.f, 0.f, 0.f}},
    {BodyPart::RightPalm, Shape::Capsule, {0.f, -0.06f, 0.01f}, {0.048f, 0.14f, 0.f}, 0.8f, {0.f, 0.f, 0.f, 0.f}},
    {BodyPart::RightElbow, Shape::Sphere, kVec3Zero, {0.045f, 0.f, 0.f}, 0.8f, {-100.f, 0.f, 0.f, 0.f}},
};

// The feet ride on the lower legs as a second collider, a capsule along the foot.
constexpr Vec3 kFootCenter{0.f, -0.445f, 0.05f};
constexpr Vec3 kFootSize{0.045f, 0.26f, 0.f};
constexpr int kAlongY = 1, kAlongZ = 2;

bool torso(BodyPart p) { return p == BodyPart::Hips || p == BodyPart::LowTorso || p == BodyPart::UpTorso; }

void addCollider(Object& o, Shape shape, const Vec3& center, const Vec3& size, int direction = kAlongY) {
    switch (shape) {
    case Shape::Box: {
        auto& c = o.addComponent<BoxCollider>();
        c.setSize(size);
        c.setCenter(center);
        break;
    }
    case Shape::Sphere: {
        auto& c = o.addComponent<SphereCollider>();
        c.setRadius(size.x);
        c.setCenter(center);
        break;
    }
    case Shape::Capsule: {
        auto& c = o.addComponent<CapsuleCollider>();
        c.setRadius(size.x);
        c.setHeight(size.y);
        c.setDirection(direction);
        c.setCenter(center);
        break;
    }
    }
}

JointMotion motion(float lo, float hi) { return lo == 0.f && hi == 0.f ? JointMotion::Locked : JointMotion::Limited; }

ConfigurableJoint& addJoint(Object& o, RigidBody* connected, const Limits& l) {
    auto& j = o.addComponent<ConfigurableJoint>();
    j.anchor = kVec3Zero;
    j.xMotion = j.yMotion = j.zMotion = JointMotion::Locked;
    j.angularXMotion = motion(l.lowX, l.highX);
    j.angularYMotion = motion(-l.y, l.y);
    j.angularZMotion = motion(-l.z, l.z);
    j.lowAngularXLimit = l.lowX;
    j.highAngularXLimit = l.highX;
    j.angularYLimit = l.y;
    j.angularZLimit = l.z;
    j.setConnectedBody(connected);
    return j;
}

RigidBody& addBody(Object& o, float mass) {
    auto& rb = o.addComponent<RigidBody>();
    rb.setMass(mass);
    rb.setDrag(0.1f);
    rb.setAngularDrag(0.5f);
    rb.setMaxAngularVelocity(7.f);
    rb.setIsKinematic(true);
    return rb;
}

// The collider size of a part for the kind's build.
Vec3 sizeFor(const PartPhysics& p, const ZombieBuild& k) {
    Vec3 s = p.size;
    if (torso(p.part)) {
        s.x *= k.width;
        s.z *= std::min(k.depth, 1.3f);
    } else if (p.shape != Shape::Box) {
        // Thick arms and legs stay inside their meshes but not so thick that a bent elbow or
        // knee presses the pieces on either side of it together.
        s.x *= std::min(k.limb, 1.1f);
    }
    return s;
}

// The sixteen bodies in the order of BodyPart, jointed to their parent bones.
void buildRagdoll(HumanoidRig& rig, const ZombieBuild& k, int waterLayer) {
    std::array<RigidBody*, kBodyPartCount> bodies{};
    for (const PartPhysics& p : kParts) {
        Object* bone = rig.bone(p.part);
        bone->setTag("Enemy");
        bone->setLayer(waterLayer);
        addCollider(*bone, p.shape, p.center, sizeFor(p, k));
        if (p.part == BodyPart::LeftLeg || p.part == BodyPart::RightLeg) addCollider(*bone, Shape::Capsule, kFootCenter, kFootSize, kAlongZ);
        bodies[idx(p.part)] = &addBody(*bone, p.mass * k.mass);
    }
    for (const PartPhysics& p : kParts) {
        if (p.part == BodyPart::Hips) continue;
        Object* bone = rig.bone(p.part);
        RigidBody* parent = bone->transform().parent()->object().getComponent<RigidBody>();
        addJoint(*bone, parent, p.limits);
    }
}

// The loose limbs hang on the bones they replace (so they are where the limb is when released)
// with their own bodies and joints.
void buildLoosePieces(HumanoidRig& rig, const ZombieBuild& k, int looseLayer) {
    struct Loose {
        LoosePiece piece;
        BodyPart bone;       // the bone it rides on
        BodyPart hangsFrom;  // the body its joint holds on to
        float mass;
        bool free;           // a joint that holds nothing (the shin falls away)
    };
    const Loose kLoose[] = {
        {LoosePiece::LeftElbow, BodyPart::LeftElbow, BodyPart::LeftShoulder, 2.2f, false},
        {LoosePiece::RightElbow, BodyPart::RightElbow, BodyPart::RightShoulder, 2.2f, false},
        {LoosePiece::LeftPalm, BodyPart::LeftPalm, BodyPart::LeftArm, 0.8f, false},
        {LoosePiece::RightPalm, BodyPart::RightPalm, BodyPart::RightArm, 0.8f, false},
        {LoosePiece::LeftDownLeg, BodyPart::LeftLeg, BodyPart::LeftUpLeg, 4.5f, true},
        {LoosePiece::RightDownLeg, BodyPart::RightLeg, BodyPart::RightUpLeg, 4.5f, true},
    };
    for (const Loose& l : kLoose) {
        Object* o = rig.loosePiece(l.piece);
        Object* bone = rig.bone(l.bone);
        if (!o || !bone) continue;
        o->transform().setParent(&bone->transform(), false);
        o->transform().setLocalPosition(kVec3Zero);
        o->transform().setLocalRotation(kQuatIdentity);
        o->setLayer(looseLayer);
        const PartPhysics& shape = kParts[idx(l.bone == BodyPart::LeftElbow    ? BodyPart::LeftArm
                                             : l.bone == BodyPart::RightElbow ? BodyPart::RightArm
                                                                               : l.bone)];
        if (l.piece == LoosePiece::LeftElbow || l.piece == LoosePiece::RightElbow) {
            // Forearm and hand: the forearm sits 0.02 below the elbow, the hand 0.27.
            addCollider(*o, Shape::Capsule, shape.center + Vec3(0.f, -0.02f, 0.f), sizeFor(shape, k));
            const PartPhysics& hand = kParts[idx(BodyPart::LeftPalm)];
            addCollider(*o, hand.shape, hand.center + Vec3(0.f, -0.27f, 0.f), hand.size);
        } else {
            addCollider(*o, shape.shape, shape.center, sizeFor(shape, k));
            if (l.free) addCollider(*o, Shape::Capsule, kFootCenter, kFootSize, kAlongZ);
        }
        auto& rb = o->addComponent<RigidBody>();
        rb.setMass(l.mass * k.mass);
        rb.setDrag(0.1f);
        rb.setAngularDrag(0.5f);
        auto& j = addJoint(*o, rig.bone(l.hangsFrom)->getComponent<RigidBody>(),
                           l.free ? Limits{0.f, 0.f, 0.f, 0.f} : Limits{-60.f, 10.f, 10.f, 20.f});
        if (l.free) j.xMotion = j.yMotion = j.zMotion = j.angularXMotion = j.angularYMotion = j.angularZMotion = JointMotion::Free;
        if (l.piece == LoosePiece::LeftPalm || l.piece == LoosePiece::RightPalm)
            j.angularXMotion = j.angularYMotion = j.angularZMotion = JointMotion::Locked;
    }
}

MeshPtr gutMesh() {
    MeshBuilder b;
    b.setColor({1.f, 0.85f, 0.8f, 1.f}).setTransform(TRS({0.f, -0.06f, 0.f}, AngleAxis(12.f, kVec3Forward), kVec3One));
    b.addCapsule(0.028f, 0.16f, 8, 3);
    b.setColor({0.8f, 0.55f, 0.5f, 1.f}).setTransform(TRS({0.02f, -0.14f, 0.02f}, AngleAxis(-30.f, kVec3Forward), kVec3One));
    b.addCapsule(0.026f, 0.1f, 8, 3);
    return b.build("gut");
}

// Gore in the belly: three loops of gut hanging out of the opened belly, two chunks that fly.
void buildLiver(Scene& scene, HumanoidRig& rig, ZombieManager& zm, const ZombieBuild& k, int looseLayer) {
    ContentLibrary& lib = ContentLibrary::of(scene.engine());
    Object* belly = rig.bone(BodyPart::LowTorso);
    const float front = 0.095f * k.depth;
    for (int i = 0; i < ZombieTemplates::kLiverCount; ++i) {
        Object& o = scene.createObject("Liver" + std::to_string(i), &belly->transform());
        if (i < 3) {
            o.transform().setLocalPosition({-0.07f + 0.07f * float(i), 0.08f, front});
            o.transform().setLocalRotation(AngleAxis(float(i - 1) * 20.f, kVec3Forward));
            o.addComponent<MeshRenderer>(lib.mesh("zombie/gut", gutMesh), lib.material("flesh"));
        } else {
            o.transform().setLocalPosition({-0.04f + 0.08f * float(i - 3), 0.12f, front});
            o.addComponent<MeshRenderer>(lib.mesh("zombie/gore_chunk", [] { return MeshBuilder::sphere(0.045f, 8, 6); }),
                                         lib.material("flesh"));
            o.setLayer(looseLayer);
            auto& c = o.addComponent<SphereCollider>();
            c.setRadius(0.045f);
            auto& rb = o.addComponent<RigidBody>();
            rb.setMass(0.3f);
            rb.setDrag(0.2f);
            rb.setAngularDrag(0.5f);
        }
        o.setActive(false);
        zm.liver.push_back(o.handle());
    }
}

// The bodySkins list by its indices (see ZombieManager::bodySkins).
std::vector<Handle<Object>> bodySkins(HumanoidRig& rig, Object* deathPiece) {
    auto s = [&](BodyPart p) { return rig.skins[idx(p)]; };
    return {s(BodyPart::Hips),          rig.neckStump,          s(BodyPart::Head),
            s(BodyPart::LeftShoulder),  s(BodyPart::LeftElbow), s(BodyPart::LeftArm),
            s(BodyPart::LeftPalm),      s(BodyPart::RightShoulder), s(BodyPart::RightElbow),
            s(BodyPart::RightArm),      s(BodyPart::RightPalm), s(BodyPart::LowTorso),
            rig.openTorso,              rig.leftFoot,           s(BodyPart::UpTorso),
            s(BodyPart::LeftLeg),       s(BodyPart::LeftUpLeg), rig.rightFoot,
            rig.hair,                   s(BodyPart::RightLeg),  s(BodyPart::RightUpLeg),
            deathPiece ? deathPiece->handle() : Handle<Object>()};
}

ZombieManager::ClipList clips(const ClipLibrary* lib, const std::string& base) {
    ZombieManager::ClipList out;
    if (!lib) return out;
    for (const AudioClipPtr& c : lib->variants(base)) out.push_back(c);
    return out;
}

void setSounds(Engine& engine, ZombieManager& zm, ZombieKind kind) {
    const ClipLibrary* lib = engine.service<ClipLibrary>();
    // The man speaks the plain zombie sets; the other kinds have throats of their own.
    const std::string voice =
        kind == ZombieKind::Man ? std::string("zombie_") : "zombie_" + std::string(ZombieLook::key(kind)) + "_";
    zm.idleSFX = clips(lib, voice + "idle");
    zm.attackSFX = clips(lib, voice + "attack");
    zm.pursuitSFX = clips(lib, voice + "pursuit");
    zm.rageSFX = clips(lib, voice + "rage");
    zm.hurtSFX = clips(lib, voice + "hurt");
    zm.onFireSFX = clips(lib, voice + "burning");
    zm.fleshImpact = clips(lib, "zombie_flesh");
}

Object& makeFlame(Scene& scene, Transform& chest) {
    const Templates::Builder* fire = scene.engine().templates().find("fx_fire");
    Object& flame = fire ? (*fire)(scene) : scene.createObject("Flame");
    flame.setName("Flame");
    flame.transform().setParent(&chest, false);
    flame.transform().setLocalPosition({0.f, 0.02f, 0.f});
    flame.transform().setLocalScale({0.75f, 0.75f, 1.2f});
    flame.setActive(false);
    return flame;
}

}  // namespace

Object& ZombieTemplates::build(Scene& scene, ZombieKind kind) {
    const Layers& layers = Layers::defaults();
    const int water = layers.nameToLayer("Water");
    const int loose = layers.nameToLayer("noCollision");
    const ZombieBuild& k = ZombieLook::build(kind);
    const ZombieClips::Pace pace = ZombieClips::pace(kind);

    Object& root = scene.createObject(kRootNames[int(kind)]);
    auto& view = root.addComponent<NetView>();
    auto& zm = root.addComponent<ZombieManager>();
    auto& nav = root.addComponent<ZombieNavAction>();
    view.observe(zm);

    // ---- the body ------------------------------------------------------------------------------
    HumanoidLook look = HumanoidLook::zombie();
    look.onePiece = false;
    look.scale = k.scale;
    Object& body = HumanoidBuilder::build(scene, look, "Body");
    body.transform().setParent(&root.transform(), false);
    auto& rig = *body.getComponent<HumanoidRig>();
    ZombieLook::dress(scene, rig, kind);
    buildRagdoll(rig, k, water);
    buildLoosePieces(rig, k, loose);

    auto& anim = *body.getComponent<Animator>();
    const auto& variants = ZombieClips::variants(kind);
    anim.setRuntimeAnimatorController(variants.front());
    anim.setApplyRootMotion(true);
    auto& agent = body.addComponent<NavAgent>();
    agent.setSpeed(pace.walk);
    agent.setAngularSpeed(240.f);
    agent.setAcceleration(6.f);
    // Close enough that the lunge's hands reach the survivor's body.
    agent.setStoppingDistance(0.7f);
    // A crowd's avoidance slows the zombies behind the first to a crawl; they shove through
    // each other instead, as a horde does.
    agent.setObstacleAvoidance(false);
    agent.setRadius(0.32f * k.width);
    agent.setHeight(1.8f * k.scale);
    body.addComponent<ZombieLocomotion>().navAgent = agent.handle<NavAgent>();
    auto& ragdoll = body.addComponent<RagdollControl_Lite>();
    ragdoll.ragdollRendererHips = rig.fullSkin;
    // The one-piece skin is drawn (or casts the shadow) whole or damaged: it tells when the
    // zombie is on screen.
    rig.fullSkin.get()->addComponent<ZVisibilityDetect>();
    auto* shadow = body.getComponent<BlobShadow>();
    if (shadow) shadow->setRadius(0.42f * k.width);

    Object* head = rig.bone(BodyPart::Head);
    Object& sensor = scene.createObject("ForwardSensor", &body.transform());
    sensor.transform().setLocalPosition({0.f, 1.1f, 0.3f});
    Object& eye = scene.createObject("Eye", &head->transform());
    eye.transform().setLocalPosition({0.f, 0.15f, 0.1f});
    Object& voice = scene.createObject("HeadForSound", &head->transform());
    voice.transform().setLocalPosition({0.f, 0.1f, 0.05f});
    auto& source = voice.addComponent<AudioSource>();
    source.playOnAwake = false;
    source.spatialBlend = 1.f;
    source.minDistance = 3.f;
    source.maxDistance = 40.f;
    Object& compass = scene.createObject("NavCompass", &root.transform());

    // The striking hands: trigger volumes that land the blow while "Attack" is up.
    for (BodyPart palm : {BodyPart::LeftPalm, BodyPart::RightPalm}) {
        Object& hit = scene.createObject("AttackTrigger", &rig.bone(palm)->transform());
        hit.transform().setLocalPosition({0.f, -0.07f, 0.02f});
        hit.setLayer(Layers::kIgnoreRaycast);
        auto& c = hit.addComponent<SphereCollider>();
        c.setRadius(0.22f);
        c.setTrigger(true);
        hit.addComponent<ZAttackTrigger>();
    }

    Object& flame = makeFlame(scene, rig.bone(BodyPart::UpTorso)->transform());
    buildLiver(scene, rig, zm, k, loose);

    // ---- the manager's fields -------------------------------------------------------------------
    zm.netView = view.handle<NetView>();
    if (shadow) zm.fs_shadow = shadow->handle<BlobShadow>();
    zm.animator = anim.handle<Animator>();
    zm.animVariants = variants;
    zm.forwardSensor = sensor.handle();
    zm.navAgent = agent.handle<NavAgent>();
    zm.bloods.assign(kBloods.begin(), kBloods.end());
    zm.ragdollControl = ragdoll.handle<RagdollControl_Lite>();
    for (int i = 0; i < kBodyPartCount; ++i) zm.bodies.push_back(rig.bones[i].get()->getComponent<RigidBody>()->handle<RigidBody>());
    Object* death = nullptr;
    if (Object* chest = rig.bone(BodyPart::UpTorso))
        if (Transform* t = chest->transform().find(ZombieLook::kDeathPieceName)) death = &t->object();
    zm.bodySkins = bodySkins(rig, death);
    zm.fullSkin = rig.fullSkin;
    zm.flame = flame.handle();
    zm.hair_Skin = rig.hair;
    zm.LeftElbow_Phys = rig.loose[int(LoosePiece::LeftElbow)];
    zm.RightElbow_Phys = rig.loose[int(LoosePiece::RightElbow)];
    zm.LeftPalm_Phys = rig.loose[int(LoosePiece::LeftPalm)];
    zm.RightPalm_Phys = rig.loose[int(LoosePiece::RightPalm)];
    zm.LeftDownLeg_Phys = rig.loose[int(LoosePiece::LeftDownLeg)];
    zm.RightDownLeg_Phys = rig.loose[int(LoosePiece::RightDownLeg)];
    zm.headForSound = voice.handle();
    zm.ammoLut = std::string(kLootTemplate);
    setSounds(scene.engine(), zm, kind);

    nav.forwardSource = eye.handle();
    nav.ragdoll_root = body.handle();
    nav.navCompass = compass.handle();
    return root;
}

void ZombieTemplates::registerTemplates(Engine& engine) {
    Templates& t = engine.templates();
    for (ZombieKind kind : kZombieKinds)
        t.add(std::string(kTemplateNames[int(kind)]), [kind](Scene& s) -> Object& { return build(s, kind); });
    LevelScene::registerFile(engine, std::string(kLineupScene), contentPath("scenes/zombie_lineup.json").string());
}

}  // namespace zs
