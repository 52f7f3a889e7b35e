/*
 * Defines the "fx_..." templates as particle settings plus, for some, lights, meshes and a timed
 * removal. Small functions return a settings block for each kind of effect, emitter() puts a block
 * on a new object, and makers() pairs each template name with the function that builds it.
 * Registration stores those builders, and the objects are made when a template is spawned. Unless
 * an effect is pitched up it sprays along its object's own z axis, so it is aimed by turning the
 * object.
 */
#include "content/EffectTemplates.h"

#include "content/AutoDestroy.h"
#include "content/ContentLibrary.h"
#include "content/SurfaceMaterial.h"
#include "engine/render/Light.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Scene.h"

#include <cmath>
#include <functional>
#include <utility>

namespace zs {

namespace {

constexpr Color kBlood{0.45f, 0.02f, 0.02f, 1.f};

// Base for the blood effects: a single burst at time 0 with no steady emission, falling under
// gravity and fading to clear. Callers override fields on the returned copy, as the fountain and
// the stump do to turn it into a flow.
ParticleSettings blood(int burst, float speedMin, float speedMax, float cone) {
    ParticleSettings s;
    s.duration = 0.4f;
    s.looping = false;
    s.rateOverTime = 0.f;
    s.bursts = {{0.f, burst}};
    s.startLifetime = {0.35f, 0.8f};
    s.startSpeed = {speedMin, speedMax};
    s.startSize = {0.035f, 0.085f};
    s.startColor = kBlood;
    s.lifeStartColor = {1.f, 1.f, 1.f, 1.f};
    s.lifeEndColor = {0.7f, 0.7f, 0.7f, 0.f};
    s.endSizeScale = 0.6f;
    s.gravityModifier = 1.f;
    s.drag = 0.8f;
    s.shape = ParticleShape::Cone;
    s.coneAngle = cone;
    s.radius = 0.03f;
    return s;
}

// At 70 a second and lives of 0.45 to 0.9 seconds, some 31 to 63 particles are alive at once.
// Additive blending brightens the places where they overlap.
ParticleSettings flames() {
    ParticleSettings s;
    s.duration = 1.f;
    s.looping = true;
    s.rateOverTime = 70.f;
    s.startLifetime = {0.45f, 0.9f};
    s.startSpeed = {0.7f, 1.5f};
    s.startSize = {0.28f, 0.5f};
    s.startColor = {1.f, 0.62f, 0.2f, 1.f};
    s.lifeStartColor = {1.f, 1.f, 0.8f, 0.9f};
    s.lifeEndColor = {0.8f, 0.15f, 0.02f, 0.f};
    s.endSizeScale = 0.25f;
    s.gravityModifier = -0.12f;
    s.shape = ParticleShape::Cone;
    s.coneAngle = 14.f;
    s.radius = 0.22f;
    s.additive = true;
    return s;
}

ParticleSettings smoke() {
    ParticleSettings s;
    s.duration = 1.f;
    s.looping = true;
    s.rateOverTime = 10.f;
    s.startLifetime = {2.5f, 4.f};
    s.startSpeed = {0.5f, 0.9f};
    s.startSize = {0.45f, 0.8f};
    s.startColor = {0.32f, 0.31f, 0.3f, 1.f};
    s.lifeStartColor = {1.f, 1.f, 1.f, 0.55f};
    s.lifeEndColor = {1.3f, 1.3f, 1.3f, 0.f};
    // Puffs swell as they thin out: one born at size 0.45 ends at 0.45 * 3.2 = 1.44.
    s.endSizeScale = 3.2f;
    s.gravityModifier = -0.03f;
    s.drag = 0.15f;
    s.shape = ParticleShape::Cone;
    s.coneAngle = 10.f;
    s.radius = 0.2f;
    return s;
}

ParticleSettings embers() {
    ParticleSettings s;
    s.duration = 1.f;
    s.looping = true;
    s.rateOverTime = 12.f;
    s.startLifetime = {0.8f, 1.8f};
    s.startSpeed = {1.f, 2.2f};
    s.startSize = {0.03f, 0.05f};
    s.startColor = {1.f, 0.55f, 0.15f, 1.f};
    s.lifeEndColor = {1.f, 0.3f, 0.05f, 0.f};
    s.gravityModifier = -0.05f;
    s.shape = ParticleShape::Cone;
    s.coneAngle = 25.f;
    s.radius = 0.25f;
    s.additive = true;
    return s;
}

// Adds motion and blending to singleBurst. The end colour is white at zero alpha, so particles
// vanish without changing hue. The shape stays at the ParticleSettings default; explosion()
// changes it afterwards.
ParticleSettings oneShot(int count, ParticleRange life, ParticleRange speed, ParticleRange size, Color color,
                         float gravity, float cone, bool additive) {
    ParticleSettings s = EffectTemplates::singleBurst(count, life, speed, size, color, {1.f, 1.f, 1.f, 0.f});
    s.gravityModifier = gravity;
    s.drag = 1.f;
    s.coneAngle = cone;
    s.radius = 0.02f;
    s.additive = additive;
    return s;
}

// An object with a particle system; `pitchUp` points its spray straight up.
Object& emitter(Scene& scene, std::string name, const ParticleSettings& settings, Transform* parent = nullptr,
                bool pitchUp = false) {
    Object& o = scene.createObject(std::move(name), parent);
    // Turns the z axis, along which the object sprays, to point up. Children inherit this, so
    // under a pitched parent "up" is local z.
    if (pitchUp) o.transform().setLocalRotation(Euler(-90.f, 0.f, 0.f));
    o.addComponent<ParticleSystem>().settings() = settings;
    return o;
}

Object& pointLight(Scene& scene, Transform& parent, const Color& color, float intensity, float range, float height) {
    Object& o = scene.createObject("Light", &parent);
    // height runs along the parent's y axis, which is up when the parent is not pitched; fire()
    // sets its own position for that reason.
    o.transform().setLocalPosition({0.f, height, 0.f});
    auto& l = o.addComponent<Light>();
    l.setType(LightType::Point);
    l.setColor(color);
    l.setIntensity(intensity);
    l.setRange(range);
    return o;
}

Object& fire(Scene& scene) {
    Object& root = emitter(scene, "Fire", flames(), nullptr, true);
    // Not pitched itself: it already points up through the root, and a second turn of -90 degrees
    // would tip it over.
    emitter(scene, "Embers", embers(), &root.transform());
    Object& light = pointLight(scene, root.transform(), {1.f, 0.6f, 0.25f, 1.f}, 1.6f, 7.f, 0.f);
    // The light sits a little above the flames' base (the root points up, so its local z is up).
    light.transform().setLocalPosition({0.f, 0.f, 0.6f});
    return root;
}

Object& campfire(Scene& scene) {
    ContentLibrary& lib = ContentLibrary::of(scene.engine());
    Object& root = scene.createObject("Campfire");
    MeshPtr logs = lib.mesh("fx/campfire_logs", [] {
        MeshBuilder b;
        for (int i = 0; i < 5; ++i) {
            // Five logs at 360 / 5 = 72 degrees. The same yaw turns both the log and its offset
            // from the centre, so each one leans the same way relative to the fire.
            const float yaw = 72.f * i;
            const Quat r = AngleAxis(yaw, kVec3Up) * AngleAxis(70.f, kVec3Right);
            b.setColor({0.9f + 0.03f * i, 0.9f, 0.9f, 1.f})
                .setTransform(TRS(AngleAxis(yaw, kVec3Up) * Vec3(0.f, 0.14f, -0.16f), r, kVec3One))
                .addCylinder(0.05f, 0.6f, 8);
        }
        return b.build("campfire_logs");
    });
    root.addComponent<MeshRenderer>(logs, lib.material("gun_wood"));
    MeshPtr stones = lib.mesh("fx/campfire_stones", [] {
        MeshBuilder b;
        for (int i = 0; i < 9; ++i) {
            // Nine stones, 40 degrees apart, close a ring of radius 0.55.
            const float a = 40.f * i * kDeg2Rad;
            b.setColor({0.85f + 0.02f * (i % 4), 0.85f, 0.85f, 1.f})
                .setTransform(TRS({0.55f * std::cos(a), 0.06f, 0.55f * std::sin(a)}, AngleAxis(30.f * i, kVec3Up),
                                  {1.f, 0.7f, 0.8f}))
                .addSphere(0.1f, 8, 5);
        }
        return b.build("campfire_stones");
    });
    scene.createObject("Stones", &root.transform()).addComponent<MeshRenderer>(stones, lib.material("rock"));
    Object& flame = fire(scene);
    flame.transform().setParent(&root.transform(), false);
    flame.transform().setLocalPosition({0.f, 0.1f, 0.f});
    // The campfire root is not pitched, so the smoke needs its own pitch, unlike the embers under
    // the fire.
    Object& smokeColumn = emitter(scene, "Smoke", smoke(), &root.transform(), true);
    smokeColumn.transform().setLocalPosition({0.f, 0.9f, 0.f});
    return root;
}

Object& explosion(Scene& scene) {
    Object& root = emitter(scene, "Explosion",
                           oneShot(90, {0.3f, 0.7f}, {3.f, 9.f}, {0.4f, 0.9f}, {1.f, 0.6f, 0.2f, 1.f}, -0.1f, 80.f, true),
                           nullptr, true);
    // Changed on the system itself, because emitter() has already copied the settings in; the
    // sphere sends the blast out all round instead of in a cone.
    root.getComponent<ParticleSystem>()->settings().shape = ParticleShape::Sphere;
    Object& dust = emitter(scene, "Smoke",
                           oneShot(30, {1.5f, 3.f}, {1.f, 3.f}, {0.8f, 1.4f}, {0.25f, 0.23f, 0.2f, 0.7f}, -0.05f, 60.f, false),
                           &root.transform());
    dust.getComponent<ParticleSystem>()->settings().endSizeScale = 2.5f;
    pointLight(scene, root.transform(), {1.f, 0.55f, 0.2f, 1.f}, 4.f, 12.f, 0.f);
    // The longest smoke particle lives 3 seconds from a burst at time 0, so 3.5 lets it finish.
    // The smoke and the light go with the root.
    root.addComponent<AutoDestroy>().seconds = 3.5f;
    return root;
}

// What each surface throws up when a bullet hits it.
ParticleSettings impact(SurfaceType type) {
    switch (type) {
    case SurfaceType::Metall:
        return oneShot(24, {0.15f, 0.4f}, {3.f, 7.f}, {0.02f, 0.04f}, {1.f, 0.8f, 0.35f, 1.f}, 1.f, 35.f, true);
    case SurfaceType::Wood:
        return oneShot(14, {0.4f, 0.8f}, {1.5f, 3.5f}, {0.03f, 0.06f}, {0.55f, 0.38f, 0.2f, 1.f}, 1.f, 30.f, false);
    case SurfaceType::Water:
        return oneShot(20, {0.4f, 0.7f}, {2.f, 4.f}, {0.05f, 0.1f}, {0.75f, 0.85f, 0.95f, 0.8f}, 1.2f, 15.f, false);
    case SurfaceType::Glass:
        return oneShot(18, {0.3f, 0.6f}, {2.f, 4.f}, {0.02f, 0.05f}, {0.8f, 0.9f, 1.f, 0.9f}, 1.f, 40.f, true);
    case SurfaceType::Folliage:
        return oneShot(12, {0.5f, 1.f}, {1.f, 2.5f}, {0.04f, 0.07f}, {0.3f, 0.5f, 0.2f, 1.f}, 0.5f, 40.f, false);
    case SurfaceType::Dirt:
        return oneShot(16, {0.5f, 1.f}, {1.f, 3.f}, {0.08f, 0.16f}, {0.45f, 0.37f, 0.27f, 0.8f}, 0.6f, 25.f, false);
    // Surface types without a case of their own get a pale grey puff of dust.
    default:
        return oneShot(16, {0.4f, 0.9f}, {1.f, 3.f}, {0.07f, 0.14f}, {0.68f, 0.66f, 0.62f, 0.8f}, 0.4f, 30.f, false);
    }
}

using Maker = std::function<Object&(Scene&)>;

// The one list behind both names() and registerTemplates(), so an effect pushed here is known to
// both. It is rebuilt on each call, and names() keeps its order.
std::vector<std::pair<std::string, Maker>> makers() {
    std::vector<std::pair<std::string, Maker>> out;
    // The maker holds its own copies of the name and settings, because it runs after this function
    // has returned. A life of 0 adds no AutoDestroy, so the entry, head, exit and limb effects
    // stay until something else removes them.
    auto bloodFx = [](std::string name, ParticleSettings s, float life = 0.f) {
        return std::pair<std::string, Maker>{name, [name, s, life](Scene& scene) -> Object& {
                                                 Object& o = emitter(scene, name, s);
                                                 if (life > 0.f) o.addComponent<AutoDestroy>().seconds = life;
                                                 return o;
                                             }};
    };
    out.push_back(bloodFx("fx_blood_entry", blood(18, 1.f, 3.f, 18.f)));
    out.push_back(bloodFx("fx_blood_head", blood(45, 1.5f, 4.5f, 35.f)));
    out.push_back(bloodFx("fx_blood_exit", blood(30, 2.f, 5.f, 22.f)));
    ParticleSettings burst = blood(90, 1.5f, 4.f, 60.f);
    burst.shape = ParticleShape::Sphere;
    burst.radius = 0.15f;
    burst.startSize = {0.06f, 0.14f};
    out.push_back(bloodFx("fx_blood_burst", burst, 3.f));
    // Swaps the burst for a flow: 45 a second over 4 seconds is about 180 drops. The last ones
    // live up to 0.8 seconds, so the spray is over by 4.8, before the removal at 6.
    ParticleSettings fountain = blood(0, 1.2f, 2.6f, 10.f);
    fountain.bursts.clear();
    fountain.rateOverTime = 45.f;
    fountain.duration = 4.f;
    out.push_back(bloodFx("fx_blood_fountain", fountain, 6.f));
    out.push_back(bloodFx("fx_blood_limb", blood(22, 1.f, 3.5f, 25.f)));
    // A fine mist of droplets thrown wide, for small hits.
    ParticleSettings spatter = blood(26, 0.6f, 2.2f, 70.f);
    spatter.startSize = {0.02f, 0.05f};
    spatter.startLifetime = {0.25f, 0.6f};
    out.push_back(bloodFx("fx_blood_spatter", spatter, 2.f));
    // A severed limb or neck pumping blood in spurts; it rides on the wound and dries up after
    // a while.
    ParticleSettings stump = blood(0, 1.4f, 3.f, 8.f);
    stump.duration = 0.7f;
    // Looping has no end of its own; the removal after 12 seconds stops it. Each loop of 0.7
    // seconds gives 9 + 4 drops in two spurts plus about 7 from the steady rate, some 20 together.
    stump.looping = true;
    stump.bursts = {{0.f, 9}, {0.25f, 4}};
    stump.rateOverTime = 10.f;
    out.push_back(bloodFx("fx_blood_stump", stump, 12.f));
    ParticleSettings gore = blood(28, 0.8f, 2.5f, 50.f);
    gore.startSize = {0.05f, 0.12f};
    gore.startColor = {0.55f, 0.06f, 0.05f, 1.f};
    out.push_back(bloodFx("fx_blood_gore", gore, 4.f));
    out.push_back({"fx_fire", fire});
    out.push_back({"fx_smoke", [](Scene& s) -> Object& { return emitter(s, "Smoke", smoke(), nullptr, true); }});
    out.push_back({"fx_campfire", campfire});
    out.push_back({"fx_explosion", explosion});
    out.push_back({"fx_muzzle_flash", [](Scene& s) -> Object& {
                       ParticleSettings m = oneShot(14, {0.04f, 0.08f}, {1.f, 4.f}, {0.1f, 0.24f},
                                                    {1.f, 0.85f, 0.45f, 1.f}, 0.f, 18.f, true);
                       // Undoes the drag that oneShot sets. Even the fastest particle covers no
                       // more than 4 * 0.08 = 0.32 units, which keeps the flash close to the
                       // muzzle.
                       m.drag = 0.f;
                       return emitter(s, "MuzzleFlash", m);
                   }});
    // One impact template per surface material, named after it, so a surface added to
    // SurfaceMaterial brings an effect along, from impact()'s default case if it has none of its
    // own.
    for (const SurfaceMaterial& m : SurfaceMaterial::all()) {
        const std::string name = "fx_impact_" + std::string(m.name);
        const ParticleSettings s = impact(m.type);
        out.push_back({name, [name, s](Scene& scene) -> Object& { return emitter(scene, name, s); }});
    }
    return out;
}

}  // namespace

std::vector<std::string> EffectTemplates::names() {
    std::vector<std::string> out;
    for (auto& [name, make] : makers()) out.push_back(name);
    return out;
}

void EffectTemplates::registerTemplates(Engine& engine) {
    for (auto& [name, make] : makers()) engine.templates().add(name, make);
}

// With no loop and no steady rate, the burst at time 0 is the whole effect. The colour `to` is
// reached at the end of a particle's life. Fields not set here, such as shape, gravity and drag,
// keep their defaults for the caller to change.
ParticleSettings EffectTemplates::singleBurst(int count, ParticleRange life, ParticleRange speed, ParticleRange size,
                                              const Color& from, const Color& to) {
    ParticleSettings s;
    s.duration = 0.2f;
    s.looping = false;
    s.rateOverTime = 0.f;
    s.bursts = {{0.f, count}};
    s.startLifetime = life;
    s.startSpeed = speed;
    s.startSize = size;
    s.startColor = from;
    s.lifeEndColor = to;
    return s;
}

}  // namespace zs
