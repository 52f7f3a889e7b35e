/*
 * Builds pick-up models from boxes, cylinders and spheres, grouped by material. build() finds the
 * model's paint function by name and runs it; each call that function makes to its painter becomes
 * one mesh on one child of the model's root, with mesh and material taken from the content
 * library. registerTemplates wraps build() so that scenes can create the same models by name.
 */
#include "content/PickupModels.h"

#include "content/ContentLibrary.h"
#include "engine/core/Log.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Scene.h"

#include <functional>
#include <map>
#include <string>

namespace zs {

namespace {

using Painter = std::function<void(const char* material, const std::function<void(MeshBuilder&)>& add)>;

Mat4 at(const Vec3& p, const Quat& r = kQuatIdentity, const Vec3& s = kVec3One) { return TRS(p, r, s); }

void ammoBox(const Painter& paint) {
    paint("ammo_box", [](MeshBuilder& b) {
        b.setTransform(at({0.f, 0.13f, 0.f})).addBox({0.5f, 0.26f, 0.3f});
        // The tint is set after the body has been added, so it darkens only the lid, which
        // overhangs the box by 0.01 on each side.
        b.setColor({0.7f, 0.7f, 0.7f, 1.f}).setTransform(at({0.f, 0.275f, 0.f})).addBox({0.52f, 0.04f, 0.32f});
    });
    paint("brass", [](MeshBuilder& b) {
        // Five rounds in a row, from x = -0.16 to 0.16.
        for (int i = 0; i < 5; ++i)
            b.setTransform(at({-0.16f + 0.08f * i, 0.33f, 0.f})).addCylinder(0.018f, 0.08f, 8);
    });
    // The box front is at z = 0.15 and the label's face at 0.156; flush surfaces would flicker.
    paint("warning_yellow", [](MeshBuilder& b) { b.setTransform(at({0.f, 0.13f, 0.151f})).addBox({0.3f, 0.06f, 0.01f}); });
}

void medkit(const Painter& paint) {
    paint("medkit", [](MeshBuilder& b) {
        b.setTransform(at({0.f, 0.15f, 0.f})).addBox({0.45f, 0.3f, 0.15f});
        b.setColor({0.6f, 0.6f, 0.6f, 1.f}).setTransform(at({0.f, 0.33f, 0.f})).addBox({0.16f, 0.04f, 0.04f});
    });
    paint("medkit_cross", [](MeshBuilder& b) {
        // The cross is made on both faces, each standing just proud of the case's half depth of
        // 0.075.
        for (float z : {0.077f, -0.077f}) {
            b.setTransform(at({0.f, 0.15f, z})).addBox({0.18f, 0.06f, 0.01f});
            b.setTransform(at({0.f, 0.15f, z})).addBox({0.06f, 0.18f, 0.01f});
        }
    });
}

void armor(const Painter& paint) {
    paint("armor", [](MeshBuilder& b) {
        b.setTransform(at({0.f, 0.3f, 0.f})).addBox({0.42f, 0.5f, 0.16f});
        for (float x : {-0.14f, 0.14f}) b.setTransform(at({x, 0.6f, 0.f})).addBox({0.09f, 0.12f, 0.15f});
    });
    paint("gun_polymer", [](MeshBuilder& b) {
        for (float z : {0.085f, -0.085f}) b.setTransform(at({0.f, 0.32f, z})).addBox({0.34f, 0.36f, 0.02f});
        b.setTransform(at({0.f, 0.1f, 0.f})).addBox({0.44f, 0.05f, 0.18f});
    });
}

void grenade(const Painter& paint) {
    // The stretch gives a half height of about 0.056, so with its centre at 0.06 the body rests
    // almost on the ground.
    paint("grenade", [](MeshBuilder& b) { b.setTransform(at({0.f, 0.06f, 0.f}, kQuatIdentity, {1.f, 1.25f, 1.f})).addSphere(0.045f, 12, 8); });
    paint("gun_steel", [](MeshBuilder& b) {
        b.setTransform(at({0.f, 0.125f, 0.f})).addCylinder(0.018f, 0.03f, 10);
        b.setTransform(at({0.025f, 0.1f, 0.f}, AngleAxis(-12.f, kVec3Forward))).addBox({0.012f, 0.07f, 0.02f});
        b.setTransform(at({-0.03f, 0.13f, 0.f}, AngleAxis(90.f, kVec3Forward))).addCylinder(0.012f, 0.004f, 10);
    });
}

void bomb(const Painter& paint) {
    paint("explosive", [](MeshBuilder& b) {
        // The sticks are 0.06 apart and 0.03 in radius, so they touch each other and the ground.
        for (float x : {-0.06f, 0.f, 0.06f})
            b.setTransform(at({x, 0.03f, 0.f}, AngleAxis(90.f, kVec3Right))).addCylinder(0.03f, 0.28f, 10);
        b.setTransform(at({0.f, 0.085f, 0.f}, AngleAxis(90.f, kVec3Right))).addCylinder(0.03f, 0.28f, 10);
    });
    paint("warning_yellow", [](MeshBuilder& b) {
        for (float z : {-0.08f, 0.08f}) b.setTransform(at({0.f, 0.055f, z})).addBox({0.2f, 0.12f, 0.03f});
    });
    paint("gun_polymer", [](MeshBuilder& b) { b.setTransform(at({0.f, 0.13f, 0.f})).addBox({0.08f, 0.03f, 0.06f}); });
    paint("led", [](MeshBuilder& b) { b.setTransform(at({0.02f, 0.15f, 0.f})).addBox({0.015f, 0.012f, 0.015f}); });
}

// Built on first use and then kept for the whole run. A new model needs its paint function listed
// here.
const std::map<std::string_view, void (*)(const Painter&)>& models() {
    static const std::map<std::string_view, void (*)(const Painter&)> kModels = {
        {"pickup_ammo", ammoBox}, {"pickup_medkit", medkit}, {"pickup_armor", armor},
        {PickupModels::kGrenadeModel, grenade}, {"bomb", bomb}};
    return kModels;
}

}  // namespace

// An unknown name is logged and gives null before anything is created in the scene.
Object* PickupModels::build(Scene& scene, std::string_view name) {
    auto it = models().find(name);
    if (it == models().end()) {
        logError("No pick-up model named \"", std::string(name), "\"");
        return nullptr;
    }
    ContentLibrary& lib = ContentLibrary::of(scene.engine());
    Object& root = scene.createObject(std::string(name));
    it->second([&](const char* material, const std::function<void(MeshBuilder&)>& add) {
        // Gives keys such as "bomb/led". A paint function should therefore use each material once,
        // as a second call would ask for a different shape under the same key.
        const std::string key = std::string(name) + "/" + material;
        MeshPtr mesh = lib.mesh(key, [&] {
            MeshBuilder b;
            add(b);
            return b.build(key);
        });
        scene.createObject(material, &root.transform()).addComponent<MeshRenderer>(mesh, lib.material(material));
    });
    return &root;
}

void PickupModels::registerTemplates(Engine& engine) {
    for (std::string_view n : kTemplateNames) {
        const std::string name(n);
        // The lambda keeps its own copy of the name because it runs long after the loop. It
        // dereferences the result, so every entry of kTemplateNames must be in models().
        engine.templates().add(name, [name](Scene& s) -> Object& { return *build(s, name); });
    }
}

}  // namespace zs
