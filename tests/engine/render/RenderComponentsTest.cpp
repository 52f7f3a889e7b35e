// The rendering components in a headless engine: visibility for the main camera and its hooks,
// culling by layer and distance, camera conversions on the screen, shared and per-object
// materials, shadow casters, particle systems and screen effects as the frame carries them.
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/BlobShadow.h"
#include "engine/render/BloodOverlay.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/NullRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Vignette.h"
#include "engine/scene/Engine.h"

#include <gtest/gtest.h>

namespace zs {
namespace {

/// Records the visibility and particle hooks its object receives.
class HookProbe : public Component {
public:
    void onBecameVisible() override { ++visible; }
    void onBecameInvisible() override { ++invisible; }
    // Keeps one entry per call, repeats included, so tests can check both how often the hook ran
    // and which object it was given.
    void onParticleCollision(Object& other) override { hitBy.push_back(other.name()); }
    int visible = 0;
    int invisible = 0;
    std::vector<std::string> hitBy;
};

// Headless scene with one tagged camera at the origin looking along +z, so z = 10 is ahead of it
// and z = -10 behind. Boxes made by box() share one mesh and one material, which lets a test
// change the material once and look at several draws.
class RenderScene : public ::testing::Test {
protected:
    void SetUp() override {
        engine.setService<Renderer>(std::make_unique<NullRenderer>());
        Object& cam = scene.createObject("Main Camera");
        cam.setTag("MainCamera");
        camera = &cam.addComponent<Camera>();
        camera->setFarClipPlane(200.f);
    }

    /// A unit box at `at` with a probe on its object.
    MeshRenderer& box(const Vec3& at, std::string name = "box", int layer = 0) {
        // The probe is added before the renderer, so it is already on the object when the first
        // visibility change is reported.
        Object& o = scene.createObject(std::move(name));
        o.setLayer(layer);
        o.transform().setPosition(at);
        o.addComponent<HookProbe>();
        return o.addComponent<MeshRenderer>(cube, material);
    }
    // Dereferences without a check, so pass only renderers made by box(), which puts a probe on
    // the same object.
    static HookProbe& probe(MeshRenderer& r) { return *r.getComponent<HookProbe>(); }
    const RenderFrame& frame() { return scene.system<RenderSystem>().lastFrame(); }
    // Finds a draw by asking whose world bounds hold the renderer's position, since this test has
    // no other link from draw to renderer. Boxes in a test must therefore not overlap. Returns
    // null when the object was not drawn, and at() throws if the camera pass does not exist. The
    // pointer refers into the last frame, so look it up again after running more frames.
    const DrawItem* drawOf(const MeshRenderer& r, size_t pass = 0) {
        for (const DrawItem& d : frame().cameras.at(pass).draws)
            if (d.worldBounds.contains(r.transform().position())) return &d;
        return nullptr;
    }

