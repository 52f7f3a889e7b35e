/*
 * Builds pick-ups on demand from functions stored in the engine's template table under string
 * keys. Each pick-up is a plain root with a glow light and a "Lut" child that holds the trigger
 * box, the model and the LutWeapon data. Level pick-ups stand still on a bare root, while zombie
 * loot puts a solid box and a rigid body on the root and reuses the same child. The survivor's
 * side is built apart: a trigger with LutPickup that follows the body, linked to a warning sign.
 */
#include "content/PickupTemplates.h"

#include "content/PickupModels.h"
#include "content/WeaponModels.h"
#include "content/ZombieTemplates.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/ClipLibrary.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Layers.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Light.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "weapons/LutPickup.h"
#include "weapons/LutWeapon.h"

namespace zs {

namespace {

// Filled by position in the calls below, so the order of the fields matters.
struct PickupLook {
    std::string model;  // PickupModels name, or a weapon's name
    // Selects the builder that reads `model`, and whether the model is laid on its side.
    bool weapon = false;
    Color glow;
    // Scales the model alone; the trigger box keeps the size it is given.
    float scale = 1.f;
};

// The taken part ("Lut", tagged "weaponLut", spinning with its model) under the pick-up's root.
LutWeapon& lutPart(Scene& scene, Object& root, const PickupLook& look, const Vec3& boxSize) {
    Object& lut = scene.createObject("Lut", &root.transform());
    lut.setTag("weaponLut");
    auto& box = lut.addComponent<BoxCollider>();
    box.setSize(boxSize);
    // Raised by half its height so that the box stands on the part's origin: a box 1.2 high is
    // centred at 0.6 and spans 0 to 1.2.
    box.setCenter({0.f, boxSize.y * 0.5f, 0.f});
    box.setTrigger(true);
    // PickupModels gives nullptr for an unknown name; the pick-up then keeps its trigger and data
    // but has no model.
    Object* m = look.weapon ? WeaponModels::build(scene, look.model) : PickupModels::build(scene, look.model);
    if (m) {
        m->transform().setParent(&lut.transform(), false);
        // Weapons lie on their side a little above the ground, grip to the centre.
        if (look.weapon) {
            m->transform().setLocalPosition({0.f, 0.35f, -0.2f});
            m->transform().setLocalRotation(Euler(0.f, 0.f, 90.f));
        }
        m->transform().setLocalScale(Vec3(look.scale));
    }
    // Returned so that the caller can set type and amount, which are left at their defaults here.
    return lut.addComponent<LutWeapon>();
}

// The light hangs on the root rather than on "Lut", so it takes no part in that child's spin.
void glow(Scene& scene, Object& root, const Color& colour) {
    Object& o = scene.createObject("Glow", &root.transform());
    o.transform().setLocalPosition({0.f, 0.9f, 0.f});
    auto& l = o.addComponent<Light>();
    l.setType(LightType::Point);
    l.setColor(colour);
    l.setIntensity(1.4f);
    l.setRange(3.f);
}

// The root gets neither collider nor body, so nothing here makes a level pick-up fall or roll.
Object& levelPickup(Scene& scene, const char* name, const PickupLook& look, int32_t type, float amount) {
    Object& root = scene.createObject(name);
    LutWeapon& lut = lutPart(scene, root, look, {0.9f, 1.2f, 0.9f});
    lut.lutType = type;
    lut.lutAmount = amount;
    glow(scene, root, look.glow);
    return root;
}

constexpr Color kAmmoGlow{1.f, 0.75f, 0.25f, 1.f};
constexpr Color kMedicalGlow{0.35f, 1.f, 0.45f, 1.f};
constexpr Color kArmorGlow{0.35f, 0.6f, 1.f, 1.f};
constexpr Color kWeaponGlow{0.9f, 0.95f, 1.f, 1.f};

// What one zombie carried: a small box that is thrown out, falls and rolls.
Object& zombieLoot(Scene& scene) {
    Object& root = scene.createObject("AmmoLut");
    auto& box = root.addComponent<BoxCollider>();
    // Not a trigger: this is the solid box the loot lands on. The trigger that lutPart adds is far
    // larger, 0.8 each way, so the loot can be reached without touching this one.
    box.setSize({0.31f, 0.2f, 0.19f});
    auto& rb = root.addComponent<RigidBody>();
    rb.setMass(2.f);
    rb.setDrag(0.2f);
    rb.setAngularDrag(0.5f);
    LutWeapon& lut = lutPart(scene, root, {"pickup_ammo", false, kAmmoGlow, 0.6f}, {0.8f, 0.8f, 0.8f});
    lut.lutType = LutWeapon::kAmmo;
    // It rolls with its body; a spin on top would make the box wobble about.
    lut.rotationSpeed = 0.f;
    // Half the solid box's height of 0.2: that box is centred on the root, and the model stands on
    // its origin, so this puts the model's foot at the box's bottom face.
    lut.transform().setLocalPosition({0.f, -0.1f, 0.f});
    glow(scene, root, kAmmoGlow);
    return root;
}

Object& warningSign(Scene& scene, Object& body) {
    Object& panel = scene.createObject("MustClearWarning", &body.transform());
    panel.transform().setLocalPosition({0.f, 2.5f, 0.f});
    // Brings canvas units down to world size: the 260 by 40 panel becomes 2.6 by 0.4.
    panel.transform().setLocalScale(Vec3(0.01f));
    auto& canvas = panel.addComponent<Canvas>();
    canvas.renderMode = RenderMode::WorldSpace;
    auto& r = panel.addComponent<RectTransform>();
    r.sizeDelta = {260.f, 40.f};
    Object& label = scene.createObject("Text", &panel.transform());
    auto& lr = label.addComponent<RectTransform>();
    // Anchors in opposite corners with a zero size delta stretch the label over the whole panel.
    lr.anchorMin = {0.f, 0.f};
    lr.anchorMax = {1.f, 1.f};
    lr.sizeDelta = {0.f, 0.f};
    auto& text = label.addComponent<Text>();
    text.text = std::string(PickupTemplates::kWarningText);
    text.fontSize = 26;
    text.alignment = TextAnchor::MiddleCenter;
    text.fontStyle = FontStyle::Bold;
    text.color = {1.f, 0.82f, 0.1f, 1.f};
    return panel;
}

}  // namespace

// Registration below builds its keys through this too, so the prefix is written once.
std::string PickupTemplates::weaponTemplate(std::string_view weapon) { return "lut_weapon_" + std::string(weapon); }

void PickupTemplates::addSurvivorTrigger(Scene& scene, Object& body) {
    Object& o = scene.createObject("PickupTrigger", &body.transform());
    // Off the survivors' layer: zombie blows and bot sensors look for the body, not for this.
    o.setLayer(Layers::kIgnoreRaycast);
    auto& box = o.addComponent<BoxCollider>();
    box.setSize({0.7f, 1.7f, 0.7f});
    // With a height of 1.7 the box spans 0.05 to 1.75 above the body's origin.
    box.setCenter({0.f, 0.9f, 0.f});
    box.setTrigger(true);
    // A kinematic body that follows the survivor, so the level's still volumes notice it.
    o.addComponent<RigidBody>().setIsKinematic(true);
    auto& source = o.addComponent<AudioSource>();
    source.playOnAwake = false;
    auto& pickup = o.addComponent<LutPickup>();
    // Without a ClipLibrary service the trigger still works out its pick-ups, and pickupClip stays
    // at its default.
    if (auto* clips = scene.engine().service<ClipLibrary>()) pickup.pickupClip = clips->get("pickup_ammo");
    // The sign hangs on the body, not on the trigger object, and is kept as a handle.
    pickup.mustClearWarning = warningSign(scene, body).handle();
}

void PickupTemplates::registerTemplates(Engine& engine) {
    Templates& t = engine.templates();
    t.add(std::string(kAmmo), [](Scene& s) -> Object& {
        return levelPickup(s, "AmmoPickup", {"pickup_ammo", false, kAmmoGlow, 1.5f}, LutWeapon::kAmmo, 0.f);
    });
    t.add(std::string(kMedkit), [](Scene& s) -> Object& {
        return levelPickup(s, "MedkitPickup", {"pickup_medkit", false, kMedicalGlow, 1.5f}, LutWeapon::kMedical,
                           kMedkitAmount);
    });
    t.add(std::string(kArmor), [](Scene& s) -> Object& {
        return levelPickup(s, "ArmorPickup", {"pickup_armor", false, kArmorGlow, 1.3f}, LutWeapon::kArmor, kArmorAmount);
    });
    for (size_t i = 0; i < WeaponModels::kWeaponNames.size(); ++i) {
        const std::string name(WeaponModels::kWeaponNames[i]);
        // The slot is the weapon's place in kWeaponNames, from 0, so reordering that table changes
        // the slots that pick-ups carry.
        const auto slot = static_cast<int32_t>(i);
        // Name and slot are captured by value because the builder runs long after this loop has
        // ended.
        t.add(weaponTemplate(name), [name, slot](Scene& s) -> Object& {
            Object& root = levelPickup(s, "WeaponPickup", {name, true, kWeaponGlow, 1.f}, LutWeapon::kWeapon, 0.f);
            // Finds the LutWeapon that lutPart has put on the "Lut" child, to add what levelPickup
            // does not set.
            LutWeapon* lut = root.getComponentInChildren<LutWeapon>();
            lut->weaponName = name;
            lut->slot = slot;
            return root;
        });
    }
    t.add(std::string(ZombieTemplates::kLootTemplate), zombieLoot);
}

}  // namespace zs
