// Opens the real window under the virtual display, draws a lit red box on a green plane and
// checks the screenshot loosely enough for software GL. Skipped without a DISPLAY.
#include "engine/platform/PngWriter.h"
#include "engine/platform/Window.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/Renderer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace zs {
namespace {

class WindowScreenshot : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no DISPLAY (start tools/services/xvfb.sh)";
        window_ = Window::create({.width = 320, .height = 200, .vsync = false});
        ASSERT_TRUE(window_) << "window did not open";
        renderer_ = createGlRenderer();
        ASSERT_TRUE(renderer_) << "GL renderer did not start";
        renderer_->setOutputSize(window_->drawableWidth(), window_->drawableHeight());
    }

    /// A red box standing on a green plane, the camera above and behind, sun from the side.
    RenderFrame boxOnPlane(bool shadows) const {
        RenderFrame f;
        CameraPass pass;
        pass.view.position = {0.f, 3.f, -6.f};
        pass.view.rotation = LookRotation(Vec3(0.f, 0.5f, 0.f) - pass.view.position);
        pass.view.pixelRect = {0.f, 0.f, float(renderer_->outputWidth()), float(renderer_->outputHeight())};
        pass.background = {0.5f, 0.7f, 0.9f, 1.f};
        auto add = [&](MeshPtr mesh, const Mat4& model, const Color& color) {
            DrawItem d;
            d.mesh = mesh;
            d.model = model;
            d.worldBounds = mesh->bounds().transformed(model);
            d.albedo = color;
            pass.draws.push_back(d);
        };
        add(MeshBuilder::plane(20.f, 20.f), Mat4(1.f), {0.3f, 0.7f, 0.3f, 1.f});
        add(MeshBuilder::box({2.f, 2.f, 2.f}), TRS({0.f, 1.f, 0.f}, Euler(0, 30, 0), kVec3One),
            {0.9f, 0.15f, 0.1f, 1.f});
        f.cameras.push_back(pass);
        f.hasSun = true;
        f.sun.shadows = shadows;
        f.sun.direction = Normalized(Vec3(0.6f, -1.f, 0.4f));
        f.environment.fog = false;
        return f;
    }

    PixelImage shoot(RenderFrame frame) {
        renderer_->submit(std::move(frame));
        renderer_->draw();
        PixelImage img;
        EXPECT_TRUE(renderer_->readPixels(img));
        window_->swap();
        return img;
    }

    std::unique_ptr<Window> window_;
    std::unique_ptr<Renderer> renderer_;
};

struct Rgb {
    int r, g, b;
};
Rgb pixel(const PixelImage& img, float fx, float fy) {  // fractions from the top-left
    const uint8_t* p = img.at(int(fx * (img.width - 1)), int(fy * (img.height - 1)));
    return {p[0], p[1], p[2]};
}

TEST_F(WindowScreenshot, LitBoxOnPlaneShowsSkyBoxAndGround) {
    PixelImage img = shoot(boxOnPlane(true));
    ASSERT_EQ(img.width, window_->drawableWidth());
    std::string path = (std::filesystem::temp_directory_path() / "zs_window_test.png").string();
    EXPECT_TRUE(writePng(img, path));
    EXPECT_GT(std::filesystem::file_size(path), 100u);

    Rgb sky = pixel(img, 0.5f, 0.02f);
    EXPECT_NEAR(sky.r, 128, 6);
    EXPECT_NEAR(sky.g, 179, 6);
    EXPECT_NEAR(sky.b, 230, 6);
    Rgb box = pixel(img, 0.5f, 0.55f);
    EXPECT_GT(box.r, box.g + 40) << "box centre should be red: " << box.r << "," << box.g << "," << box.b;
    EXPECT_GT(box.r, box.b + 40);
    Rgb ground = pixel(img, 0.5f, 0.95f);
    EXPECT_GT(ground.g, ground.r + 20) << "ground should be green";
    EXPECT_GT(ground.g, ground.b + 20);
    // Lit, not flat: the box shows more than one shade (faces turned to and from the sun).
    int darkest = 255, brightest = 0;
    for (float x = 0.35f; x <= 0.65f; x += 0.02f) {
        Rgb p = pixel(img, x, 0.6f);
        if (p.r > p.g + 40) darkest = std::min(darkest, p.r), brightest = std::max(brightest, p.r);
    }
    EXPECT_GT(brightest - darkest, 15);
}

