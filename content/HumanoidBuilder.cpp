/*
 * Builds a jointed humanoid under one root object: a tree of bones, one rigid mesh per bone, and
 * the extra pieces needed when the body is damaged. The bone table drives everything: build()
 * walks it to create bones and skins, then reuses the same meshes for the loose limbs and for a
 * single-mesh skin in vertex colours. Handles to the created parts are stored in the HumanoidRig
 * on the root, which is how the body's state can be switched later. Bones must exist before
 * anything is hung on them, and the animator is added last, when the skeleton is complete.
 */
#include "content/HumanoidBuilder.h"

#include "content/ContentLibrary.h"
#include "content/HumanoidClips.h"
#include "content/OnePieceSkin.h"
#include "engine/anim/Animator.h"
#include "engine/render/BlobShadow.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Scene.h"

namespace zs {

namespace {

// Selects which material name of a HumanoidLook colours a piece; Flesh has a fixed name that no
// look can change.
enum class Paint { Skin, Shirt, Pants, Shoes, Hair, Flesh };

// One row of the skeleton table. The position is relative to the parent bone, and a parent's row
// must come before its children's, because build() reads the parent's handle while creating the
// child.
struct BoneSpec {
    BodyPart part;
    int parent;  // BodyPart index, -1 for the root
    Vec3 position;
    Paint paint;
};

constexpr int kRoot = -1;
constexpr int idx(BodyPart p) { return static_cast<int>(p); }

// Bind pose: every bone unrotated, limbs hanging straight down, so clips rotate about the
// bones' own x (swing) and z (spread) axes.
const BoneSpec kBones[] = {
    {BodyPart::Hips, kRoot, {0.f, HumanoidBuilder::kHipsHeight, 0.f}, Paint::Pants},
    {BodyPart::LowTorso, idx(BodyPart::Hips), {0.f, 0.08f, 0.f}, Paint::Shirt},
    {BodyPart::UpTorso, idx(BodyPart::LowTorso), {0.f, 0.20f, 0.f}, Paint::Shirt},
    {BodyPart::Head, idx(BodyPart::UpTorso), {0.f, 0.30f, 0.f}, Paint::Skin},
    {BodyPart::LeftShoulder, idx(BodyPart::UpTorso), {-0.245f, 0.21f, 0.f}, Paint::Shirt},
    {BodyPart::LeftElbow, idx(BodyPart::LeftShoulder), {0.f, -0.28f, 0.f}, Paint::Skin},
    {BodyPart::LeftArm, idx(BodyPart::LeftElbow), {0.f, -0.02f, 0.f}, Paint::Skin},
    {BodyPart::LeftPalm, idx(BodyPart::LeftArm), {0.f, -0.25f, 0.f}, Paint::Skin},
    {BodyPart::RightShoulder, idx(BodyPart::UpTorso), {0.245f, 0.21f, 0.f}, Paint::Shirt},
    {BodyPart::RightElbow, idx(BodyPart::RightShoulder), {0.f, -0.28f, 0.f}, Paint::Skin},
    {BodyPart::RightArm, idx(BodyPart::RightElbow), {0.f, -0.02f, 0.f}, Paint::Skin},
    {BodyPart::RightPalm, idx(BodyPart::RightArm), {0.f, -0.25f, 0.f}, Paint::Skin},
    {BodyPart::LeftUpLeg, idx(BodyPart::Hips), {-0.10f, -0.04f, 0.f}, Paint::Pants},
    {BodyPart::LeftLeg, idx(BodyPart::LeftUpLeg), {0.f, -0.45f, 0.f}, Paint::Pants},
    {BodyPart::RightUpLeg, idx(BodyPart::Hips), {0.10f, -0.04f, 0.f}, Paint::Pants},
    {BodyPart::RightLeg, idx(BodyPart::RightUpLeg), {0.f, -0.45f, 0.f}, Paint::Pants},
};

Mat4 at(const Vec3& p, const Vec3& scale = kVec3One) { return TRS(p, kQuatIdentity, scale); }

// The skin piece of each part, in the bone's own space (white: the material colours it).
MeshPtr buildPiece(BodyPart part) {
    // The geometry must not depend on the look, since build() files each mesh under a key made
    // from the part name alone. Darker vertex colours, as on the collar and the eyes, shade
    // whatever material is applied.
    MeshBuilder b;
    switch (part) {
    case BodyPart::Hips: b.setTransform(at({0.f, -0.01f, 0.f})).addBox({0.34f, 0.17f, 0.21f}); break;
    case BodyPart::LowTorso: b.setTransform(at({0.f, 0.10f, 0.f})).addBox({0.31f, 0.21f, 0.19f}); break;
    case BodyPart::UpTorso:
        b.setTransform(at({0.f, 0.135f, 0.f})).addBox({0.40f, 0.27f, 0.23f});
        // A collar strip in a darker shade breaks the block up.
        b.setColor({0.7f, 0.7f, 0.7f, 1.f}).setTransform(at({0.f, 0.27f, 0.f})).addBox({0.22f, 0.02f, 0.16f});
        break;
    case BodyPart::Head:
        b.setTransform(at({0.f, 0.01f, 0.f})).addCylinder(0.05f, 0.08f, 10);
        b.setTransform(at({0.f, 0.13f, 0.f}, {0.9f, 1.08f, 1.f})).addSphere(0.12f, 14, 10);
        b.setColor({0.85f, 0.8f, 0.78f, 1.f}).setTransform(at({0.f, 0.12f, 0.117f})).addBox({0.026f, 0.045f, 0.03f});
        b.setColor({0.08f, 0.08f, 0.1f, 1.f});
        b.setTransform(at({-0.042f, 0.155f, 0.104f})).addBox({0.03f, 0.02f, 0.012f});
        b.setTransform(at({0.042f, 0.155f, 0.104f})).addBox({0.03f, 0.02f, 0.012f});
        break;
    case BodyPart::LeftShoulder:
    case BodyPart::RightShoulder:
        // The capsule is longer than the 0.28 between shoulder and elbow, so its ends overlap the
        // joints and no gap opens when the arm bends. The leg capsules do the same over their
        // 0.45.
        b.setTransform(at({0.f, -0.14f, 0.f})).addCapsule(0.062f, 0.32f, 10, 4);
        break;
    case BodyPart::LeftElbow:
    case BodyPart::RightElbow: b.addSphere(0.056f, 10, 6); break;
    case BodyPart::LeftArm:
    case BodyPart::RightArm: b.setTransform(at({0.f, -0.12f, 0.f})).addCapsule(0.052f, 0.27f, 10, 4); break;
    case BodyPart::LeftPalm:
    case BodyPart::RightPalm: b.setTransform(at({0.f, -0.065f, 0.01f})).addBox({0.075f, 0.13f, 0.095f}); break;
    case BodyPart::LeftUpLeg:
    case BodyPart::RightUpLeg: b.setTransform(at({0.f, -0.22f, 0.f})).addCapsule(0.088f, 0.48f, 12, 4); break;
    case BodyPart::LeftLeg:
    case BodyPart::RightLeg: b.setTransform(at({0.f, -0.21f, 0.f})).addCapsule(0.072f, 0.46f, 12, 4); break;
    }
    return b.build(std::string(bodyPartName(part)));
}

MeshPtr buildFoot() {
    MeshBuilder b;
    // The foot has no bone of its own. Its offset below the knee is baked into the mesh, so the
    // same mesh fits under the leg bone, under a loose shin and in the one-piece skin without
    // further placement.
    b.setTransform(at({0.f, -0.455f, 0.05f})).addBox({0.11f, 0.085f, 0.26f});
    return b.build("foot");
}

MeshPtr buildHair() {
    MeshBuilder b;
    // This shell only just clears the skull: its top is at 0.165 + 0.128 * 0.78 = 0.265, the
    // head's at 0.13 + 0.12 * 1.08 = 0.260. Shrinking or lowering it lets the scalp show through.
    b.setTransform(at({0.f, 0.165f, -0.012f}, {0.96f, 0.78f, 1.04f})).addSphere(0.128f, 14, 8);
    b.setTransform(at({0.f, 0.10f, -0.09f})).addBox({0.2f, 0.1f, 0.06f});
    return b.build("hair");
}

const std::string& paintName(const HumanoidLook& look, Paint p) {
    // Static because the function returns a reference; the other results refer into `look`, which
    // must outlive their use.
    static const std::string kFlesh = "flesh";
    switch (p) {
    case Paint::Skin: return look.skin;
    case Paint::Shirt: return look.shirt;
    case Paint::Pants: return look.pants;
    case Paint::Shoes: return look.shoes;
    case Paint::Hair: return look.hair;
    case Paint::Flesh: return kFlesh;
    }
    return look.skin;
}

// `group`: the body's batch group (its pieces draw in one call); 0 for loose limbs, which fly
// off on their own once released.
Object& piece(Scene& scene, Transform& parent, std::string name, MeshPtr mesh, MaterialPtr material,
              uint64_t group, const Vec3& localPos = kVec3Zero) {
    Object& o = scene.createObject(std::move(name), &parent);
    o.transform().setLocalPosition(localPos);
    o.addComponent<MeshRenderer>(std::move(mesh), std::move(material)).setBatchGroup(group);
    return o;
}

// World bind position of a bone relative to the root (the sum of its chain's offsets).
Vec3 bindPosition(BodyPart part) {
    Vec3 p = kVec3Zero;
    // Climbs from the part to the root, adding each offset. Plain addition is enough because bind
    // bones are unrotated and unscaled. LeftPalm, for example, gives x = -0.245 and y =
    // kHipsHeight + 0.08 + 0.20 + 0.21 - 0.28 - 0.02 - 0.25 = kHipsHeight - 0.06. Each part on the
    // way needs a row in the table, or `spec` stays null.
    for (int i = idx(part); i != kRoot;) {
        const BoneSpec* spec = nullptr;
        for (const BoneSpec& s : kBones)
            if (idx(s.part) == i) spec = &s;
        p += spec->position;
        i = spec->parent;
    }
    return p;
}

}  // namespace

HumanoidLook HumanoidLook::survivor() { return {}; }

HumanoidLook HumanoidLook::zombie() {
    // Fields not set here keep the defaults that the survivor look uses.
    HumanoidLook l;
    l.skin = "zombie_skin";
    l.shirt = "zombie_shirt";
    l.pants = "pants";
    l.onePiece = true;
    return l;
}

// Maps the animator's limb roles to bones by object name, so renaming a bone means changing this
// too. The upper arm is the shoulder bone, which carries the upper arm's mesh, and the lower arm
// is the elbow bone, the parent of the forearm.
AnimatorAvatar HumanoidBuilder::avatar() {
    AnimatorAvatar a;
    a.leftUpperArm = "leftShoulder";
    a.leftLowerArm = "leftElbow";
    a.leftHand = "leftPalm";
    a.rightUpperArm = "rightShoulder";
    a.rightLowerArm = "rightElbow";
    a.rightHand = "rightPalm";
    a.head = "head";
    a.hips = "hips";
    return a;
}

// Creates the whole body in its bind pose and returns the root. The wounds, loose limbs and
// one-piece skin are all made up front but left inactive, so later changes only need to switch
// objects.
Object& HumanoidBuilder::build(Scene& scene, const HumanoidLook& look, const std::string& name) {
    ContentLibrary& lib = ContentLibrary::of(scene.engine());
    Object& root = scene.createObject(name);
    // Everything is parented below the root, loose limbs included, so this one scale sizes the
    // whole body and the offsets can stay in unscaled units.
    root.transform().setLocalScale(kVec3One * look.scale);
    auto& rig = root.addComponent<HumanoidRig>();
    // One group for this body, shared by the bone skins, feet, hair, wounds and the full skin.
    // Loose limbs stay out of it.
    const uint64_t body = MeshRenderer::newBatchGroup();

    std::array<MeshPtr, kBodyPartCount> meshes;
    for (const BoneSpec& s : kBones) {
        const std::string key = "humanoid/" + std::string(bodyPartName(s.part));
        // Kept in `meshes` as well, because the loose limbs and the one-piece skin below are made
        // from the same pieces.
        meshes[idx(s.part)] = lib.mesh(key, [&] { return buildPiece(s.part); });
        Transform& parent = s.parent == kRoot ? root.transform() : rig.bones[s.parent]->transform();
        Object& bone = scene.createObject(std::string(bodyPartName(s.part)), &parent);
        bone.transform().setLocalPosition(s.position);
        rig.bones[idx(s.part)] = bone.handle();
        // The skin is a separate child of the bone, so it has its own handle in the rig, apart
        // from the bone that carries the rest of the limb.
        Object& skin = piece(scene, bone.transform(), std::string(kBodyPartSkinNames[idx(s.part)]),
                             meshes[idx(s.part)], lib.material(paintName(look, s.paint)), body);
        rig.skins[idx(s.part)] = skin.handle();
    }

    const MeshPtr foot = lib.mesh("humanoid/foot", buildFoot);
    const MaterialPtr shoes = lib.material(look.shoes);
    rig.leftFoot = piece(scene, rig.bones[idx(BodyPart::LeftLeg)]->transform(), "LeftFoot_Skin", foot, shoes, body).handle();
    rig.rightFoot = piece(scene, rig.bones[idx(BodyPart::RightLeg)]->transform(), "RightFoot_Skin", foot, shoes, body).handle();

    const MaterialPtr flesh = lib.material("flesh");
    // Hung on the upper torso and not on the head, so it does not depend on the head bone. It sits
    // at 0.28, just under the head's 0.30.
    Object& stump = piece(scene, rig.bones[idx(BodyPart::UpTorso)]->transform(), "NeckStump_Skin",
                          lib.mesh("humanoid/neckStump", [] { return MeshBuilder::cylinder(0.056f, 0.035f, 10); }),
                          flesh, body, {0.f, 0.28f, 0.f});
    stump.setActive(false);
    rig.neckStump = stump.handle();
    // The patch stands slightly proud of the belly: its front is at 0.087 + 0.015 = 0.102, while
    // the torso's is at 0.19 / 2 = 0.095. Without that margin the torso would cover it.
    Object& belly = piece(scene, rig.bones[idx(BodyPart::LowTorso)]->transform(), "OpenTorso_Skin",
                          lib.mesh("humanoid/openTorso", [] { return MeshBuilder::box({0.27f, 0.16f, 0.03f}); }),
                          flesh, body, {0.f, 0.1f, 0.087f});
    belly.setActive(false);
    rig.openTorso = belly.handle();

    // For a look without hair, rig.hair is left unset.
    if (look.withHair) {
        rig.hair = piece(scene, rig.bones[idx(BodyPart::Head)]->transform(), "hair_Skin",
                         lib.mesh("humanoid/hair", buildHair), lib.material(look.hair), body)
                       .handle();
    }

    // Loose limbs: built at their bones' bind places under the root, inactive until released.
    auto loosePiece = [&](LoosePiece which, BodyPart at) -> Object& {
        Object& o = scene.createObject(std::string(kLoosePieceNames[static_cast<int>(which)]), &root.transform());
        // The limb's parent is the root and not a bone, so its place has to be the summed bind
        // position rather than the bone's own offset.
        o.transform().setLocalPosition(bindPosition(at));
        rig.loose[static_cast<int>(which)] = o.handle();
        return o;
    };
    for (bool left : {true, false}) {
        const Paint skinPaint = Paint::Skin;
        const MaterialPtr skinMat = lib.material(paintName(look, skinPaint));
        const BodyPart elbow = left ? BodyPart::LeftElbow : BodyPart::RightElbow;
        const BodyPart arm = left ? BodyPart::LeftArm : BodyPart::RightArm;
        const BodyPart palm = left ? BodyPart::LeftPalm : BodyPart::RightPalm;
        const BodyPart leg = left ? BodyPart::LeftLeg : BodyPart::RightLeg;
        // Forearm with hand: child 0 the forearm, child 1 the hand (hidden when a loose hand
        // joins it).
        Object& forearm = loosePiece(left ? LoosePiece::LeftElbow : LoosePiece::RightElbow, elbow);
        piece(scene, forearm.transform(), "Forearm", meshes[idx(arm)], skinMat, 0, {0.f, -0.02f, 0.f});
        // There are no arm or palm bones in a loose limb, so their offsets are repeated by hand:
        // -0.02 for the forearm, and -0.02 - 0.25 = -0.27 for the palm. They must follow any
        // change to the bone table.
        piece(scene, forearm.transform(), "Palm", meshes[idx(palm)], skinMat, 0, {0.f, -0.27f, 0.f});
        forearm.setActive(false);
        Object& hand = loosePiece(left ? LoosePiece::LeftPalm : LoosePiece::RightPalm, palm);
        hand.addComponent<MeshRenderer>(meshes[idx(palm)], skinMat);
        hand.setActive(false);
        Object& shin = loosePiece(left ? LoosePiece::LeftDownLeg : LoosePiece::RightDownLeg, leg);
        // The shin's mesh sits on the limb's own object, with the foot as a child; the foot needs
        // no offset because its mesh already contains it.
        shin.addComponent<MeshRenderer>(meshes[idx(leg)], lib.material(look.pants));
        piece(scene, shin.transform(), "Foot", foot, shoes, 0);
        shin.setActive(false);
    }

    // One-piece skin: every part and the feet in their own colours, in one mesh.
    Object& full = scene.createObject("FullSkin", &root.transform());
    // Starts without a mesh; the pieces are collected by OnePieceSkin below. A single material has
    // to serve all parts, so the colours must come from the vertices.
    full.addComponent<MeshRenderer>(nullptr, lib.material("vertex_lit")).setBatchGroup(body);
    auto& one = full.addComponent<OnePieceSkin>();
    auto coloured = [&](const Mesh& m, Paint p) {
        MeshBuilder b;
        // Bakes the material's base colour into a copy of the mesh, leaving the shared piece
        // untouched. Only the colour carries over, and later changes to the material do not reach
        // this skin.
        b.setColor(lib.material(paintName(look, p))->baseColor()).addMesh(m);
        return b.build();
    };
    // The pieces are added while the bones still stand in their bind pose, since no animator
    // exists yet. Each is tied to the bone whose space its mesh was built in.
    for (const BoneSpec& s : kBones) one.addPiece(*rig.bones[idx(s.part)].get(), *coloured(*meshes[idx(s.part)], s.paint));
    one.addPiece(*rig.bones[idx(BodyPart::LeftLeg)].get(), *coloured(*foot, Paint::Shoes));
    one.addPiece(*rig.bones[idx(BodyPart::RightLeg)].get(), *coloured(*foot, Paint::Shoes));
    // Comes after the last piece, feet included.
    one.finish();
    rig.fullSkin = full.handle();
    full.setActive(false);
    // Done only now, when the handles of the separate skins and of the full skin are all stored in
    // the rig.
    if (look.onePiece) rig.setOnePiece(true);

    root.addComponent<BlobShadow>().setRadius(0.42f);
    // A look that is not animated gets no Animator and keeps the bind pose until something else
    // moves its bones.
    if (look.animated) {
        auto& anim = root.addComponent<Animator>();
        anim.setAvatar(avatar());
        anim.setRuntimeAnimatorController(HumanoidClips::controller());
    }
    return root;
}

}  // namespace zs
