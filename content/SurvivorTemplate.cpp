/*
 * Builds the complete survivor object, as a player or as one of two bot looks, from the humanoid
 * rig, colliders, camera mounts, crosshairs, touch sticks, health panel, perks and weapons. The
 * registered templates all lead to one build function, which puts the input and movement
 * components on the root first and then fills their handles as the child objects appear. Outfits
 * are created together on the rig's bones and told apart by visibility, while their colours come
 * from a palette the engine holds, so survivors share materials. Order matters: the body must
 * exist before anything hangs on its bones, and the HUD before the perk bar.
 */
#include "content/SurvivorTemplate.h"

#include "content/ContentLibrary.h"
#include "content/HudTemplates.h"
#include "content/HumanoidBuilder.h"
#include "content/PerkTemplates.h"
#include "content/SurvivorAimPose.h"
#include "content/SurvivorController.h"
#include "content/PickupTemplates.h"
#include "content/SurvivorWeapons.h"
#include "content/TouchControlsView.h"
#include "engine/anim/Animator.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/ClipLibrary.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/SphereCollider.h"
#include "engine/physics/CharacterBody.h"
#include "engine/physics/Layers.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Sprite.h"
#include "net/NetView.h"
#include "perks/PerksProcessor.h"
#include "player/AttackHandler.h"
#include "player/CameraSFXProcessor.h"
#include "player/PlayerAnimIK.h"
#include "player/PlayerMovement.h"
#include "player/ZPlayerInput.h"
#include "zombies/ZKickHandler.h"

#include <algorithm>
#include <string>
#include <vector>

namespace zs {

namespace {

// The colour groups of the outfit pieces: each piece belongs to one, and a colour number picks
// the same entry of every group.
enum Group { kCloth = 0, kHeadwear = 1, kGear = 2, kGroupCount = 3 };

// Indexed as [group][colour], so the rows must stay in the order of Group and the entries of a row
// in the order of the colour numbers. Entry 0 is the one a freshly hung piece wears.
constexpr Color kGroupColours[kGroupCount][SurvivorTemplate::kColourCount] = {
    // cloth: olive, navy, charcoal, tan, brick red, slate
    {{0.33f, 0.36f, 0.22f, 1.f}, {0.16f, 0.2f, 0.34f, 1.f}, {0.14f, 0.14f, 0.15f, 1.f},
     {0.6f, 0.5f, 0.34f, 1.f}, {0.52f, 0.18f, 0.14f, 1.f}, {0.38f, 0.42f, 0.46f, 1.f}},
    // headwear: the same hues a shade darker
    {{0.26f, 0.29f, 0.17f, 1.f}, {0.12f, 0.15f, 0.27f, 1.f}, {0.08f, 0.08f, 0.09f, 1.f},
     {0.5f, 0.41f, 0.27f, 1.f}, {0.43f, 0.13f, 0.1f, 1.f}, {0.3f, 0.33f, 0.37f, 1.f}},
    // gear: khaki, black, olive drab, grey, leather brown, navy
    {{0.55f, 0.5f, 0.36f, 1.f}, {0.1f, 0.1f, 0.11f, 1.f}, {0.3f, 0.32f, 0.2f, 1.f},
     {0.45f, 0.45f, 0.45f, 1.f}, {0.36f, 0.23f, 0.13f, 1.f}, {0.14f, 0.18f, 0.3f, 1.f}},
};

// Per-engine materials of the survivors (outfit colours and the bots' shirts).
struct SurvivorPalette {
    // groups[g][c] mirrors kGroupColours[g][c]. The position in the vector is the colour number,
    // so the materials must be pushed in table order.
    std::vector<MaterialPtr> groups[kGroupCount];
    // Put on the bots by recolour; the player look keeps the materials the rig was built with.
    MaterialPtr maleShirt, femaleShirt, femaleHair;