TEST_F(WindowScreenshot, SunShadowDarkensTheGroundBesideTheBox) {
    // The sun shines toward +x +z, so the shadow falls right of and behind the box: ground
    // pixels there are clearly darker with the shadow map on than off.
    PixelImage lit = shoot(boxOnPlane(false));
    PixelImage shaded = shoot(boxOnPlane(true));
    int darker = 0;
    for (size_t i = 0; i < lit.rgba.size(); i += 4) {
        bool ground = lit.rgba[i + 1] > lit.rgba[i] + 15 && lit.rgba[i + 1] > lit.rgba[i + 2] + 15;
        if (ground && lit.rgba[i + 1] > shaded.rgba[i + 1] + 30) ++darker;
    }
    EXPECT_GT(darker, lit.width * lit.height / 300) << "the shadow map should darken some ground";
}

TEST_F(WindowScreenshot, MovedLevelCasterMovesItsShadow) {
    // A caster big enough to be kept in the renderer's cached level depth: once it moves, the
    // next shadow update must show it where it is now, not where it was cached.
    auto withPillar = [&](float x) {
        RenderFrame f = boxOnPlane(true);
        f.cameras[0].draws.pop_back();
        MeshPtr pillar = MeshBuilder::cylinder(0.6f, 3.f, 96);
        DrawItem d;
        d.mesh = pillar;
        d.model = TRS({x, 1.5f, 0.f}, kQuatIdentity, kVec3One);
        d.worldBounds = pillar->bounds().transformed(d.model);
        d.albedo = {0.9f, 0.15f, 0.1f, 1.f};
        f.cameras[0].draws.push_back(d);
        f.environment.shadowUpdateInterval = 1;
        return f;
    };
    RenderFrame left = withPillar(-2.5f), right = withPillar(2.5f), unshadowed = right;
    ASSERT_GT(right.cameras[0].draws.back().mesh->vertices().size(), 256u);
    unshadowed.sun.shadows = false;
    PixelImage lit = shoot(unshadowed);
    shoot(left);
    PixelImage moved = shoot(right);
    // The pillar stands right of centre on screen: its shadow darkens ground there, and no
    // shadow of where it stood before is left on the other half.
    int darkerLeft = 0, darkerRight = 0;
    for (int y = 0; y < lit.height; ++y)
        for (int x = 0; x < lit.width; ++x) {
            const uint8_t *a = lit.at(x, y), *b = moved.at(x, y);
            bool ground = a[1] > a[0] + 15 && a[1] > a[2] + 15;
            if (ground && a[1] > b[1] + 30) ++(x < lit.width / 2 ? darkerLeft : darkerRight);
        }
    EXPECT_GT(darkerRight, lit.width * lit.height / 300) << "the moved pillar casts no shadow";
    EXPECT_LT(darkerLeft, lit.width * lit.height / 2000) << "a stale shadow stayed behind";
}

TEST_F(WindowScreenshot, BloodOverlayReddensTheEdges) {
    RenderFrame f = boxOnPlane(false);
    f.effects.blood = 1.f;
    PixelImage img = shoot(std::move(f));
    Rgb corner = pixel(img, 0.01f, 0.01f);
    EXPECT_GT(corner.r, corner.b + 40) << corner.r << "," << corner.g << "," << corner.b;
}

TEST_F(WindowScreenshot, OverlayDrawersRunAfterTheSceneEveryFrame) {
    int calls = 0;
    int id = renderer_->addOverlayDrawer([&] { ++calls; });
    shoot(boxOnPlane(false));
    shoot(boxOnPlane(false));
    renderer_->removeOverlayDrawer(id);
    shoot(boxOnPlane(false));
    EXPECT_EQ(calls, 2);
}

}  // namespace
}  // namespace zs