    Engine engine;
    // Initialised from engine, so it must stay declared after it.
    Scene& scene = engine.scenes().createScene("render test");
    Camera* camera = nullptr;
    MeshPtr cube = MeshBuilder::box({1.f, 1.f, 1.f});
    MaterialPtr material = std::make_shared<Material>(Color(0.5f, 0.5f, 0.5f, 1.f), "grey");
};

TEST_F(RenderScene, VisibilityFollowsTheMainCameraWithOneHookPerChange) {
    MeshRenderer& r = box({0, 0, 10});
    // Two frames with a single hook show that the hook reports a change of visibility and is not
    // repeated on each visible frame.
    engine.runFrames(2);
    EXPECT_TRUE(r.isVisible());
    EXPECT_EQ(probe(r).visible, 1);

    r.transform().setPosition({0, 0, -10});  // behind the camera
    engine.runFrames(2);
    EXPECT_FALSE(r.isVisible());
    EXPECT_EQ(probe(r).invisible, 1);

    camera->transform().setRotation(Euler(0, 180, 0));  // turn round to face it
    engine.runFrames(1);
    EXPECT_TRUE(r.isVisible());
    EXPECT_EQ(probe(r).visible, 2);

    // A disabled renderer counts as out of sight although it is still in front of the camera, so
    // both switches add a hook: invisible goes to 2, then visible to 3.
    r.setEnabled(false);
    engine.runFrames(1);
    EXPECT_FALSE(r.isVisible());
    EXPECT_EQ(probe(r).invisible, 2);
    r.setEnabled(true);
    engine.runFrames(1);
    EXPECT_EQ(probe(r).visible, 3);
}

TEST_F(RenderScene, LayersAndCullingDistancesDecideWhatIsSeen) {
    // The braces zero every entry, and a zero leaves the layer with the far plane as its limit:
    // layer 0 is still seen at 150 m, while layer 8 ends at 20 m.
    std::array<float, 32> cull{};
    cull[8] = 20.f;  // small props vanish past 20 m
    camera->setLayerCullDistances(cull);
    camera->setCullingMask(~(1u << 9));  // layer 9 is never drawn by this camera
    struct Case {
        const char* name;
        Vec3 at;
        int layer;
        bool seen;
    };
    // Each row fails or passes for one reason. The last one is 60 m aside at 10 m depth, about 80
    // degrees off the view axis. Boxes in line with each other do not hide one another, as this
    // culling goes by layer, distance and view volume.
    const Case cases[] = {
        {"default layer far away", {0, 0, 150}, 0, true},
        {"past the far plane", {0, 0, 250}, 0, false},
        {"prop within its distance", {0, 0, 15}, 8, true},
        {"prop past its distance", {0, 0, 30}, 8, false},
        {"masked layer right ahead", {0, 0, 5}, 9, false},
        {"off to the side", {60, 0, 10}, 0, false},
    };
    std::vector<MeshRenderer*> rs;
    // Pushed in case order, so index i below names the same case and renderer.
    for (const Case& c : cases) rs.push_back(&box(c.at, c.name, c.layer));
    engine.runFrames(1);
    for (size_t i = 0; i < rs.size(); ++i) EXPECT_EQ(rs[i]->isVisible(), cases[i].seen) << cases[i].name;
}

TEST_F(RenderScene, DestroyingVisibleRenderersIsSafe) {
    MeshRenderer& a = box({0, 0, 10}, "a");
    box({1, 0, 10}, "b");
    engine.runFrames(1);
    scene.destroy(a.object());
    // Destruction waits for the end of a frame, after rendering, so the first frame may still draw
    // "a". The second one builds its list from "b" alone.
    engine.runFrames(2);
    EXPECT_EQ(frame().cameras.at(0).draws.size(), 1u);
}

TEST_F(RenderScene, ACameraKeptAcrossLoadsSeesTheLevelsRenderers) {
    // This moves the camera out of the test scene, as the next check confirms. Visibility, hooks
    // and draws must then work across two scenes, and the frame must still hold a single camera
    // pass.
    engine.scenes().dontDestroyOnLoad(camera->object());
    ASSERT_NE(&camera->scene(), &scene);
    MeshRenderer& r = box({0, 0, 10});
    engine.runFrames(1);
    EXPECT_TRUE(r.isVisible());
    EXPECT_EQ(probe(r).visible, 1);
    ASSERT_EQ(frame().cameras.size(), 1u);
    EXPECT_EQ(frame().cameras[0].draws.size(), 1u);
}

TEST_F(RenderScene, CameraConvertsPixelsOfItsViewport) {
    engine.input().setScreen(800, 600, 96.f);
    // Half of 800 pixels starting at the middle gives x = 400 and width 400, so a point in view
    // has a screen x above 400, measured from the screen's edge and not the viewport's.
    camera->setRect({0.5f, 0.f, 0.5f, 1.f});  // right half of the screen
    camera->transform().setPosition({2, 3, -4});
    camera->transform().setRotation(Euler(15, 20, 0));
    Rect px = camera->pixelRect();
    EXPECT_EQ(px.x, 400.f);
    EXPECT_EQ(px.width, 400.f);
    Vec3 world{4.f, 2.f, 10.f};
    Vec3 screen = camera->worldToScreenPoint(world);
    EXPECT_GT(screen.x, 400.f);
    // The round trip works because the screen point's z carries the depth; x and y alone would fit
    // a whole line of world points.
    Vec3 back = camera->screenToWorldPoint(screen);
    EXPECT_NEAR(glm::length(back - world), 0.f, 1e-3f);
    Ray ray = camera->screenPointToRay(screen);
    Vec3 along = world - ray.origin;
    // The cross product of parallel vectors is zero, so this checks that the ray passes through
    // the world point without needing its distance.
    EXPECT_NEAR(glm::length(Cross(along, ray.direction)), 0.f, 1e-3f);
    EXPECT_EQ(Camera::main(scene), camera);
}

TEST_F(RenderScene, MainCameraPrefersTheTagThenTheLowestDepth) {
    Object& other = scene.createObject("other");
    Camera& second = other.addComponent<Camera>();
    second.setDepth(-5.f);
    EXPECT_EQ(Camera::main(scene), camera) << "the tagged one wins";
    // A disabled camera is passed over even with the tag, and once both are disabled the result is
    // null.
    camera->setEnabled(false);
    EXPECT_EQ(Camera::main(scene), &second);
    second.setEnabled(false);
    EXPECT_EQ(Camera::main(scene), nullptr);
}

TEST_F(RenderScene, SharedMaterialChangesShowOnEveryUserCopiesOnOne) {
    MeshRenderer& a = box({-1, 0, 10}, "a");
    MeshRenderer& b = box({1, 0, 10}, "b");
    // Albedo is the material's own colour times this tint: 0.5 * 1 for red and 0.5 * 0 for green
    // and blue, hence (0.5, 0, 0).
    material->setColor({1.f, 0.f, 0.f, 1.f});  // the tint of every user
    engine.runFrames(1);
    ASSERT_TRUE(drawOf(a) && drawOf(b));
    EXPECT_EQ(drawOf(a)->albedo, Color(0.5f, 0.f, 0.f, 1.f));
    EXPECT_EQ(drawOf(b)->albedo, Color(0.5f, 0.f, 0.f, 1.f));

    // The first material() call gives this renderer its own copy, and later calls reach the same
    // one. The copy starts with the red tint, so the next line sets it to white to bring the
    // albedo back to 0.5 grey.
    a.material().setColor(Material::kEmissionColor, {0.f, 1.f, 0.f, 1.f});
    a.material().setColor(Material::kColor, {1.f, 1.f, 1.f, 1.f});
    engine.runFrames(1);
    EXPECT_TRUE(a.hasOwnMaterial());
    EXPECT_NE(a.sharedMaterial(), material);
    EXPECT_EQ(b.sharedMaterial(), material);
    EXPECT_EQ(drawOf(a)->albedo, Color(0.5f, 0.5f, 0.5f, 1.f));
    EXPECT_EQ(drawOf(a)->emission, Color(0.f, 1.f, 0.f, 1.f));
    EXPECT_EQ(drawOf(b)->albedo, Color(0.5f, 0.f, 0.f, 1.f)) << "the copy must not leak back";
    EXPECT_EQ(drawOf(b)->emission, Color(0.f, 0.f, 0.f, 1.f));

    // The capture has to exist before the lookup that logs. An unknown property is reported and
    // yields opaque black instead of stopping the program.
    LogCapture log;
    EXPECT_EQ(material->getColor("_Glossiness"), Color(0.f, 0.f, 0.f, 1.f));
    EXPECT_TRUE(log.contains("no colour property '_Glossiness'"));
}

TEST_F(RenderScene, ShadowCastersOutOfViewStayInTheMainPass) {
    Object& sunObject = scene.createObject("sun");
    sunObject.transform().setRotation(Euler(50, 30, 0));
    // Left at its default type, this light becomes the frame's sun, shining along its object's
    // forward axis.
    Light& sun = sunObject.addComponent<Light>();
    MeshRenderer& behind = box({0, 0, -10}, "behind");
    MeshRenderer& ahead = box({0, 0, 10}, "ahead");
    MeshRenderer& quiet = box({0, 0, -12}, "no shadow");
    quiet.setShadowCastingMode(ShadowCastingMode::Off);
    engine.runFrames(1);
    ASSERT_TRUE(frame().hasSun);
    EXPECT_TRUE(frame().sun.shadows);
    EXPECT_NEAR(Dot(frame().sun.direction, sunObject.transform().forward()), 1.f, 1e-5f);
    // The box behind the camera may still throw a shadow into view, so it stays in the list with
    // inView false. The box with casting off has no such reason and is left out.
    ASSERT_TRUE(drawOf(behind));
    EXPECT_FALSE(drawOf(behind)->inView);
    EXPECT_TRUE(drawOf(ahead)->inView);
    EXPECT_FALSE(drawOf(quiet));

    sun.setShadows(LightShadows::None);  // a level without the shadow map
    engine.runFrames(1);
    EXPECT_FALSE(frame().sun.shadows);
    EXPECT_FALSE(drawOf(behind)) << "no shadows: nothing out of view is drawn";
}

TEST_F(RenderScene, PointLightsBlobsAndScreenEffectsReachTheFrame) {
    Object& lamp = scene.createObject("lamp");
    lamp.transform().setPosition({1, 2, 3});
    Light& point = lamp.addComponent<Light>();
    point.setType(LightType::Point);
    point.setRange(6.f);
    Object& walker = scene.createObject("walker");
    walker.transform().setPosition({0, 0, 8});
    walker.addComponent<BlobShadow>().setRadius(0.7f);
    camera->object().addComponent<Vignette>().setIntensity(0.6f);
    BloodOverlay& blood = camera->object().addComponent<BloodOverlay>();
    blood.setFadeSpeed(0.5f);
    // After one frame the fade has taken about 0.5 / 60 off the full amount, so the frame still
    // carries more than 0.9.
    blood.setAmount(1.f);
    engine.runFrames(1);
    ASSERT_EQ(frame().pointLights.size(), 1u);
    EXPECT_EQ(frame().pointLights[0].range, 6.f);
    EXPECT_EQ(frame().pointLights[0].position, Vec3(1, 2, 3));
    ASSERT_EQ(frame().cameras.at(0).blobs.size(), 1u);
    EXPECT_EQ(frame().cameras[0].blobs[0].radius, 0.7f);
    EXPECT_TRUE(frame().effects.vignette);
    EXPECT_FLOAT_EQ(frame().effects.vignetteIntensity, 0.6f);
    EXPECT_GT(frame().effects.blood, 0.9f);

    // The blood fades by itself, down to the floor and no further.
    blood.setFloor(0.25f);
    // Sixty frames are one second, which takes 0.5 off. The next 120 would take off 1.0 more and
    // end below zero, so the 0.25 reached there is the floor at work.
    engine.runFrames(60);
    EXPECT_NEAR(blood.amount(), 0.5f, 0.03f);
    engine.runFrames(120);
    EXPECT_FLOAT_EQ(blood.amount(), 0.25f);
    EXPECT_FLOAT_EQ(frame().effects.blood, 0.25f);
    camera->getComponent<Vignette>()->setEnabled(false);
    engine.runFrames(1);
    EXPECT_FALSE(frame().effects.vignette);
}

TEST_F(RenderScene, ParticleSystemsEmitAndAreDrawnAsSprites) {
    Object& fx = scene.createObject("smoke");
    fx.transform().setPosition({0, 0, 10});
    ParticleSystem& ps = fx.addComponent<ParticleSystem>();
    ps.settings().rateOverTime = 30.f;
    ps.settings().startLifetime = {5.f, 5.f};
    // One second at the default frame step gives 30 particles, and their 5 s life keeps them all
    // through the next half second with emission off. One system makes one billboard batch, with
    // one sprite per live particle.
    engine.runFrames(60);
    EXPECT_NEAR(ps.particleCount(), 30, 1);
    EXPECT_TRUE(ps.isPlaying());
    ASSERT_EQ(frame().cameras.at(0).billboards.size(), 1u);
    EXPECT_EQ(int(frame().cameras[0].billboards[0].sprites.size()), ps.particleCount());

    ps.setEmissionEnabled(false);
    engine.runFrames(30);
    EXPECT_NEAR(ps.particleCount(), 30, 1);
    ps.stop(true);
    EXPECT_FALSE(ps.isPlaying());
    EXPECT_EQ(ps.particleCount(), 0);

    Object& idle = scene.createObject("idle");
    ParticleSystem& waiting = idle.addComponent<ParticleSystem>();
    waiting.setPlayOnAwake(false);  // too late: awake already ran on add
    Object& held = scene.createObject("held");
    // Adding a component to an inactive object puts off its awake, which leaves time to change
    // play-on-awake and the cap before activation runs it.
    held.setActive(false);
    ParticleSystem& later = held.addComponent<ParticleSystem>();
    later.setPlayOnAwake(false);
    later.settings().maxParticles = 5;  // set before awake: must survive it
    held.setActive(true);
    engine.runFrames(30);
    EXPECT_GT(waiting.particleCount(), 0);
    EXPECT_EQ(later.particleCount(), 0);
    // Works on a system that is not playing, yet keeps to the cap: 7 are asked for and 5 exist.
    later.emit(7);
    EXPECT_EQ(later.particleCount(), 5);
}

TEST_F(RenderScene, ParticleHitsCallBothObjects) {
    Object& wall = scene.createObject("wall");
    HookProbe& wallProbe = wall.addComponent<HookProbe>();
    // Everything beyond z = 12 is the wall.
    uint64_t wallTarget = RenderSystem::objectToTarget(wall);
    scene.system<RenderSystem>().setParticleCollisionQuery(
        [wallTarget](const Vec3& a, const Vec3& b) -> std::optional<ParticleHit> {
            // The crossing is put exactly on z = 12 with the normal facing back to the gun. The
            // query returns just a number for the wall; the render system turns it back into the
            // object whose hook is called.
            if (a.z <= 12.f && b.z > 12.f) return ParticleHit{{a.x, a.y, 12.f}, {0, 0, -1}, wallTarget};
            return std::nullopt;
        });
    Object& gun = scene.createObject("spray");
    gun.transform().setPosition({0, 0, 10});
    HookProbe& gunProbe = gun.addComponent<HookProbe>();
    ParticleSystem& ps = gun.addComponent<ParticleSystem>();
    ps.settings().shape = ParticleShape::Point;
    ps.settings().startSpeed = {10.f, 10.f};
    ps.settings().rateOverTime = 0.f;
    ps.settings().collision = true;
    ps.settings().lifetimeLoss = 1.f;
    // With the rate at zero these three are the only particles. At 10 m/s they cross the 2 m to
    // the wall well within 30 frames, and a lifetime loss of 1 ends each at its first hit, so each
    // object gets exactly three calls.
    ps.emit(3);
    engine.runFrames(30);
    EXPECT_EQ(wallProbe.hitBy, (std::vector<std::string>{"spray", "spray", "spray"}));
    EXPECT_EQ(gunProbe.hitBy, (std::vector<std::string>{"wall", "wall", "wall"}));
    EXPECT_EQ(ps.particleCount(), 0);
}

TEST_F(RenderScene, ParticlesHitPhysicsCollidersByDefault) {
    Object& wall = scene.createObject("wall");
    // The box is 1 m deep around z = 12.5, so its near face is at z = 12, 2 m from the gun.
    wall.transform().setPosition({0, 0, 12.5f});
    wall.addComponent<BoxCollider>().setSize({10.f, 10.f, 1.f});
    HookProbe& wallProbe = wall.addComponent<HookProbe>();
    engine.runFrames(2);  // the collider joins the world
    Object& gun = scene.createObject("spray");
    gun.transform().setPosition({0, 0, 10});
    // No collision query is set in this test, so hits come from the physics colliders.
    ParticleSystem& ps = gun.addComponent<ParticleSystem>();
    ps.settings().shape = ParticleShape::Point;
    ps.settings().startSpeed = {10.f, 10.f};
    ps.settings().rateOverTime = 0.f;
    ps.settings().collision = true;
    ps.settings().bounce = 0.5f;
    ps.emit(2);
    engine.runFrames(20);  // 2 m at 10 m/s: all reach the wall by frame 13 and bounce once
    EXPECT_EQ(wallProbe.hitBy, (std::vector<std::string>{"spray", "spray"}));
    ASSERT_EQ(ps.particleCount(), 2);
    // Half the speed is kept, so the particles leave at about 5 m/s towards -z and are clear of
    // the face when the run ends.
    for (const Particle& p : ps.simulation().particles()) {
        EXPECT_LT(p.position.z, 12.f) << "bounced back off the wall's face";
        EXPECT_LT(p.velocity.z, 0.f);
    }
}

}  // namespace
}  // namespace zs
