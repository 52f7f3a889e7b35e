/*
 * Synthesises the sounds, meshes, particle effects and widgets of the perks and binds them to a
 * PerksProcessor. registerTemplates files the rocket and explosion builders under names, and
 * addPerks later gives the processor those same names along with clips looked up in the library.
 * Small components animate what the builders assemble, finding their parts as children or through
 * handles that are filled in right after creation. addPerkBar comes after addPerks, since the
 * gauge and panel write handles of their widgets into the processor, and their buttons call back
 * through a handle to it.
 */
#include "content/PerkTemplates.h"

#include "content/ContentLibrary.h"
#include "content/EffectTemplates.h"
#include "content/ExplosiveTemplates.h"
#include "content/HudTemplates.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/ClipLibrary.h"
#include "engine/physics/Layers.h"
#include "engine/physics/Physics.h"
#include "engine/physics/RaycastHit.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Object.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/Text.h"
#include "perks/PerksModule.h"
#include "perks/PerksProcessor.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zs {

namespace {

// ---- sounds -----------------------------------------------------------------------------------

constexpr int kRate = 32000;
// One full turn in radians: kTau times a frequency in hertz times seconds gives the phase of a
// sine.
constexpr float kTau = 6.2831853f;

// A clip of `seconds` whose samples `fn(t, noise)` gives; normalised to a peak of 0.9.
AudioClipPtr synth(const char* name, float seconds, const std::function<float(float, float)>& fn) {
    // The cast drops any fraction of a sample; 1.6 s gives 51200 samples.
    std::vector<float> s(size_t(seconds * kRate));
    // The noise is a xorshift generator restarted for each clip, so a clip sounds the same on
    // every run. The seed must not be zero: zero shifts and xors to zero, and the noise would
    // stick at -1.
    uint32_t state = 0x9e3779b9u;
    for (size_t i = 0; i < s.size(); ++i) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        // Maps the 32-bit state onto -1..1; a state of 2^31 gives 0.
        const float noise = float(state) / 2147483648.f - 1.f;
        // Called once per sample in time order, which lets the mutable lambdas below carry a phase
        // or a filter value from one sample to the next.
        s[i] = fn(float(i) / kRate, noise);
    }
    // The tiny starting peak keeps the division below finite for a clip that is silent throughout.
    float peak = 1e-6f;
    for (float v : s) peak = std::max(peak, std::fabs(v));
    // This frees the sound functions from minding their level: a mix that peaks at 3 is scaled by
    // 0.3.
    for (float& v : s) v *= 0.9f / peak;
    return std::make_shared<AudioClip>(name, std::move(s), kRate);
}

// The rocket coming in: a falling whistle over a swelling roar.
AudioClipPtr redeemerPre() {
    // Both are captured by copy, so they live inside the lambda and start at zero for each clip
    // made.
    float phase = 0.f, low = 0.f;
    return synth("perk_redeemer_pre", 1.6f, [=](float t, float n) mutable {
        const float u = t / 1.6f;
        // The phase is summed step by step so that the pitch really glides from 1900 Hz to 500 Hz.
        // Putting the falling frequency straight into sin(kTau * f * t) would make it drop twice
        // as fast.
        phase += kTau * (1900.f - 1400.f * u) / kRate;
        // A one-pole low-pass: the value moves 6% of the way to the noise each sample, which
        // leaves a rumble.
        low += 0.06f * (n - low);
        // The whistle fades in over an eighth of a second to avoid a click, while the roar grows
        // with the square of time and is at a quarter of its gain halfway through.
        return 0.5f * std::sin(phase) * std::min(1.f, t * 8.f) + 2.5f * low * u * u;
    });
}

// Fear: a low growl with a dissonant shiver over it.
AudioClipPtr fear() {
    return synth("perk_fear", 1.4f, [](float t, float n) {
        // Rises over a sixth of a second, then decays to about a tenth by the end of the clip.
        const float env = std::min(1.f, t * 6.f) * std::exp(-1.6f * t);
        // The inner 7 Hz sine shifts the phase by up to 2 radians, which swings the 55 Hz tone by
        // about 14 Hz either way.
        const float growl = std::sin(kTau * 55.f * t + 2.f * std::sin(kTau * 7.f * t)) + 0.5f * std::sin(kTau * 82.f * t);
        // The two tones lie a semitone apart and beat 37 times a second; the last factor makes
        // them tremble between 0.2 and 1 of their level.
        const float shiver = 0.35f * (std::sin(kTau * 622.f * t) + std::sin(kTau * 659.f * t)) * (0.6f + 0.4f * std::sin(kTau * 9.f * t));
        return env * (growl + shiver + 0.15f * n);
    });
}