    SurvivorPalette() {
        static const char* kGroupNames[kGroupCount] = {"outfit_cloth", "outfit_headwear", "outfit_gear"};
        for (int g = 0; g < kGroupCount; ++g)
            for (int c = 0; c < SurvivorTemplate::kColourCount; ++c) {
                // The name joins group and colour number: group 0 with colour 3 gives
                // "outfit_cloth_3", the tan.
                auto m = std::make_shared<Material>(kGroupColours[g][c], std::string(kGroupNames[g]) + "_" + std::to_string(c));
                // Gear gets about three times the specular of cloth and headwear, which share the
                // duller value.
                m->setSpecular(g == kGear ? 0.25f : 0.08f);
                groups[g].push_back(std::move(m));
            }
        maleShirt = std::make_shared<Material>(Color{0.5f, 0.16f, 0.12f, 1.f}, "shirt_bot_m");
        femaleShirt = std::make_shared<Material>(Color{0.12f, 0.42f, 0.42f, 1.f}, "shirt_bot_f");
        femaleHair = std::make_shared<Material>(Color{0.42f, 0.25f, 0.12f, 1.f}, "hair_bot_f");
    }
};

// Takes the scale before the rotation, the reverse of TRS, because more of the pieces need a scale
// or nothing than a turn. Both default to no change, so a plain offset needs one argument.
Mat4 at(const Vec3& p, const Vec3& scale = kVec3One, const Quat& r = kQuatIdentity) { return TRS(p, r, scale); }

// Outfit piece meshes, in the space of the bone they sit on (white: the colour material tints).
enum class Piece { Jacket, Coat, CoatSkirt, Vest, Backpack, Bandolier, Helmet, BikerHelmet, Cap, Beanie, Mask };

// Makes one outfit piece out of boxes, cylinders and spheres. A colour set on the builder holds
// for the shapes added after it, so the white parts come first and the grey details last; the grey
// then darkens whatever tint the piece's material gives.
MeshPtr buildPiece(Piece p) {
    MeshBuilder b;
    switch (p) {
    case Piece::Jacket:
        b.setTransform(at({0.f, 0.13f, 0.f})).addBox({0.44f, 0.29f, 0.265f});
        b.setTransform(at({0.f, 0.27f, -0.02f})).addBox({0.3f, 0.05f, 0.2f});
        // The strip down the front spans z 0.129 to 0.139 while the jacket's face lies at 0.1325,
        // so it stands slightly proud instead of being buried or flickering in the same plane.
        b.setColor({0.8f, 0.8f, 0.8f, 1.f}).setTransform(at({0.f, 0.13f, 0.134f})).addBox({0.02f, 0.26f, 0.01f});
        break;
    case Piece::Coat:
        b.setTransform(at({0.f, 0.13f, 0.f})).addBox({0.445f, 0.3f, 0.27f});
        b.setTransform(at({0.f, 0.275f, -0.01f})).addBox({0.28f, 0.05f, 0.22f});
        break;
    // A piece of its own because it hangs on the hips while the coat's upper part hangs on the
    // chest; as one mesh it could not bend at the waist.
    case Piece::CoatSkirt: b.setTransform(at({0.f, -0.12f, 0.f})).addBox({0.37f, 0.3f, 0.24f}); break;
    case Piece::Vest:
        b.setTransform(at({0.f, 0.12f, 0.f})).addBox({0.43f, 0.24f, 0.28f});
        b.setColor({0.75f, 0.75f, 0.75f, 1.f});
        // Three pouches 0.1 apart and 0.075 wide, which leaves a gap of 0.025 between neighbours.
        for (float x : {-0.1f, 0.f, 0.1f}) b.setTransform(at({x, 0.07f, 0.15f})).addBox({0.075f, 0.09f, 0.04f});
        break;
    case Piece::Backpack:
        b.setTransform(at({0.f, 0.1f, -0.2f})).addBox({0.3f, 0.36f, 0.15f});
        b.setColor({0.8f, 0.8f, 0.8f, 1.f}).setTransform(at({0.f, 0.02f, -0.285f})).addBox({0.22f, 0.14f, 0.04f});
        // The quarter turn about the forward axis lays the cylinder on its side, so it runs across
        // the pack as a roll; without it the cylinder would stand upright like the crown of the
        // cap.
        b.setTransform(at({0.f, -0.1f, -0.2f}, kVec3One, AngleAxis(90.f, kVec3Forward))).addCylinder(0.06f, 0.3f, 10);
        break;
    case Piece::Bandolier:
        // The front and back strips use the same 40 degree slant, so they read as one band over
        // the same shoulder. Each reaches 0.1375 from the middle, just past the jacket's face at
        // 0.1325; a thicker jacket would hide them.
        b.setTransform(at({0.f, 0.14f, 0.125f}, kVec3One, AngleAxis(40.f, kVec3Forward))).addBox({0.06f, 0.46f, 0.025f});
        b.setTransform(at({0.f, 0.14f, -0.125f}, kVec3One, AngleAxis(40.f, kVec3Forward))).addBox({0.06f, 0.46f, 0.025f});
        break;
    case Piece::Helmet:
        // The vertical scale of 0.78 flattens the sphere into a dome, and the thin, slightly wider
        // disc below it makes the rim.
        b.setTransform(at({0.f, 0.18f, -0.005f}, {1.f, 0.78f, 1.06f})).addSphere(0.145f, 14, 8);
        b.setTransform(at({0.f, 0.135f, 0.f})).addCylinder(0.15f, 0.025f, 14);
        break;
    case Piece::BikerHelmet:
        b.setTransform(at({0.f, 0.14f, 0.f}, {1.f, 1.05f, 1.08f})).addSphere(0.155f, 16, 10);
        b.setColor({0.15f, 0.15f, 0.18f, 1.f}).setTransform(at({0.f, 0.15f, 0.12f})).addBox({0.2f, 0.08f, 0.06f});
        break;
    case Piece::Cap:
        b.setTransform(at({0.f, 0.22f, -0.005f})).addCylinder(0.128f, 0.07f, 14);
        b.setTransform(at({0.f, 0.215f, 0.13f})).addBox({0.2f, 0.015f, 0.12f});
        break;
    case Piece::Beanie: b.setTransform(at({0.f, 0.2f, -0.01f}, {1.f, 0.72f, 1.02f})).addSphere(0.136f, 14, 8); break;
    case Piece::Mask:
        b.setTransform(at({0.f, 0.085f, 0.115f})).addBox({0.14f, 0.08f, 0.05f});
        // Turned about the right axis so that the filter's round end points forward from the face.
        b.setColor({0.7f, 0.7f, 0.7f, 1.f}).setTransform(at({0.f, 0.075f, 0.145f}, kVec3One, AngleAxis(90.f, kVec3Right))).addCylinder(0.03f, 0.03f, 10);
        break;
    }
    return b.build();
}

// One row of an outfit: which mesh, on which bone, tinted by which colour group. The name only
// ends up in the object's name.
struct PieceDef {
    Piece piece;
    BodyPart bone;
    // Chosen for each row, not for each kind of piece: the last outfit's vest follows the cloth
    // colour while the other vests follow the gear colour.
    Group group;
    const char* name;
};

// The pieces of each outfit, in outfit order.
const std::vector<PieceDef> kOutfits[SurvivorTemplate::kOutfitCount] = {
    {{Piece::Jacket, BodyPart::UpTorso, kCloth, "Jacket"}, {Piece::Backpack, BodyPart::UpTorso, kGear, "Backpack"}},
    {{Piece::Vest, BodyPart::UpTorso, kGear, "Vest"}, {Piece::Cap, BodyPart::Head, kHeadwear, "Cap"}},
    {{Piece::Vest, BodyPart::UpTorso, kGear, "Vest"}, {Piece::Helmet, BodyPart::Head, kHeadwear, "Helmet"},
     {Piece::Backpack, BodyPart::UpTorso, kGear, "Backpack"}},
    {{Piece::Jacket, BodyPart::UpTorso, kCloth, "Jacket"}, {Piece::BikerHelmet, BodyPart::Head, kHeadwear, "Helmet"}},
    {{Piece::Coat, BodyPart::UpTorso, kCloth, "Coat"}, {Piece::CoatSkirt, BodyPart::Hips, kCloth, "CoatSkirt"},
     {Piece::Mask, BodyPart::Head, kGear, "Mask"}},
    {{Piece::Jacket, BodyPart::UpTorso, kCloth, "Jacket"}, {Piece::Beanie, BodyPart::Head, kHeadwear, "Beanie"},
     {Piece::Bandolier, BodyPart::UpTorso, kGear, "Bandolier"}},
    {{Piece::Vest, BodyPart::UpTorso, kGear, "Vest"}, {Piece::Helmet, BodyPart::Head, kHeadwear, "Helmet"},
     {Piece::Mask, BodyPart::Head, kGear, "Mask"}},
    {{Piece::Vest, BodyPart::UpTorso, kCloth, "Vest"}, {Piece::Beanie, BodyPart::Head, kHeadwear, "Beanie"},
     {Piece::Backpack, BodyPart::UpTorso, kGear, "Backpack"}},
};

// Hangs all outfits on the rig and records every piece twice in PlayerMovement: under its outfit,
// for showing and hiding, and under its colour group, for changing material. The outfit, group and
// colour numbers are the indices of these lists.
void dress(Scene& scene, HumanoidRig& rig, PlayerMovement& pm) {
    SurvivorPalette& palette = scene.engine().shared<SurvivorPalette>();
    // Both lists get their full size before the loop below, which indexes them directly by outfit
    // and group. Assigning also drops whatever they held.
    pm.otCharacters.assign(SurvivorTemplate::kOutfitCount, {});
    pm.otCharMat.assign(kGroupCount, {});
    for (int g = 0; g < kGroupCount; ++g)
        pm.otCharMat[g].outfitColors.assign(palette.groups[g].begin(), palette.groups[g].end());
    for (const SurvivorTemplate::OutfitPiece& piece : SurvivorTemplate::hangOutfits(scene, rig)) {
        pm.otCharacters[piece.outfit].outfitPlayer.push_back(piece.object->handle());
        pm.otCharMat[piece.group].outfitChars.push_back(piece.object->handle());
    }
}

MeshPtr crossMesh() {
    MeshBuilder b;
    b.addBox({1.f, 0.1f, 0.02f}).addBox({0.1f, 1.f, 0.02f});
    return b.build("crosshair");
}

// Places a UI object by its centre. With both anchors on one point, the size delta is the size
// itself and the position is the offset from that point, so {190, 175} from a bottom left anchor
// puts the centre 190 right and 175 up. The transform is reused if the object has one and added if
// not.
RectTransform& rect(Object& o, Vec2 anchor, Vec2 pos, Vec2 size) {
    auto* r = o.getComponent<RectTransform>();
    if (!r) r = &o.addComponent<RectTransform>();
    r->anchorMin = r->anchorMax = anchor;
    r->pivot = {0.5f, 0.5f};
    r->anchoredPosition = pos;
    r->sizeDelta = size;
    return *r;
}

// Creates the graphic without placing it; callers pass the result to rect for its anchor, position
// and size.
Object& image(Scene& scene, Transform& parent, const char* name, SpritePtr sprite, const Color& color) {
    Object& o = scene.createObject(name, &parent);
    auto& img = o.addComponent<Image>();
    img.sprite = std::move(sprite);
    img.color = color;
    // The input reads the touches itself; the graphics must not swallow them.
    img.raycastTarget = false;
    return o;
}

// Makes a full-screen canvas laid out in units of a 1280 by 720 screen, with width and height
// weighing equally in the scaling. Positions given to its children are in those units, not in
// pixels. The order decides the stacking: the touch controls at 6 lie over the crosshair at 5.
Object& screenCanvas(Scene& scene, Transform& parent, const char* name, int order) {
    Object& o = scene.createObject(name, &parent);
    auto& r = o.addComponent<RectTransform>();
    auto& canvas = o.addComponent<Canvas>();
    canvas.sortingOrder = order;
    canvas.scaling.mode = CanvasScaleMode::ScaleWithScreenSize;
    canvas.scaling.referenceResolution = {1280.f, 720.f};
    canvas.scaling.matchWidthOrHeight = 0.5f;
    // Anchors on opposite corners with a zero size delta stretch the rectangle over the whole
    // parent.
    r.anchorMin = {0.f, 0.f};
    r.anchorMax = {1.f, 1.f};
    r.sizeDelta = {0.f, 0.f};
    return o;
}

// A stick: a ring base at `pos` from the `anchor` corner with a knob in its middle.
std::pair<Handle<Object>, Handle<Object>> stick(Scene& scene, Transform& canvas, const char* name, Vec2 anchor, Vec2 pos) {
    Object& back = image(scene, canvas, name, Sprite::ring(128, 9), {1.f, 1.f, 1.f, 0.38f});
    rect(back, anchor, pos, {210.f, 210.f});
    // The knob is a child of the ring, so a zero offset is the stick at rest. With widths of 210
    // and 92 it can move 59 units before its edge meets the ring's outer edge.
    Object& thumb = image(scene, back.transform(), "Thumb", Sprite::circle(96), {1.f, 1.f, 1.f, 0.55f});
    rect(thumb, {0.5f, 0.5f}, {0.f, 0.f}, {92.f, 92.f});
    // Base first, knob second; build unpacks the pair in that order.
    return {back.handle(), thumb.handle()};
}

// Starts from the common survivor look, so only the female bot's size differs here; shirts and
// hair are changed afterwards by recolour. The animated flag matters because build goes on to use
// the body's Animator.
HumanoidLook bodyLook(SurvivorTemplate::Look look) {
    HumanoidLook l = HumanoidLook::survivor();
    l.animated = true;
    if (look == SurvivorTemplate::Look::BotFemale) l.scale = 0.94f;
    return l;
}

// Turns the standard body into one of the bots by swapping materials and hair. Body parts without
// a skin or a renderer are left as they are.
void recolour(HumanoidRig& rig, SurvivorTemplate::Look look, SurvivorPalette& palette) {
    if (look == SurvivorTemplate::Look::Player) return;
    const MaterialPtr& shirt = look == SurvivorTemplate::Look::BotMale ? palette.maleShirt : palette.femaleShirt;
    // These four parts together make up the shirt, so they must change together to look like one
    // garment.
    for (BodyPart p : {BodyPart::LowTorso, BodyPart::UpTorso, BodyPart::LeftShoulder, BodyPart::RightShoulder})
        if (Object* s = rig.skin(p))
            if (auto* r = s->getComponent<MeshRenderer>()) r->setSharedMaterial(shirt);
    if (look == SurvivorTemplate::Look::BotMale) {
        // Shaved head.
        if (Object* h = rig.hair.get()) h->setActive(false);
    } else if (Object* head = rig.bone(BodyPart::Head)) {
        if (Object* h = rig.hair.get())
            if (auto* r = h->getComponent<MeshRenderer>()) r->setSharedMaterial(palette.femaleHair);
        // A child of the head bone, so it follows the head's animation, and it shares the hair
        // material so that both match.
        Object& tail = head->scene().createObject("Ponytail_Skin", &head->transform());
        tail.addComponent<MeshRenderer>(
            ContentLibrary::of(head->scene().engine()).mesh("survivor/ponytail", [] { return MeshBuilder::capsule(0.05f, 0.24f, 10, 4); }),
            palette.femaleHair);
        tail.transform().setLocalPosition({0.f, 0.1f, -0.14f});
        tail.transform().setLocalRotation(AngleAxis(-20.f, kVec3Right));
    }
}


// ---- health: the bars above the head, cries, blood and the kick ---------------------------------

// Blood shown where a survivor is hit: short sprays by weapon (0..3), the sniper's extra burst (4)
// and the fountain of a body already dead (5).
const std::vector<std::string> kSurvivorBloods = {"fx_blood_entry", "fx_blood_limb", "fx_blood_head",
                                                  "fx_blood_exit", "fx_blood_burst", "fx_blood_fountain"};

// Builds a display-only bar: a dark backing, a coloured fill stretched over it and a slider that
// drives the fill. The range is 0 to 1, so owners set a fraction of the maximum, not points. It
// starts full, set without notifying listeners.
Handle<Slider> bar(Scene& scene, Transform& canvas, const char* name, float y, const Color& fill) {
    Object& back = scene.createObject(name, &canvas);
    auto& backImg = back.addComponent<Image>();
    backImg.color = {0.05f, 0.05f, 0.05f, 0.75f};
    backImg.raycastTarget = false;
    rect(back, {0.5f, 0.5f}, {0.f, y}, {100.f, 9.f});
    Object& area = scene.createObject("Fill", &back.transform());
    auto& fillImg = area.addComponent<Image>();
    fillImg.color = fill;
    fillImg.raycastTarget = false;
    // rect leaves both anchors on the bottom left corner; moving the upper one to {1, 1} makes the
    // zero-sized fill cover the backing.
    RectTransform& fr = rect(area, {0.f, 0.f}, {0.f, 0.f}, {0.f, 0.f});
    fr.anchorMax = {1.f, 1.f};
    auto& slider = back.addComponent<Slider>();
    slider.fillRect = fr.handle<RectTransform>();
    slider.setInteractable(false);
    slider.setRange(0.f, 1.f);
    slider.setValueWithoutNotify(1.f);
    return slider.handle<Slider>();
}

// Gives the survivor its health handler on the root and connects it to parts that live on the
// body: animator, voice, front volume, bars and kick. The body must already have its Animator and
// rig.
void addHealth(Scene& scene, Object& root, Object& body, HumanoidRig& rig) {
    auto& health = root.addComponent<AttackHandler>();
    health.ac = body.getComponent<Animator>()->handle<Animator>();
    health.Bloods = kSurvivorBloods;
    // The cries are optional: with no clip library registered, the sound lists are simply not
    // filled.
    if (const ClipLibrary* clips = scene.engine().service<ClipLibrary>()) {
        health.hurtSounds = clips->variants("player_hurt");
        health.deathSounds = clips->variants("player_death");
    }
    if (Object* head = rig.bone(BodyPart::Head)) {
        Object& voice = scene.createObject("Voice", &head->transform());
        auto& source = voice.addComponent<AudioSource>();
        // A blend of 1 makes the voice fully positional, so it is heard from the head it hangs on.
        source.spatialBlend = 1.f;
        health.hurtSource = source.handle<AudioSource>();
    }

    // Shoulder-wide volume in front of the body, live while sprinting.
    // Off the survivors' layer: a zombie's hand touching these volumes is no blow on the body.
    Object& hull = scene.createObject("HullTrigger", &body.transform());
    hull.setLayer(Layers::kIgnoreRaycast);
    auto& hullBox = hull.addComponent<BoxCollider>();
    hullBox.setSize({0.8f, 1.4f, 0.6f});
    // With its depth of 0.6 the box reaches from 0.15 to 0.75 ahead of the body's origin, and from
    // 0.2 to 1.6 in height. The capsule's radius is 0.3, so the volume meets things up to 0.45
    // before the body does.
    hullBox.setCenter({0.f, 0.9f, 0.45f});
    hullBox.setTrigger(true);
    health.hullTrigger = hullBox.handle<Collider>();

    // The world panel above the head: health over armour, shown for the other survivors.
    Object& panel = scene.createObject("HealthCanvas", &body.transform());
    panel.transform().setLocalPosition({0.f, 2.15f, 0.f});
    // The panel is laid out in canvas units and shrunk to world size: a bar 100 wide becomes 0.8
    // across. The panel's lower edge is then at 2.03, clear of the 1.8 high capsule.
    panel.transform().setLocalScale(Vec3(0.008f));
    auto& canvas = panel.addComponent<Canvas>();
    canvas.renderMode = RenderMode::WorldSpace;
    rect(panel, {0.5f, 0.5f}, {0.f, 0.f}, {110.f, 30.f});
    // The bars are 9 tall and centred 6 above and below the middle, which leaves 3 units between
    // them.
    health.healthBar = bar(scene, panel.transform(), "HealthBar", 6.f, {0.85f, 0.12f, 0.1f, 1.f});
    health.armorBar = bar(scene, panel.transform(), "ArmorBar", -6.f, {0.25f, 0.55f, 0.95f, 1.f});
    // Hidden from the start; the handler keeps the handle so that the panel can be switched on
    // later.
    panel.setActive(false);
    health.canvas2 = panel.handle();

    // The kick: a volume at the right foot, live while the kick plays.
    if (Object* shin = rig.bone(BodyPart::RightLeg)) {
        // Hung on the lower leg and offset down to the foot, so the volume swings along with the
        // kick clip.
        Object& toe = scene.createObject("KickPoint", &shin->transform());
        toe.transform().setLocalPosition({0.f, -0.42f, 0.08f});
        Object& volume = scene.createObject("KickVolume", &toe.transform());
        volume.setLayer(Layers::kIgnoreRaycast);
        auto& ball = volume.addComponent<SphereCollider>();
        ball.setRadius(0.22f);
        ball.setTrigger(true);
        // Must equal the state name in the base layer of SurvivorController; renaming the state
        // means changing both.
        volume.addComponent<ZKickHandler>().kickState = "Melee_Kick";
    }
}

}  // namespace

// Assembles one survivor and returns its root. The look decides the object's name, the body's size
// and its colours; everything else is the same for players and bots, and what a given survivor
// does not need is listed for switching off near the end.
Object& SurvivorTemplate::build(Scene& scene, Look look) {
    const Layers& layers = Layers::defaults();
    const int playerLayer = layers.nameToLayer("Player");
    SurvivorPalette& palette = scene.engine().shared<SurvivorPalette>();

    Object& root = scene.createObject(look == Look::Player ? "Survivor" : look == Look::BotMale ? "BotM" : "BotF");
    root.setTag("Player");
    root.setLayer(playerLayer);
    root.addComponent<NetView>();
    auto& input = root.addComponent<ZPlayerInput>();
    auto& pm = root.addComponent<PlayerMovement>();
    auto& sfx = root.addComponent<CameraSFXProcessor>();
    Transform& rt = root.transform();

    // ---- body ---------------------------------------------------------------------------------
    Object& body = HumanoidBuilder::build(scene, bodyLook(look), "Body");
    body.transform().setParent(&rt, false);
    body.setTag("Player");
    body.setLayer(playerLayer);
    auto& rig = *body.getComponent<HumanoidRig>();
    recolour(rig, look, palette);
    auto& anim = *body.getComponent<Animator>();
    // One controller instance serves all survivors and is const, so anything that differs between
    // them has to live in the Animator.
    anim.setRuntimeAnimatorController(SurvivorController::controller());
    // The walk, run and sprint clips carry the travel in their root motion; without this the legs
    // would move and the body stay where it is.
    anim.setApplyRootMotion(true);
    auto& capsule = body.addComponent<CharacterBody>();
    capsule.setRadius(0.3f);
    capsule.setHeight(1.8f);
    // Half the height, which puts the bottom of the capsule at the body's origin, where the feet
    // are. Change the two together.
    capsule.setCenter({0.f, 0.9f, 0.f});
    capsule.stepOffset = 0.35f;
    capsule.slopeLimit = 50.f;
    // The aim twist comes before the hand IK so the hands find the weapon where it ends up.
    body.addComponent<SurvivorAimPose>();
    body.addComponent<PlayerAnimIK>();
    pm.animatorObj = body.handle();
    dress(scene, rig, pm);
    addHealth(scene, root, body, rig);
    PickupTemplates::addSurvivorTrigger(scene, body);

    // Attached to the right palm, the hand the throw clip uses, so the spawn point follows the arm
    // through the throw.
    Object& grenadePoint = scene.createObject("GrenadeSpawnPoint", &rig.bone(BodyPart::RightPalm)->transform());
    grenadePoint.transform().setLocalPosition({0.f, -0.12f, 0.06f});
    pm.grenadeSpawnPoint = grenadePoint.handle();

    // The melee camera sits off the right shoulder, in front, looking back at the chest.
    Object& meleeCam = scene.createObject("MeleeCam", &body.transform());
    meleeCam.transform().setLocalPosition({1.5f, 1.7f, 1.9f});
    // Aims from the camera's own position at a point 1.2 above the body's origin, along (-1.5,
    // -0.5, -1.9) before normalising. The position is repeated from the line that places the
    // camera, so moving it means editing both.
    meleeCam.transform().setLocalRotation(LookRotation(Normalized(Vec3(0.f, 1.2f, 0.f) - Vec3(1.5f, 1.7f, 1.9f)), kVec3Up));
    pm.meleeCam = meleeCam.handle();

    // ---- camera rig ---------------------------------------------------------------------------
    pm.camDefTPSLocalPos = {0.7f, 0.3f, -3.f};
    pm.camAimingOffset = {0.5f, 0.12f, -1.1f};
    // Side view: 9 back along the heading, 1.4 to its right, 1.5 above the pivot.
    pm.camDefSideLocalPos = {9.f, 1.5f, 1.4f};
    // Hangs on the root beside the body, not under it, so the body's turns and animation do not
    // swing the camera.
    Object& pivot = scene.createObject("GimbalPivot", &rt);
    pivot.transform().setLocalPosition({0.f, 1.4f, 0.f});
    Object& holder = scene.createObject("CameraHolder", &pivot.transform());
    // With the pivot at 1.4 and this offset of 0.3, the holder rests 1.7 above the root, 3 behind
    // it and 0.7 to the right.
    holder.transform().setLocalPosition(pm.camDefTPSLocalPos);
    pm.gimbalPivot = pivot.handle();
    pm.cameraHolder = holder.handle();
    // Hand targets of the first-person view: the weapon held out in front of the camera.
    Object& lhand = scene.createObject("LHandIK", &holder.transform());
    lhand.transform().setLocalPosition({-0.12f, -0.3f, 0.65f});
    Object& rhand = scene.createObject("RHandIK", &holder.transform());
    rhand.transform().setLocalPosition({0.18f, -0.34f, 0.3f});
    pm.LHandIK = lhand.handle();
    pm.RHandIK = rhand.handle();
    Object& raycaster = scene.createObject("CommonRaycaster", &pivot.transform());
    raycaster.transform().setLocalPosition({0.f, -0.1f, 0.f});
    pm.commonRaycaster = raycaster.handle();
    // The listener sits on the pivot and not on the camera holder, so sounds are heard from the
    // survivor's place and not from 3 units behind it.
    Object& ears = scene.createObject("Ears", &pivot.transform());
    ears.addComponent<AudioListener>();

    sfx.cameraAnchor = holder.handle();
    sfx.camDirection = {-0.55f, 0.35f, 0.75f};
    sfx.camDistance = 14.f;

    // ---- aim target and crosshairs --------------------------------------------------------------
    ContentLibrary& lib = ContentLibrary::of(scene.engine());
    // Both world crosshairs are children of this point, so moving the target moves them with it.
    Object& aim = scene.createObject("AimTarget", &rt);
    aim.transform().setLocalPosition({0.f, 1.3f, 10.f});
    pm.aimTarget = aim.handle();
    Object& cross = scene.createObject("Crosshair", &aim.transform());
    cross.addComponent<MeshRenderer>(lib.mesh("survivor/crosshair", crossMesh), lib.material("led"));
    pm.crosshair = cross.handle();
    Object& laser = scene.createObject("LaserCrosshair", &aim.transform());
    laser.addComponent<MeshRenderer>(lib.mesh("survivor/laserDot", [] { return MeshBuilder::sphere(0.12f, 10, 6); }),
                                     lib.material("led"));
    pm.lasercrosshair = laser.handle();

    Object& crossCanvas = screenCanvas(scene, rt, "CrosshairCanvas", 5);
    Object& plCross = image(scene, crossCanvas.transform(), "PlCrosshair", Sprite::ring(64, 5), {1.f, 1.f, 1.f, 0.85f});
    // Anchored to the bottom left corner, so its position reads as canvas coordinates: {640, 360}
    // is the middle of the 1280 by 720 reference.
    rect(plCross, {0.f, 0.f}, {640.f, 360.f}, {34.f, 34.f});
    rect(image(scene, plCross.transform(), "Dot", Sprite::circle(16), {1.f, 0.3f, 0.15f, 0.95f}), {0.5f, 0.5f}, {0.f, 0.f},
         {6.f, 6.f});
    pm.pl_crosshair = plCross.handle();
    PerksProcessor& perks = PerkTemplates::addPerks(scene, root, body, aim, crossCanvas);

    // ---- touch stick and look pad -------------------------------------------------------------
    Object& touch = screenCanvas(scene, rt, "TouchCanvas", 6);
    touch.addComponent<TouchControlsView>();
    // The two sticks mirror each other from opposite bottom corners. With a ring 210 wide, 190
    // from the side leaves 85 units of margin, and 175 from the bottom leaves 70.
    auto [leftBack, leftThumb] = stick(scene, touch.transform(), "LeftStick", {0.f, 0.f}, {190.f, 175.f});
    auto [rightBack, rightThumb] = stick(scene, touch.transform(), "RightPad", {1.f, 0.f}, {-190.f, 175.f});
    input.leftTP_back = leftBack;
    input.leftTP_thumb = leftThumb;
    input.rightTP_back = rightBack;
    input.rightTP_thumb = rightThumb;
    input.fireRateSwitchSound = "fire_rate_switch";

    // ---- controller settings --------------------------------------------------------------------
    // Ground, level surfaces, zombie parts ("Water") and survivors.
    pm.lm = layers.mask({"Default", "Water", "Player"});
    pm.grenade = "grenade";
    pm.camType = CamType::side;
    // Set before the call below, which receives this same list; assigning it afterwards would
    // throw away anything added there.
    pm.multiplayerTurnOffObj = {crossCanvas.handle(), touch.handle(), ears.handle(), laser.handle()};
    HudTemplates::addLocalHud(scene, rt, pm.multiplayerTurnOffObj);
    // Looks the HUD up by name, so it has to come after addLocalHud. If there is no such child,
    // the perk bar is left out.
    if (Transform* hud = rt.find("HUD")) PerkTemplates::addPerkBar(scene, *hud, perks);
    SurvivorWeapons::build(scene, root, rig, pm);
    return root;
}

// The explicit Object& return type is needed: without it a lambda would return by value and try to
// copy the object. Nothing is captured, so the factories stay valid after this call.
void SurvivorTemplate::registerTemplates(Engine& engine) {
    Templates& t = engine.templates();
    t.add(std::string(kPlayer), [](Scene& s) -> Object& { return build(s, Look::Player); });
    t.add(std::string(kBotMale), [](Scene& s) -> Object& { return build(s, Look::BotMale); });
    t.add(std::string(kBotFemale), [](Scene& s) -> Object& { return build(s, Look::BotFemale); });
}

// Creates the pieces of all eight outfits at once, so changing clothes later takes only showing
// and hiding. The result is in outfit order and names each piece's outfit and group; a piece whose
// bone the rig lacks is skipped, so the list can be shorter than the table.
std::vector<SurvivorTemplate::OutfitPiece> SurvivorTemplate::hangOutfits(Scene& scene, HumanoidRig& rig) {
    ContentLibrary& lib = ContentLibrary::of(scene.engine());
    SurvivorPalette& palette = scene.engine().shared<SurvivorPalette>();
    std::vector<OutfitPiece> out;
    for (int o = 0; o < kOutfitCount; ++o) {
        for (const PieceDef& def : kOutfits[o]) {
            Object* bone = rig.bone(def.bone);
            if (!bone) continue;
            // The key holds the piece number alone: the vests of four outfits all ask for
            // "survivor/outfit/3". The mesh must therefore depend on nothing but the piece; outfit
            // and colour belong in the object and its material.
            const std::string key = "survivor/outfit/" + std::to_string(int(def.piece));
            Object& piece = scene.createObject("Outfit" + std::to_string(o) + "_" + def.name, &bone->transform());
            // Starts in colour 0 of its group, so cloth begins olive and gear khaki until another
            // colour is chosen.
            piece.addComponent<MeshRenderer>(lib.mesh(key, [&] { return buildPiece(def.piece); }), palette.groups[def.group][0]);
            // Hidden until the outfit is chosen; outfit 0 is what a survivor wears meanwhile.
            piece.setActive(o == 0);
            // Passes a plain pointer to an object the scene created; dress stores handles made
            // from it instead of keeping the pointer.
            out.push_back({&piece, o, def.group});
        }
    }
    return out;
}

// Gives the materials of one group in colour order. A group out of range is clamped, so -1 gives
// cloth and 7 gives gear. The reference points into the engine's palette and must not outlive it.
const std::vector<MaterialPtr>& SurvivorTemplate::outfitColours(Engine& engine, int group) {
    SurvivorPalette& palette = engine.shared<SurvivorPalette>();
    return palette.groups[std::clamp(group, 0, kOutfitGroupCount - 1)];
}

}  // namespace zs
