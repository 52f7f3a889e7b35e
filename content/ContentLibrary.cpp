/*
 * Turns a fixed table of colours and surface values into named materials at construction, and
 * keeps a cache of meshes that fills as callers ask. Both maps hand out shared pointers, so
 * objects that use the same name draw with the same material or mesh, and a change made through
 * one pointer shows on the others. The library lives as a service on the engine, made on the first
 * call to of().
 */
#include "content/ContentLibrary.h"

#include "engine/core/Log.h"
#include "engine/scene/Engine.h"

namespace zs {

namespace {

struct PaletteEntry {
    const char* name;
    Color color;
    float specular;
    bool lit;
    Color emission;
};

// Warm daylight palette: surfaces muted and slightly desaturated so characters, pick-ups and
// effects read against them; highlights only on metal.
constexpr Color kNoEmission{0.f, 0.f, 0.f, 1.f};
// The names are the keys that content asks for, so renaming a row sends its users to the fallback.
// The "concrete" row has to stay, because material() counts on finding it. Glass and water are the
// rows with an alpha below 1, at 0.75 and 0.8.
const PaletteEntry kPalette[] = {
    // level surfaces
    {"plaster", {0.80f, 0.75f, 0.66f, 1.f}, 0.05f, true, kNoEmission},
    {"metal", {0.46f, 0.51f, 0.56f, 1.f}, 0.55f, true, kNoEmission},
    {"foliage", {0.27f, 0.44f, 0.20f, 1.f}, 0.05f, true, kNoEmission},
    {"rock", {0.50f, 0.48f, 0.45f, 1.f}, 0.10f, true, kNoEmission},
    {"wood", {0.50f, 0.32f, 0.18f, 1.f}, 0.10f, true, kNoEmission},
    {"brick", {0.62f, 0.31f, 0.24f, 1.f}, 0.05f, true, kNoEmission},
    {"concrete", {0.63f, 0.62f, 0.58f, 1.f}, 0.08f, true, kNoEmission},
    {"dirt", {0.52f, 0.45f, 0.34f, 1.f}, 0.02f, true, kNoEmission},
    {"glass", {0.42f, 0.58f, 0.68f, 0.75f}, 0.8f, true, kNoEmission},
    {"water", {0.20f, 0.36f, 0.46f, 0.8f}, 0.7f, true, kNoEmission},
    {"grass", {0.36f, 0.50f, 0.24f, 1.f}, 0.02f, true, kNoEmission},
    {"asphalt", {0.26f, 0.26f, 0.28f, 1.f}, 0.05f, true, kNoEmission},
    {"roof", {0.36f, 0.22f, 0.18f, 1.f}, 0.05f, true, kNoEmission},
    // characters
    {"skin", {0.86f, 0.66f, 0.52f, 1.f}, 0.10f, true, kNoEmission},
    {"zombie_skin", {0.55f, 0.64f, 0.46f, 1.f}, 0.10f, true, kNoEmission},
    {"shirt", {0.22f, 0.40f, 0.62f, 1.f}, 0.05f, true, kNoEmission},
    {"zombie_shirt", {0.45f, 0.40f, 0.33f, 1.f}, 0.05f, true, kNoEmission},
    {"pants", {0.30f, 0.28f, 0.24f, 1.f}, 0.05f, true, kNoEmission},
    {"shoes", {0.16f, 0.12f, 0.10f, 1.f}, 0.20f, true, kNoEmission},
    {"hair", {0.24f, 0.15f, 0.09f, 1.f}, 0.25f, true, kNoEmission},
    {"flesh", {0.62f, 0.09f, 0.08f, 1.f}, 0.40f, true, {0.08f, 0.f, 0.f, 1.f}},
    {"bone", {0.90f, 0.87f, 0.78f, 1.f}, 0.20f, true, kNoEmission},
    // weapons
    {"gun_metal", {0.20f, 0.21f, 0.23f, 1.f}, 0.65f, true, kNoEmission},
    {"gun_steel", {0.55f, 0.57f, 0.60f, 1.f}, 0.80f, true, kNoEmission},
    {"gun_wood", {0.48f, 0.29f, 0.15f, 1.f}, 0.15f, true, kNoEmission},
    {"gun_polymer", {0.13f, 0.13f, 0.14f, 1.f}, 0.25f, true, kNoEmission},
    {"gun_tank", {0.80f, 0.22f, 0.12f, 1.f}, 0.45f, true, kNoEmission},
    {"brass", {0.80f, 0.63f, 0.30f, 1.f}, 0.75f, true, kNoEmission},
    // pick-ups and explosives
    {"ammo_box", {0.34f, 0.40f, 0.22f, 1.f}, 0.15f, true, kNoEmission},
    {"medkit", {0.93f, 0.93f, 0.90f, 1.f}, 0.20f, true, kNoEmission},
    {"medkit_cross", {0.85f, 0.10f, 0.10f, 1.f}, 0.10f, true, {0.25f, 0.02f, 0.02f, 1.f}},
    {"armor", {0.20f, 0.32f, 0.52f, 1.f}, 0.45f, true, kNoEmission},
    {"grenade", {0.32f, 0.36f, 0.22f, 1.f}, 0.35f, true, kNoEmission},
    {"explosive", {0.78f, 0.16f, 0.10f, 1.f}, 0.30f, true, kNoEmission},
    {"warning_yellow", {0.95f, 0.78f, 0.10f, 1.f}, 0.20f, true, kNoEmission},
    {"led", {1.f, 0.25f, 0.1f, 1.f}, 0.f, false, {1.f, 0.3f, 0.1f, 1.f}},
    // effects and markers (drawn in their own colour)
    {"flame", {1.f, 0.62f, 0.18f, 1.f}, 0.f, false, {1.f, 0.5f, 0.1f, 1.f}},
    {"muzzle", {1.f, 0.85f, 0.45f, 1.f}, 0.f, false, {1.f, 0.8f, 0.4f, 1.f}},
    {"ember", {0.95f, 0.35f, 0.08f, 1.f}, 0.f, false, {0.9f, 0.3f, 0.05f, 1.f}},
    // vertex-coloured geometry (merged level meshes colour each piece themselves)
    {"vertex_lit", {1.f, 1.f, 1.f, 1.f}, 0.08f, true, kNoEmission},
};

}  // namespace

ContentLibrary::ContentLibrary() {
    for (const PaletteEntry& e : kPalette) {
        auto m = std::make_shared<Material>(e.color, e.name);
        m->setSpecular(e.specular);
        m->setLit(e.lit);
        m->setEmissionColor(e.emission);
        // emplace keeps the first entry, so a second row with the same name would be dropped
        // silently.
        materials_.emplace(e.name, std::move(m));
    }
}

ContentLibrary& ContentLibrary::of(Engine& engine) {
    // A library already on the engine wins, so repeated calls give the same one; otherwise the
    // engine takes ownership of a new one.
    if (auto* lib = engine.service<ContentLibrary>()) return *lib;
    return engine.setService(std::make_unique<ContentLibrary>());
}

MaterialPtr ContentLibrary::material(std::string_view name) {
    // The maps compare with std::less<>, so a string_view is looked up without building a
    // std::string.
    if (auto it = materials_.find(name); it != materials_.end()) return it->second;
    logWarning("Unknown material \"", std::string(name), "\", using \"concrete\"");
    return materials_.find("concrete")->second;
}

bool ContentLibrary::hasMaterial(std::string_view name) const { return materials_.contains(name); }

std::vector<std::string> ContentLibrary::names() const {
    std::vector<std::string> out;
    // The order comes from the map's keys, not from the palette table.
    for (auto& [name, m] : materials_) out.push_back(name);
    return out;
}

MeshPtr ContentLibrary::mesh(std::string_view key, const std::function<MeshPtr()>& make) {
    if (auto it = meshes_.find(key); it != meshes_.end()) return it->second;
    // Runs on a miss only: a later call with the same key gets the first mesh, whatever its own
    // make would build. The key therefore has to cover everything that shapes the mesh. A null
    // result is cached too and is not retried.
    MeshPtr m = make();
    meshes_.emplace(std::string(key), m);
    return m;
}

}  // namespace zs