// Fire bullets: an ignition whoosh and crackle.
AudioClipPtr fireBullets() {
    float low = 0.f;
    return synth("perk_fire_bullets", 1.1f, [=](float t, float n) mutable {
        // The filter opens from 0.02 to 0.27 during the first third of a second, so the noise
        // starts dull and brightens into the whoosh.
        const float k = 0.02f + 0.25f * std::min(1.f, t * 3.f);
        low += k * (n - low);
        const float env = std::min(1.f, t * 12.f) * std::exp(-2.2f * t);
        // Noise spread over -1..1 passes 0.985 in about 0.75% of samples, roughly 240 clicks a
        // second.
        const float crackle = n > 0.985f ? 1.f : 0.f;
        return env * (1.6f * low + 0.5f * crackle);
    });
}

// Undead: a rising, shimmering chord.
AudioClipPtr undead() {
    return synth("perk_undead", 1.4f, [](float t, float) {
        const float env = std::min(1.f, t * 4.f) * std::exp(-1.3f * t);
        // Since this factor is multiplied by t again in the sine, the pitch climbs by half its
        // start value per second: 220 Hz ends near 374 Hz after 1.4 s.
        const float rise = 1.f + 0.25f * t;
        float v = 0.f;
        for (float f : {220.f, 277.f, 330.f, 440.f}) v += std::sin(kTau * f * rise * t) * (0.7f + 0.3f * std::sin(kTau * 6.f * t));
        return env * v;
    });
}

// Made once per library: the audio may be installed after the templates are registered.
void addClips(Engine& engine) {
    // Does nothing while no library is installed, which is why addPerks tries again. One name is
    // enough for the check because the four clips are added together.
    ClipLibrary* clips = engine.service<ClipLibrary>();
    if (!clips || clips->contains("perk_fear")) return;
    for (AudioClipPtr clip : {redeemerPre(), fear(), fireBullets(), undead()}) clips->add(std::move(clip));
}

// ---- shared looks -----------------------------------------------------------------------------

struct PerkLook {
    // rocket() fetches this struct through the engine's shared<PerkLook>(), so a change to one of
    // these materials shows on the rockets that use it, not on a single one.
    MaterialPtr hull, nose, flameTip;
    PerkLook() {
        hull = std::make_shared<Material>(Color{0.72f, 0.74f, 0.7f, 1.f}, "rocket_hull");
        hull->setSpecular(0.6f);
        nose = std::make_shared<Material>(Color{0.8f, 0.12f, 0.08f, 1.f}, "rocket_nose");
        flameTip = std::make_shared<Material>(Color{1.f, 0.75f, 0.3f, 1.f}, "rocket_flame");
        // Unlit and emissive, so the flame looks equally bright from every side whatever the
        // scene's lighting.
        flameTip->setLit(false);
        flameTip->setEmissionColor({1.f, 0.6f, 0.2f, 1.f});
    }
};

// The quarter turn lays the upright cylinder along z, the axis RocketFlight moves along. rocket()
// passes this function to the content library as the builder of the mesh of the same name.
MeshPtr rocketHullMesh() {
    MeshBuilder b;
    // Along +z: the body, four fins at the tail.
    b.setTransform(TRS({0.f, 0.f, 0.f}, AngleAxis(90.f, kVec3Right), kVec3One)).addCylinder(0.2f, 2.2f, 14);
    for (int i = 0; i < 4; ++i)
        b.setTransform(TRS({0.f, 0.f, -0.9f}, AngleAxis(45.f + 90.f * i, kVec3Forward), kVec3One))
            .addBox({0.04f, 0.75f, 0.45f});
    return b.build("perks/rocket_hull");
}

// Particles: what every emitter of this file starts from.
ParticleSettings burst(int count, ParticleRange life, ParticleRange speed, ParticleRange size, const Color& from,
                       const Color& to) {
    // The result is a one-shot effect; a caller that wants a steady stream has to clear the bursts
    // and set a rate, as rocket() does for its fire.
    ParticleSettings s = EffectTemplates::singleBurst(count, life, speed, size, from, to);
    s.shape = ParticleShape::Sphere;
    return s;
}

// The settings are copied into the component, so later changes to `s` have no effect. Callers
// adjust the new emitter through the returned object instead.
Object& emitter(Scene& scene, Transform& parent, const char* name, const ParticleSettings& s) {
    Object& o = scene.createObject(name, &parent);
    o.addComponent<ParticleSystem>().settings() = s;
    return o;
}

// ---- the rocket -------------------------------------------------------------------------------

