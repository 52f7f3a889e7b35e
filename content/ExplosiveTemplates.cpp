/*
 * Builds the thrown and dropped bombs and their blast effects from components, and gives the
 * engine one builder function per template name. A bomb and its blast are linked by name only:
 * grenade and bomblets store a blast template's name in `particleSfx`, and the builder registered
 * under that name assembles flash, debris, light and push. Small helpers for sound, particles and
 * models are shared by the builders. `SweptBody` and `BounceSound` work on the moving bodies
 * afterwards, one in the physics step and one on contact.
 */
#include "content/ExplosiveTemplates.h"

#include "content/AutoDestroy.h"
#include "content/PickupModels.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/ClipLibrary.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Layers.h"
#include "engine/physics/Physics.h"
#include "engine/physics/RaycastHit.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/Light.h"
#include "engine/render/ParticleSystem.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Scene.h"
#include "weapons/CasseteBomb.h"
#include "weapons/GrenadeExplosion.h"
#include "weapons/RedeemerBomb.h"
#include "weapons/explosionForce.h"

#include <cmath>
#include <string>

namespace zs {

namespace {

// Zombie parts and survivors: what a blast tells.
uint32_t blastLayers() { return Layers::defaults().mask({"Water", "Player", "Enemy"}); }

// The source stays silent until another component plays it, and is fully positional, so a blast is
// placed in the world; `maxDistance` sets how far it carries.
void blastSound(Object& o, const char* clip, float maxDistance) {
    auto& s = o.addComponent<AudioSource>();
    s.clipName = clip;
    s.playOnAwake = false;
    s.spatialBlend = 1.f;
    s.minDistance = 4.f;
    s.maxDistance = maxDistance;
}

// A white-hot flash that is gone in a few frames: it makes the blast read even in daylight.
Object& flash(Scene& scene, Transform& parent, float size) {
    Object& o = scene.createObject("Flash", &parent);
    ParticleSettings s;
    s.duration = 0.1f;
    s.looping = false;
    s.rateOverTime = 0.f;
    // With no steady rate, this burst at time zero is the whole emission. For the grenade's size
    // of 3.5 the six particles start between 2.45 and 3.5 across.
    s.bursts = {{0.f, 6}};
    s.startLifetime = {0.08f, 0.16f};
    s.startSpeed = {0.f, 0.4f};
    s.startSize = {size * 0.7f, size};
    s.startColor = {1.f, 0.95f, 0.8f, 1.f};
    s.lifeEndColor = {1.f, 0.7f, 0.3f, 0.f};
    s.endSizeScale = 1.6f;
    s.shape = ParticleShape::Sphere;
    s.radius = 0.2f;
    s.additive = true;
    o.addComponent<ParticleSystem>().settings() = s;
    return o;
}

// Dark debris thrown up and falling back.
Object& debris(Scene& scene, Transform& parent) {
    Object& o = scene.createObject("Debris", &parent);
    // Particles spray along the object's forward axis, so the object is pitched until that axis
    // points up; without this the debris would fly out level.
    o.transform().setLocalRotation(Euler(-90.f, 0.f, 0.f));
    ParticleSettings s;
    s.duration = 0.2f;
    s.looping = false;
    s.rateOverTime = 0.f;
    s.bursts = {{0.f, 40}};
    s.startLifetime = {0.8f, 1.6f};
    s.startSpeed = {4.f, 9.f};
    s.startSize = {0.04f, 0.1f};
    s.startColor = {0.18f, 0.15f, 0.12f, 1.f};
    s.gravityModifier = 1.f;
    s.shape = ParticleShape::Cone;
    s.coneAngle = 50.f;
    s.radius = 0.3f;
    o.addComponent<ParticleSystem>().settings() = s;
    return o;
}

// The blast's light: bright at once, dying out over half a second.
class BlastLight : public Component {
public:
    static void describe(TypeBuilder<BlastLight>&) {}
    void update() override {
        age_ += time().deltaTime();
        // With a peak of 8 the light stands at 4 after 0.3 seconds and at 0 from 0.6 on; the lower
        // bound keeps the intensity from going negative while the object lives on.
        if (Light* l = getComponent<Light>()) l->setIntensity(peak * std::fmax(0.f, 1.f - age_ / 0.6f));
    }
    float peak = 8.f;

private:
    float age_ = 0.f;
};

// The knock of a grenade bouncing off the ground and walls (soft touches stay quiet).
class BounceSound : public Component {
public:
    static void describe(TypeBuilder<BounceSound>&) {}
    void onCollisionEnter(const Collision& c) override {
        const float speed = Magnitude(c.relativeVelocity);
        // Slow contacts are dropped here, so a grenade rolling to rest does not rattle; a missing
        // clip also ends it.
        if (speed < 1.5f || !clip) return;
        // Volume grows with impact speed: 4 units a second plays at half volume, 8 or more at
        // full. It goes through the source that also holds the blast's clip.
        if (AudioSource* s = getComponent<AudioSource>()) s->playOneShot(clip, std::fmin(1.f, speed / 8.f));
    }
    AudioClipPtr clip;
};

// A small fast body against the level's thin mesh walls: a step may carry it clean through one.
// Each fixed step checks the path of the last one and, when it crossed something solid, puts the
// body back on the near side with its speed turned away, as a bounce would.
class SweptBody : public Component {
public:
    static void describe(TypeBuilder<SweptBody>&) {}
    void fixedUpdate() override {
        RigidBody* rb = getComponent<RigidBody>();
        const Vec3 now = transform().position();
        // The first step only records where the body is. Without the flag the path would be taken
        // to start at the origin, the initial value of `last_`.
        if (!rb || !moved_) {
            last_ = now;
            moved_ = true;
            return;
        }
        const Vec3 step = now - last_;
        const float length = Magnitude(step);
        // Shorter steps are left to the physics. This test also guarantees that `length` is above
        // zero before the division below, as long as `radius` is not negative.
        if (length > radius) {
            // The ray reaches one radius past the centre, since the body's surface gets to a wall
            // before its centre does.
            for (const RaycastHit& hit : Physics(scene()).raycastAll(last_, step / length, length + radius, mask)) {
                // The body's own collider can lie on the path and must not count as a wall.
                if (hit.collider->attachedRigidbody() == rb) continue;
                const Vec3 v = rb->velocity();
                transform().setPosition(hit.point + hit.normal * radius);
                // The velocity is mirrored at the surface and cut to 35 percent. Falling at (0,
                // -10, 4) on a floor with normal (0, 1, 0) gives (0, 10, 4) mirrored and (0, 3.5,
                // 1.4) in the end.
                rb->setVelocity(0.35f * (v - 2.f * Dot(v, hit.normal) * hit.normal));
                break;
            }
        }
        // The position is read again because the body may just have been put back; storing `now`
        // would start the next sweep from the far side of the wall.
        last_ = transform().position();
    }
    float radius = 0.1f;
    // The level's geometry; bodies and survivors are solid enough for the physics itself.
    uint32_t mask = 1u << Layers::kDefault;

private:
    Vec3 last_{0.f};
    bool moved_ = false;
};

Object& blastEffect(Scene& scene, std::string_view name, float flashSize, float lightRange, bool roar) {
    Object& root = scene.createObject(std::string(name));
    // If the fireball's template yields nothing, the blast goes on without it.
    if (Object* fire = scene.instantiate("fx_explosion")) fire->transform().setParent(&root.transform(), false);
    flash(scene, root.transform(), flashSize);
    debris(scene, root.transform());
    Object& glow = scene.createObject("BlastLight", &root.transform());
    glow.transform().setLocalPosition({0.f, 1.f, 0.f});
    auto& light = glow.addComponent<Light>();
    light.setType(LightType::Point);
    light.setColor({1.f, 0.7f, 0.35f, 1.f});
    light.setRange(lightRange);
    glow.addComponent<BlastLight>();
    auto& force = root.addComponent<explosionForce>();
    // The wait is taken from the same constant as the effect's lifetime, so changing it there
    // keeps both in step.
    force.waitTime = GrenadeExplosion::kEffectSeconds;
    if (roar) {
        blastSound(root, "", 160.f);
        if (auto* clips = scene.engine().service<ClipLibrary>()) force.explodeSounds = clips->variants("explosion");
    }
    return root;
}

// Callers always get an object: if the model cannot be built, an empty child stands in, without
// the offset and scale.
Object& model(Scene& scene, Transform& parent, std::string_view name, const Vec3& offset, float scale) {
    Object* m = PickupModels::build(scene, name);
    if (!m) return scene.createObject("Model", &parent);
    m->transform().setParent(&parent, false);
    m->transform().setLocalPosition(offset);
    m->transform().setLocalScale(Vec3(scale));
    return *m;
}

Object& grenade(Scene& scene) {
    Object& root = scene.createObject("Grenade");
    // A little larger than life, so the throw reads from the camera's distance.
    model(scene, root.transform(), PickupModels::kGrenadeModel, {0.f, -0.09f, 0.f}, 1.5f);
    root.addComponent<SphereCollider>().setRadius(0.08f);
    auto& rb = root.addComponent<RigidBody>();
    rb.setMass(1.f);
    // Must equal the collider's radius above, since the sweep puts the centre exactly this far
    // from the wall.
    root.addComponent<SweptBody>().radius = 0.08f;
    rb.setDrag(0.05f);
    rb.setAngularDrag(0.6f);
    blastSound(root, "explosion_0", 140.f);
    if (auto* clips = scene.engine().service<ClipLibrary>()) root.addComponent<BounceSound>().clip = clips->get("grenade_bounce");
    auto& g = root.addComponent<GrenadeExplosion>();
    g.particleSfx = std::string(ExplosiveTemplates::kGrenadeBlast);
    g.lm = blastLayers();
    return root;
}

Object& clusterBomb(Scene& scene) {
    Object& root = scene.createObject("ClusterBomb");
    root.addComponent<CasseteBomb>().IgnitionAnim = std::string(ExplosiveTemplates::kClusterIgnition);
    // Bomblets that never land are cleared with their bomb.
    root.addComponent<AutoDestroy>().seconds = 15.f;
    for (int i = 0; i < ExplosiveTemplates::kBomblets; ++i) {
        // A ring wide enough that the bomblets do not touch one another before they scatter.
        const float a = 360.f / ExplosiveTemplates::kBomblets * i * kDeg2Rad;
        Object& b = scene.createObject("Bomblet" + std::to_string(i), &root.transform());
        // Bomblet 2 sits at 90 degrees, at (0, 0, 0.45). Neighbours are about 0.34 apart across
        // the ring, more than the 0.22 that two radii of 0.11 take up, and odd ones are raised by
        // 0.15 as well.
        b.transform().setLocalPosition({0.45f * std::cos(a), 0.15f * (i % 2), 0.45f * std::sin(a)});
        b.transform().setLocalRotation(AngleAxis(45.f * i, kVec3Up));
        model(scene, b.transform(), "bomb", {0.f, -0.06f, 0.f}, 0.8f);
        b.addComponent<SphereCollider>().setRadius(0.11f);
        b.addComponent<SweptBody>().radius = 0.11f;
        auto& rb = b.addComponent<RigidBody>();
        rb.setMass(4.f);
        rb.setAngularDrag(0.4f);
        // Odd and even bomblets use different clips, so a string of blasts does not repeat one
        // sound.
        blastSound(b, i % 2 ? "explosion_1" : "explosion_2", 200.f);
        auto& g = b.addComponent<GrenadeExplosion>();
        g.contactExploder = true;
        g.isArstrike = true;
        g.particleSfx = std::string(ExplosiveTemplates::kAirstrikeBlast);
        g.lm = blastLayers();
    }
    return root;
}

Object& clusterIgnition(Scene& scene) {
    Object& root = scene.createObject(std::string(ExplosiveTemplates::kClusterIgnition));
    flash(scene, root.transform(), 3.f);
    if (Object* smoke = scene.instantiate("fx_explosion")) smoke->transform().setParent(&root.transform(), false);
    return root;
}

// Only a model at five times its size and the component are set up here; unlike the other bombs it
// gets no collider, body or sound from its builder.
Object& redeemerBomb(Scene& scene) {
    Object& root = scene.createObject("RedeemerBomb");
    model(scene, root.transform(), "bomb", kVec3Zero, 5.f);
    root.addComponent<RedeemerBomb>();
    return root;
}

}  // namespace

void ExplosiveTemplates::registerTemplates(Engine& engine) {
    Templates& t = engine.templates();
    t.add(std::string(kGrenade), grenade);
    t.add(std::string(kClusterBomb), clusterBomb);
    t.add(std::string(kRedeemerBomb), redeemerBomb);
    t.add(std::string(kClusterIgnition), clusterIgnition);
    // A template builder takes just the scene, so lambdas fix the remaining arguments: flash size,
    // light range and whether the blast roars.
    t.add(std::string(kGrenadeBlast), [](Scene& s) -> Object& { return blastEffect(s, kGrenadeBlast, 3.5f, 16.f, false); });
    t.add(std::string(kAirstrikeBlast),
          [](Scene& s) -> Object& { return blastEffect(s, kAirstrikeBlast, 5.f, 22.f, true); });
}

}  // namespace zs
