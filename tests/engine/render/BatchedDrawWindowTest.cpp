// A character's pieces in one batch group, drawn by the GL renderer under the virtual display
// through the scene's components: the merged draw must look like the pieces drawn one by one
// (own-material tints, hidden and shadows-only pieces, shadows), in fewer calls. Skipped
// without a DISPLAY.
#include "engine/app/AppOptions.h"
#include "engine/platform/WindowedPlatformImpl.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Engine.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace zs {
namespace {

class BatchedDrawWindow : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no DISPLAY (start tools/services/xvfb.sh)";
        options_.width = 320;
        options_.height = 200;
        platform_ = std::make_unique<WindowedPlatform>(options_);
        ASSERT_TRUE(platform_->createWindow(options_));
        platform_->attach(engine_);
        renderer_ = engine_.service<Renderer>();
        ASSERT_TRUE(renderer_ && !renderer_->isNull());
        buildScene();
    }
    void TearDown() override {
        if (platform_ && renderer_) platform_->detach(engine_);
    }

    /// A figure on green ground, the sun from the side: a skin-coloured torso, an arm on its
    /// own red tinted copy of the material, a hidden arm, a head that only casts a shadow and
    /// a leg glowing orange (an emission the torso does not share).
    void buildScene() {
        Scene& scene = engine_.scenes().createScene("batched");
        scene.system<RenderSystem>().environment().shadowUpdateInterval = 1;
        scene.system<RenderSystem>().environment().fog = false;
        Object& cam = scene.createObject("Main Camera");
        cam.setTag("MainCamera");
        cam.transform().setPosition({0.f, 2.f, -7.f});
        cam.transform().lookAt({0.f, 1.1f, 0.f});
        camera_ = &cam.addComponent<Camera>();
        camera_->setBackgroundColor({0.5f, 0.7f, 0.9f, 1.f});
        Object& sun = scene.createObject("Sun");
        sun.transform().setRotation(Euler(40.f, -60.f, 0.f));
        sun.addComponent<Light>();
        scene.createObject("Ground").addComponent<MeshRenderer>(
            MeshBuilder::plane(20.f, 20.f), std::make_shared<Material>(Color(0.3f, 0.7f, 0.3f, 1.f)));

        // Turned, so the merged vertices' positions and normals need the pieces' transforms.
        Object& root = scene.createObject("Figure");
        root.transform().setRotation(Euler(0.f, 20.f, 0.f));
        figure_ = &root.transform();
        auto skin = std::make_shared<Material>(Color(0.85f, 0.8f, 0.75f, 1.f));
        auto add = [&](const char* name, MeshPtr mesh, Vec3 at) -> MeshRenderer& {
            Object& o = scene.createObject(name, &root.transform());
            o.transform().setLocalPosition(at);
            MeshRenderer& r = o.addComponent<MeshRenderer>(std::move(mesh), skin);
            pieces_.push_back(&r);
            return r;
        };
        torso_ = &add("torso", MeshBuilder::box({1.f, 1.2f, 0.6f}), {0.f, 1.3f, 0.f});
        tinted_ = &add("left arm", MeshBuilder::box({0.4f, 1.1f, 0.4f}), {-1.f, 1.3f, 0.f});
        tinted_->material().setColor(Material::kColor, {1.f, 0.1f, 0.1f, 1.f});
        hidden_ = &add("right arm", MeshBuilder::box({0.4f, 1.1f, 0.4f}), {1.f, 1.3f, 0.f});
        hidden_->object().setActive(false);
        shadowOnly_ = &add("head", MeshBuilder::sphere(0.35f, 16, 12), {0.f, 2.3f, 0.f});
        shadowOnly_->setShadowCastingMode(ShadowCastingMode::ShadowsOnly);
        glowing_ = &add("leg", MeshBuilder::box({0.4f, 0.7f, 0.4f}), {0.f, 0.35f, 0.f});
        glowing_->material().setEmissionColor({1.f, 0.4f, 0.f, 1.f});
    }

    void setGroup(uint64_t group) {
        for (MeshRenderer* r : pieces_) r->setBatchGroup(group);
    }

    PixelImage frame() {
        platform_->pollEvents(engine_.input());
        engine_.runFrame(1.f / 60.f);
        platform_->render(engine_);
        PixelImage img;
        EXPECT_TRUE(renderer_->readPixels(img));
        platform_->present();
        return img;
    }

    /// The picture's pixel at a point given in the figure's space.
    const uint8_t* at(const PixelImage& img, const Vec3& local) const {
        Vec3 s = camera_->worldToScreenPoint(figure_->transformPoint(local));
        return img.at(int(s.x), img.height - 1 - int(s.y));
    }

    AppOptions options_;
    std::unique_ptr<WindowedPlatform> platform_;
    Engine engine_;
    Renderer* renderer_ = nullptr;
    Camera* camera_ = nullptr;
    Transform* figure_ = nullptr;
    std::vector<MeshRenderer*> pieces_;
    MeshRenderer *torso_ = nullptr, *tinted_ = nullptr, *hidden_ = nullptr, *shadowOnly_ = nullptr,
                 *glowing_ = nullptr;
};