// Flies straight ahead onto the ground it faces, arriving as the strike's blast goes off; there
// its body and trail stop.
class RocketFlight : public Component {
public:
    static void describe(TypeBuilder<RocketFlight>&) {}
    void start() override {
        // The position and heading must be set before start() runs, as the flight length is
        // measured once, from here.
        const Vec3 at = transform().position();
        // Only the default layer is tested, so objects on other layers do not shorten the flight.
        auto hit = Physics(scene()).raycast(at, transform().forward(), 400.f, 1u << Layers::kDefault);
        // With nothing within 400 units ahead, the rocket flies 45 units and stops there.
        distance_ = hit ? hit->distance : 45.f;
        // Deriving the speed from the distance keeps the arrival time fixed: a start twice as far
        // away flies twice as fast.
        speed_ = distance_ / PerksProcessor::kStrikeDelay;
    }
    void update() override {
        if (done_) return;
        // The step is capped at what is left, so a long frame cannot carry the rocket past the hit
        // point: with 1 unit to go and a step of 3, it moves 1.
        const float step = std::min(speed_ * time().deltaTime(), distance_ - travelled_);
        transform().setPosition(transform().position() + transform().forward() * step);
        travelled_ += step;
        // The small tolerance ends the flight even when rounding leaves the sum of the steps a
        // hair short of the distance.
        if (travelled_ >= distance_ - 1e-3f) {
            done_ = true;
            // Emitters are told to stop rather than being deactivated; the hull, nose, flame and
            // light are hidden at once. The root stays active, so removing it is left to whoever
            // created it.
            for (Transform* c : transform().children())
                if (auto* ps = c->object().getComponent<ParticleSystem>()) ps->stop();
                else c->object().setActive(false);
        }
    }

private:
    float distance_ = 45.f;
    float speed_ = 30.f;
    float travelled_ = 0.f;
    bool done_ = false;
};

// Each part hangs directly under the root, because RocketFlight moves only the root and, on
// arrival, visits only its direct children.
Object& rocket(Scene& scene) {
    PerkLook& look = scene.engine().shared<PerkLook>();
    ContentLibrary& lib = ContentLibrary::of(scene.engine());
    Object& root = scene.createObject(std::string(PerkTemplates::kRedeemerRocket));
    Object& hull = scene.createObject("Hull", &root.transform());
    hull.addComponent<MeshRenderer>(lib.mesh("perks/rocket_hull", rocketHullMesh), look.hull);
    Object& nose = scene.createObject("Nose", &root.transform());
    // Half the hull's length of 2.2, so the sphere is centred on the front end; the z scale then
    // draws it out to a point 0.36 ahead.
    nose.transform().setLocalPosition({0.f, 0.f, 1.1f});
    nose.transform().setLocalScale({1.f, 1.f, 1.8f});
    nose.addComponent<MeshRenderer>(lib.mesh("perks/rocket_nose", [] { return MeshBuilder::sphere(0.2f, 12, 8); }), look.nose);
    Object& flame = scene.createObject("Flame", &root.transform());
    // The stretched sphere reaches about 0.37 either way, from inside the tail at -0.88 to -1.62,
    // close to where the light sits.
    flame.transform().setLocalPosition({0.f, 0.f, -1.25f});
    flame.transform().setLocalScale({1.f, 1.f, 2.2f});
    flame.addComponent<MeshRenderer>(lib.mesh("perks/rocket_flame", [] { return MeshBuilder::sphere(0.17f, 10, 6); }), look.flameTip);
    Object& glow = scene.createObject("EngineLight", &root.transform());
    glow.transform().setLocalPosition({0.f, 0.f, -1.6f});
    auto& light = glow.addComponent<Light>();
    light.setType(LightType::Point);
    light.setColor({1.f, 0.6f, 0.25f, 1.f});
    light.setRange(14.f);
    light.setIntensity(4.f);

    // Fire and smoke streaming back from the tail.
    ParticleSettings fire = burst(0, {0.15f, 0.3f}, {2.f, 4.f}, {0.35f, 0.6f}, {1.f, 0.8f, 0.4f, 1.f}, {1.f, 0.3f, 0.05f, 0.f});
    fire.looping = true;
    fire.duration = 1.f;
    // Without bursts only the rate emits. At 90 a second and lives of 0.15 to 0.3 s, about 20
    // flames exist at a time.
    fire.bursts.clear();
    fire.rateOverTime = 90.f;
    fire.shape = ParticleShape::Cone;
    fire.coneAngle = 8.f;
    fire.additive = true;
    // Copied only after the fire has become a looping cone stream, so the smoke inherits that and
    // overrides just its look, speed, life and rate.
    ParticleSettings smoke = fire;
    smoke.startLifetime = {1.2f, 2.f};
    smoke.startSpeed = {0.5f, 1.5f};
    smoke.startSize = {0.5f, 0.9f};
    smoke.endSizeScale = 3.f;
    smoke.startColor = {0.55f, 0.55f, 0.55f, 0.7f};
    smoke.lifeEndColor = {0.3f, 0.3f, 0.3f, 0.f};
    smoke.rateOverTime = 60.f;
    // Additive blending can only brighten what lies behind, so grey smoke needs ordinary blending
    // to darken the view.
    smoke.additive = false;
    for (auto [name, s] : {std::pair{"Fire", fire}, std::pair{"Smoke", smoke}}) {
        Object& e = emitter(scene, root.transform(), name, s);
        e.transform().setLocalPosition({0.f, 0.f, -1.3f});
        // The half turn points the emission cone backwards, away from the direction of flight.
        e.transform().setLocalRotation(AngleAxis(180.f, kVec3Up));
    }
    // The launch flash high in the sky.
    emitter(scene, root.transform(), "LaunchFlash",
            burst(8, {0.1f, 0.25f}, {0.f, 1.f}, {2.f, 3.5f}, {1.f, 0.95f, 0.8f, 1.f}, {1.f, 0.6f, 0.2f, 0.f}))
        .getComponent<ParticleSystem>()->settings().additive = true;
    // The flight starts from wherever the caller puts the root; no position is set in this
    // function.
    root.addComponent<RocketFlight>();
    return root;
}

