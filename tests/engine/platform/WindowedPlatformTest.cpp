// The windowed platform driving a headless-built scene under the virtual display: the scene's
// components render through the GL renderer and the screenshot shows them. Skipped without a
// DISPLAY.
#include "engine/app/AppOptions.h"
#include "engine/platform/Window.h"
#include "engine/platform/WindowedPlatformImpl.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Engine.h"

#include <gtest/gtest.h>

#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include <cstdlib>
#include <filesystem>

namespace zs {
namespace {

// Steps the windowed platform by hand through three frames of a small scene, then checks the
// result from the engine's side and from the decoded screenshot. The window must exist before
// attach, because attach gives the engine its window and renderer services. The screenshot is
// taken while the engine is still attached, and the picture is read only after the engine is gone.
// A failed ASSERT ends the test at once, since the later steps use what it checked.
TEST(WindowedPlatform, RendersTheSceneAndSavesTheScreenshot) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no DISPLAY (start tools/services/xvfb.sh)";
    AppOptions options;
    options.width = 320;
    options.height = 200;
    options.screenshot = (std::filesystem::temp_directory_path() / "zs_platform_test.png").string();
    // A picture left by an earlier run would otherwise be readable below even if nothing new was
    // saved.
    std::filesystem::remove(options.screenshot);
    WindowedPlatform platform(options);
    ASSERT_TRUE(platform.createWindow(options));
    {
        // Declared inside the block so that it is destroyed before the platform, which lives
        // outside it.
        Engine engine;
        platform.attach(engine);
        ASSERT_NE(engine.service<Window>(), nullptr);
        Renderer* renderer = engine.service<Renderer>();
        ASSERT_TRUE(renderer && !renderer->isNull());
        int overlays = 0;
        // The drawer holds a reference to the local counter. It should run once per rendered
        // frame, so three frames give 3.
        renderer->addOverlayDrawer([&] { ++overlays; });

        Scene& scene = engine.scenes().createScene("platform test");
        Object& cam = scene.createObject("Main Camera");
        cam.setTag("MainCamera");
        cam.transform().setPosition({0, 3, -6});
        cam.transform().lookAt({0, 0.5f, 0});
        cam.addComponent<Camera>().setBackgroundColor({0.5f, 0.7f, 0.9f, 1.f});
        Object& sun = scene.createObject("Sun");
        sun.transform().setRotation(Euler(50, 30, 0));
        sun.addComponent<Light>();
        Object& ground = scene.createObject("Ground");
        ground.addComponent<MeshRenderer>(MeshBuilder::plane(20, 20),
                                          std::make_shared<Material>(Color(0.3f, 0.7f, 0.3f, 1.f)));
        Object& box = scene.createObject("Box");
        box.transform().setPosition({0, 1, 0});
        box.addComponent<MeshRenderer>(MeshBuilder::box({2, 2, 2}),
                                       std::make_shared<Material>(Color(0.9f, 0.15f, 0.1f, 1.f)));

        // Input is polled before the frame that reads it, and drawing follows the update. The
        // fixed step keeps the scene independent of the machine's speed.
        for (int i = 0; i < 3; ++i) {
            platform.pollEvents(engine.input());
            engine.runFrame(1.f / 60.f);
            platform.render(engine);
            platform.present();
        }
        EXPECT_EQ(overlays, 3);
        EXPECT_EQ(engine.input().screenWidth(), 320);
        EXPECT_FALSE(platform.quitRequested());
        ASSERT_TRUE(platform.screenshot(options.screenshot));
        platform.detach(engine);
    }
    // The saved file is a real PNG of the scene: sky on top, the red box in the middle.
    int w = 0, h = 0, n = 0;
    // The last argument asks for four channels whatever the file holds, which is why pixel offsets
    // below are multiplied by 4.
    unsigned char* px = stbi_load(options.screenshot.c_str(), &w, &h, &n, 4);
    ASSERT_TRUE(px) << "not a readable PNG";
    EXPECT_EQ(w, 320);
    // Takes fractions of the picture from its top left. For (0.5, 0.02) at 320x200 this is column
    // 159, row 3.
    auto at = [&](float fx, float fy) { return px + (size_t(fy * (h - 1)) * w + size_t(fx * (w - 1))) * 4; };
    const unsigned char* sky = at(0.5f, 0.02f);
    // The background's blue of 0.9 is about 230 of 255, and its red of 0.5 about 128.
    EXPECT_NEAR(sky[2], 230, 8);
    EXPECT_GT(sky[2], sky[0] + 60);
    const unsigned char* box = at(0.5f, 0.55f);
    // Compares channels instead of exact values, because lighting changes the brightness of the
    // red.
    EXPECT_GT(box[0], box[1] + 40);
    stbi_image_free(px);
}

}  // namespace
}  // namespace zs
