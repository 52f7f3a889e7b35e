/*
 * Turns a table of weapon values into finished scene objects under the right palm and hands them
 * to a WeaponManager. For each row, the builder makes a holder, hangs the model on it, finds the
 * model's marker transforms and then branches: flame weapons get a particle stream, light and
 * roar, while guns get a firing component, impacts and shell ejector. The player's aim target is
 * copied into each weapon during the build, so it has to be set beforehand. Tracer and
 * burning-impact effects are separate templates, which guns refer to by name and which are
 * registered on the engine.
 */
#include "content/SurvivorWeapons.h"

#include "content/BodyPart.h"
#include "content/ContentLibrary.h"
#include "content/HumanoidRig.h"
#include "content/SurfaceMaterial.h"
#include "content/WeaponModels.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/ClipLibrary.h"
#include "engine/physics/Layers.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Object.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "player/PlayerMovement.h"
#include "weapons/FirethrowerShooting.h"
#include "weapons/ImpactHandler.h"
#include "weapons/LighterEnable.h"
#include "weapons/PP90Shooting.h"
#include "weapons/PistoleShooting.h"
#include "weapons/ShotgunShooting.h"
#include "weapons/SniperShooting.h"
#include "weapons/WeaponManager.h"

#include <string>
#include <vector>