// ---- the explosion ------------------------------------------------------------------------------

// The blast's light and shock ring: a flash that dies over a second, a ring that grows to 40
// units and fades.
class RedeemerBlast : public Component {
public:
    static void describe(TypeBuilder<RedeemerBlast>&) {}
    void update() override {
        age_ += time().deltaTime();
        // Falls in a straight line from 14 to 7 at 0.6 s and to 0 at 1.2 s, where max() keeps it
        // from going negative. explosion() leaves the intensity unset, since this line writes it
        // every update.
        if (Light* l = light.get()) l->setIntensity(14.f * std::max(0.f, 1.f - age_ / 1.2f));
        // The handle gives null once the ring is gone, and the rest of the blast carries on
        // without it.
        if (Object* r = ring.get()) {
            const float u = std::min(1.f, age_ / 0.8f);
            // Only x and z grow, from 1 to 41 over 0.8 s, so the ring spreads along the ground
            // without getting taller.
            r->transform().setLocalScale({1.f + 40.f * u, 1.f, 1.f + 40.f * u});
            if (auto* mr = r->getComponent<MeshRenderer>()) mr->material().setBaseColor({1.f, 0.85f, 0.6f, 0.8f * (1.f - u)});
            if (u >= 1.f) r->setActive(false);
        }
    }
    // Filled in by explosion() once both objects exist; an empty handle just skips that part of
    // the animation.
    Handle<Light> light;
    Handle<Object> ring;

private:
    float age_ = 0.f;
};