TEST_F(BatchedDrawWindow, MergedPiecesLookLikeSeparateOnesInFewerDraws) {
    setGroup(0);
    frame();
    PixelImage separate = frame();
    RenderStats apart = renderer_->stats();
    setGroup(MeshRenderer::newBatchGroup());
    frame();
    PixelImage merged = frame();
    RenderStats together = renderer_->stats();

    // Torso and tinted arm share one draw; the glowing leg keeps its own; hidden and
    // shadows-only pieces are in neither.
    EXPECT_EQ(apart.batchedItems, 0);
    EXPECT_EQ(together.batchedItems, 2);
    EXPECT_EQ(together.drawCalls, apart.drawCalls - 1);
    EXPECT_EQ(together.triangles, apart.triangles);

    // Same picture, shadows included, up to rasterising differences along edges.
    ASSERT_EQ(merged.rgba.size(), separate.rgba.size());
    int differing = 0;
    for (size_t i = 0; i < merged.rgba.size(); i += 4)
        for (int c = 0; c < 3; ++c)
            if (std::abs(int(merged.rgba[i + c]) - int(separate.rgba[i + c])) > 24) {
                ++differing;
                break;
            }
    EXPECT_LT(differing, merged.width * merged.height / 1000) << differing;

    const uint8_t* torso = at(merged, {0.f, 1.3f, -0.3f});
    EXPECT_GT(torso[0], torso[2]) << "the torso should be skin, not sky";
    const uint8_t* arm = at(merged, {-1.f, 1.3f, -0.2f});
    EXPECT_GT(arm[0], arm[1] + 40) << "the arm's own tint should show";
    const uint8_t* leg = at(merged, {0.f, 0.35f, -0.2f});
    EXPECT_GT(leg[0] - leg[2], torso[0] - torso[2] + 30) << "the leg's emission should show";
    // Where the hidden arm and the shadows-only head would be: sky, not the figure.
    for (Vec3 p : {Vec3(1.f, 1.6f, -0.2f), Vec3(0.f, 2.35f, -0.35f)}) {
        const uint8_t* px = at(merged, p);
        EXPECT_NEAR(px[0], 128, 12) << p.x << "," << p.y;
        EXPECT_NEAR(px[2], 230, 12) << p.x << "," << p.y;
    }

    // Visibility stays per piece.
    EXPECT_TRUE(torso_->isVisible());
    EXPECT_TRUE(tinted_->isVisible());
    EXPECT_FALSE(hidden_->isVisible());
}

TEST_F(BatchedDrawWindow, ShowingAPieceAgainAndChangingItsTintShowInTheNextFrame) {
    setGroup(MeshRenderer::newBatchGroup());
    frame();
    hidden_->object().setActive(true);
    hidden_->material().setColor(Material::kColor, {0.1f, 1.f, 0.1f, 1.f});
    tinted_->object().setActive(false);
    PixelImage img = frame();
    const uint8_t* shown = at(img, {1.f, 1.3f, -0.2f});
    EXPECT_GT(shown[1], shown[0] + 30) << "the arm shown again should be drawn with its new tint";
    const uint8_t* gone = at(img, {-1.f, 1.6f, -0.2f});
    EXPECT_NEAR(gone[2], 230, 12) << "the arm hidden now should leave sky";
    EXPECT_EQ(renderer_->stats().batchedItems, 2);
    EXPECT_TRUE(hidden_->isVisible());
    EXPECT_FALSE(tinted_->isVisible());
}

}  // namespace
}  // namespace zs
