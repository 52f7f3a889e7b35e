// The impact handler of the survivor's own weapons in "map_template": the effect and the sound
// chosen by the surface marker (the fallback for unmarked or unlisted surfaces), zombie and
// survivor hits that show no surface effect, and the fire-bullets effect on every hit.
#include "engine/audio/AudioSource.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/RigidBody.h"
#include "player/AttackHandler.h"
#include "tests/weapons/WeaponsLevel.h"
#include "weapons/ImpactHandler.h"
#include "weapons/MaterialType.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace zs {
namespace {

using namespace test;

// The cases hand a ready-made hit to the pistol's handler instead of firing, then compare counts
// of effect objects and one-shot sounds taken before and after. No frame runs between the hit and
// the counting, so the handler must answer within the call. Differences are compared because
// effects and sounds of earlier hits may still be in the level.
class ImpactHandlerTest : public WeaponsLevel {
protected:
    ImpactHandler& ih() { return *weapon(kPistole)->getComponent<ImpactHandler>(); }

    /// A wall 5 units ahead, marked with `material` when given.
    Object& wall(std::optional<MaterialTypeEnum> material) {
        Object& o = scene().createObject("TestWall");
        o.transform().setPosition(survivorAt() + Vec3(0.f, 1.f, 5.f));
        o.addComponent<BoxCollider>().setSize({2.f, 2.f, 0.2f});
        // An unmarked wall gets no MaterialType component at all, which is a different case from a
        // marker whose material has no entry.
        if (material) o.addComponent<MaterialType>().TypeOfMaterial = static_cast<int32_t>(*material);
        return o;
    }
    int count(std::string_view name) {
        int n = 0;
        // Looks at root objects alone, so an effect parented to the thing it hit would not be
        // counted.
        for (Object* o : scene().rootObjects())
            if (o->name() == name && !o->isDestroyed()) ++n;
        return n;
    }
    /// One-shot sounds playing a clip of `clips`.
    int sounds(const std::vector<std::shared_ptr<const AudioClip>>& clips) {
        int n = 0;
        // Clips are compared by pointer, and a match with one clip of the list is enough, so the
        // handler may pick whichever it likes.
        for (AudioSource* a : scene().findObjectsOfType<AudioSource>())
            if (a->object().name() == "One shot audio" && std::find(clips.begin(), clips.end(), a->clip) != clips.end()) ++n;
        return n;
    }
    void hit(Object& target, int32_t code = 38) {
        const Vec3 at = target.transform().position();
        // The ray starts 3 units in front of the target and ends at its centre, with the normal
        // pointing back along it. The last argument says that something was hit; 38 is the
        // pistol's code.
        ih().BulletImpactCaller(at + Vec3(0.f, 0.f, -3.f), at, target.handle(), code, {0.f, 0.f, -1.f}, true);
    }
};

TEST_F(ImpactHandlerTest, SurfacesShowTheirEffectAndSound) {
    struct Case {
        const char* name;
        std::optional<MaterialTypeEnum> material;
        const char* effect;
        std::vector<std::shared_ptr<const AudioClip>> ImpactHandler::*sound;  // null: silent
    };
    // Brick shares its clips with concrete, and foliage shares them with the unmarked wall, so the
    // sound alone does not prove the right choice; the effect's name settles it.
    const std::vector<Case> cases = {
        {"unmarked", std::nullopt, "fx_impact_dirt", &ImpactHandler::mudImpact},
        {"metal", MaterialTypeEnum::Metall, "fx_impact_metal", &ImpactHandler::metalImpact},
        {"wood", MaterialTypeEnum::Wood, "fx_impact_wood", &ImpactHandler::woodImpact},
        {"brick", MaterialTypeEnum::Brick, "fx_impact_brick", &ImpactHandler::concreteImpact},
        {"concrete", MaterialTypeEnum::Concrete, "fx_impact_concrete", &ImpactHandler::concreteImpact},
        {"foliage", MaterialTypeEnum::Folliage, "fx_impact_foliage", &ImpactHandler::mudImpact},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto& clips = ih().*c.sound;
        ASSERT_FALSE(clips.empty());
        // Must be read before the hit: the foliage case may still find the unmarked wall's mud
        // sound, and then expects 2 after 1.
        const int effects = count(c.effect), played = sounds(clips);
        hit(wall(c.material));
        EXPECT_EQ(count(c.effect), effects + 1);
        EXPECT_EQ(sounds(clips), played + 1);
    }

    // A surface whose material has no entry: the fallback effect, silently.
    ih().effects.erase(ih().effects.begin() + 8);
    // The fallback effect is the one an unmarked wall shows, so the missing mud sound is what
    // tells the two cases apart.
    const int dirt = count("fx_impact_dirt"), mud = sounds(ih().mudImpact);
    hit(wall(MaterialTypeEnum::Glass));
    EXPECT_EQ(count("fx_impact_dirt"), dirt + 1);
    EXPECT_EQ(sounds(ih().mudImpact), mud);
    EXPECT_EQ(count("fx_impact_glass"), 0);

    // A ray that hits nothing does nothing.
    const size_t objects = scene().rootObjects().size();
    // An empty handle with the hit flag false: the total of root objects must not change, whatever
    // their names.
    ih().BulletImpactCaller(kVec3Zero, kVec3Zero, {}, 38, kVec3Up, false);
    EXPECT_EQ(scene().rootObjects().size(), objects);
}

TEST_F(ImpactHandlerTest, BodiesShowNoSurfaceEffectAndFireBulletsBurnEverywhere) {
    ZombieManager& z = zombieAhead(5.f);
    engine.runFrames(2);
    Object& chest = z.bodies[9]->object();
    const float before = z.health_upBody;
    // Read before both body hits and checked after the second, so one comparison covers the zombie
    // and the survivor.
    const int surfaceEffects = count("fx_impact_dirt") + count("fx_impact_concrete");
    const int bodyEffects = count("fx_blood_spatter");
    hit(chest);
    EXPECT_LT(z.health_upBody, before) << "the zombie's damage model took the hit";
    // More than one spatter is allowed for a hit, hence no exact count.
    EXPECT_GT(count("fx_blood_spatter"), bodyEffects);
    const int spatter = count("fx_blood_spatter");

    AttackHandler& health = *survivor()->getComponent<AttackHandler>();
    const float armour = health.armor, hp = health.hp;
    hit(*survivor()->animatorObj.get());
    // The sum is compared because damage may come off either value: with both at 100, a round
    // taking 5 off the armour lowers it from 200 to 195.
    EXPECT_LT(health.armor + health.hp, armour + hp) << "the survivor's health took the hit";
    EXPECT_EQ(count("fx_blood_spatter"), spatter) << "a survivor hit shows no body effect";
    EXPECT_EQ(count("fx_impact_dirt") + count("fx_impact_concrete"), surfaceEffects);

    // The flag is in state shared through the engine, not in the pistol's own handler.
    ImpactHandler::shared(engine).fireBullets = true;
    hit(chest);
    hit(wall(MaterialTypeEnum::Concrete));
    // An absolute count: one for the chest, one for the wall, and none from the earlier hits made
    // with the flag off.
    EXPECT_EQ(count("fx_fire_bullet"), 2);
    ImpactHandler::shared(engine).fireBullets = false;
}

}  // namespace
}  // namespace zs