Object& explosion(Scene& scene) {
    Object& root = scene.createObject(std::string(PerkTemplates::kRedeemerExplosion));
    // Fireballs over a wide patch, the middle one first.
    const Vec3 spots[] = {{0.f, 0.f, 0.f}, {5.f, 0.f, 2.f}, {-4.f, 0.f, 4.f}, {-3.f, 0.f, -5.f}, {4.f, 0.f, -4.f}, {0.f, 3.f, 0.f}};
    // If the scene cannot supply this template, the fireballs are left out and the effects built
    // below still play.
    for (const Vec3& p : spots)
        if (Object* fire = scene.instantiate("fx_explosion")) {
            // Parented first, so that the position and scale that follow are relative to the
            // blast's root.
            fire->transform().setParent(&root.transform(), false);
            fire->transform().setLocalPosition(p);
            fire->transform().setLocalScale(Vec3(2.5f));
        }
    auto flash = burst(14, {0.15f, 0.4f}, {0.f, 3.f}, {10.f, 16.f}, {1.f, 0.97f, 0.85f, 1.f}, {1.f, 0.55f, 0.15f, 0.f});
    flash.additive = true;
    flash.endSizeScale = 1.8f;
    emitter(scene, root.transform(), "Flash", flash);
    auto fireball = burst(60, {0.8f, 1.6f}, {6.f, 14.f}, {2.f, 4.f}, {1.f, 0.6f, 0.2f, 1.f}, {0.25f, 0.2f, 0.2f, 0.f});
    fireball.drag = 1.5f;
    fireball.endSizeScale = 2.5f;
    fireball.radius = 2.f;
    emitter(scene, root.transform(), "Fireball", fireball);
    auto cloud = burst(40, {3.f, 5.f}, {1.f, 4.f}, {4.f, 7.f}, {0.3f, 0.28f, 0.26f, 0.8f}, {0.2f, 0.2f, 0.2f, 0.f});
    // Negative gravity makes the smoke rise. Living 3 to 5 s, it outlasts the flash, the light and
    // the ring.
    cloud.gravityModifier = -0.15f;
    cloud.endSizeScale = 3.f;
    cloud.radius = 3.f;
    emitter(scene, root.transform(), "Cloud", cloud);

    Object& glow = scene.createObject("BlastLight", &root.transform());
    // Raised above the ground so the light falls on the surface around the blast instead of
    // skimming along it.
    glow.transform().setLocalPosition({0.f, 3.f, 0.f});
    auto& light = glow.addComponent<Light>();
    light.setType(LightType::Point);
    light.setColor({1.f, 0.75f, 0.4f, 1.f});
    light.setRange(70.f);
    Object& ring = scene.createObject("ShockRing", &root.transform());
    ring.transform().setLocalPosition({0.f, 0.3f, 0.f});
    // Made anew for each explosion, as RedeemerBlast fades its colour; a shared material would
    // fade the rings of other blasts too.
    auto ringMaterial = std::make_shared<Material>(Color{1.f, 0.85f, 0.6f, 0.8f}, "shock_ring");
    ringMaterial->setLit(false);
    ring.addComponent<MeshRenderer>(ContentLibrary::of(scene.engine()).mesh("perks/shock_ring", [] { return MeshBuilder::cylinder(1.f, 0.15f, 40); }),
                                    ringMaterial);
    auto& blast = root.addComponent<RedeemerBlast>();
    blast.light = light.handle<Light>();
    blast.ring = ring.handle();
    return root;
}

// ---- the glow --------------------------------------------------------------------------------------

// The glow renderer holds the colour the timed perks animate; an emission that strong would draw
// plain white, so the shell and ring round the survivor show its hue instead, denser as it grows
// brighter, with a light of the same colour on the survivor.
class PerkGlow : public Component {
public:
    static void describe(TypeBuilder<PerkGlow>&) {}
    void lateUpdate() override {
        // This is the disabled renderer on the same object, which glow() creates and addPerks
        // hands to the processor. It is read through sharedMaterial() because the colour is only
        // looked at here.
        const MeshRenderer* source = getComponent<MeshRenderer>();
        if (!source || !source->sharedMaterial() || !shown) return;
        const Color e = source->sharedMaterial()->emissionColor();
        // The brightest channel serves as the strength. Emission (0, 1, 4) has strength 4 and
        // gives hue (0, 0.25, 1), opacity 0.4 and light intensity 3.2.
        const float strength = std::max({e.r, e.g, e.b});
        const bool on = strength > 0.05f;
        // The floor avoids dividing by zero when the emission is black.
        const float k = 1.f / std::max(strength, 1e-3f);
        const Color hue{e.r * k, e.g * k, e.b * k, 1.f};
        // One material serves both shell and ring, so this colours the two together. The opacity
        // stops rising at 0.5, reached at strength 5, to keep the survivor visible inside.
        shown->setBaseColor({hue.r, hue.g, hue.b, std::min(0.5f, 0.1f * strength)});
        // The children are switched only when the state changes, not every frame.
        if (on != on_)
            for (Transform* c : transform().children()) c->object().setActive(on);
        on_ = on;
        if (Light* l = light.get()) {
            l->setColor(hue);
            l->setIntensity(on ? 0.8f * strength : 0.f);
        }
    }
    MaterialPtr shown;
    Handle<Light> light;

private:
    bool on_ = true;  // the parts start shown: the first frame hides them
};

