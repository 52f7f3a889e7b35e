// The aim target: what the rig's ray rests on, the side view's crosshairs, the replica's lag,
// and the auto-fire rhythm per weapon slot.
#include "tests/player/SurvivorRig.h"

#include <gtest/gtest.h>

#include <string>

namespace zs {
namespace {

using test::RigOptions;
using test::SurvivorRig;

using test::behindTheShoulder;
using test::steps;

TEST(PlayerAimRig, ZombieUnderTheAimSetsPrimaryFireAndTheSkyKeepsIt) {
    SurvivorRig rig(behindTheShoulder());
    // The holder sits at (0.5, 1.6, -3) looking along +z; its ray passes over the floor.
    Object& zombie = rig.box("ZombiePart", {0.5f, 1.6f, 12.f}, {1.f, 1.f, 1.f});
    zombie.setTag("Enemy");
    zombie.setLayer(rig.layer("Water"));
    steps(rig, 2);
    EXPECT_TRUE(rig.pm->primaryFire);
    EXPECT_NEAR(Distance(rig.aim->transform().position(), Vec3(0.5f, 1.6f, 11.5f)), 0.f, 1e-3f);

    zombie.setActive(false);
    steps(rig, 1);
    EXPECT_TRUE(rig.pm->primaryFire) << "the empty sky keeps the last answer";
    EXPECT_NEAR(Distance(rig.aim->transform().position(), Vec3(0.5f, 1.6f, 67.f)), 0.f, 1e-3f);
    EXPECT_NEAR(Dot(rig.aim->transform().forward(), kVec3Back), 1.f, 1e-4f) << "faces the holder";

    rig.box("Wall", {0.5f, 1.6f, 20.f}, {4.f, 4.f, 1.f});
    steps(rig, 1);
    EXPECT_FALSE(rig.pm->primaryFire);
    // The survivor's own layer counts as a target too.
    Object& other = rig.box("OtherSurvivor", {0.5f, 1.6f, 8.f}, {1.f, 2.f, 1.f});
    other.setLayer(rig.layer("Player"));
    steps(rig, 1);
    EXPECT_TRUE(rig.pm->primaryFire);
    EXPECT_EQ(rig.plCrosshair->transform().position(), Vec3(640.f, 360.f, 0.f));
}

TEST(PlayerAimRig, ReplicaAimTargetLagsByATenthPerFrame) {
    RigOptions o = behindTheShoulder();
    o.replica = true;
    SurvivorRig rig(o);
    rig.box("Wall", {0.5f, 1.6f, 10.f}, {4.f, 4.f, 1.f});
    steps(rig, 1);
    const Vec3 hit(0.5f, 1.6f, 9.5f);
    Vec3 prev = rig.aim->transform().position();
    for (int i = 0; i < 3; ++i) {
        steps(rig, 1);
        const Vec3 now = rig.aim->transform().position();
        EXPECT_NEAR(Distance(now, prev + (hit - prev) * 0.1f), 0.f, 1e-4f) << i;
        prev = now;
    }
}

TEST(PlayerAimSide, PointerAimDecidesFireAndScalesTheCrosshair) {
    SurvivorRig rig;
    rig.frames(1);
    const Vec3 origin(0.f, 1.4f, 0.f);
    struct Case {
        int32_t layer;
        const char* tag;
        bool fire;
    };
    const int player = rig.layer("Player");
    for (Case c : {Case{player, "", true}, Case{rig.layer("Water"), "Enemy", true}, Case{0, "Untagged", false},
                   Case{-1, "", false}}) {
        rig.pm->updateAimTargetPlatformer(origin, origin + Vec3(6.f, 0.f, 8.f), c.layer, c.tag);
        EXPECT_EQ(rig.pm->primaryFire, c.fire) << c.layer << " " << c.tag;
    }
    EXPECT_NEAR(rig.crosshair->transform().localScale().x, 0.4f, 1e-5f);
    EXPECT_EQ(rig.laser->transform().localScale(), rig.crosshair->transform().localScale());
    EXPECT_EQ(rig.aim->transform().rotation(), rig.cam->transform().rotation());

    // Through the camera: the pointer at the screen centre rests on a zombie ahead.
    Object& zombie = rig.box("Zombie", {0.f, 1.f, 12.f}, {20.f, 20.f, 1.f});
    zombie.setTag("Enemy");
    zombie.setLayer(rig.layer("Water"));
    steps(rig, 2);
    EXPECT_TRUE(rig.pm->primaryFire);
    EXPECT_NEAR(rig.aim->transform().position().z, 11.5f, 1e-3f);
    const float d = Distance(rig.raycaster->transform().position(), rig.aim->transform().position());
    EXPECT_NEAR(rig.crosshair->transform().localScale().x, d * 0.04f, 1e-4f);
    // The screen crosshair closes 90 % of the gap to the aim point's screen position per frame.
    const Vec3 before = rig.plCrosshair->transform().position();
    steps(rig, 1);
    const Vec3 screen = rig.cam->worldToScreenPoint(rig.aim->transform().position());
    EXPECT_NEAR(rig.plCrosshair->transform().position().x, before.x + (screen.x - before.x) * 0.9f, 1e-2f);
    EXPECT_NEAR(rig.plCrosshair->transform().position().y, before.y + (screen.y - before.y) * 0.9f, 1e-2f);

    zombie.setActive(false);
    steps(rig, 1);
    EXPECT_FALSE(rig.pm->primaryFire) << "a miss in the side view clears it";
}

// The held state of "Fire1" after each of `n` frames, as a string of 1 and 0.
std::string firePattern(SurvivorRig& rig, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) {
        rig.frames(1);
        out += rig.input->buttonsState["Fire1"] ? '1' : '0';
    }
    return out;
}

TEST(PlayerAutoFire, PistolClicksEveryFiveFramesRifleHolds) {
    RigOptions o = behindTheShoulder();
    o.autoFire = true;
    SurvivorRig rig(o);
    rig.input->GetButton("Fire1");  // a weapon reads the button
    rig.frames(2);
    EXPECT_EQ(firePattern(rig, 4), "0000");

    rig.pm->primaryFire = true;  // nothing under the rig's ray changes it
    std::string pistol = firePattern(rig, 20);
    const size_t first = pistol.find('1');
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(pistol.substr(first, 15), "111001110011100");

    rig.pm->weaponSlot = 1;
    firePattern(rig, 5);
    EXPECT_EQ(firePattern(rig, 10), "1111111111");
    rig.pm->primaryFire = false;
    EXPECT_EQ(firePattern(rig, 3), "000");

    // Switching the setting off later leaves the routine running.
    rig.pm->AutoFireChanged(false);
    rig.pm->primaryFire = true;
    EXPECT_EQ(firePattern(rig, 3).back(), '1');
}

}  // namespace
}  // namespace zs