namespace zs {

namespace {

// Decides which firing component a row gets. Flamer stands apart: buildWeapon sends it to
// buildFlamer before any gun setup, so it gets no magazine values, impacts or shells.
enum class Kind { Pistol, Automatic, Shotgun, Sniper, Flamer };

// What makes each weapon of the table feel like itself.
struct WeaponFeel {
    // Serves twice: as the key WeaponModels::build looks the model up by, and as the suffix of the
    // holder's name, so "rifle" becomes "Weapon_rifle". A name without a model leaves a bare
    // holder.
    std::string_view name;
    Kind kind;
    int32_t slot;
    int32_t code;
    float fireRate;
    float reloadTime;
    int32_t magazine;
    int32_t cartridges;
    float precision;
    float aimingFOV;
    Vec3 aimingOffset;
    float vignette;
    float pistolNumber;
    // Base name of a set of variants, whereas reload and afterShot each name a single clip. Null
    // in any of the three means no sound.
    const char* shot;
    const char* reload;
    const char* afterShot;
    int32_t tracerEvery;
};

// In weapon-table order. Pistols fire at the player's semi-automatic rate; their `fireRate` only
// times the flash.
const std::vector<WeaponFeel> kFeels = {
    {"sniper", Kind::Sniper, 2, 50, 1.25f, 2.4f, 5, 4, 0.002f, 18.f, {0.f, 0.f, 0.6f}, 0.6f, 0.f,
     "shot_sniper", "reload_sniper", "bolt_sniper", 1},
    {"minigun", Kind::Automatic, 1, 440, 0.05f, 3.6f, 120, 3, 0.07f, 52.f, {0.f, 0.05f, -0.2f}, 0.12f, 0.f,
     "shot_minigun", "reload_rifle", nullptr, 3},
    {"flamer", Kind::Flamer, 2, 666, 0.1f, 2.f, 0, 0, 0.f, 60.f, {0.f, 0.f, 0.1f}, 0.f, 0.f, nullptr, nullptr, nullptr, 0},
    {"shotgun", Kind::Shotgun, 2, 442, 0.95f, 2.2f, 8, 4, 0.09f, 48.f, {0.f, 0.f, 0.1f}, 0.25f, 0.f,
     "shot_shotgun", "reload_shotgun", "pump_shotgun", 4},
    {"rifle", Kind::Automatic, 1, 556, 0.1f, 2.f, 30, 4, 0.018f, 34.f, {0.f, 0.f, 0.3f}, 0.35f, 0.f,
     "shot_rifle", "reload_rifle", nullptr, 2},
    {"pp90", Kind::Automatic, 1, 380, 0.07f, 1.6f, 40, 4, 0.045f, 44.f, {0.f, 0.f, 0.15f}, 0.22f, 0.f,
     "shot_smg", "reload_rifle", nullptr, 3},
    {"revolver", Kind::Pistol, 0, 44, 0.12f, 2.3f, 6, 6, 0.012f, 38.f, {0.f, 0.f, 0.2f}, 0.3f, 1.f,
     "shot_revolver", "reload_pistol", nullptr, 1},
    {"pistole", Kind::Pistol, 0, 38, 0.08f, 1.3f, 15, 6, 0.022f, 45.f, {0.f, 0.f, 0.1f}, 0.2f, 0.f,
     "shot_pistol", "reload_pistol", nullptr, 1},
    {"desert", Kind::Pistol, 0, 44, 0.1f, 1.6f, 7, 5, 0.016f, 40.f, {0.f, 0.f, 0.15f}, 0.28f, 0.f,
     "shot_revolver", "reload_pistol", nullptr, 1},
    {"trusty44", Kind::Pistol, 0, 44, 0.12f, 2.6f, 6, 6, 0.008f, 34.f, {0.f, 0.f, 0.25f}, 0.35f, 1.f,
     "shot_revolver", "reload_pistol", nullptr, 1},
};

// How the weapon sits in the right palm: the palm's axes to the model's (grip at the origin,
// barrel along +z).
const Vec3 kGripPosition{0.f, -0.085f, 0.035f};
// Zero keeps the model's axes in line with the palm's, so only the shift above applies.
const Vec3 kGripEuler{0.f, 0.f, 0.f};

// With looping off, no rate and no bursts, the system emits nothing by itself; brass appears only
// when something asks it to emit. The cap leaves room for fast guns: at one shell every 0.05 s,
// living up to 1.3 s, about 26 are in the air, well under 60.
ParticleSettings shells() {
    ParticleSettings s;
    s.looping = false;
    s.rateOverTime = 0.f;
    s.bursts.clear();
    s.startLifetime = {0.9f, 1.3f};
    s.startSpeed = {1.6f, 2.6f};
    s.startSize = {0.025f, 0.035f};
    s.startColor = {0.85f, 0.66f, 0.3f, 1.f};
    s.gravityModifier = 1.f;
    s.drag = 0.3f;
    s.coneAngle = 18.f;
    s.radius = 0.005f;
    s.maxParticles = 60;
    s.collision = true;
    s.bounce = 0.35f;
    return s;
}

// Loops without end, so it is switched on and off through the emission flag and not by restarting.
// At 22 a second and at most 0.8 s of life, some 18 puffs exist at once. The slightly negative
// gravity makes them rise.
ParticleSettings barrelSmoke() {
    ParticleSettings s;
    s.looping = true;
    s.rateOverTime = 22.f;
    s.startLifetime = {0.4f, 0.8f};
    s.startSpeed = {0.3f, 0.7f};
    s.startSize = {0.05f, 0.1f};
    s.startColor = {0.6f, 0.6f, 0.6f, 0.35f};
    s.lifeEndColor = {1.f, 1.f, 1.f, 0.f};
    s.endSizeScale = 3.f;
    s.gravityModifier = -0.05f;
    s.coneAngle = 20.f;
    s.radius = 0.02f;
    s.maxParticles = 80;
    return s;
}

// Gives an empty list when the engine has no clip library or the row names no sound, so callers
// need no checks of their own.
std::vector<std::shared_ptr<const AudioClip>> clips(const ClipLibrary* lib, const char* base) {
    if (!lib || !base) return {};
    return lib->variants(base);
}

// Single-clip counterpart of clips, with null as the silent result.
std::shared_ptr<const AudioClip> clip(const ClipLibrary* lib, const char* name) {
    if (!lib || !name) return nullptr;
    return lib->get(name);
}

// An entry is added only when its surface number equals the current list size, which keeps
// position and number the same. This relies on the surfaces being listed in ascending order from
// 0: a repeated number is skipped, and after a gap nothing further would be added.
void setUpImpacts(ImpactHandler& ih, const ClipLibrary* lib) {
    // One entry per surface number, so the dirt fallback sits at position 7.
    for (const SurfaceMaterial& m : SurfaceMaterial::all())
        if (static_cast<size_t>(m.type) == ih.effects.size())
            ih.effects.push_back({static_cast<int32_t>(m.type), "fx_impact_" + std::string(m.name)});
    ih.bulletBodyExplosion = "fx_blood_spatter";
    ih.fireBulletEffect = std::string(SurvivorWeapons::kFireBullet);
    ih.metalImpact = clips(lib, "impact_metal");
    ih.concreteImpact = clips(lib, "impact_concrete");
    ih.rockImpact = ih.concreteImpact;
    ih.woodImpact = clips(lib, "impact_wood");
    ih.mudImpact = clips(lib, "impact_dirt");
}

// Speed and lifetime together set the reach: the fastest, longest-lived particle covers at most 14
// x 0.7 = 9.8 units, and drag shortens that. Raising either value lengthens the visible flame.
// About 98 particles are alive at 140 a second, so the cap of 200 does not thin the stream.
ParticleSettings flameStream() {
    ParticleSettings s;
    s.looping = true;
    s.duration = 1.f;
    s.rateOverTime = 140.f;
    s.startLifetime = {0.45f, 0.7f};
    s.startSpeed = {11.f, 14.f};
    s.startSize = {0.12f, 0.2f};
    s.startColor = {1.f, 0.62f, 0.2f, 1.f};
    s.lifeStartColor = {1.f, 1.f, 0.75f, 1.f};
    s.lifeEndColor = {0.7f, 0.12f, 0.02f, 0.f};
    s.endSizeScale = 6.f;
    s.gravityModifier = -0.15f;
    s.drag = 0.9f;
    s.coneAngle = 5.f;
    s.radius = 0.02f;
    s.maxParticles = 200;
    s.additive = true;
    // Against the level and the zombies' parts, never the survivors: the flame licks along walls.
    s.collision = true;
    // "Water" is the layer of the zombies' parts. The guns' ray mask also holds "Player", which is
    // left out here.
    s.collidesWith = Layers::defaults().mask({"Default", "Water"});
    s.bounce = 0.05f;
    s.lifetimeLoss = 0.35f;
    return s;
}

// The flame at the nozzle (turned to the aim each frame), its light for night levels and the
// looping roar.
void buildFlamer(Scene& scene, Object& holder, Transform* muzzle, const WeaponFeel& feel, PlayerMovement& pm) {
    // The holder carries the logic and the sound, while the particles sit on a child that can turn
    // without moving the weapon. Both roar and flame have play-on-awake off, so neither begins
    // just because the weapon is shown.
    auto& flamer = holder.addComponent<FirethrowerShooting>();
    auto& roar = holder.addComponent<AudioSource>();
    roar.playOnAwake = false;
    roar.spatialBlend = 1.f;
    roar.minDistance = 3.f;
    roar.maxDistance = 80.f;
    if (const ClipLibrary* lib = scene.engine().service<ClipLibrary>()) flamer.ejectionSound = lib->get("flamethrower_loop");

    // Without a muzzle marker the flame starts at the grip, which is the holder's origin.
    Object& nozzle = scene.createObject("Flame", muzzle ? muzzle : &holder.transform());
    auto& flame = nozzle.addComponent<ParticleSystem>();
    flame.settings() = flameStream();
    flame.setPlayOnAwake(false);
    nozzle.addComponent<FirethrowerFlame>();
    flamer.ps = flame.handle<ParticleSystem>();
    // The same object emits the flame and acts as the ray origin, so turning it moves both
    // together.
    flamer.raycasterBullets = nozzle.handle();
    flamer.aimTarget = pm.aimTarget;
    flamer.aimingOffset = feel.aimingOffset;

    Object& glow = scene.createObject("FlameLight", &nozzle.transform());
    // Parented to the nozzle and pushed 1.2 along its forward axis, the light sits inside the
    // stream and follows its direction.
    glow.transform().setLocalPosition({0.f, 0.f, 1.2f});
    auto& light = glow.addComponent<Light>();
    light.setType(LightType::Point);
    light.setColor({1.f, 0.55f, 0.2f, 1.f});
    light.setShadows(LightShadows::None);
    glow.addComponent<LighterEnable>().lightSource = light.handle<Light>();
}

// Returns the common base so that buildWeapon can fill in every gun the same way. Flamer, and any
// value outside the enum, gives null, which the caller must check.
GunShootingBase* addFiringComponent(Object& o, Kind kind) {
    switch (kind) {
    case Kind::Pistol: return &o.addComponent<PistoleShooting>();
    case Kind::Automatic: return &o.addComponent<PP90Shooting>();
    case Kind::Shotgun: return &o.addComponent<ShotgunShooting>();
    case Kind::Sniper: return &o.addComponent<SniperShooting>();
    case Kind::Flamer: return nullptr;
    }
    return nullptr;
}

// Always returns a holder, even when the model is missing, so the caller can keep one object per
// table row. Marker transforms are optional, and each has a fallback.
Object& buildWeapon(Scene& scene, Transform& palm, const WeaponFeel& feel, PlayerMovement& pm, uint32_t mask) {
    const ClipLibrary* lib = scene.engine().service<ClipLibrary>();
    Object& holder = scene.createObject("Weapon_" + std::string(feel.name), &palm);
    holder.transform().setLocalPosition(kGripPosition);
    holder.transform().setLocalRotation(Euler(kGripEuler));
    Object* model = WeaponModels::build(scene, feel.name);
    if (!model) return holder;
    model->transform().setParent(&holder.transform(), false);
    Transform& m = model->transform();
    Transform* muzzle = m.find("Muzzle");
    Transform* support = m.find("SupportHand");
    Object& grip = scene.createObject("LHandIK", &holder.transform());
    // The marker's local position is used unchanged in the holder's space, which is right only
    // while the model sits at the holder's origin without rotation or scale. Without a marker the
    // grip stays at the origin.
    if (support) grip.transform().setLocalPosition(support->localPosition());
    // The left palm faces the weapon from below and to the left.
    grip.transform().setLocalRotation(Euler(0.f, 0.f, 90.f));

    if (feel.kind == Kind::Flamer) {
        buildFlamer(scene, holder, muzzle, feel, pm);
        return holder;
    }
    GunShootingBase* gun = addFiringComponent(holder, feel.kind);
    if (!gun) return holder;
    for (int i = 0; i < 2; ++i) {
        auto& src = holder.addComponent<AudioSource>();
        src.playOnAwake = false;
        src.spatialBlend = 1.f;
        src.minDistance = 3.f;
        src.maxDistance = 120.f;
    }
    gun->weaponSlot = feel.slot;
    gun->weaponType = feel.code;
    gun->fireRate = feel.fireRate;
    gun->reloadTime = feel.reloadTime;
    gun->ammoInCartidge = feel.magazine;
    gun->cartridges = feel.cartridges;
    // Starts equal to the current count, so the gun keeps its full supply on record when
    // cartridges changes.
    gun->defaultCartdidges = feel.cartridges;
    gun->weaponPrecision = feel.precision;
    gun->aimingFOV = feel.aimingFOV;
    gun->aimingOffset = feel.aimingOffset;
    gun->aimingVignette = feel.vignette;
    gun->pistolNumber = feel.pistolNumber;
    gun->shootSounds = clips(lib, feel.shot);
    gun->reloadLong = clip(lib, feel.reload);
    gun->reloadShot = clip(lib, feel.afterShot);
    // Shots start at the muzzle marker, or at the grip if the model has none.
    gun->raycasterBullets = muzzle ? muzzle->object().handle() : holder.handle();
    gun->aimTarget = pm.aimTarget;
    gun->lmask = mask;
    gun->tracer = std::string(SurvivorWeapons::kTracer);
    gun->tracerEvery = feel.tracerEvery;
    setUpImpacts(holder.addComponent<ImpactHandler>(), lib);

    // Brass out of the right side of the breech, a third of the way down the barrel.
    const Vec3 tip = muzzle ? muzzle->localPosition() : Vec3(0.f, 0.05f, 0.2f);
    Object& port = scene.createObject("ShellEject", &holder.transform());
    // With the fallback tip of (0, 0.05, 0.2) the port lands at (0.02, 0.06, 0.06): slightly
    // right, just above the barrel line and 30% of the way along it.
    port.transform().setLocalPosition({0.02f, tip.y + 0.01f, tip.z * 0.3f});
    // The particle cone points along local +z, so this turns it to the right, upwards and a little
    // back towards the shooter.
    port.transform().setLocalRotation(LookRotation(Normalized(Vec3(1.f, 0.7f, -0.25f)), kVec3Up));
    auto& brass = port.addComponent<ParticleSystem>();
    brass.setPlayOnAwake(false);
    brass.settings() = shells();
    gun->shellEject = brass.handle<ParticleSystem>();

    // Chosen by component class and not by Kind, so a firing class derived from PP90Shooting would
    // get smoke too. Emission starts off, which keeps the looping system from smoking at rest.
    if (auto* automatic = dynamic_cast<PP90Shooting*>(gun)) {
        Object& smoke = scene.createObject("BarrelSmoke", muzzle ? muzzle : &holder.transform());
        auto& poof = smoke.addComponent<ParticleSystem>();
        poof.settings() = barrelSmoke();
        poof.setEmissionEnabled(false);
        automatic->poofSfx = poof.handle<ParticleSystem>();
    }
    return holder;
}

Object& tracer(Scene& scene) {
    ContentLibrary& lib = ContentLibrary::of(scene.engine());
    Object& o = scene.createObject(std::string(SurvivorWeapons::kTracer));
    // A unit-long streak along +z; the firearm stretches it over the ray.
    MeshPtr mesh = lib.mesh("weapon/tracer", [] { return MeshBuilder::box({0.018f, 0.018f, 1.f}); });
    struct TracerLook {
        MaterialPtr material;
    };
    // Has to be a reference: the material made below is stored in the engine's shared slot, and
    // later tracers reuse it. A copy would leave the slot empty and create a new material each
    // time.
    MaterialPtr& material = scene.engine().shared<TracerLook>().material;
    if (!material) {
        material = std::make_shared<Material>(Color{1.f, 0.85f, 0.45f, 1.f}, "tracer");
        material->setEmissionColor({1.f, 0.8f, 0.35f, 1.f});
        // Unlit and emissive, so the streak is equally bright in dark and sunlit levels.
        material->setLit(false);
    }
    o.addComponent<MeshRenderer>(mesh, material);
    return o;
}

// A burst of 14 at the start plus 30 a second for 0.6 s gives about 32 particles, then it ends,
// since it does not loop. Unlike the shell and flame systems, it keeps the default play-on-awake
// setting.
Object& fireBullet(Scene& scene) {
    Object& o = scene.createObject(std::string(SurvivorWeapons::kFireBullet));
    ParticleSettings s;
    s.duration = 0.6f;
    s.looping = false;
    s.rateOverTime = 30.f;
    s.bursts = {{0.f, 14}};
    s.startLifetime = {0.35f, 0.8f};
    s.startSpeed = {0.4f, 1.4f};
    s.startSize = {0.12f, 0.26f};
    s.startColor = {1.f, 0.6f, 0.18f, 1.f};
    s.lifeStartColor = {1.f, 1.f, 0.8f, 0.95f};
    s.lifeEndColor = {0.8f, 0.15f, 0.02f, 0.f};
    s.endSizeScale = 0.3f;
    s.gravityModifier = -0.15f;
    s.coneAngle = 30.f;
    s.radius = 0.05f;
    s.additive = true;
    o.addComponent<ParticleSystem>().settings() = s;
    return o;
}

}  // namespace

// The manager is added first, so without a right palm it still exists, with an empty weapon list.
void SurvivorWeapons::build(Scene& scene, Object& root, HumanoidRig& rig, PlayerMovement& pm) {
    auto& manager = root.addComponent<WeaponManager>();
    Object* palm = rig.bone(BodyPart::RightPalm);
    if (!palm) return;
    // Ground, level surfaces, zombie parts ("Water") and survivors.
    const uint32_t mask = Layers::defaults().mask({"Default", "Water", "Player"});
    for (const WeaponFeel& feel : kFeels) {
        Object& w = buildWeapon(scene, palm->transform(), feel, pm, mask);
        w.setActive(false);
        // Pushed for every row, even one without a model, so index i in the manager is row i of
        // the table: 0 is the sniper, 9 is trusty44. Reordering or inserting rows shifts these
        // indices.
        manager.weapons.push_back(w.handle());
    }
}

// Uses the same constants that buildWeapon and setUpImpacts store in the guns, so the names they
// hold match the registered templates.
void SurvivorWeapons::registerTemplates(Engine& engine) {
    engine.templates().add(std::string(kTracer), tracer);
    engine.templates().add(std::string(kFireBullet), fireBullet);
}

}  // namespace zs