// Returns the renderer whose material carries the perk colour, not the visible shell; PerkGlow
// translates one into the other.
MeshRenderer& glow(Scene& scene, Object& body) {
    ContentLibrary& lib = ContentLibrary::of(scene.engine());
    // Materials of this survivor alone: the glow shows on the survivor that fired the perk.
    auto colour = std::make_shared<Material>(Color{0.f, 0.f, 0.f, 0.f}, "perk_glow");
    colour->setLit(false);
    auto shown = std::make_shared<Material>(Color{0.f, 0.f, 0.f, 0.f}, "perk_glow_shell");
    shown->setLit(false);
    Object& root = scene.createObject("PerkGlow", &body.transform());
    root.setLayer(Layers::kIgnoreRaycast);
    root.transform().setLocalPosition({0.f, 0.95f, 0.f});
    auto& renderer = root.addComponent<MeshRenderer>(lib.mesh("perks/glow_core", [] { return MeshBuilder::sphere(0.05f, 6, 4); }), colour);
    // Only the colour's holder: what shows is the shell.
    renderer.setEnabled(false);
    Object& shell = scene.createObject("GlowShell", &root.transform());
    shell.addComponent<MeshRenderer>(lib.mesh("perks/glow_shell", [] { return MeshBuilder::capsule(0.5f, 2.05f, 16, 6); }), shown);
    Object& ring = scene.createObject("GlowRing", &root.transform());
    // The root sits 0.95 above the body's origin, so this puts the ring 0.03 above it, at the
    // feet.
    ring.transform().setLocalPosition({0.f, -0.92f, 0.f});
    ring.addComponent<MeshRenderer>(lib.mesh("perks/glow_ring", [] { return MeshBuilder::cylinder(0.95f, 0.03f, 32); }), shown);
    Object& lamp = scene.createObject("GlowLight", &root.transform());
    auto& light = lamp.addComponent<Light>();
    light.setType(LightType::Point);
    light.setRange(5.f);
    light.setIntensity(0.f);
    auto& g = root.addComponent<PerkGlow>();
    g.shown = shown;
    g.light = light.handle<Light>();
    return renderer;
}

// ---- the gauge and the panel -------------------------------------------------------------------------

Object& box(Scene& scene, Transform& parent, const char* name, Vec2 anchor, Vec2 centre, Vec2 size) {
    Object& o = scene.createObject(name, &parent);
    auto& r = o.addComponent<RectTransform>();
    // With both anchors on one point the box does not stretch with its parent: sizeDelta is its
    // actual size and `centre` an offset from that point.
    r.anchorMin = r.anchorMax = anchor;
    r.anchoredPosition = centre;
    r.sizeDelta = size;
    return o;
}

// `pointer` is off by default so that decorations drawn over a button do not swallow its clicks. A
// null sprite is passed for plain rectangles.
Image& fill(Object& o, SpritePtr sprite, const Color& color, bool pointer = false) {
    auto& img = o.addComponent<Image>();
    img.sprite = std::move(sprite);
    img.color = color;
    img.raycastTarget = pointer;
    return img;
}

// Text stays on one line even when wider than its box, and lets the pointer through to the button
// behind it.
Text& caption(Object& o, std::string text, int size, const Color& color, bool bold = false) {
    auto& t = o.addComponent<Text>();
    t.text = std::move(text);
    t.fontSize = size;
    t.alignment = TextAnchor::MiddleCenter;
    t.color = color;
    t.wrap = false;
    t.raycastTarget = false;
    if (bold) t.fontStyle = FontStyle::Bold;
    return t;
}

// `object` names the button's scene object, while `fire` is the processor method that panel() ties
// to its click.
struct PerkCard {
    const char* object;
    const char* title;
    const char* line;
    Color colour;
    void (PerksProcessor::*fire)();
};

// The order sets each card's place in the grid and its index in perkButtons. Too many rows would
// not compile, but too few would leave null names and a null `fire` at the end.
const std::array<PerkCard, PerksProcessor::kPerkCount> kCards = {{
    {"PerkRedeemer", "REDEEMER", "Rocket strike kills every zombie", {0.85f, 0.25f, 0.15f, 1.f}, &PerksProcessor::InitiateRedeemer},
    {"PerkAllAmmo", "ALL AMMO", "Full magazines and grenades", {0.85f, 0.65f, 0.15f, 1.f}, &PerksProcessor::InitiateAllAmmo},
    {"PerkFear", "FEAR", "Zombies flee for 20 seconds", {0.75f, 0.3f, 0.35f, 1.f}, &PerksProcessor::InitiateFear},
    {"PerkAirstrike", "AIRSTRIKE", "Cluster bombs where you stand", {0.45f, 0.55f, 0.3f, 1.f}, &PerksProcessor::InitiateAirstrike},
    {"PerkFireBullets", "FIRE BULLETS", "Bullets set zombies alight", {0.95f, 0.45f, 0.1f, 1.f}, &PerksProcessor::InitiateFireBullets},
    {"PerkUndead", "UNDEAD", "No damage for 20 seconds", {0.25f, 0.45f, 0.95f, 1.f}, &PerksProcessor::InitiateUndead},
}};

