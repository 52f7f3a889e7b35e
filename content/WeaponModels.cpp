/*
 * Turns a weapon name into a model made of boxes and cylinders. The name is checked against the
 * weapon list, a table gives its parts and two marker positions, and the parts are grouped by
 * material so that each group becomes one mesh on a child of the model's root. Meshes are asked of
 * the content library by key, with a callback that builds them. The registered templates run the
 * same build, so a model made through a template matches one built directly.
 */
#include "content/WeaponModels.h"

#include "content/ContentLibrary.h"
#include "engine/core/Log.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Scene.h"

#include <cmath>
#include <map>
#include <vector>

namespace zs {

namespace {

// Tube and Drum are both cylinders along the barrel axis and differ only in their number of sides,
// 10 against 16, since a drum is usually the wider shape.
enum class Shape { Box, Tube, Drum };

// The material string does double duty: it groups the parts in build() and names the child object
// that draws them. Only boxes use pitch; cylinders ignore it.
struct Part {
    const char* material;
    Shape shape;
    Vec3 center;
    Vec3 size;          // box: full size; tube/drum: (radius, -, length)
    float pitch = 0.f;  // degrees about x (grips lean back)
};

// Both marker positions are in the root's space, like the part centers, so moving a barrel means
// moving the muzzle by hand as well.
struct Model {
    std::vector<Part> parts;
    Vec3 muzzle;
    Vec3 supportHand;
};

// Dimensions in metres, grip at the origin, barrel toward +z.
Model modelOf(std::string_view w) {
    // Sizes are full lengths around the center: the tube at z 0.16 with length 0.02 spans 0.15 to
    // 0.17, and the muzzle sits at that front end.
    if (w == "pistole")
        return {{{"gun_metal", Shape::Box, {0.f, 0.055f, 0.06f}, {0.032f, 0.034f, 0.19f}},
                 {"gun_polymer", Shape::Box, {0.f, 0.03f, 0.05f}, {0.03f, 0.02f, 0.16f}},
                 {"gun_polymer", Shape::Box, {0.f, -0.03f, -0.005f}, {0.03f, 0.11f, 0.045f}, -14.f},
                 {"gun_steel", Shape::Tube, {0.f, 0.055f, 0.16f}, {0.007f, 0.f, 0.02f}}},
                {0.f, 0.055f, 0.17f},
                {0.f, -0.02f, 0.02f}};
    // There is no barrel tube here; the upper box reaches z 0.07 + 0.125 = 0.195 and the muzzle
    // lies just ahead of it.
    if (w == "desert")
        return {{{"gun_steel", Shape::Box, {0.f, 0.06f, 0.07f}, {0.038f, 0.045f, 0.25f}},
                 {"gun_steel", Shape::Box, {0.f, 0.03f, 0.05f}, {0.034f, 0.025f, 0.19f}},
                 {"gun_polymer", Shape::Box, {0.f, -0.035f, -0.01f}, {0.034f, 0.12f, 0.05f}, -16.f},
                 {"gun_metal", Shape::Box, {0.f, 0.085f, 0.0f}, {0.012f, 0.01f, 0.03f}}},
                {0.f, 0.06f, 0.2f},
                {0.f, -0.02f, 0.02f}};
    // Two weapons share this layout and differ in barrel length and grip material.
    if (w == "revolver" || w == "trusty44") {
        const bool longBarrel = w == "trusty44";
        // The barrel starts at z 0.05 in both cases, and its center, the front sight and the
        // muzzle are all derived from this length. For 0.24 the tube is centered at 0.17 and ends
        // at 0.29, where the muzzle is.
        const float barrel = longBarrel ? 0.24f : 0.15f;
        return {{{"gun_steel", Shape::Tube, {0.f, 0.055f, 0.05f + barrel * 0.5f}, {0.011f, 0.f, barrel}},
                 {"gun_steel", Shape::Drum, {0.f, 0.045f, 0.03f}, {0.026f, 0.f, 0.05f}},
                 {"gun_metal", Shape::Box, {0.f, 0.035f, 0.01f}, {0.026f, 0.05f, 0.09f}},
                 {longBarrel ? "gun_wood" : "gun_polymer", Shape::Box, {0.f, -0.03f, -0.02f}, {0.03f, 0.1f, 0.045f}, -20.f},
                 {"brass", Shape::Box, {0.f, 0.075f, 0.05f + barrel}, {0.006f, 0.012f, 0.01f}}},
                {0.f, 0.055f, 0.05f + barrel},
                {0.f, -0.02f, 0.02f}};
    }
    if (w == "pp90")
        return {{{"gun_polymer", Shape::Box, {0.f, 0.05f, 0.1f}, {0.05f, 0.07f, 0.3f}},
                 {"gun_metal", Shape::Tube, {0.f, 0.06f, 0.28f}, {0.01f, 0.f, 0.07f}},
                 {"gun_metal", Shape::Box, {0.f, -0.04f, 0.13f}, {0.03f, 0.13f, 0.04f}, 8.f},
                 {"gun_polymer", Shape::Box, {0.f, -0.02f, -0.01f}, {0.035f, 0.09f, 0.045f}, -12.f},
                 {"gun_metal", Shape::Box, {0.f, 0.09f, 0.06f}, {0.02f, 0.012f, 0.1f}}},
                {0.f, 0.06f, 0.32f},
                {0.f, -0.04f, 0.16f}};
    // The barrel starts at z 0.32 but the receiver ends at 0.30; the wooden box from 0.29 to 0.51
    // hides that gap, so keep it overlapping both.
    if (w == "rifle")
        return {{{"gun_metal", Shape::Box, {0.f, 0.05f, 0.12f}, {0.05f, 0.08f, 0.36f}},
                 {"gun_metal", Shape::Tube, {0.f, 0.06f, 0.5f}, {0.012f, 0.f, 0.36f}},
                 {"gun_wood", Shape::Box, {0.f, 0.05f, 0.4f}, {0.055f, 0.06f, 0.22f}},
                 {"gun_wood", Shape::Box, {0.f, 0.03f, -0.2f}, {0.045f, 0.1f, 0.28f}, 6.f},
                 {"gun_metal", Shape::Box, {0.f, -0.06f, 0.16f}, {0.03f, 0.15f, 0.05f}, 18.f},
                 {"gun_polymer", Shape::Box, {0.f, -0.03f, 0.f}, {0.035f, 0.09f, 0.04f}, -14.f},
                 {"gun_metal", Shape::Box, {0.f, 0.105f, 0.62f}, {0.008f, 0.03f, 0.01f}}},
                {0.f, 0.06f, 0.68f},
                {0.f, 0.0f, 0.4f}};
    // The muzzle belongs to the upper tube, which ends at z 0.76; the lower tube stops at 0.64.
    if (w == "shotgun")
        return {{{"gun_metal", Shape::Box, {0.f, 0.05f, 0.08f}, {0.05f, 0.075f, 0.26f}},
                 {"gun_steel", Shape::Tube, {0.f, 0.07f, 0.48f}, {0.016f, 0.f, 0.56f}},
                 {"gun_metal", Shape::Tube, {0.f, 0.035f, 0.42f}, {0.014f, 0.f, 0.44f}},
                 {"gun_wood", Shape::Box, {0.f, 0.03f, 0.42f}, {0.05f, 0.05f, 0.18f}},
                 {"gun_wood", Shape::Box, {0.f, 0.02f, -0.22f}, {0.045f, 0.11f, 0.32f}, 8.f},
                 {"gun_polymer", Shape::Box, {0.f, -0.03f, -0.01f}, {0.035f, 0.08f, 0.04f}, -14.f}},
                {0.f, 0.07f, 0.76f},
                {0.f, 0.0f, 0.42f}};
    if (w == "sniper")
        return {{{"gun_polymer", Shape::Box, {0.f, 0.05f, 0.12f}, {0.055f, 0.08f, 0.5f}},
                 {"gun_metal", Shape::Tube, {0.f, 0.065f, 0.68f}, {0.013f, 0.f, 0.62f}},
                 {"gun_metal", Shape::Tube, {0.f, 0.135f, 0.12f}, {0.022f, 0.f, 0.32f}},
                 {"gun_metal", Shape::Box, {0.f, 0.1f, 0.12f}, {0.02f, 0.04f, 0.06f}},
                 {"gun_polymer", Shape::Box, {0.f, 0.04f, -0.24f}, {0.05f, 0.12f, 0.3f}, 4.f},
                 {"gun_metal", Shape::Box, {0.f, -0.04f, 0.1f}, {0.03f, 0.08f, 0.06f}},
                 {"gun_steel", Shape::Tube, {0.f, 0.065f, 1.01f}, {0.02f, 0.f, 0.06f}}},
                {0.f, 0.065f, 1.05f},
                {0.f, 0.0f, 0.36f}};
    // The muzzle lies on the axis of the barrel ring, not at the tip of one barrel.
    if (w == "minigun") {
        Model m{{{"gun_metal", Shape::Drum, {0.f, 0.05f, 0.05f}, {0.085f, 0.f, 0.22f}},
                 {"gun_polymer", Shape::Box, {0.f, 0.16f, 0.02f}, {0.04f, 0.05f, 0.2f}},
                 {"gun_metal", Shape::Box, {0.1f, 0.0f, -0.04f}, {0.09f, 0.14f, 0.16f}},
                 {"gun_steel", Shape::Drum, {0.f, 0.05f, 0.55f}, {0.07f, 0.f, 0.03f}},
                 {"gun_steel", Shape::Drum, {0.f, 0.05f, 0.84f}, {0.07f, 0.f, 0.03f}}},
                {0.f, 0.05f, 0.9f},
                {0.f, 0.16f, 0.02f}};
        // Places the barrels every 60 degrees on a circle of radius 0.045 around y 0.05. With i =
        // 1 the center is at x 0.0225, y about 0.089. Their outer edge lies at 0.045 + 0.012 =
        // 0.057, inside the two front drums of radius 0.07.
        for (int i = 0; i < 6; ++i) {
            const float a = float(i) * 60.f * kDeg2Rad;
            m.parts.push_back({"gun_steel", Shape::Tube,
                               {0.045f * std::cos(a), 0.05f + 0.045f * std::sin(a), 0.5f}, {0.012f, 0.f, 0.72f}});
        }
        return m;
    }
    if (w == "flamer")
        return {{{"gun_metal", Shape::Box, {0.f, 0.05f, 0.1f}, {0.06f, 0.08f, 0.34f}},
                 {"gun_tank", Shape::Tube, {0.f, -0.06f, 0.18f}, {0.055f, 0.f, 0.3f}},
                 {"gun_steel", Shape::Tube, {0.f, 0.06f, 0.42f}, {0.018f, 0.f, 0.3f}},
                 {"gun_steel", Shape::Drum, {0.f, 0.06f, 0.58f}, {0.03f, 0.f, 0.04f}},
                 {"gun_polymer", Shape::Box, {0.f, -0.02f, -0.02f}, {0.035f, 0.1f, 0.045f}, -12.f},
                 {"gun_polymer", Shape::Box, {0.f, 0.02f, 0.3f}, {0.03f, 0.09f, 0.035f}},
                 {"led", Shape::Box, {0.f, 0.035f, 0.6f}, {0.012f, 0.012f, 0.012f}}},
                {0.f, 0.06f, 0.61f},
                {0.f, 0.02f, 0.3f}};
    // Reached only by a name without a branch above. A name added to kWeaponNames alone would pass
    // known() and give a model with markers but no parts, without an error line.
    return {};
}

// One builder collects all parts of a material, so each part sets its own transform before its
// shape is added.
void addPart(MeshBuilder& b, const Part& p) {
    switch (p.shape) {
    case Shape::Box: b.setTransform(TRS(p.center, AngleAxis(p.pitch, kVec3Right), kVec3One)).addBox(p.size); break;
    case Shape::Tube:
    case Shape::Drum:
        // Cylinders run along y; turn them onto the barrel axis.
        b.setTransform(TRS(p.center, AngleAxis(90.f, kVec3Right), kVec3One))
            .addCylinder(p.size.x, p.size.z, p.shape == Shape::Tube ? 10 : 16);
        break;
    }
}

// The match is exact and case-sensitive.
bool known(std::string_view w) {
    for (std::string_view n : WeaponModels::kWeaponNames)
        if (n == w) return true;
    return false;
}

}  // namespace

std::string WeaponModels::templateName(std::string_view weapon) { return "weapon_" + std::string(weapon); }

// An unknown name is turned down before anything is created, so the scene stays unchanged on
// failure.
Object* WeaponModels::build(Scene& scene, std::string_view weapon) {
    if (!known(weapon)) {
        logError("No weapon model named \"", std::string(weapon), "\"");
        return nullptr;
    }
    ContentLibrary& lib = ContentLibrary::of(scene.engine());
    // Must outlive the loop below, because byMaterial keeps pointers into its parts; being const,
    // the vector cannot reallocate under them.
    const Model model = modelOf(weapon);
    Object& root = scene.createObject(std::string(weapon));
    std::map<std::string, std::vector<const Part*>> byMaterial;
    for (const Part& p : model.parts) byMaterial[p.material].push_back(&p);
    for (auto& [material, parts] : byMaterial) {
        // The weapon is part of the key because a material such as "gun_metal" stands for
        // different geometry in each weapon.
        const std::string key = "weapon/" + std::string(weapon) + "/" + material;
        // The callback captures by reference, so it may only run during this call. Naming parts
        // again in the capture list is needed where a lambda cannot capture a structured binding
        // directly.
        MeshPtr mesh = lib.mesh(key, [&, &parts = parts] {
            MeshBuilder b;
            for (const Part* p : parts) addPart(b, *p);
            return b.build(key);
        });
        Object& piece = scene.createObject(material, &root.transform());
        piece.addComponent<MeshRenderer>(mesh, lib.material(material));
    }
    scene.createObject("Muzzle", &root.transform()).transform().setLocalPosition(model.muzzle);
    scene.createObject("SupportHand", &root.transform()).transform().setLocalPosition(model.supportHand);
    return &root;
}

void WeaponModels::registerTemplates(Engine& engine) {
    for (std::string_view w : kWeaponNames) {
        const std::string name(w);
        // The name is captured as an owned copy because the callback outlives this loop.
        // Dereferencing the result relies on build() returning null only for names outside
        // kWeaponNames, the list walked here.
        engine.templates().add(templateName(w), [name](Scene& s) -> Object& { return *build(s, name); });
    }
}

}  // namespace zs
