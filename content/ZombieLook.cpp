/*
 * Models the zombies' body pieces out of coloured primitives and puts them on a humanoid rig. A
 * kind selects one row of proportions and one row of colours, from which the mesh functions build
 * each piece in the space of the bone that carries it. dress() first moves the shoulder and thigh
 * bones, then hands the resulting meshes to the separate pieces, the loose limbs and a new
 * one-piece skin, so that all three match. Meshes are fetched from the content library by name,
 * and one material per engine serves them all.
 */
#include "content/ZombieLook.h"

#include "content/ContentLibrary.h"
#include "content/OnePieceSkin.h"
#include "engine/render/Material.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Object.h"
#include "engine/scene/Scene.h"

#include <string>

namespace zs {

namespace {

// Turns a part into its slot in the mesh array that dress() fills in BodyPart order.
constexpr int idx(BodyPart p) { return static_cast<int>(p); }

//                                  scale  width depth limb  shoulder hip   mass
constexpr ZombieBuild kBuilds[kZombieKindCount] = {
    /* Man     */ {1.00f, 1.00f, 1.00f, 1.00f, 0.245f, 0.100f, 1.00f},
    /* Fat     */ {1.04f, 1.38f, 1.55f, 1.30f, 0.305f, 0.125f, 1.45f},
    /* Soldier */ {1.03f, 1.06f, 1.05f, 1.05f, 0.255f, 0.102f, 1.10f},
    /* Woman   */ {0.94f, 0.86f, 0.92f, 0.84f, 0.215f, 0.092f, 0.80f},
};

// The palette rows are filled by position, so reordering these fields would silently recolour
// every kind. Two rows bend the meaning: the soldier's hair colour paints his helmet, and the
// woman's trouser colours repeat her skin.
struct Palette {
    Color skin, skinDark, cloth, clothDark, clothLight, pants, pantsDark, shoes, hair;
};

// Gore, eyes, teeth and bone have fixed colours outside the palettes, so they look the same on
// each kind and the shared wound meshes can use them without knowing the kind.
constexpr Color kBlood{0.42f, 0.03f, 0.03f, 1.f};
constexpr Color kBloodDry{0.24f, 0.05f, 0.04f, 1.f};
constexpr Color kWound{0.58f, 0.1f, 0.08f, 1.f};
constexpr Color kSocket{0.1f, 0.1f, 0.08f, 1.f};
constexpr Color kEye{0.85f, 0.82f, 0.45f, 1.f};
constexpr Color kMouth{0.12f, 0.02f, 0.02f, 1.f};
constexpr Color kTeeth{0.78f, 0.74f, 0.58f, 1.f};
constexpr Color kBone{0.86f, 0.82f, 0.72f, 1.f};

// Grey-green skin a shade apart per kind; clothes dirtied toward brown-grey.
constexpr Palette kPalettes[kZombieKindCount] = {
    /* Man: torn blue-grey work shirt, jeans */
    {{0.46f, 0.53f, 0.42f, 1.f}, {0.34f, 0.4f, 0.31f, 1.f}, {0.38f, 0.44f, 0.50f, 1.f}, {0.27f, 0.31f, 0.35f, 1.f},
     {0.55f, 0.58f, 0.6f, 1.f}, {0.2f, 0.25f, 0.37f, 1.f}, {0.14f, 0.17f, 0.26f, 1.f}, {0.22f, 0.15f, 0.1f, 1.f},
     {0.17f, 0.13f, 0.1f, 1.f}},
    /* Fat: stained vest top, brown trousers */
    {{0.53f, 0.57f, 0.44f, 1.f}, {0.4f, 0.44f, 0.33f, 1.f}, {0.7f, 0.67f, 0.56f, 1.f}, {0.55f, 0.5f, 0.38f, 1.f},
     {0.8f, 0.78f, 0.7f, 1.f}, {0.36f, 0.3f, 0.22f, 1.f}, {0.26f, 0.21f, 0.15f, 1.f}, {0.15f, 0.12f, 0.1f, 1.f},
     {0.5f, 0.5f, 0.48f, 1.f}},
    /* Soldier: olive fatigues with camouflage patches, black boots, helmet */
    {{0.46f, 0.54f, 0.43f, 1.f}, {0.34f, 0.4f, 0.31f, 1.f}, {0.33f, 0.36f, 0.22f, 1.f}, {0.22f, 0.24f, 0.14f, 1.f},
     {0.45f, 0.42f, 0.29f, 1.f}, {0.31f, 0.34f, 0.21f, 1.f}, {0.21f, 0.23f, 0.14f, 1.f}, {0.08f, 0.08f, 0.08f, 1.f},
     {0.27f, 0.31f, 0.18f, 1.f}},
    /* Woman: torn maroon dress, bare legs, long dark hair */
    {{0.5f, 0.56f, 0.48f, 1.f}, {0.38f, 0.43f, 0.36f, 1.f}, {0.48f, 0.12f, 0.16f, 1.f}, {0.32f, 0.07f, 0.1f, 1.f},
     {0.6f, 0.2f, 0.24f, 1.f}, {0.5f, 0.56f, 0.48f, 1.f}, {0.38f, 0.43f, 0.36f, 1.f}, {0.1f, 0.08f, 0.08f, 1.f},
     {0.12f, 0.08f, 0.06f, 1.f}},
};

// One piece in its bone's space, built from coloured primitives.
class Shape {
public:
    // Each primitive sets both colour and transform before it is added, so nothing carries over
    // from the piece before. The position is the primitive's centre, and the scale acts along its
    // own axes before the rotation.
    Shape& box(const Color& c, const Vec3& p, const Vec3& size, const Quat& r = kQuatIdentity) {
        b_.setColor(c).setTransform(TRS(p, r, kVec3One)).addBox(size);
        return *this;
    }
    Shape& capsule(const Color& c, const Vec3& p, float radius, float height, const Vec3& scale = kVec3One,
                   const Quat& r = kQuatIdentity) {
        b_.setColor(c).setTransform(TRS(p, r, scale)).addCapsule(radius, height, 10, 4);
        return *this;
    }
    Shape& sphere(const Color& c, const Vec3& p, float radius, const Vec3& scale = kVec3One,
                  const Quat& r = kQuatIdentity) {
        b_.setColor(c).setTransform(TRS(p, r, scale)).addSphere(radius, 12, 8);
        return *this;
    }
    Shape& cylinder(const Color& c, const Vec3& p, float radius, float height, const Vec3& scale = kVec3One,
                    const Quat& r = kQuatIdentity) {
        b_.setColor(c).setTransform(TRS(p, r, scale)).addCylinder(radius, height, 12);
        return *this;
    }
    MeshPtr build(const std::string& name) const { return b_.build(name); }

private:
    MeshBuilder b_;
};

// Ragged strips hanging from a hem at height `y`, `width` wide, on the front and back faces
// (`depth` apart): torn cloth.
void rags(Shape& s, const Color& c, float y, float width, float depth, int count, float length) {
    // The loop index stands in for randomness, so a mesh comes out the same each time it is built.
    // Strip centres divide the width evenly: with six strips the first lies at u = 0.083, or
    // -0.417 of the width.
    for (int i = 0; i < count; ++i) {
        const float u = (float(i) + 0.5f) / float(count);
        const float x = (u - 0.5f) * width;
        // The remainder runs through 3, 0, 2, 4, 1 and repeats, giving 0.86, 0.45, 0.73, 1.0 and
        // 0.59 of the full length. No strip is shorter than 0.45 of it.
        const float l = length * (0.45f + 0.55f * float((i * 7 + 3) % 5) / 4.f);
        // Tilts stay between -12 and 12 degrees; the first three strips get -12, 8 and 0.
        const Quat tilt = AngleAxis(float((i * 5) % 7 - 3) * 4.f, kVec3Forward);
        // The centre is half a length below the hem, so the strip's top meets it before the tilt.
        // Using 0.8 of the spacing as width leaves gaps between strips.
        s.box(c, {x, y - l * 0.5f, depth * 0.5f}, {width / float(count) * 0.8f, l, 0.012f}, tilt);
        // The back strip is mirrored in x so its pattern differs from the front when seen through
        // the gaps. It is 0.8 as long, and the 0.4 offset is half of that, which keeps its top at
        // the hem too.
        s.box(c, {-x, y - l * 0.4f, -depth * 0.5f}, {width / float(count) * 0.8f, l * 0.8f, 0.012f}, tilt);
    }
}

// Builds one part in its bone's space, with limbs running down negative y and the torso and head
// going up from the joint. The switch has no default: a new BodyPart without a case here would
// yield an empty mesh.
MeshPtr partMesh(ZombieKind kind, BodyPart part) {
    const ZombieBuild& k = kBuilds[int(kind)];
    const Palette& c = kPalettes[int(kind)];
    const bool fat = kind == ZombieKind::Fat, soldier = kind == ZombieKind::Soldier, woman = kind == ZombieKind::Woman;
    const float w = k.width, d = k.depth, l = k.limb;
    Shape s;
    switch (part) {
    case BodyPart::Hips: {
        // The depth factor is capped at 1.25, so the fat kind's 1.55 gives hips 0.2625 deep
        // instead of 0.3255.
        const Vec3 size{0.34f * w, 0.17f, 0.21f * std::min(d, 1.25f)};
        if (woman) {
            // The dress goes on over the hips as a skirt with a torn hem.
            s.box(c.cloth, {0.f, -0.06f, 0.f}, {0.37f * w, 0.29f, 0.25f});
            // The skirt box ends at y = -0.205, so strips starting at -0.2 overlap it slightly and
            // no gap shows at the hem.
            rags(s, c.clothDark, -0.2f, 0.34f * w, 0.25f, 6, 0.1f);
            s.box(kBloodDry, {0.07f, -0.09f, 0.127f}, {0.1f, 0.12f, 0.006f});
        } else {
            s.box(c.pants, {0.f, -0.01f, 0.f}, size);
            // The belt is 0.012 larger than the hips both ways, so it stands out 0.006 on each
            // side instead of sharing a face with the trousers.
            s.box(soldier ? Color{0.12f, 0.1f, 0.07f, 1.f} : Color{0.18f, 0.12f, 0.08f, 1.f}, {0.f, 0.06f, 0.f},
                  {size.x + 0.012f, 0.035f, size.z + 0.012f});
            s.box(c.pantsDark, {-0.08f, -0.04f, size.z * 0.5f}, {0.09f, 0.08f, 0.008f});
        }
        break;
    }
    case BodyPart::LowTorso: {
        const Vec3 size{0.31f * w, 0.21f, 0.19f * d};
        if (fat) {
            // A vest top riding up over a sagging bare belly.
            s.box(c.cloth, {0.f, 0.14f, -0.02f}, {size.x, 0.13f, size.z * 0.85f});
            // The width factor comes to exactly 1.15 at the fat build's 1.38 and follows that
            // number if it is changed. The belly's front reaches 0.035 + 0.15 * 1.1 = 0.2.
            s.sphere(c.skin, {0.f, 0.07f, 0.035f}, 0.15f, {1.15f * w / 1.38f, 0.85f, 1.1f});
            // The navel is centred at 0.19 with radius 0.012, so only its tip shows through the
            // belly's surface near 0.2.
            s.sphere(c.skinDark, {0.f, 0.06f, 0.19f}, 0.012f);
            s.box(kBloodDry, {0.07f, 0.1f, 0.15f}, {0.07f, 0.05f, 0.05f});
            rags(s, c.clothDark, 0.08f, size.x, size.z * 0.85f, 5, 0.05f);
        } else {
            s.box(c.cloth, {0.f, 0.1f, 0.f}, size);
            // Holes torn in the cloth show the skin; a wound bleeds through on the side.
            s.box(c.skin, {0.09f * w, 0.08f, size.z * 0.5f + 0.002f}, {0.07f, 0.06f, 0.008f});
            s.box(kWound, {-0.1f * w, 0.12f, size.z * 0.5f + 0.003f}, {0.05f, 0.07f, 0.008f});
            s.box(kBlood, {-0.1f * w, 0.06f, size.z * 0.5f + 0.004f}, {0.035f, 0.09f, 0.006f});
            rags(s, c.clothDark, 0.005f, size.x, size.z + 0.01f, 6, 0.08f);
            if (soldier) s.box(c.clothLight, {0.05f, 0.14f, size.z * 0.5f + 0.003f}, {0.1f, 0.06f, 0.006f});
        }
        break;
    }
    case BodyPart::UpTorso: {
        // The cap of 1.3 holds the fat chest to 0.299 deep, with its front near 0.15, so the belly
        // at 0.2 stays the foremost part. ZombieTemplates caps the torso colliders' depth at the
        // same 1.3.
        const Vec3 size{0.40f * w, 0.27f, 0.23f * std::min(d, 1.3f)};
        const float front = size.z * 0.5f;
        s.box(c.cloth, {0.f, 0.135f, 0.f}, size);
        if (woman) {
            // Neckline and shoulder straps of the dress.
            s.box(c.skin, {0.f, 0.235f, front - 0.02f}, {0.2f, 0.075f, 0.05f});
            // The skin slab's top is at 0.271, just above the cloth's 0.27, so the shoulders look
            // bare from above.
            s.box(c.skin, {0.f, 0.262f, 0.f}, {0.3f * w, 0.018f, size.z * 0.9f});
        } else {
            s.box(c.clothDark, {0.f, 0.27f, 0.f}, {0.22f * w, 0.02f, 0.16f});
        }
        // Blood soaked down the chest from the mouth; claw tears across the ribs.
        s.box(kBlood, {0.04f, 0.2f, front + 0.002f}, {0.12f, 0.1f, 0.006f});
        // The chest layers end at rising depths: fresh blood 0.005 in front of the cloth, dried
        // blood 0.006, tears 0.007, then the soldier's straps at 0.014 and pockets at 0.022. Equal
        // depths would make overlapping faces flicker.
        s.box(kBloodDry, {0.06f, 0.12f, front + 0.003f}, {0.08f, 0.1f, 0.006f});
        // Three parallel slashes, each shifted 0.025 across and 0.03 up from the last; the middle
        // one is an open wound and the outer two are dark skin.
        for (int i = 0; i < 3; ++i)
            s.box(i == 1 ? kWound : c.skinDark, {-0.09f * w + 0.025f * float(i), 0.09f + 0.03f * float(i), front + 0.004f},
                  {0.11f, 0.014f, 0.006f}, AngleAxis(-25.f, kVec3Forward));
        s.box(c.skin, {-0.12f * w, 0.2f, -front - 0.002f}, {0.08f, 0.07f, 0.008f});
        if (soldier) {
            // Webbing straps and chest pockets of the fatigues, a camouflage blotch.
            for (float x : {-0.09f, 0.09f}) s.box(Color{0.16f, 0.16f, 0.1f, 1.f}, {x * w, 0.14f, front + 0.008f}, {0.035f, 0.26f, 0.012f});
            for (float x : {-0.1f, 0.1f}) s.box(c.clothDark, {x * w, 0.17f, front + 0.012f}, {0.075f, 0.07f, 0.02f});
            s.box(c.clothLight, {0.12f * w, 0.06f, -front - 0.003f}, {0.12f, 0.08f, 0.006f});
        }
        break;
    }
    case BodyPart::Head: {
        s.cylinder(c.skin, {0.f, 0.01f, 0.f}, 0.05f, 0.08f);
        // The skull is centred at y = 0.13 and its top is near 0.26. The pieces in hairMesh() are
        // fitted around these numbers, so a change here needs a matching one there.
        s.sphere(c.skin, {0.f, 0.13f, 0.f}, 0.12f, {woman ? 0.85f : 0.9f, 1.08f, 1.f});
        // Sunken eye sockets with dull yellow eyes under a heavy brow.
        s.box(c.skinDark, {0.f, 0.175f, 0.105f}, {0.17f, 0.03f, 0.03f});
        for (float x : {-0.042f, 0.042f}) {
            s.box(kSocket, {x, 0.148f, 0.1f}, {0.038f, 0.03f, 0.02f});
            // The eye's face lies at 0.112 and the socket's at 0.11, so the eye stays visible
            // while looking sunk under the brow, which reaches 0.12.
            s.box(kEye, {x, 0.148f, 0.109f}, {0.014f, 0.012f, 0.006f});
        }
        s.box(c.skinDark, {0.f, 0.12f, 0.117f}, {0.026f, 0.045f, 0.03f});
        // A gaping mouth, teeth, and blood running down the chin.
        s.box(kMouth, {0.f, 0.068f, 0.1f}, {0.07f, 0.04f, 0.03f});
        s.box(kTeeth, {0.f, 0.085f, 0.108f}, {0.06f, 0.01f, 0.012f});
        s.box(c.skinDark, {0.f, 0.04f, 0.09f}, {0.08f, 0.03f, 0.04f});
        s.box(kBlood, {0.012f, 0.05f, 0.112f}, {0.03f, 0.05f, 0.006f});
        // The ears move in for the woman's narrower skull. Otherwise they are centred at 0.1 and
        // reach 0.112, just past the skull's half-width of 0.108; hers reach 0.105 past 0.102.
        for (float x : {-0.105f, 0.105f}) s.sphere(c.skinDark, {x * (woman ? 0.88f : 0.95f), 0.13f, 0.f}, 0.025f, {0.5f, 1.f, 0.8f});
        s.box(kWound, {0.05f, 0.22f, 0.05f}, {0.05f, 0.012f, 0.03f}, AngleAxis(20.f, kVec3Up));
        break;
    }
    case BodyPart::LeftShoulder:
    case BodyPart::RightShoulder: {
        // The limb factor sets the thickness only, while lengths and heights along the arm stay
        // fixed so the pieces still meet at the joints. The fat kind's radius is 0.081, the
        // woman's 0.052.
        const float r = 0.062f * l;
        if (soldier) {
            s.capsule(c.cloth, {0.f, -0.14f, 0.f}, r + 0.004f, 0.32f);
            s.box(c.clothLight, {0.f, -0.12f, r}, {0.05f, 0.07f, 0.01f});
        } else if (fat || woman) {
            // Bare arms under a vest top or dress straps.
            s.capsule(c.skin, {0.f, -0.14f, 0.f}, r, 0.32f);
            s.capsule(c.cloth, {0.f, -0.03f, 0.f}, r + 0.006f, 0.08f);
            s.box(c.skinDark, {0.f, -0.18f, r * 0.9f}, {0.04f, 0.06f, 0.01f});
        } else {
            // A short sleeve torn off ragged above the elbow.
            s.capsule(c.skin, {0.f, -0.17f, 0.f}, r * 0.94f, 0.26f);
            s.capsule(c.cloth, {0.f, -0.07f, 0.f}, r + 0.006f, 0.16f);
            // The strips span the arm's diameter and hang 0.005 outside it at front and back, so
            // they are not buried in the bare arm.
            rags(s, c.clothDark, -0.13f, 2.f * r, 2.f * r + 0.01f, 3, 0.05f);
        }
        s.box(kBloodDry, {0.f, -0.2f, -r * 0.9f}, {0.035f, 0.05f, 0.01f});
        break;
    }
    case BodyPart::LeftElbow:
    // A ball at the joint fills the bend. Its radius lies between the upper arm's 0.062 and the
    // forearm's 0.052, all scaled by the same limb factor.
    case BodyPart::RightElbow: s.sphere(soldier ? c.cloth : c.skin, kVec3Zero, 0.056f * l); break;
    case BodyPart::LeftArm:
    case BodyPart::RightArm: {
        const float r = 0.052f * l;
        s.capsule(c.skin, {0.f, -0.12f, 0.f}, r, 0.27f);
        if (soldier) s.capsule(c.clothDark, {0.f, -0.04f, 0.f}, r + 0.008f, 0.09f);
        // A bite wound and smeared blood.
        s.box(kWound, {0.f, -0.14f, r * 0.92f}, {0.04f, 0.035f, 0.01f});
        s.box(kBlood, {0.f, -0.2f, r * 0.9f}, {0.03f, 0.06f, 0.01f});
        break;
    }
    case BodyPart::LeftPalm:
    case BodyPart::RightPalm: {
        s.box(c.skin, {0.f, -0.05f, 0.01f}, {0.075f * l, 0.09f, 0.095f * l});
        // Hooked, bloodied fingers reaching out.
        for (int i = 0; i < 4; ++i)
            s.box(i % 2 ? kBloodDry : c.skinDark, {0.f, -0.115f, -0.025f + 0.022f * float(i)}, {0.018f, 0.06f, 0.016f},
                  AngleAxis(-18.f, kVec3Right));
        break;
    }
    case BodyPart::LeftUpLeg:
    case BodyPart::RightUpLeg: {
        const float r = 0.088f * l;
        if (woman) {
            s.capsule(c.skin, {0.f, -0.22f, 0.f}, r * 0.92f, 0.48f);
            s.box(kBloodDry, {0.f, -0.3f, r * 0.85f}, {0.05f, 0.09f, 0.01f});
        } else {
            s.capsule(c.pants, {0.f, -0.22f, 0.f}, r, 0.48f);
            // The trousers ripped open above the knee.
            s.box(c.skin, {0.02f, -0.36f, r * 0.95f}, {0.07f, 0.06f, 0.01f});
            s.box(kBlood, {0.02f, -0.33f, r * 0.97f}, {0.04f, 0.02f, 0.01f});
            s.box(soldier ? c.clothLight : c.pantsDark, {0.f, -0.15f, -r * 0.95f}, {0.08f, 0.1f, 0.01f});
            if (soldier) s.box(c.pantsDark, {r * 0.97f, -0.24f, 0.f}, {0.02f, 0.1f, 0.08f});
        }
        break;
    }
    case BodyPart::LeftLeg:
    case BodyPart::RightLeg: {
        const float r = 0.072f * l;
        if (woman) {
            s.capsule(c.skin, {0.f, -0.21f, 0.f}, r * 0.88f, 0.46f);
            s.box(c.skinDark, {0.f, -0.12f, r * 0.85f}, {0.04f, 0.1f, 0.01f});
        } else if (soldier) {
            s.capsule(c.pants, {0.f, -0.13f, 0.f}, r, 0.3f);
            s.capsule(c.shoes, {0.f, -0.32f, 0.f}, r + 0.01f, 0.24f);
        } else {
            // Trouser leg torn short and ragged over a bare shin.
            s.capsule(c.skin, {0.f, -0.25f, 0.f}, r * 0.9f, 0.38f);
            // The cloth must be wider than the shin inside it: at limb factor 1 it has radius
            // 0.076 against 0.065.
            s.capsule(c.pants, {0.f, -0.11f, 0.f}, r + 0.004f, 0.26f);
            rags(s, c.pantsDark, -0.22f, 2.f * r, 2.f * r + 0.01f, 3, 0.06f);
            s.box(kBlood, {0.f, -0.33f, r * 0.85f}, {0.03f, 0.07f, 0.01f});
        }
        break;
    }
    }
    // The mesh's own name leaves out the kind; the library name built in dress() is what tells the
    // kinds apart.
    return s.build(std::string(bodyPartName(part)));
}

// The shoe is modelled in the lower leg's space, hence the offset of about -0.46: the one-piece
// skin adds it straight to the leg bone, without a foot bone in between.
MeshPtr footMesh(ZombieKind kind) {
    const Palette& c = kPalettes[int(kind)];
    Shape s;
    if (kind == ZombieKind::Woman)
        s.box(c.shoes, {0.f, -0.458f, 0.04f}, {0.085f, 0.06f, 0.22f});
    else
        s.box(c.shoes, {0.f, -0.455f, 0.05f}, {0.11f, 0.085f, 0.26f});
    // The boot's sole reaches y = -0.503, a little below the shoe box's -0.4975, and is slightly
    // larger all round so it shows as a rim.
    if (kind == ZombieKind::Soldier) s.box(Color{0.05f, 0.05f, 0.05f, 1.f}, {0.f, -0.493f, 0.05f}, {0.115f, 0.02f, 0.265f});
    return s.build("foot");
}

// The hair piece (hidden with the head): short hair, a bald fringe, the soldier's helmet or
// long hair down the back.
MeshPtr hairMesh(ZombieKind kind) {
    const Palette& c = kPalettes[int(kind)];
    Shape s;
    switch (kind) {
    case ZombieKind::Man:
        s.sphere(c.hair, {0.f, 0.17f, -0.015f}, 0.128f, {0.96f, 0.74f, 1.03f});
        // A skin-coloured patch flattened to 0.4 of its height, whose top at 0.263 just breaks
        // through the hair there and reads as a bald spot.
        s.sphere(Color{0.5f, 0.57f, 0.43f, 1.f}, {0.04f, 0.245f, 0.02f}, 0.045f, {1.f, 0.4f, 1.f});
        break;
    case ZombieKind::Fat:
        // A low ring around the skull that leaves the crown bare. Its half-width of 0.112 clears
        // the skull's 0.108 by very little.
        s.cylinder(c.hair, {0.f, 0.12f, -0.02f}, 0.118f, 0.06f, {0.95f, 1.f, 1.02f});
        break;
    case ZombieKind::Soldier:
        s.sphere(c.hair, {0.f, 0.18f, -0.005f}, 0.145f, {1.f, 0.78f, 1.06f});
        s.cylinder(c.hair, {0.f, 0.14f, 0.f}, 0.152f, 0.025f, {1.f, 1.f, 1.06f});
        s.box(Color{0.22f, 0.25f, 0.14f, 1.f}, {0.f, 0.2f, -0.12f}, {0.12f, 0.04f, 0.03f});
        for (float x : {-0.11f, 0.11f}) s.box(Color{0.12f, 0.1f, 0.07f, 1.f}, {x, 0.08f, 0.03f}, {0.012f, 0.11f, 0.02f});
        break;
    case ZombieKind::Woman:
        s.sphere(c.hair, {0.f, 0.165f, -0.012f}, 0.124f, {0.92f, 0.82f, 1.05f});
        // Long, matted hair hanging to the shoulder blades, strands over the face's sides.
        s.box(c.hair, {0.f, 0.03f, -0.1f}, {0.21f, 0.3f, 0.05f}, AngleAxis(8.f, kVec3Right));
        for (float x : {-0.1f, 0.1f}) s.box(c.hair, {x, 0.06f, 0.0f}, {0.03f, 0.22f, 0.1f});
        s.box(Color{0.2f, 0.13f, 0.09f, 1.f}, {0.f, -0.07f, -0.11f}, {0.16f, 0.12f, 0.04f});
        break;
    }
    return s.build("hair");
}

MeshPtr neckStumpMesh() {
    Shape s;
    s.cylinder(kWound, kVec3Zero, 0.056f, 0.035f);
    s.cylinder(kBone, {0.f, 0.01f, -0.01f}, 0.015f, 0.04f);
    s.sphere(kBlood, {0.f, 0.02f, 0.f}, 0.05f, {1.f, 0.3f, 1.f});
    return s.build("neck_stump");
}

MeshPtr openTorsoMesh() {
    Shape s;
    s.box(kMouth, kVec3Zero, {0.27f, 0.16f, 0.03f});
    // Five loops side by side, 0.05 apart from -0.1 to 0.1, tilted -30, 0, 30, -30 and 0 degrees
    // so that they look tangled.
    for (int i = 0; i < 5; ++i)
        s.capsule(i % 2 ? kWound : Color{0.7f, 0.32f, 0.3f, 1.f}, {-0.1f + 0.05f * float(i), -0.01f, 0.02f}, 0.025f, 0.13f,
                  kVec3One, AngleAxis(float(i % 3 - 1) * 30.f, kVec3Forward));
    return s.build("open_torso");
}

MeshPtr deathMesh() {
    Shape s;
    // Fresh blood over the chest and belly, in the chest bone's space.
    s.box(kBlood, {0.03f, 0.16f, 0.125f}, {0.2f, 0.16f, 0.008f});
    s.box(kBlood, {-0.04f, 0.03f, 0.125f}, {0.14f, 0.14f, 0.008f});
    s.box(kBloodDry, {0.f, 0.32f, 0.f}, {0.1f, 0.03f, 0.12f});
    return s.build("death_blood");
}

// Per-engine material of the zombies: white, so the vertex colours and the tint show.
struct ZombieMaterials {
    // The same material object goes to every piece of every zombie in the engine, so changing it
    // directly would change them all.
    MaterialPtr body;
    ZombieMaterials() {
        body = std::make_shared<Material>(Color{1.f, 1.f, 1.f, 1.f}, "zombie_body");
        body->setSpecular(0.12f);
    }
};

// A missing object is skipped, which lets dress() pass optional pieces and the result of child()
// straight in. An existing renderer is reused, so dressing a piece replaces its mesh instead of
// drawing a second one over it.
void setPiece(Object* o, const MeshPtr& mesh, const MaterialPtr& material) {
    if (!o) return;
    auto* r = o->getComponent<MeshRenderer>();
    if (!r) r = &o->addComponent<MeshRenderer>();
    r->setMesh(mesh);
    r->setSharedMaterial(material);
}

// Returns null for a null parent or too few children, and setPiece() then does nothing. The index
// must not be negative, as only the upper bound is tested.
Object* child(Object* o, int i) {
    if (!o || i >= o->transform().childCount()) return nullptr;
    return &o->transform().child(i)->object();
}

}  // namespace

// The tables are indexed by the enum's value, so their rows must stay in the order of ZombieKind.
// Scale and mass are not used in dressing: ZombieTemplates applies them to the body and its rigid
// bodies.
const ZombieBuild& ZombieLook::build(ZombieKind kind) { return kBuilds[int(kind)]; }

// These strings are part of lookup names: mesh names here, and voice sets in ZombieTemplates, such
// as "zombie_fat_idle". Changing one changes which sounds are looked up.
std::string_view ZombieLook::key(ZombieKind kind) {
    switch (kind) {
    case ZombieKind::Man: return "man";
    case ZombieKind::Fat: return "fat";
    case ZombieKind::Soldier: return "soldier";
    case ZombieKind::Woman: return "woman";
    }
    return "man";
}

// Must run before the ragdoll is built, since the joints are anchored at the bones' origins and
// this moves four of them. ZombieTemplates also reads the hair, death piece and full skin that are
// set up here.
void ZombieLook::dress(Scene& scene, HumanoidRig& rig, ZombieKind kind) {
    ContentLibrary& lib = ContentLibrary::of(scene.engine());
    const MaterialPtr& mat = scene.engine().shared<ZombieMaterials>().body;
    const ZombieBuild& k = build(kind);
    // The kind is part of the name because the same part differs between kinds: the woman's hair
    // is "zombie/woman/hair".
    const std::string prefix = "zombie/" + std::string(key(kind)) + "/";

    // The kind's build: shoulders and thighs set wider or narrower.
    for (BodyPart p : {BodyPart::LeftShoulder, BodyPart::RightShoulder, BodyPart::LeftUpLeg, BodyPart::RightUpLeg}) {
        Object* bone = rig.bone(p);
        if (!bone) continue;
        Vec3 pos = bone->transform().localPosition();
        const bool arm = p == BodyPart::LeftShoulder || p == BodyPart::RightShoulder;
        // The sign keeps each bone on its own side and the table gives the distance, so the fat
        // kind's shoulders go to -0.305 and 0.305. The distance replaces the old one instead of
        // scaling it, so a repeat changes nothing.
        pos.x = (pos.x < 0.f ? -1.f : 1.f) * (arm ? k.shoulderX : k.hipX);
        bone->transform().setLocalPosition(pos);
    }

    // Kept past the loop because the loose limbs and the one-piece skin below use these same
    // meshes.
    std::array<MeshPtr, kBodyPartCount> meshes;
    for (int i = 0; i < kBodyPartCount; ++i) {
        const auto part = static_cast<BodyPart>(i);
        meshes[i] = lib.mesh(prefix + std::string(bodyPartName(part)), [&] { return partMesh(kind, part); });
        setPiece(rig.skin(part), meshes[i], mat);
    }
    const MeshPtr foot = lib.mesh(prefix + "foot", [&] { return footMesh(kind); });
    setPiece(rig.leftFoot.get(), foot, mat);
    setPiece(rig.rightFoot.get(), foot, mat);
    // The stump and the open torso carry no kind in their names, as their builders use no kind's
    // colours or sizes and one mesh fits all four.
    setPiece(rig.neckStump.get(), lib.mesh("zombie/neck_stump", neckStumpMesh), mat);
    setPiece(rig.openTorso.get(), lib.mesh("zombie/open_torso", openTorsoMesh), mat);

    const MeshPtr hair = lib.mesh(prefix + "hair", [&] { return hairMesh(kind); });
    if (Object* head = rig.bone(BodyPart::Head)) {
        // A hair object already on the rig is reused; otherwise one is made under the head bone so
        // it follows the head.
        if (!rig.hair) rig.hair = scene.createObject("hair_Skin", &head->transform()).handle();
        setPiece(rig.hair.get(), hair, mat);
        if (Object* chest = rig.bone(BodyPart::UpTorso)) {
            // ZombieTemplates finds this piece by name under the chest bone, so its name and
            // parent must stay as they are. It starts inactive, to be shown at death.
            Object& death = scene.createObject(std::string(kDeathPieceName), &chest->transform());
            setPiece(&death, lib.mesh("zombie/death_blood", deathMesh), mat);
            death.setActive(false);
        }
    }

    // The loose limbs wear the same pieces: forearm (child 0) with hand (child 1), hand, shin
    // with foot.
    for (bool left : {true, false}) {
        const BodyPart arm = left ? BodyPart::LeftArm : BodyPart::RightArm;
        const BodyPart palm = left ? BodyPart::LeftPalm : BodyPart::RightPalm;
        const BodyPart leg = left ? BodyPart::LeftLeg : BodyPart::RightLeg;
        Object* forearm = rig.loosePiece(left ? LoosePiece::LeftElbow : LoosePiece::RightElbow);
        // The limb that comes off wears the same meshes as the limb it replaces, so the swap does
        // not change its look.
        setPiece(child(forearm, 0), meshes[idx(arm)], mat);
        setPiece(child(forearm, 1), meshes[idx(palm)], mat);
        setPiece(rig.loosePiece(left ? LoosePiece::LeftPalm : LoosePiece::RightPalm), meshes[idx(palm)], mat);
        Object* shin = rig.loosePiece(left ? LoosePiece::LeftDownLeg : LoosePiece::RightDownLeg);
        // The shin piece carries its mesh itself, with the foot as child 0, whereas the elbow
        // piece's forearm and hand are both children.
        setPiece(shin, meshes[idx(leg)], mat);
        setPiece(child(shin, 0), foot, mat);
    }

    // The one-piece skin again, from the kind's meshes: every part, the feet and the hair.
    Object* body = &rig.object();
    if (Object* old = rig.fullSkin.get()) {
        // Switched off before it is destroyed, so it is hidden whenever the scene actually removes
        // it.
        old->setActive(false);
        scene.destroy(*old);
    }
    Object& full = scene.createObject("FullSkin", &body->transform());
    // The renderer starts with the material and no mesh; the pieces are gathered by the calls
    // below.
    full.addComponent<MeshRenderer>(nullptr, mat);
    auto& one = full.addComponent<OnePieceSkin>();
    // Each mesh is paired with the bone of the same index, and a part whose bone is missing is
    // left out. The stump, open torso and death blood are not added, as they belong to a damaged
    // or dead body.
    for (int i = 0; i < kBodyPartCount; ++i)
        if (Object* bone = rig.bones[i].get()) one.addPiece(*bone, *meshes[i]);
    // The feet have no body part of their own, so they are bound to the lower legs.
    for (BodyPart p : {BodyPart::LeftLeg, BodyPart::RightLeg})
        if (Object* bone = rig.bone(p)) one.addPiece(*bone, *foot);
    if (Object* head = rig.bone(BodyPart::Head)) one.addPiece(*head, *hair);
    // Comes after the last addPiece(), once body, feet and hair are all in.
    one.finish();
    // The handle must point to the new object: ZombieTemplates passes it to the ragdoll and the
    // manager and adds the visibility detector to it.
    rig.fullSkin = full.handle();
}

}  // namespace zs