void gauge(Scene& scene, Transform& hud, PerksProcessor& perks) {
    // The HUD keeps the gauge's square free; its offset is the square's top-left corner.
    const HudTemplates::Slot& slot = HudTemplates::kPerkGaugeSlot;
    const float side = slot.size.x;
    // The y axis points up, so half the height is subtracted: an offset of (10, -10) and a size of
    // 80 by 80 give the centre (50, -50).
    const Vec2 centre(slot.offset.x + 0.5f * slot.size.x, slot.offset.y - 0.5f * slot.size.y);
    Object& root = box(scene, hud, "PerkGauge", slot.anchor, centre, slot.size);
    fill(root, Sprite::circle(128), {0.05f, 0.05f, 0.07f, 0.7f}, true);
    auto& press = root.addComponent<Button>();
    press.colors.highlightedColor = {1.f, 1.f, 1.f, 1.f};
    // The listener keeps a handle instead of a reference, so a press after the processor is gone
    // does nothing.
    const Handle<PerksProcessor> h = perks.handle<PerksProcessor>();
    press.onClick.addListener([h] {
        if (PerksProcessor* p = h.get()) p->PerkButtonPress();
    });
    Object& ring = box(scene, root.transform(), "Fill", {0.5f, 0.5f}, {0.f, 0.f}, {side - 8.f, side - 8.f});
    Image& pie = fill(ring, Sprite::ring(128, 14), {1.f, 0.62f, 0.15f, 1.f});
    pie.type = ImageType::Filled;
    pie.fillMethod = FillMethod::Radial360;
    // The fill grows clockwise from the top like a clock hand; the cast is needed because the
    // field holds a plain int.
    pie.fillOrigin = int(FillOrigin::RadialTop);
    pie.fillClockwise = true;
    pie.fillAmount = 0.f;
    // Ten units wider than the gauge, so it frames the disc; it stays hidden until shown through
    // perks.perkReady.
    Object& ready = box(scene, root.transform(), "PerkReady", {0.5f, 0.5f}, {0.f, 0.f}, {side + 10.f, side + 10.f});
    fill(ready, Sprite::ring(128, 6), {0.45f, 1.f, 0.4f, 0.95f});
    ready.setActive(false);
    Object& text = box(scene, root.transform(), "Value", {0.5f, 0.5f}, {0.f, 6.f}, {side, 34.f});
    Text& value = caption(text, "0%", 21, {1.f, 1.f, 1.f, 1.f}, true);
    caption(box(scene, root.transform(), "Caption", {0.5f, 0.5f}, {0.f, -22.f}, {side, 18.f}), "PERKS", 13,
            {1.f, 0.85f, 0.6f, 0.9f});
    perks.perkCircle = pie.handle<Image>();
    perks.perkCircleText = value.handle<Text>();
    perks.perkReady = ready.handle();
}

