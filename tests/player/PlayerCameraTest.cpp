// The survivor's camera rig: wall correction, the side camera's placement and pointer, the
// aiming zoom with its vignette, the aspect tilt and per-layer culling.
#include "tests/player/SurvivorRig.h"

#include "player/CamClippingDistances.h"
#include "player/CameraCorrection.h"

#include <gtest/gtest.h>

namespace zs {
namespace {

using test::RigOptions;
using test::SurvivorRig;

using test::behindTheShoulder;
using test::steps;

// The camera follows camHolderAnticlipped, which eases toward a point in front of whatever blocks
// the line from pivot to holder, and toward the holder itself when the line is clear. The two
// directions ease differently: a fixed tenth of the gap per frame toward the wall, a growing share
// on the way back.
TEST(PlayerCameraRig, SlidesInFrontOfAWallAndReturnsSlowly) {
    SurvivorRig rig(behindTheShoulder());
    steps(rig, 3);
    ASSERT_EQ(rig.pm->camType, CamType::tps);
    const Vec3 holder = rig.holder->transform().position();
    EXPECT_NEAR(Distance(rig.cam->transform().position(), holder), 0.f, 1e-4f);

    // A wall across the line from the pivot (0, 1.4, 0) to the holder (0.5, 1.6, -3).
    Object& wall = rig.box("Wall", {0.f, 1.5f, -1.5f}, {4.f, 4.f, 0.1f});
    steps(rig, 1);
    // The wall is 0.1 thick and centred at z = -1.5, so its face toward the pivot is at -1.45 and
    // the goal at -0.95.
    const Vec3 goal(0.f, 0.f, -1.45f + 0.5f);  // face plus half a unit along its normal (z only)
    Vec3 prev = rig.pm->camHolderAnticlipped;
    for (int i = 0; i < 5; ++i) {
        steps(rig, 1);
        const Vec3 now = rig.pm->camHolderAnticlipped;
        EXPECT_NEAR(now.z - goal.z, 0.9f * (prev.z - goal.z), 1e-4f) << "frame " << i;
        EXPECT_EQ(rig.cam->transform().position(), now);
        prev = now;
    }
    // About 0.9 to the power of 66 of the gap is left by now, roughly 0.002 units, well inside the
    // tolerance.
    steps(rig, 60);
    EXPECT_NEAR(rig.pm->camHolderAnticlipped.z, goal.z, 0.01f);
    EXPECT_LT(rig.pm->lerper, 0.02f);

    // Clear again: the first steps back are small, then they grow.
    wall.setActive(false);
    // Gives the share of the remaining distance that one step covers: going from 2.0 to 1.9 away
    // returns 0.05. A constant easing rate would return the same number on each call, so a rising
    // result shows the return speeding up.
    auto stepBack = [&] {
        const float before = Distance(rig.pm->camHolderAnticlipped, holder);
        steps(rig, 1);
        return 1.f - Distance(rig.pm->camHolderAnticlipped, holder) / before;
    };
    const float first = stepBack();
    EXPECT_LT(first, 0.1f);
    for (int i = 0; i < 20; ++i) stepBack();
    EXPECT_GT(stepBack(), 3.f * first);
    steps(rig, 200);
    EXPECT_NEAR(Distance(rig.cam->transform().position(), holder), 0.f, 1e-3f);
}

TEST(PlayerCameraSide, SitsAlongTheLevelHeadingAndClampsThePointer) {
    SurvivorRig rig;
    rig.pm->lookForwardVector = kVec3Right;  // the level runs along +x
    rig.body->transform().setPosition({4.f, 0.f, 1.f});
    rig.frames(2);
    const Vec3 right = rig.pm->lookRightVector;
    EXPECT_NEAR(Distance(right, Vec3(0.f, 0.f, -1.f)), 0.f, 1e-5f);
    const Vec3 pivot = rig.pivot->transform().position();
    // With the pivot at (4, 1.4, 1) this is (-4, 3.4, -0.5): 8 behind along the heading, 1.5 to
    // its right, which is -z here, and 2 up.
    const Vec3 expected = pivot - kVec3Right * 8.f + right * 1.5f + kVec3Up * 2.f;
    EXPECT_NEAR(Distance(rig.cam->transform().position(), expected), 0.f, 1e-4f);
    EXPECT_NEAR(Distance(rig.cam->transform().forward(), Normalized(kVec3Right - 0.05f * kVec3Up)), 0.f, 1e-4f);

    struct Case {
        float dx, dy;
        Vec2 pos;
    };
    // The cases share one rig and build on each other. The pointer starts at the centre of a 1280
    // by 720 screen, so the first case keeps y at 360, and the third keeps the x of 0 that the
    // second left.
    for (Case c : {Case{1000.f, 0.f, {1280.f, 360.f}}, Case{-1000.f, 1000.f, {0.f, 720.f}},
                   Case{0.f, -1000.f, {0.f, 0.f}}}) {
        rig.engine.input().setAxis("Mouse X", c.dx);
        rig.engine.input().setAxis("Mouse Y", c.dy);
        rig.frames(1);
        EXPECT_EQ(rig.pm->mousePos, Vec3(c.pos.x, c.pos.y, 0.f)) << c.dx << ", " << c.dy;
    }
    rig.engine.input().setAxis("Mouse X", 0.f);
    rig.engine.input().setAxis("Mouse Y", 0.f);

    // The zoom strip scales the back and right distances.
    rig.engine.input().setAxis("Mouse ScrollWheel", 10.f);
    rig.frames(1);
    // Ten units of wheel move the two factors by different amounts, 0.1 and 0.12.
    EXPECT_NEAR(rig.pm->scrollZoom.x, 1.1f, 1e-5f);
    EXPECT_NEAR(rig.pm->scrollZoom.y, 1.12f, 1e-5f);
}

TEST(PlayerCameraZoom, AimingEasesFovOffsetAndVignette) {
    struct Case {
        bool tps;
        float aimFov, restFov;
    };
    // Both views get the same currentAimingFOV of 30, but the side view zooms to half of it, 15,
    // and rests at 45 instead of 60.
    for (Case c : {Case{true, 30.f, 60.f}, Case{false, 15.f, 45.f}}) {
        SurvivorRig rig(c.tps ? behindTheShoulder() : RigOptions{});
        rig.pm->currentAimingFOV = 30.f;
        rig.pm->currentAimingOffset = {0.1f, 0.f, 0.5f};
        rig.pm->vignetteAmount = 0.6f;
        rig.frames(1);
        const float fov0 = rig.cam->fieldOfView();
        rig.engine.input().setAxis("Aim", 1.f);
        rig.frames(1);
        EXPECT_NEAR(rig.cam->fieldOfView(), fov0 + (c.aimFov - fov0) * 0.1f, 1e-4f);
        EXPECT_EQ(rig.pm->aimingWalkGain, 0.2f);
        EXPECT_TRUE(rig.vignette->enabled());
        // One frame covers a tenth of the way from 0 to 0.6. The field of view above moves by the
        // same share of its own gap.
        EXPECT_NEAR(rig.vignette->intensity(), 0.06f, 1e-5f);
        rig.frames(200);
        EXPECT_NEAR(rig.cam->fieldOfView(), c.aimFov, 0.01f) << (c.tps ? "tps" : "side");
        EXPECT_NEAR(Distance(rig.holder->transform().localPosition(), Vec3(0.5f, 0.1f, -2.f)), 0.f, 1e-3f);
        EXPECT_NEAR(rig.vignette->intensity(), 0.6f, 1e-3f);

        rig.engine.input().setAxis("Aim", 0.f);
        rig.frames(200);
        EXPECT_NEAR(rig.cam->fieldOfView(), c.restFov, 0.01f) << (c.tps ? "tps" : "side");
        EXPECT_EQ(rig.pm->aimingWalkGain, 1.f);
        EXPECT_NEAR(rig.vignette->intensity(), 0.f, 1e-3f);
        EXPECT_TRUE(rig.vignette->enabled()) << "the vignette stays switched on";
        const Vec3 rest = c.tps ? rig.pm->camDefTPSLocalPos : rig.pm->camDefSideLocalPos;
        EXPECT_NEAR(Distance(rig.holder->transform().localPosition(), rest), 0.f, 1e-3f);
    }
}

TEST(PlayerCameraHelpers, AspectTiltAndLayerCulling) {
    Engine engine;
    engine.input().setScreen(1080, 1920, 400.f);
    Scene& scene = engine.scenes().createScene("s");
    Object& camObj = scene.createObject("Cam");
    camObj.setTag("MainCamera");
    Camera& cam = camObj.addComponent<Camera>();
    cam.setFarClipPlane(500.f);
    // A distance left at 0 means the layer has none of its own and falls back to the camera's far
    // plane, here 500.
    std::vector<float> distances(32, 0.f);
    distances[4] = 40.f;
    camObj.addComponent<CamClippingDistances>().layerDistances = distances;
    Object& tilted = scene.createObject("Tilted");
    CameraCorrection& cc = tilted.addComponent<CameraCorrection>();
    engine.runFrames(1);

    EXPECT_NEAR(cc.ratio, 1920.f / 1080.f, 1e-4f);
    // The ratio is height over width, 1.7778 on this portrait screen. The expected 24.889 is 14
    // times that and 30.222 is 17 times, so the rotated yaw is about -5.333.
    EXPECT_NEAR(EulerAngles(tilted.transform().rotation()).y, 24.889f, 0.01f);
    EXPECT_NEAR(cc.eulerRotated.y, 24.889f - 30.222f, 0.01f);
    cc.isRotate = true;
    engine.runFrames(300);
    float yaw = EulerAngles(tilted.transform().rotation()).y;
    // The yaw may come back as 354.67 instead of -5.33, so values above 180 are folded to the
    // negative side before comparing.
    EXPECT_NEAR(yaw > 180.f ? yaw - 360.f : yaw, 24.889f - 30.222f, 0.05f);

    EXPECT_EQ(cam.layerCullDistances()[4], 40.f);
    EXPECT_EQ(cam.layerCullDistances()[0], 500.f);
    EXPECT_EQ(cam.layerCullDistances()[31], 500.f);
}

}  // namespace
}  // namespace zs