// Two columns of three cards: narrow enough for a phone held upright, short enough for a
// landscape screen, at the HUD's reference scale.
void panel(Scene& scene, Transform& hud, PerksProcessor& perks) {
    constexpr Vec2 kCard{236.f, 104.f};
    constexpr float kGap = 16.f;
    constexpr float kHeader = 84.f;
    // Works out at 520 by 444: two cards and three gaps across, three cards, three gaps and the
    // header down.
    constexpr Vec2 kSize{2.f * kCard.x + 3.f * kGap, 3.f * kCard.y + 3.f * kGap + kHeader};
    Object& root = box(scene, hud, "PerksPanel", {0.5f, 0.5f}, {0.f, 0.f}, kSize);
    fill(root, nullptr, {0.03f, 0.04f, 0.06f, 0.88f}, true);
    // Adding y to 0.5 anchors the strips at 1 and 0, the panel's top and bottom edges.
    for (auto [name, y] : {std::pair{"EdgeTop", 0.5f}, std::pair{"EdgeBottom", -0.5f}})
        fill(box(scene, root.transform(), name, {0.5f, 0.5f + y}, {0.f, 0.f}, {kSize.x, 3.f}), nullptr, {1.f, 0.7f, 0.3f, 0.9f});
    // Offsets are measured from the panel's centre, so its top edge is at 222.
    const float top = kSize.y / 2.f;
    caption(box(scene, root.transform(), "Title", {0.5f, 0.5f}, {0.f, top - 30.f}, {kSize.x, 40.f}), "CHOOSE A PERK", 30,
            {1.f, 0.85f, 0.55f, 1.f}, true);
    caption(box(scene, root.transform(), "Hint", {0.5f, 0.5f}, {0.f, top - 60.f}, {kSize.x, 22.f}),
            "Once per level each, when the gauge reads READY", 15, {0.85f, 0.85f, 0.85f, 0.85f});
    const Handle<PerksProcessor> h = perks.handle<PerksProcessor>();
    // Emptied first so that building the panel again replaces the list rather than appending to
    // it.
    perks.perkButtons.clear();
    for (size_t i = 0; i < kCards.size(); ++i) {
        const PerkCard& card = kCards[i];
        // The columns are centred at -126 and 126, which leaves one 16-unit gap at each side and
        // between them.
        const float x = (float(i % 2) - 0.5f) * (kCard.x + kGap);
        // The integer division i / 2 gives the row. The rows are centred at 86, -34 and -154, and
        // the last ends 16 above the bottom edge.
        const float y = top - kHeader - kCard.y / 2.f - float(i / 2) * (kCard.y + kGap);
        Object& b = box(scene, root.transform(), card.object, {0.5f, 0.5f}, {x, y}, kCard);
        // The card uses a darkened colour so that the white title stands out; the stripe shows the
        // full one.
        fill(b, Sprite::roundedRect(64, 12), {card.colour.r * 0.55f, card.colour.g * 0.55f, card.colour.b * 0.55f, 0.95f}, true);
        auto& button = b.addComponent<Button>();
        button.colors.highlightedColor = {1.35f, 1.35f, 1.35f, 1.f};
        button.colors.pressedColor = {0.7f, 0.7f, 0.7f, 1.f};
        auto fire = card.fire;
        button.onClick.addListener([h, fire] {
            if (PerksProcessor* p = h.get()) (p->*fire)();
        });
        Object& stripe = box(scene, b.transform(), "Stripe", {0.5f, 1.f}, {0.f, -5.f}, {kCard.x - 16.f, 6.f});
        fill(stripe, nullptr, card.colour);
        caption(box(scene, b.transform(), "Title", {0.5f, 0.5f}, {0.f, 10.f}, {kCard.x, 36.f}), card.title, 26, {1.f, 1.f, 1.f, 1.f}, true);
        caption(box(scene, b.transform(), "Line", {0.5f, 0.5f}, {0.f, -26.f}, {kCard.x, 22.f}), card.line, 14,
                {0.95f, 0.92f, 0.85f, 0.95f});
        perks.perkButtons.push_back(b.handle());
    }
    // Hidden once it is complete; the processor can open it through the perksPanel handle.
    root.setActive(false);
    perks.perksPanel = root.handle();
}

}  // namespace

void PerkTemplates::registerTemplates(Engine& engine) {
    registerPerkTypes();
    Templates& t = engine.templates();
    t.add(std::string(kRedeemerRocket), rocket);
    t.add(std::string(kRedeemerExplosion), explosion);
    addClips(engine);
}

// Adds the processor to `root` but the glow to `body`, so the glow moves with the body. The
// objects are stored as handles, not owned.
PerksProcessor& PerkTemplates::addPerks(Scene& scene, Object& root, Object& body, Object& aim, Object& crosshair) {
    registerPerkTypes();
    auto& perks = root.addComponent<PerksProcessor>();
    perks.player = body.handle();
    perks.aimObject = aim.handle();
    perks.crosshair = crosshair.handle();
    perks.airStrikeTemplate = std::string(ExplosiveTemplates::kClusterBomb);
    perks.redeemerRocketTemplate = std::string(kRedeemerRocket);
    perks.redeemerExplosionTemplate = std::string(kRedeemerExplosion);
    // Must come before the lookups below: if the library was installed after registerTemplates
    // ran, the clips are made only now.
    addClips(scene.engine());
    // Without a library the clip fields are left as they were, and the rest of the setup goes on.
    if (const ClipLibrary* clips = scene.engine().service<ClipLibrary>()) {
        perks.redeemerPre = clips->get("perk_redeemer_pre");
        // This clip and "pickup_ammo" are not among those made by addClips; the library has to
        // receive them from elsewhere.
        perks.redeemerSound = clips->get("explosion_0");
        perks.fearClip = clips->get("perk_fear");
        perks.fireAmmoClip = clips->get("perk_fire_bullets");
        perks.undeadClip = clips->get("perk_undead");
        perks.allAmmoClip = clips->get("pickup_ammo");
    }
    perks.ggRenderer = glow(scene, body).handle<MeshRenderer>();
    return perks;
}

// Meant for one HUD per processor: a second call would point the handles at new widgets while the
// old ones stayed in the scene.
void PerkTemplates::addPerkBar(Scene& scene, Transform& hud, PerksProcessor& perks) {
    gauge(scene, hud, perks);
    panel(scene, hud, perks);
}

}  // namespace zs
